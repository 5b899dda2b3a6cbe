// The knob with modulation rings on the headless back end: its layout, the mouse through the framework knob, the
// stepped scale, the value arcs, the modulation ring and the disabled look, probed pixel by pixel.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "_Shared/Controls/IVTWKnobControl.h"
#include "support/WidgetTestSupport.h"

using namespace widgettest;

namespace {

// Each entry is a parameter index. kNumParams must stay last, because it sizes the
// RecordingDelegate, and the fixture's constructor gives every index before it a range.
enum Params
{
  kLevel,    // int 0..100, default 50
  kSync,     // enum of 16 (range 15), default 10
  kHalf,     // real 0..0.5: less than one whole step across
  kFixed,    // int 0..0: no range at all
  kSwitch,   // bool: range 1
  kBipolar,  // int -100..100, default 0
  kNumParams
};

// The probe colours lie far apart in RGB, so a sampled pixel shows which part of the knob painted
// it, even with the tolerances of 24 and 60 used below. A new colour must keep that distance.
constexpr IColor kProbeBG(255, 200, 0, 0), kProbeFG(255, 0, 200, 0), kProbeFR(255, 0, 0, 255), kProbeHL(255, 255, 255, 0),
  kProbeSH(255, 255, 0, 255), kLabelBox(255, 0, 255, 255), kValueBox(255, 255, 128, 0);

IVStyle ProbeStyle(bool showLabel = true, bool showValue = true)
{
  IVStyle s(showLabel, showValue,
            {kProbeBG, kProbeFG, COLOR_LIGHT_GRAY, kProbeFR, kProbeHL, kProbeSH, COLOR_BLACK, COLOR_WHITE, IColor(255, 128, 128, 128)});
  // Label and value boxes get backgrounds of their own, so that a probe can tell one box from the
  // other and from the knob's face.
  s.labelText = IText(14.f, COLOR_BLACK, "Roboto-Regular").WithTEColors(kLabelBox, COLOR_BLACK);
  s.valueText = IText(14.f, COLOR_BLACK, "Roboto-Regular").WithTEColors(kValueBox, COLOR_BLACK);
  return s;
}

// Bounds (20,10)-(180,190), radius 60: the widget is (40,10)-(160,130) around (100,70).
constexpr float kCX = 100.f, kCY = 70.f, kR = 60.f, kThick = 6.f;

// Member order matters: g is built on dlg, so dlg has to be constructed first and destroyed last.
struct KnobFixture : ::testing::Test
{
  RecordingDelegate dlg{kNumParams};
  IGraphicsHeadless g{dlg, 200, 200};
  // -2 is no parameter index and also differs from the framework's -1 for "no parameter", so it
  // shows that the callback has not run yet.
  int mouseOverParam = -2;

  KnobFixture()
  {
    dlg.GetParam(kLevel)->InitInt("Level", 50, 0, 100);
    dlg.GetParam(kSync)->InitEnum("Rate", 10, 16, "", IParam::kFlagStepped);
    dlg.GetParam(kHalf)->InitDouble("Half", 0.25, 0.0, 0.5, 0.01);
    dlg.GetParam(kFixed)->InitInt("Fixed", 0, 0, 0);
    dlg.GetParam(kSwitch)->InitBool("Switch", false);
    dlg.GetParam(kBipolar)->InitInt("Bipolar", 0, -100, 100);
  }

  // The graphics context owns the returned knob, so the pointer is dead after RemoveAllControls.
  // The scale runs from -135 to 135 degrees with the arc anchored at -135, which Angle() relies
  // on.
  IVTWKnobControl* Make(int param, EKnobStyle knobStyle = EKnobStyle::Unipolar, int flags = kKnobFlagNone,
                        const IVStyle& style = ProbeStyle(), bool labelAbove = false,
                        const IRECT& bounds = IRECT(20, 10, 180, 190))
  {
    return Attach(g, new IVTWKnobControl(bounds, kR, 20.f, 20.f, 4.f, param, "", style,
                                         [this](int idx) { mouseOverParam = idx; }, knobStyle, true, false,
                                         labelAbove, -135.f, 135.f, -135.f, EDirection::Vertical, flags, 4.0, kThick,
                                         true));
  }

