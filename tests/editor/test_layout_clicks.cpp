// Quick series of clicks over the whole editor, as the window delivers them: every second press of a
// quick pair comes as a double click.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "EditorFixture.h"
#include "controls/IVMultistageEnvelopeControl.h"
#include "model/Params.h"

using namespace editortest;

namespace
{
/** n quick clicks at one point: presses 2, 4, 6 ... arrive as double clicks. */
void QuickClicks(IGraphicsHeadless& g, float x, float y, int n)
{
  for (int i = 0; i + 1 < n; i += 2)
    g.DoubleClick(x, y);
  if (n % 2)
    g.Click(x, y);
}
} // namespace

TEST_F(EditorLayoutTest, EveryClickOfAQuickSeriesStepsASwitch)
{
  IGraphicsHeadless& g = OpenEditor();
  auto* pEnvelope = dynamic_cast<IVMultistageEnvelopeControl*>(g.GetControlWithTag(kCtrlTagOpAEnvelope));
  ASSERT_NE(pEnvelope, nullptr);
  const EnvelopeParameter& env = *pEnvelope->GetEnvelope();
  auto on = [this](int paramIdx) { return [this, paramIdx] { return mPlug->GetParam(paramIdx)->Value() >= 0.5; }; };
  struct Case
  {
    const char* name;
    float x, y;
    std::function<bool()> state;
  };
  const IRECT sus = pEnvelope->GetSustainRect(), loop = pEnvelope->GetLoopRect();
  const Case cases[] = {
    {"INV", 108, 84, on(kParamOpAInverse)},
    {"LINK", 27, 58, [this] { return mPlug->mOperatorLink.load(); }},
    {"MPE", 329, 15, on(kParamMPE)},
    {"SUS", sus.MW(), sus.MH(), [&env] { return env.mSustain; }},
    {"LOOP", loop.MW(), loop.MH(), [&env] { return env.mLoop; }},
    {"LFO 1 SYNC", 49, 471, on(kParamLfo1Sync)},
    {"chorus I", 31, 542, on(kParamChorusStage1)},
    {"MONO", 692, 646, on(kParamMonophonic)},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    for (const int n : {3, 7, 2})
    {
      SCOPED_TRACE(std::to_string(n) + " clicks");
      const bool before = c.state();
      QuickClicks(g, c.x, c.y, n);
      EXPECT_EQ(c.state(), n % 2 ? !before : before);
    }
  }
}
