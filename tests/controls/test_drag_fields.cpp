// The drag-value fields: the cell drawing of the decimal field, the digit pair a press picks and steps, the
// vertical drag in steps of 10 px, and the plain field's knob-like drag and disabled look.

#include <cmath>

#include "_Shared/Controls/IFloatValueMouseDragControl.h"
#include "_Shared/Controls/IValueMouseDragControl.h"
#include "support/WidgetTestSupport.h"

using namespace widgettest;

namespace {

const IColor kPanel(255, 50, 50, 50);
const IColor kLabelBg(255, 20, 20, 20);
const IColor kValueBg(255, 25, 25, 25);
const IColor kLabelFg(255, 221, 221, 221);
const IColor kColorA(255, 250, 255, 175);
const IColor kValueFg(255, 138, 217, 255);

const IText kTextLabel(14.f, kLabelFg, "RobotoCondensed-Light", EAlign::Center, EVAlign::Middle, 0.f, kLabelBg,
                       kLabelFg);
const IText kTextMonoA(17.f, kColorA, "Roboto Mono", EAlign::Far, EVAlign::Middle, 0.f, kValueBg, kColorA);
const IText kTextValue(17.f, kValueFg, "Roboto-Regular", EAlign::Center, EVAlign::Middle, 0.f, kValueBg, kValueFg);

const IVColorSpec kDragColors{IColor(255, 30, 30, 40),   COLOR_WHITE,           IColor(255, 240, 240, 240),
                              IColor(255, 50, 50, 50),   IColor(255, 102, 102, 102), IColor(255, 10, 10, 10),
                              IColor(255, 138, 217, 255), IColor(255, 51, 51, 51),   IColor(255, 80, 80, 80)};
const IVStyle kStyleFloatA(true, true, kDragColors, kTextLabel, kTextMonoA);
const IVStyle kStyleDrag(true, true, kDragColors, kTextLabel, kTextValue);

// The editor's field geometry, moved into a small canvas.
const IRECT kRatioRect(10, 10, 77, 49);
const IRECT kOffsetRect(10, 60, 77, 99);
const IRECT kTransposeRect(100, 10, 164, 48);
const IRECT kPBRangeRect(100, 60, 164, 98);
constexpr float kCell = 9.f;

struct DragFieldFixture : ::testing::TestWithParam<float>
{
  WidgetDelegate dlg;
  IGraphicsHeadless g{dlg, 180, 110, 60, GetParam()};
  std::vector<int> hovered;

  void SetUp() override
  {
    LoadFonts(g);
    g.AttachPanelBackground(kPanel);
  }

  IFloatValueMouseDragControl* MakeFloat(const IRECT& r, int param, const char* label, int intDigits, int fracDigits,
                                         double gearing)
  {
    return Attach(g, new IFloatValueMouseDragControl(r, 20.f, label, param, kLabelBg, kValueBg, 2.f, true, true, kCell,
                                                     kStyleFloatA, [this](int p) { hovered.push_back(p); },
                                                     EDirection::Vertical, gearing, intDigits, fracDigits));
  }
  IFloatValueMouseDragControl* MakeRatio() { return MakeFloat(kRatioRect, WidgetDelegate::kRatio, "RATIO", 2, 4, 100); }
  IFloatValueMouseDragControl* MakeOffset()
  {
    return MakeFloat(kOffsetRect, WidgetDelegate::kOffset, "OFFSET", 4, 2, 1000);
  }
  IValueMouseDragControl* MakeField(const IRECT& r, int param, const char* label)
  {
    return Attach(g, new IValueMouseDragControl(r, 20.f, label, param, kLabelBg, kValueBg, 2.f, false, true,
                                                kStyleDrag, [this](int p) { hovered.push_back(p); },
                                                EDirection::Vertical, 10.0));
  }

  void Set(int param, double value)
  {
    dlg.GetParam(param)->Set(value);
    g.SendParameterValueToUI(param, dlg.GetParam(param)->GetNormalized());
  }
  /** x in the middle of character cell k of a field, y in the upper or lower half of its value row. */
  static float CellX(const IRECT& field, int k) { return field.L + 2.f + k * kCell + 4.5f; }
  static float UpperY(const IRECT& field) { return field.T + 5.f; }
  static float LowerY(const IRECT& field) { return field.T + 15.f; }

  std::string Name(const char* base) const
  {
    return OutputPath(std::string(base) + "_x" + std::to_string(static_cast<int>(GetParam())) + ".png");
  }
};

INSTANTIATE_TEST_SUITE_P(Scales, DragFieldFixture, ::testing::Values(1.f, 2.f),
                         [](const auto& info) { return "x" + std::to_string(static_cast<int>(info.param)); });

} // namespace