  // Sets the value as the host would, then redraws. The probes read the pixels of the last
  // drawing, so any other change to a knob needs its own DrawAll before probing.
  void SetNormalized(IControl* c, double v)
  {
    c->SetValueFromDelegate(v);
    g.DrawAll();
  }

  // Angles are in degrees with 0 at the top and negative to the left. The centre is fixed at
  // (100,70), so this fits only the default bounds without a label above; that layout moves the
  // centre down to (100,90).
  IColor At(float angle, float radius) const
  {
    float x, y;
    PolarPoint(kCX, kCY, angle, radius, x, y);
    return g.GetPixel(x, y);
  }
  // Samples at 0.72 * 60 + 6 = 49.2 px from the centre. The modulation ring is probed at 54.5 and
  // the ticks at 58, so these probes stay in separate bands.
  bool ArcAt(float angle) const { return Near(At(angle, 0.72f * kR + kThick), kProbeFG, 24); }
  bool RingAt(float angle) const { return Near(At(angle, 54.5f), kProbeSH, 24); }
  bool PointerAt(float angle) const { return Near(At(angle, 20.f), kProbeFR, 60); }
  // Maps a normalized value to the scale: 0 gives -135, 0.5 gives 0 and 1 gives 135 degrees.
  static float Angle(double v) { return -135.f + 270.f * static_cast<float>(v); }

  /** Angles of the scale ticks, from a scan of the ring between the tick radii. */
  std::vector<float> Ticks() const
  {
    std::vector<float> centres;
    bool inRun = false;
    float runStart = 0.f;
    // The scan starts and ends 15 degrees beyond the scale, so the ticks at both ends have a gap
    // on either side. A run still open at the end of the loop would not be counted.
    for (float a = -150.f; a <= 150.f; a += 0.1f)
    {
      const IColor c = At(a, 58.f);
      const bool blue = c.A > 40 && c.B > 150 && c.R < 90 && c.G < 90;
      if (blue && !inRun) runStart = a;
      // a is already the first angle past the tick, so the last blue one is a - 0.1. A run from
      // 17.8 to 18.2 is closed at 18.3 and gives the centre 18.0.
      if (!blue && inRun) centres.push_back(0.5f * (runStart + a - 0.1f));
      inRun = blue;
    }
    return centres;
  }
};

} // namespace

TEST_F(KnobFixture, LayoutPutsTheLabelAboveTheValueOrAtTheBottomOrOnTop)
{
  struct Row
  {
    const char* name;
    bool showLabel, showValue, labelAbove;
    IRECT widget, label, value;
  };
  // Worked from the bottom edge at 190: the value box takes 170 to 190, a gap of 4 follows, and
  // the label takes 146 to 166. Without a value the label moves into the lowest place. A label
  // above takes 10 to 30 and pushes the widget down by 20.
  const Row rows[] = {
    {"label and value", true, true, false, IRECT(40, 10, 160, 130), IRECT(20, 146, 180, 166), IRECT(20, 170, 180, 190)},
    {"label only: at the bottom edge", true, false, false, IRECT(40, 10, 160, 130), IRECT(20, 170, 180, 190), IRECT()},
    {"label above", true, true, true, IRECT(40, 30, 160, 150), IRECT(20, 10, 180, 30), IRECT(20, 170, 180, 190)},
    {"neither", false, false, false, IRECT(40, 10, 160, 130), IRECT(), IRECT()},
  };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.name);
    auto* knob = Make(kLevel, EKnobStyle::Unipolar, 0, ProbeStyle(row.showLabel, row.showValue), row.labelAbove);
    EXPECT_EQ(knob->GetWidgetBounds(), row.widget);
    EXPECT_EQ(knob->GetLabelBounds(), row.label);
    EXPECT_EQ(knob->GetValueBounds(), row.value);
    g.RemoveAllControls();
  }
}

