// The pitch and modulation wheels: the MIDI they send, where the handle sits and how it is shaded, and the rib strip
// that scrolls with the value and lines up the same at every scale.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "IGraphicsHeadless.h"
#include "_Shared/Controls/IVTWWheelControl.h"

using namespace iplug;
using namespace iplug::igraphics;

namespace {

class MidiDelegate : public IEditorDelegate
{
public:
  MidiDelegate() : IEditorDelegate(0) {}
  void SendMidiMsgFromUI(const IMidiMsg& msg) override { midi.push_back(msg); }
  std::vector<IMidiMsg> midi;
};

constexpr IColor kBackground(255, 50, 50, 50);
// The editor's wheels, moved up to the top of a small window.
const IRECT kPitchRECT(12, 10, 32, 85);
const IRECT kModRECT(40, 10, 60, 85);

/** Brightness (R) of the pixel column x at logical row y, averaged over the device rows of that row. */
float RowLevel(const IGraphicsHeadless& g, float x, int y)
{
  const int s = static_cast<int>(g.GetTotalScale());
  float sum = 0.f;
  for (int dy = 0; dy < s; dy++) sum += g.GetDevicePixel(static_cast<int>(x * s), y * s + dy).R;
  return sum / s;
}

/** Rows of [y0, y1) that a rib darkens: clearly darker than a row two above or below. */
std::vector<int> RibRows(const IGraphicsHeadless& g, float x, int y0, int y1)
{
  std::vector<int> rows;
  for (int y = y0; y < y1; y++)
  {
    const float here = RowLevel(g, x, y);
    const float around = std::max(RowLevel(g, x, y - 2), RowLevel(g, x, y + 2));
    if (here < 0.75f * around) rows.push_back(y);
  }
  return rows;
}

struct WheelFixture : ::testing::TestWithParam<float>
{
  MidiDelegate dlg;
  IGraphicsHeadless g{dlg, 72, 95, 60, GetParam()};
  IVTWWheelControl* pitch = nullptr;
  IVTWWheelControl* mod = nullptr;

  void SetUp() override
  {
    g.AttachPanelBackground(kBackground);
    pitch = new IVTWWheelControl(kPitchRECT, IMidiMsg::kNoCC, 12);
    mod = new IVTWWheelControl(kModRECT, IMidiMsg::kModWheel, 2);
    g.AttachControl(pitch);
    g.AttachControl(mod);
  }
  std::string Png(const std::string& base) const
  {
    return std::string(NORVO_TEST_OUTPUT_DIR) + "/" + base + "_x" + std::to_string(static_cast<int>(GetParam())) +
           ".png";
  }
};

} // namespace

TEST_P(WheelFixture, PitchWheelBendsAndSpringsBackWhileTheModWheelStays)
{
  EXPECT_FALSE(pitch->UsesWheelMouseDown());
  EXPECT_TRUE(mod->UsesWheelMouseDown());
  EXPECT_DOUBLE_EQ(pitch->GetValue(), 0.5);
  EXPECT_DOUBLE_EQ(mod->GetValue(), 0.0);

  // A press alone moves nothing; a drag up bends, the release returns to the centre.
  g.MouseDown(kPitchRECT.MW(), 50);
  EXPECT_TRUE(dlg.midi.empty());
  g.MouseDrag(kPitchRECT.MW(), 30, IMouseMod(true), 4);
  ASSERT_EQ(dlg.midi.size(), 4u);
  EXPECT_EQ(dlg.midi.back().StatusMsg(), IMidiMsg::kPitchWheel);
  EXPECT_GT(dlg.midi.back().PitchWheel(), 0.3);
  g.MouseUp(kPitchRECT.MW(), 30);
  EXPECT_EQ(dlg.midi.back().StatusMsg(), IMidiMsg::kPitchWheel);
  EXPECT_DOUBLE_EQ(dlg.midi.back().PitchWheel(), 0.0);
  EXPECT_DOUBLE_EQ(pitch->GetValue(), 0.5);

  dlg.midi.clear();
  g.MouseDown(kModRECT.MW(), 50);
  g.MouseDrag(kModRECT.MW(), 30, IMouseMod(true), 2);
  g.MouseUp(kModRECT.MW(), 30);
  ASSERT_EQ(dlg.midi.size(), 2u);
  EXPECT_EQ(dlg.midi.back().StatusMsg(), IMidiMsg::kControlChange);
  EXPECT_EQ(dlg.midi.back().ControlChangeIdx(), IMidiMsg::kModWheel);
  EXPECT_NEAR(mod->GetValue(), 20.0 / (75 - 19), 1e-9);
}