TEST_P(DragFieldFixture, ValuesAreZeroPaddedToTheirDigitCounts)
{
  auto* ratio = MakeRatio();
  auto* offset = MakeOffset();
  struct Case
  {
    double ratio, offset;
    const char *ratioText, *offsetText;
  } cases[] = {{1.5, 440.0, "01.5000", "0440.00"},
               {0.0, 0.0, "00.0000", "0000.00"},
               {32.0, 9999.0, "32.0000", "9999.00"},
               {0.00005, 0.004, "00.0001", "0000.00"}};
  for (const auto& c : cases)
  {
    Set(WidgetDelegate::kRatio, c.ratio);
    Set(WidgetDelegate::kOffset, c.offset);
    EXPECT_EQ(ratio->GetFormattedValue(), c.ratioText);
    EXPECT_EQ(offset->GetFormattedValue(), c.offsetText);
  }
}

TEST_P(DragFieldFixture, EachCharacterSitsInItsOwnCellBetweenThePairMarks)
{
  auto* ratio = MakeRatio();
  MakeOffset();
  Set(WidgetDelegate::kRatio, 1.5);
  Set(WidgetDelegate::kOffset, 440.0);
  MakeField(kTransposeRect, WidgetDelegate::kTranspose, "TRANSPOSE");
  MakeField(kPBRangeRect, WidgetDelegate::kPBRange, "PB RANGE");
  g.DrawAll();
  ASSERT_TRUE(g.WritePNG(Name("drag_fields").c_str()));

  const IRECT& v = ratio->GetValueBounds();
  ASSERT_EQ(v, IRECT(12, 10, 75, 30));
  // The glyphs, between the rows of the marks: each one's ink stays inside its cell, clear of its neighbours.
  for (int k = 0; k < 7; k++)
  {
    const IRECT cell(v.L + k * kCell, v.T + 4.f, v.L + (k + 1) * kCell, v.B - 2.f);
    const IRECT ink = InkBounds(g, cell, kValueBg);
    ASSERT_FALSE(ink.Empty()) << "cell " << k;
    EXPECT_GE(ink.L, cell.L + 0.5f) << "cell " << k;
    EXPECT_LE(ink.R, cell.R - 0.5f) << "cell " << k;
    EXPECT_NEAR(ink.MW(), cell.MW(), 1.f) << "cell " << k;
  }
  // Pair marks above and below "01", "50" and "00"; none over the decimal point.
  const IColor mark(255, (250 * 4 + 25 * 6) / 10, (255 * 4 + 25 * 6) / 10, (175 * 4 + 25 * 6) / 10);
  for (float x : {v.L + 5.f, v.L + 13.f, v.L + 32.f, v.L + 50.f, v.L + 59.f})
  {
    EXPECT_TRUE(ColorIs(g.GetPixel(x, v.T + 3.f), mark, 6)) << x;
    EXPECT_TRUE(ColorIs(g.GetPixel(x, v.B - 1.f), mark, 6)) << x;
  }
  for (float x : {v.L + 22.5f, v.L + 18.2f, v.L + 44.5f}) EXPECT_TRUE(ColorIs(g.GetPixel(x, v.T + 3.f), kValueBg)) << x;
  // The label row below.
  EXPECT_GT(CountDiffering(g, IRECT(10, 29, 77, 49), kLabelBg), 20);
}