TEST_F(KnobFixture, DragFineDragWheelAndDoubleClickEditTheParameterInGestures)
{
  auto* knob = Make(kLevel);
  EXPECT_STREQ(knob->GetLabelStr(), "Level");
  g.MouseDown(100, 70);
  g.MouseDrag(100, 34, IMouseMod(true), 3); // 36 px of 180 x 4 = a twentieth of the range
  g.MouseUp(100, 34);
  EXPECT_DOUBLE_EQ(dlg.Value(kLevel), 55.0);
  // One begin, one set for each of the three drag steps and one end: the whole drag is a single
  // gesture for the host.
  EXPECT_EQ(dlg.Kinds(), "BSSSE");

  IMouseMod fine(true);
  fine.S = true;
  g.MouseDown(100, 70);
  // 360 px over 180 x 4 x 10 is again 0.05 of the range, taking 55 to 60.
  g.MouseDrag(100, -290, fine, 10); // ten times the way for the same change
  g.MouseUp(100, -290);
  EXPECT_DOUBLE_EQ(dlg.Value(kLevel), 60.0);

  // Each wheel notch moves this parameter by 1, hence 62 after two.
  g.Wheel(100, 70, 1.f);
  g.Wheel(100, 70, 1.f);
  EXPECT_DOUBLE_EQ(dlg.Value(kLevel), 62.0);
  g.DoubleClick(100, 70);
  EXPECT_DOUBLE_EQ(dlg.Value(kLevel), 50.0);

  // The label box takes no clicks, and with prompts disabled neither does the value box.
  dlg.events.clear();
  // y 155 lies in the label box (146 to 166) and y 180 in the value box (170 to 190).
  g.Click(100, 155);
  g.Click(100, 180);
  EXPECT_FALSE(g.HasOpenMenu());
  EXPECT_TRUE(dlg.events.empty());

  g.EnableMouseOver(true);
  g.MouseMove(100, 70);
  EXPECT_EQ(mouseOverParam, kLevel);
}

TEST_F(KnobFixture, SteppedScaleHasOneTickPerStepAndThePointerJumpsToThem)
{
  struct Row
  {
    const char* name;
    int param;
    int flags;
    size_t ticks;
  };
  const Row rows[] = {
    {"16 values", kSync, kKnobFlagStepped, 16},
    {"range 1: only the ends", kSwitch, kKnobFlagStepped, 2},
    {"no range: only the ends", kFixed, kKnobFlagStepped, 2},
    {"not stepped: the ends and the top", kSync, kKnobFlagNone, 3},
  };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.name);
    Make(row.param, EKnobStyle::Unipolar, row.flags);
    g.DrawAll();
    const std::vector<float> ticks = Ticks();
    ASSERT_EQ(ticks.size(), row.ticks);
    EXPECT_NEAR(ticks.front(), -135.f, 1.f);
    EXPECT_NEAR(ticks.back(), 135.f, 1.f);
    if (row.ticks == 16)
    {
      // 16 values make 15 intervals, and 270 / 15 = 18 degrees.
      for (size_t k = 1; k < ticks.size(); k++) EXPECT_NEAR(ticks[k] - ticks[k - 1], 18.f, 1.f);
    }
    g.RemoveAllControls();
  }

  auto* knob = Make(kSync, EKnobStyle::Unipolar, kKnobFlagStepped);
  // 0.52 * 15 = 7.8, which rounds to step 8.
  SetNormalized(knob, 0.52); // between the ticks of 7/15 and 8/15
  EXPECT_DOUBLE_EQ(knob->GetDrawnValue(), 8.0 / 15.0);
  EXPECT_TRUE(PointerAt(Angle(8.0 / 15.0)));
  // The unrounded value would point to 5.4 degrees, the step to 9. Probing 4 degrees lower, at
  // 1.4, keeps clear of the pointer's own width, which spans several degrees at radius 20.
  EXPECT_FALSE(PointerAt(Angle(0.52) - 4.f));
  // The arc ends at 9 degrees; the probes at 8 and 11 bracket that end.
  EXPECT_TRUE(ArcAt(Angle(8.0 / 15.0) - 1.f));
  EXPECT_FALSE(ArcAt(Angle(8.0 / 15.0) + 2.f));
}

TEST_F(KnobFixture, SteppedKnobsOverLessThanOneStepDrawTheValueAsItIs)
{
  for (int param : {kHalf, kFixed})
  {
    SCOPED_TRACE(param);
    auto* knob = Make(param, EKnobStyle::Unipolar, kKnobFlagStepped);
    // Neither range holds a whole step to round to, so 0.3 has to stay as it is, at -54 degrees.
    SetNormalized(knob, 0.3);
    EXPECT_DOUBLE_EQ(knob->GetDrawnValue(), 0.3);
    EXPECT_TRUE(PointerAt(Angle(0.3)));
    g.RemoveAllControls();
  }
}