TEST_P(WheelFixture, HandleFollowsTheValueAndShadesByItsDistanceFromTheCentre)
{
  const IRECT I = kPitchRECT.GetPadded(-2.f);
  const float H = I.H();
  struct Case
  {
    double v;
    int top, bottom; // grey levels at the handle's top and bottom edge
  };
  // Black to grey 127 at the centre, grey 127 to black at either end.
  const Case cases[] = {{0.5, 0, 127}, {1.0, 127, 0}, {0.0, 127, 0}, {0.75, 63, 63}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE("v " + std::to_string(c.v));
    pitch->SetValueFromDelegate(c.v);
    g.DrawAll();
    if (c.v == 0.5 || c.v == 1.0)
    {
      ASSERT_TRUE(g.WritePNG(Png(c.v == 0.5 ? "wheels_centre" : "wheels_top").c_str()));
    }
    const float offset = 0.9f * H * static_cast<float>(c.v);
    const float handleT = I.B - 0.1f * H - offset, handleB = I.B - offset;
    const float x = I.MW();
    const float s = g.GetTotalScale();
    // The outermost device rows of the handle inside the outline.
    const int topRow = static_cast<int>(std::ceil(std::max(handleT, I.T + 1.f) * s));
    const int bottomRow = static_cast<int>(std::floor(std::min(handleB, I.B - 1.f) * s)) - 1;
    const IColor top = g.GetDevicePixel(static_cast<int>(x * s), topRow);
    const IColor bottom = g.GetDevicePixel(static_cast<int>(x * s), bottomRow);
    // Where along the handle's gradient the centres of those rows lie.
    auto expected = [&](int row) {
      const float t = ((row + 0.5f) / s - handleT) / (handleB - handleT);
      return c.top + (c.bottom - c.top) * t;
    };
    EXPECT_NEAR(top.R, expected(topRow), 4);
    EXPECT_NEAR(bottom.R, expected(bottomRow), 4);
    EXPECT_EQ(top.R, top.G);
    if (c.v == 1.0)
    {
      EXPECT_NEAR(handleT, I.T, 1e-4); // the top of the well
    }
  }

  // At the centre the upper and lower shading match (averaged over two rib periods).
  pitch->SetValueFromDelegate(0.5);
  g.DrawAll();
  auto level = [&](float y0) {
    float sum = 0.f;
    for (int y = static_cast<int>(y0); y < static_cast<int>(y0) + 10; y++) sum += RowLevel(g, I.MW(), y);
    return sum / 10.f;
  };
  EXPECT_NEAR(level(I.T + 0.25f * H - 5), level(I.B - 0.25f * H - 5), 8.f);
  // The well around the inner rectangle keeps its own colour.
  EXPECT_NEAR(g.GetPixel(kPitchRECT.MW(), kPitchRECT.T + 0.5f).R, 35, 6); // (60, 0, 0, 0) over the background
}

TEST_P(WheelFixture, RibsScrollWithTheValue)
{
  const IRECT I = kPitchRECT.GetPadded(-2.f);
  const float H = I.H();
  const int y0 = static_cast<int>(I.T + 0.15f * H), y1 = static_cast<int>(I.T + 0.4f * H);
  mod->SetValueFromDelegate(0.9); // handle out of the way of the upper shading
  pitch->SetValueFromDelegate(0.9);
  g.DrawAll();
  const std::vector<int> before = RibRows(g, I.MW(), y0, y1);
  ASSERT_GE(before.size(), 4u); // a 2 px rib every 5 px

  // Two pixels more of turn move the ribs up by two pixels.
  const double v2 = 0.9 + 2.0 / (0.9 * H);
  const int shift = static_cast<int>(0.9f * H * static_cast<float>(v2)) - static_cast<int>(0.9f * H * 0.9f);
  ASSERT_EQ(shift, 2);
  pitch->SetValueFromDelegate(v2);
  g.DrawAll();
  std::vector<int> after = RibRows(g, I.MW(), y0 - shift, y1 - shift);
  for (int& y : after) y += shift;
  EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(Scales, WheelFixture, ::testing::Values(1.f, 2.f));

TEST(WheelLayer, RibsLieWhereTheyDoAtScaleOneAfterEveryScaleChange)
{
  struct Case
  {
    const char* name;
    float drawScale, screenScale;
  };
  const Case cases[] = {{"draw scale 2", 2.f, 1.f}, {"screen scale 2", 1.f, 2.f}, {"both 2", 2.f, 2.f}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    MidiDelegate dlg;
    IGraphicsHeadless g(dlg, 72, 95);
    g.AttachPanelBackground(kBackground);
    auto* wheel = new IVTWWheelControl(kPitchRECT);
    g.AttachControl(wheel);
    wheel->SetValueFromDelegate(0.3);
    const IRECT I = kPitchRECT.GetPadded(-2.f);
    const int y0 = static_cast<int>(I.T + 6), y1 = static_cast<int>(I.B - 6);
    g.DrawAll();
    const std::vector<int> at1 = RibRows(g, I.MW(), y0, y1);
    ASSERT_GE(at1.size(), 10u);

    // The same context, rescaled: the cached strip is drawn anew at the new device scale.
    g.Resize(72, 95, c.drawScale);
    g.SetScreenScale(c.screenScale);
    g.DrawAll();
    EXPECT_EQ(RibRows(g, I.MW(), y0, y1), at1);
    // The strip itself is in logical coordinates around the wheel, drawn at the device scale.
    ASSERT_TRUE(wheel->GetRibLayer());
    const IRECT strip = wheel->GetRibLayer()->Bounds();
    EXPECT_EQ(strip.L, I.L);
    EXPECT_EQ(strip.R, I.R);
    EXPECT_NEAR(strip.MH(), I.MH(), 1.f);
    EXPECT_NEAR(strip.H(), 2.2f * I.H(), 2.f);
    EXPECT_EQ(wheel->GetRibLayer()->GetBitmap().GetScale(), c.drawScale * c.screenScale);
    g.WritePNG((std::string(NORVO_TEST_OUTPUT_DIR) + "/wheels_rescaled.png").c_str());
  }
}