TEST_P(DragFieldFixture, APressStepsThePairUnderThePointer)
{
  auto* ratio = MakeRatio();
  auto* offset = MakeOffset();
  struct Case
  {
    int param;
    double start;
    int cell;
    bool upper;
    double expected;
  } cases[] = {
    {WidgetDelegate::kRatio, 1.5, 0, true, 2.5},      {WidgetDelegate::kRatio, 1.5, 1, false, 0.5},
    {WidgetDelegate::kRatio, 1.5, 3, true, 1.51},     {WidgetDelegate::kRatio, 1.5, 4, false, 1.49},
    {WidgetDelegate::kRatio, 1.5, 5, true, 1.5001},   {WidgetDelegate::kRatio, 1.5, 6, false, 1.4999},
    {WidgetDelegate::kRatio, 1.5, 2, true, 1.5},      // the decimal point only selects
    {WidgetDelegate::kRatio, 31.9, 1, true, 32.0},    // clamped at the maximum
    {WidgetDelegate::kRatio, 32.0, 6, true, 32.0},    {WidgetDelegate::kRatio, 0.0, 3, false, 0.0},
    {WidgetDelegate::kOffset, 440.0, 0, true, 540.0}, {WidgetDelegate::kOffset, 440.0, 3, false, 439.0},
    {WidgetDelegate::kOffset, 440.0, 6, true, 440.01}, {WidgetDelegate::kOffset, 440.0, 4, true, 440.0},
  };
  for (const auto& c : cases)
  {
    const IRECT& r = c.param == WidgetDelegate::kRatio ? kRatioRect : kOffsetRect;
    Set(c.param, c.start);
    dlg.events.clear();
    g.Click(CellX(r, c.cell), c.upper ? UpperY(r) : LowerY(r));
    EXPECT_NEAR(dlg.Value(c.param), c.expected, 1e-9) << "param " << c.param << " cell " << c.cell;
    // One press is one host gesture.
    const std::string kinds = dlg.Kinds();
    EXPECT_TRUE(kinds == "BSE" || kinds == "BE" || kinds.empty()) << kinds;
  }
  (void)ratio;
  (void)offset;
}

TEST_P(DragFieldFixture, CellEdgesBelongToTheCellDrawnThere)
{
  MakeRatio();
  const float vl = kRatioRect.L + 2.f;
  struct Case
  {
    float x;
    double expected;
  } cases[] = {
    {vl + 17.5f, 2.5},  // right end of "1": the ones pair
    {vl + 18.5f, 1.5},  // left end of the decimal point: nothing
    {vl + 26.5f, 1.5},  // right end of the decimal point: nothing
    {vl + 44.5f, 1.51}, // right end of "0" in "50": the hundredths pair, not the next one
    {vl + 45.5f, 1.5001},
  };
  for (const auto& c : cases)
  {
    Set(WidgetDelegate::kRatio, 1.5);
    g.Click(c.x, UpperY(kRatioRect));
    EXPECT_NEAR(dlg.Value(WidgetDelegate::kRatio), c.expected, 1e-9) << c.x - vl;
  }
}

TEST_P(DragFieldFixture, DraggingStepsOncePerTenPixelsAndTheFineModifierGearsDown)
{
  auto* ratio = MakeRatio();
  Set(WidgetDelegate::kRatio, 1.5);
  const float x = CellX(kRatioRect, 3), y = UpperY(kRatioRect);

  g.MouseDown(x, y); // +0.01 at once
  EXPECT_NEAR(dlg.Value(WidgetDelegate::kRatio), 1.51, 1e-9);
  g.MouseDrag(x, y - 35.f, IMouseMod(true), 35); // one pixel at a time
  EXPECT_NEAR(dlg.Value(WidgetDelegate::kRatio), 1.54, 1e-9);
  g.MouseUp(x, y - 35.f);

  // One 35 px move steps three times too; the 5 px left over from the last drag are gone with its release.
  g.MouseDown(CellX(kRatioRect, 2), y); // the decimal point: selects the hundredths, changes nothing
  EXPECT_NEAR(dlg.Value(WidgetDelegate::kRatio), 1.54, 1e-9);
  g.MouseDrag(x, y - 35.f);
  EXPECT_NEAR(dlg.Value(WidgetDelegate::kRatio), 1.57, 1e-9);
  // Down lowers.
  g.MouseDrag(x, y - 15.f);
  EXPECT_NEAR(dlg.Value(WidgetDelegate::kRatio), 1.55, 1e-9);
  g.MouseUp(x, y - 15.f);

  // With the fine modifier 35 px are not one step.
  const IMouseMod fine(true, false, true);
  g.MouseDown(CellX(kRatioRect, 2), y, fine);
  g.MouseDrag(x, y - 35.f, fine, 35);
  g.MouseUp(x, y - 35.f, fine);
  EXPECT_NEAR(dlg.Value(WidgetDelegate::kRatio), 1.55, 1e-9);
  EXPECT_NEAR(ratio->GetValue(), dlg.GetParam(WidgetDelegate::kRatio)->GetNormalized(), 1e-12);
}