TEST_F(KnobFixture, BipolarArcsStartAtTheTopAndUnipolarOnesAtTheAnchor)
{
  struct Row
  {
    EKnobStyle style;
    double value;
    bool left, right; // arc at -45 and at +45 degrees
  };
  // Bipolar 0.25 sits at -67.5 degrees, so its arc from the top covers -45. Unipolar 0.5 ends at
  // the top, so it covers -45 but not +45.
  const Row rows[] = {
    {EKnobStyle::Bipolar, 0.0, true, false},
    {EKnobStyle::Bipolar, 1.0, false, true},
    {EKnobStyle::Bipolar, 0.5, false, false},
    {EKnobStyle::Bipolar, 0.25, true, false},
    {EKnobStyle::Unipolar, 0.5, true, false},
    {EKnobStyle::Unipolar, 1.0, true, true},
  };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(std::to_string(static_cast<int>(row.style)) + " at " + std::to_string(row.value));
    SetNormalized(Make(kBipolar, row.style), row.value);
    EXPECT_EQ(ArcAt(-45.f), row.left);
    EXPECT_EQ(ArcAt(45.f), row.right);
    if (row.style == EKnobStyle::Bipolar && row.value == 0.0)
    {
      // At the minimum the arc must reach almost to the left end, not just past -45.
      EXPECT_TRUE(ArcAt(-130.f));
    }
    g.RemoveAllControls();
  }
}

TEST_F(KnobFixture, TheModulationRingShowsTheSummedRangesAroundTheValue)
{
  auto* knob = Make(kLevel);
  SetNormalized(knob, 0.9);
  EXPECT_FALSE(RingAt(Angle(0.95))) << "no ring before SetDrawMod";

  // The plug-in reaches the ring through the interface of a control it found by tag.
  IModControl* mod = dynamic_cast<IModControl*>(static_cast<IControl*>(knob));
  ASSERT_NE(mod, nullptr);
  // The slots must exist before a range is set, since ranges for slots outside the list are
  // ignored.
  mod->SetDrawMod(8);
  // Around 0.9 this spans 0.6 to 1.2, cut off at 1. The probes at 0.55 and 0.65 bracket the lower
  // end.
  mod->SetModRange(2, -0.3f, 0.3f);
  g.DrawAll();
  EXPECT_FALSE(RingAt(Angle(0.55)));
  EXPECT_TRUE(RingAt(Angle(0.65)));
  EXPECT_TRUE(RingAt(Angle(0.95)));
  EXPECT_TRUE(RingAt(Angle(1.0) - 1.f)) << "clamped at the end of the scale";

  // Slots outside the list change nothing; a second slot adds up.
  knob->SetModRange(8, -0.5f, 0.5f);
  knob->SetModRange(-1, -0.5f, 0.5f);
  EXPECT_FLOAT_EQ(knob->GetModMinSum(), -0.3f);
  EXPECT_FLOAT_EQ(knob->GetModMaxSum(), 0.3f);
  // Slot 7 is the last of eight, so it counts: -0.3 - 0.1 = -0.4.
  knob->SetModRange(7, -0.1f, 0.f);
  EXPECT_FLOAT_EQ(knob->GetModMinSum(), -0.4f);
  knob->SetModRange(2, 0.f, 0.f);
  knob->SetModRange(7, 0.f, 0.f);
  g.DrawAll();
  EXPECT_FALSE(RingAt(Angle(0.8)));

  // Fewer slots: the dropped slots' ranges leave the ring at once.
  knob->SetModRange(5, -0.2f, 0.2f);
  knob->SetDrawMod(2);
  EXPECT_EQ(knob->NModSlots(), 2);
  EXPECT_FLOAT_EQ(knob->GetModMinSum(), 0.f);
  EXPECT_FLOAT_EQ(knob->GetModMaxSum(), 0.f);
  // A negative count ends up as no slots, so even slot 0 is then out of range.
  knob->SetDrawMod(-3);
  EXPECT_EQ(knob->NModSlots(), 0);
  knob->SetModRange(0, -0.2f, 0.2f);
  EXPECT_FLOAT_EQ(knob->GetModMinSum(), 0.f);
}

