// The whole editor redrawn piece by piece, as the window redraws what changed: after edits that move
// what a control draws, the image holds exactly what a fresh drawing of the same sound holds.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "EditorFixture.h"
#include "model/Params.h"

using namespace editortest;

namespace
{
std::vector<IColor> Pixels(const IGraphicsHeadless& g)
{
  std::vector<IColor> px;
  px.reserve(size_t(g.ImageWidth()) * size_t(g.ImageHeight()));
  for (int y = 0; y < g.ImageHeight(); ++y)
    for (int x = 0; x < g.ImageWidth(); ++x)
      px.push_back(g.GetDevicePixel(x, y));
  return px;
}

/** Draws everything afresh and says where the image kept by the redraws differs from it (editor pixels). */
std::string DifferenceFromAFreshDrawing(IGraphicsHeadless& g)
{
  const std::vector<IColor> redrawn = Pixels(g);
  g.DrawAll();
  const std::vector<IColor> fresh = Pixels(g);
  int n = 0;
  std::string first;
  for (size_t i = 0; i < fresh.size(); ++i)
  {
    if (fresh[i] == redrawn[i])
      continue;
    if (n++ == 0)
    {
      const float s = g.GetTotalScale();
      char at[64];
      std::snprintf(at, sizeof(at), " pixels differ, the first at %g,%g", float(i % g.ImageWidth()) / s,
                    float(i / g.ImageWidth()) / s);
      first = at;
    }
  }
  return n ? std::to_string(n) + first : std::string();
}
} // namespace

TEST_F(EditorLayoutTest, RedrawsAfterEditsLeaveWhatAFreshDrawingShows)
{
  for (const float scale : {1.f, 2.f})
  {
    SCOPED_TRACE(scale);
    mPlug->mUIScale = scale;
    IGraphicsHeadless& g = OpenEditor();
    g.DrawAll();

    // Operator A's second envelope node, from the graph's top edge down into it; its square reached
    // past the editor's rectangle at the start.
    g.MouseDown(411, 203);
    for (int i = 1; i <= 10; ++i)
    {
      g.MouseDrag(411 - 11.1f * i, 203 + 5.7f * i);
      g.DrawDirty();
    }
    g.MouseUp(300, 260);
    g.DrawDirty();
    EXPECT_EQ(DifferenceFromAFreshDrawing(g), "") << "node drag";

    // The waveform panel from a sine to a saw, whose outline has sharp corners, and back.
    for (const int wave : {int(kWaveSaw), int(kWaveSine)})
    {
      mPlug->SendParameterValueFromUI(kParamOpAWaveform, mPlug->GetParam(kParamOpAWaveform)->ToNormalized(wave));
      ASSERT_TRUE(g.DrawDirty());
      EXPECT_EQ(DifferenceFromAFreshDrawing(g), "") << "waveform " << wave;
    }
  }
}