TEST_P(DragFieldFixture, APressAfterADragThatLeftPixelsOverStepsOnceInItsHalf)
{
  MakeRatio();
  const float x = CellX(kRatioRect, 3), point = CellX(kRatioRect, 2), y = UpperY(kRatioRect);
  const IMouseMod plain(true), fine(true, false, true);
  struct Case
  {
    const char* name;
    float dragBy; // px, up is negative; one pixel at a time, pressed on the decimal point
    IMouseMod mod;
    bool clickUpper;
    double after;
  };
  const Case cases[] = {
    {"15 px up, a click below", -15.f, plain, false, 1.50},
    {"15 px down, a click above", 15.f, plain, true, 1.50},
    {"35 px up fine, a click below", -35.f, fine, false, 1.49},
    {"5 px up, a click above", -5.f, plain, true, 1.51},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    Set(WidgetDelegate::kRatio, 1.5);
    g.MouseDown(point, y, c.mod);
    g.MouseDrag(x, y + c.dragBy, c.mod, static_cast<int>(std::abs(c.dragBy)));
    g.MouseUp(x, y + c.dragBy, c.mod);
    g.Click(x, c.clickUpper ? UpperY(kRatioRect) : LowerY(kRatioRect));
    EXPECT_NEAR(dlg.Value(WidgetDelegate::kRatio), c.after, 1e-9);
  }
}

TEST_P(DragFieldFixture, ADoubleClickStepsLikeTwoPresses)
{
  MakeRatio();
  Set(WidgetDelegate::kRatio, 1.5);
  g.DoubleClick(CellX(kRatioRect, 3), UpperY(kRatioRect));
  EXPECT_NEAR(dlg.Value(WidgetDelegate::kRatio), 1.52, 1e-9); // not back to the default
}

TEST_P(DragFieldFixture, ThePlainFieldDragsLikeAKnobAndShowsTheDisplayText)
{
  auto* transpose = MakeField(kTransposeRect, WidgetDelegate::kTranspose, "TRANSPOSE");
  EXPECT_EQ(transpose->GetValueRowBounds(), IRECT(100, 10, 164, 30));
  EXPECT_EQ(transpose->GetValueBounds(), IRECT(102, 10, 162, 30));
  EXPECT_EQ(transpose->GetLabelBounds(), IRECT(100, 28, 164, 48));
  // 48 semitones over 38 px x gearing 10; a press alone changes nothing.
  g.MouseDown(130, 20);
  EXPECT_EQ(dlg.Value(WidgetDelegate::kTranspose), 0.0);
  g.MouseDrag(130, -60, IMouseMod(true), 8);
  g.MouseUp(130, -60);
  EXPECT_EQ(dlg.Value(WidgetDelegate::kTranspose), 10.0); // 80 / 380 x 48 = 10.1, snapped
  g.DrawAll();
  EXPECT_GT(CountDiffering(g, IRECT(102, 12, 162, 30), kValueBg), 20); // "10"
}

TEST_P(DragFieldFixture, ADisabledFieldIgnoresPressesAndDrawsItsValueFaint)
{
  auto* pb = MakeField(kPBRangeRect, WidgetDelegate::kPBRange, "PB RANGE");
  g.DrawAll();
  const IRECT valueRow(102, 61, 162, 79);
  auto brightest = [&] {
    int best = 0;
    const float s = g.GetTotalScale();
    for (int y = static_cast<int>(valueRow.T * s); y < static_cast<int>(valueRow.B * s); y++)
      for (int x = static_cast<int>(valueRow.L * s); x < static_cast<int>(valueRow.R * s); x++)
        best = std::max(best, g.GetDevicePixel(x, y).B);
    return best;
  };
  const int enabled = brightest();
  EXPECT_GT(enabled, 240);

  pb->SetDisabled(true);
  pb->OnMouseDown(130, 70, IMouseMod(true)); // a direct call: the graphics would not even deliver it
  pb->OnMouseDrag(130, 20, 0, -50, IMouseMod(true));
  EXPECT_EQ(dlg.Value(WidgetDelegate::kPBRange), 2.0);
  g.DrawAll();
  ASSERT_TRUE(g.WritePNG(Name("drag_field_disabled").c_str()));
  const int disabled = brightest();
  // Text alpha 100 of 255 over the row's 25: about 25 + (255 - 25) x 100 / 255.
  EXPECT_NEAR(disabled, 25 + (255 - 25) * 100 / 255, 12);
}

TEST_P(DragFieldFixture, HoveringReportsTheParameter)
{
  MakeRatio();
  MakeField(kPBRangeRect, WidgetDelegate::kPBRange, "PB RANGE");
  g.EnableMouseOver(true);
  g.MouseMove(30, 20);
  g.MouseMove(120, 70);
  ASSERT_GE(hovered.size(), 2u);
  EXPECT_EQ(hovered.front(), WidgetDelegate::kRatio);
  EXPECT_EQ(hovered.back(), WidgetDelegate::kPBRange);
}