TEST_F(KnobFixture, ADisabledKnobDrawsAHalfFaceNoArcNoPointerButTicksLabelAndRing)
{
  auto* knob = Make(kLevel);
  knob->SetDrawMod(8);
  knob->SetModRange(0, -0.2f, 0.2f);
  SetNormalized(knob, 0.5);
  // These checks on the enabled knob show that the probes hit the arc and the pointer; without
  // them the EXPECT_FALSE lines below could pass on a misplaced probe.
  ASSERT_TRUE(ArcAt(-90.f));
  ASSERT_TRUE(PointerAt(0.f));
  EXPECT_TRUE(PixelIs(g, kCX - 40.5f, kCY, kProbeBG));
  EXPECT_TRUE(PixelIs(g, kCX + 24.f, kCY, kProbeHL));

  knob->SetDisabled(true);
  g.DrawAll();
  EXPECT_FALSE(ArcAt(-90.f));
  EXPECT_FALSE(PointerAt(0.f));
  EXPECT_TRUE(PixelIs(g, kCX - 40.5f, kCY, kProbeBG.WithOpacity(0.5f)));
  // The point is near the box's left end, away from the text in its middle.
  EXPECT_TRUE(PixelIs(g, 25.f, 148.f, kLabelBox.WithOpacity(0.25f)));
  EXPECT_TRUE(PixelIs(g, 25.f, 172.f, kValueBox)) << "the value box has no blend";
  EXPECT_EQ(Ticks().size(), 3u);
  EXPECT_TRUE(RingAt(Angle(0.6)));
}

// Only the writing of the PNG is checked here; the look itself has to be judged by eye.
TEST_F(KnobFixture, ThemedKnobsLookRight)
{
  LoadFonts(g);
  IGraphicsHeadless shot{dlg, 420, 110, 60, 2.f};
  LoadFonts(shot);
  shot.AttachPanelBackground(IColor(255, 30, 30, 30));
  const IColor primary(255, 138, 217, 255), modArc(80, 138, 217, 255);
  IVStyle style(true, true,
                {IColor(255, 25, 25, 25), primary, IColor(255, 240, 240, 240), IColor(255, 221, 221, 221),
                 IColor(255, 68, 68, 68), modArc, IColor(255, 17, 17, 17), IColor(255, 102, 102, 102),
                 IColor(255, 136, 136, 136)});
  style.labelText = IText(14.f, IColor(255, 221, 221, 221), "RobotoCondensed-Light")
                      .WithTEColors(IColor(255, 20, 20, 20), IColor(255, 221, 221, 221));
  style.valueText = IText(17.f, primary, "Roboto-Regular").WithTEColors(IColor(255, 25, 25, 25), primary);
  struct Row
  {
    int param;
    EKnobStyle knobStyle;
    int flags;
    double value;
    bool ring, disabled;
  };
  const Row rows[] = {{kLevel, EKnobStyle::Unipolar, 0, 0.7, true, false},
                      {kBipolar, EKnobStyle::Bipolar, 0, 0.3, false, false},
                      {kSync, EKnobStyle::Unipolar, kKnobFlagStepped, 0.4, false, false},
                      {kLevel, EKnobStyle::Unipolar, 0, 0.2, true, true},
                      {kBipolar, EKnobStyle::Bipolar, 0, 0.8, true, false}};
  // Five knobs of 64 px at a pitch of 80: the last one spans 330 to 394 and fits the 420 px width.
  float x = 10.f;
  for (const Row& row : rows)
  {
    auto* knob = Attach(shot, new IVTWKnobControl(IRECT(x, 10, x + 64, 100), 27.f, 20.f, 20.f, 4.f, row.param, "",
                                                  style, nullptr, row.knobStyle, false, false, false, -135.f, 135.f,
                                                  -135.f, EDirection::Vertical, row.flags, 4.0, 3.0, true));
    // The value is set on the control, not on the parameter, so rows sharing a parameter can show
    // different values.
    knob->SetValueFromDelegate(row.value);
    if (row.ring)
    {
      knob->SetDrawMod(8);
      knob->SetModRange(1, -0.15f, 0.2f);
    }
    knob->SetDisabled(row.disabled);
    x += 80.f;
  }
  shot.DrawAll();
  EXPECT_TRUE(shot.WritePNG(OutputPath("knobs.png").c_str()));
}
