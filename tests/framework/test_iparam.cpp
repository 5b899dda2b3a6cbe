/*
 * Pins down how a parameter turns raw input into a legal value, maps it to and from the normalized
 * 0..1 range, and shows it as text. An Init call defines the range, step, flags and shape; Set and
 * SetNormalized then pass their input through rounding and clamping. Shapes supply the mapping
 * between the two scales, and the parameter holds its own clone of the one it is given. The tests
 * run mostly on tables of inputs and expected results, with ties, non-finite numbers and empty
 * ranges as the edge cases.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "IParam.h"

using iplug::IParam;

namespace
{
// A bipolar cubic like a modulation amount's: -100..100 whatever the range, with a clone counter
// to show that the parameter keeps a copy of its own.
struct BipolarCube : public IParam::Shape
{
  // Constructions minus destructions, so a value other than 0 after the parameter is gone means a
  // leaked or doubly deleted shape.
  static inline int sLive = 0;
  BipolarCube() { ++sLive; }
  // Clone goes through this constructor, so it has to count as well, or the destructor would take
  // the total below zero.
  BipolarCube(const BipolarCube&) : Shape() { ++sLive; }
  ~BipolarCube() override { --sLive; }
  Shape* Clone() const override { return new BipolarCube(*this); }
  IParam::EDisplayType GetDisplayType() const override { return IParam::kDisplayExp; }
  // For example, 0.75 gives 2 * 0.75 - 1 = 0.5, cubed 0.125, hence 12.5.
  double NormalizedToValue(double x, const IParam&) const override { return 100.0 * std::pow(2.0 * x - 1.0, 3.0); }
  double ValueToNormalized(double v, const IParam&) const override
  {
    // The inverse, split at zero so each half takes the root of a non-negative number: 12.5 gives
    // 0.5 + 0.5 * 0.5 = 0.75.
    return v < 0.0 ? 0.5 - 0.5 * std::cbrt(-v / 100.0) : 0.5 + 0.5 * std::cbrt(v / 100.0);
  }
};

struct RoundCase
{
  double step;
  bool stepped;
  double in;
  double out;
};
} // namespace

TEST(IParam, SetRoundsSteppedValuesHalfAwayFromZeroThenClamps)
{
  // The tie at 0.35 is the hard row: 0.35 / 0.1 falls just below 3.5 in binary, yet 0.4 is
  // expected, so plain division and rounding would miss it. Rows with the flag off skip rounding
  // but are still clamped, as 10.5 to 10.
  const RoundCase cases[] = {
    {1.0, true, 2.5, 3.0},     {1.0, true, -2.5, -3.0},  {1.0, true, 2.4999, 2.0}, {1.0, true, -0.4, 0.0},
    {0.1, true, 0.35, 0.4},    {0.1, true, -0.35, -0.4}, {0.1, true, 0.34, 0.3},   {0.5, true, 0.75, 1.0},
    {0.5, true, -0.25, -0.5},  {0.1, false, 0.35, 0.35}, {1.0, true, 1e9, 10.0},   {1.0, true, -1e9, -10.0},
    {0.01, true, 9.995, 10.0}, {0.01, false, 10.5, 10.0}};
  for (const RoundCase& c : cases)
  {
    IParam p;
    p.InitDouble("p", 0.0, -10.0, 10.0, c.step, "", c.stepped ? IParam::kFlagStepped : 0);
    p.Set(c.in);
    EXPECT_DOUBLE_EQ(p.Value(), c.out) << "step " << c.step << " in " << c.in;
    // Constrain must give the same answer as Set without storing it.
    EXPECT_DOUBLE_EQ(p.Constrain(c.in), c.out);
  }
}

TEST(IParam, NonFiniteValuesAreRefused)
{
  IParam p;
  p.InitInt("p", 3, 0, 10);
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity()})
  {
    // A refused value leaves the former one in place; clamping infinity to 10 would be wrong here.
    p.Set(bad);
    EXPECT_EQ(p.Value(), 3.0);
    p.SetNormalized(bad);
    EXPECT_EQ(p.Value(), 3.0);
  }
  // These conversions have no former value to fall back on, so NaN becomes 0.
  EXPECT_EQ(p.ToNormalized(std::numeric_limits<double>::quiet_NaN()), 0.0);
  EXPECT_EQ(IParam::ConstrainNormalized(std::numeric_limits<double>::quiet_NaN()), 0.0);
}

TEST(IParam, KindsSetTheirStepsFlagsAndTexts)
{
  IParam b;
  b.InitBool("Chorus Stage I", false);
  EXPECT_EQ(b.Type(), IParam::kTypeBool);
  EXPECT_TRUE(b.GetStepped());
  EXPECT_STREQ(b.GetDisplayText(0.0), "Off");
  EXPECT_STREQ(b.GetDisplayText(1.0), "On");
  b.Set(0.6);
  EXPECT_TRUE(b.Bool());
  EXPECT_EQ(b.Value(), 1.0);

  IParam e;
  e.InitEnum("Filter Type", 2, 4, "", 0, "Filter", "LP", "HP", "BP", "Formant");
  EXPECT_EQ(e.Type(), IParam::kTypeEnum);
  // Four choices are numbered 0 to 3, so the maximum and the number of steps are both one less
  // than the count of texts.
  EXPECT_EQ(e.GetMax(), 3.0);
  EXPECT_EQ(e.Int(), 2);
  EXPECT_EQ(e.NDisplayTexts(), 4);
  EXPECT_STREQ(e.GetDisplayText(3.0), "Formant");
  EXPECT_STREQ(e.GetGroup(), "Filter");
  EXPECT_EQ(e.GetNumSteps(), 3);
  double v = -1.0;
  EXPECT_TRUE(e.MapDisplayText("HP", &v));
  EXPECT_EQ(v, 1.0);
  // Matching is case-sensitive, so "hp" finds nothing.
  EXPECT_FALSE(e.MapDisplayText("hp", &v));

  IParam list;
  list.InitEnum("Delay Time", 5, {"1/64", "1/32", "1/16T", "1/16", "1/16D", "1/8T"}, IParam::kFlagStepped);
  EXPECT_EQ(list.GetMax(), 5.0);
  WDL_String s;
  list.GetDisplay(s);
  EXPECT_STREQ(s.Get(), "1/8T");

  IParam mpe;
  mpe.InitBool("MPE", false, "", IParam::kFlagCannotAutomate, "MPE");
  EXPECT_FALSE(mpe.GetCanAutomate());
  EXPECT_TRUE(b.GetCanAutomate());

  IParam ratio;
  ratio.InitDouble("Operator A Ratio", 1.0, 0.0, 32.0, 0.0001);
  EXPECT_FALSE(ratio.GetStepped());
  EXPECT_EQ(ratio.GetNumSteps(), 0);
  // The number of decimals follows from the step: 0.0001 needs four.
  EXPECT_EQ(ratio.GetDisplayPrecision(), 4);

  IParam gain, ms, freq;
  gain.InitGain("Gain", 0.0, -70.0, 24.0, 0.5);
  ms.InitMilliseconds("Note Glide Time", 0.0, 0.0, 500.0);
  freq.InitFrequency("LFO 1 Rate", 0.25, 0.01, 50.0, 0.01);
  EXPECT_STREQ(gain.GetLabel(), "dB");
  EXPECT_STREQ(ms.GetLabel(), "ms");
  EXPECT_EQ(ms.GetStep(), 1.0);
  EXPECT_STREQ(freq.GetLabel(), "Hz");
  EXPECT_EQ(freq.DisplayType(), IParam::kDisplayLog);
}

TEST(IParam, ShapesMapBothWays)
{
  IParam lin;
  lin.InitInt("Level", 100, 0, 100);
  EXPECT_DOUBLE_EQ(lin.GetNormalized(), 1.0);
  EXPECT_DOUBLE_EQ(lin.FromNormalized(0.255), 26.0); // 25.5 rounds up
  EXPECT_DOUBLE_EQ(lin.ToNormalized(-5.0), 0.0);

  IParam cutoff;
  cutoff.InitDouble("Filter Cutoff", 20000.0, 30.0, 20000.0, 1.0, "Hz", 0, "Filter", IParam::ShapePowCurve(3.0));
  EXPECT_DOUBLE_EQ(cutoff.GetDefault(true), 1.0);
  // Half way along the control gives 0.5 cubed, or 0.125, of the 19970 wide range above the
  // minimum.
  EXPECT_NEAR(cutoff.FromNormalized(0.5), 30.0 + 0.125 * 19970.0, 1e-9);
  EXPECT_NEAR(cutoff.ToNormalized(30.0 + 0.125 * 19970.0), 0.5, 1e-12);
  EXPECT_EQ(cutoff.DisplayType(), IParam::kDisplayCubed);

  IParam rate;
  rate.InitFrequency("LFO 1 Rate", 0.25, 0.01, 50.0, 0.01);
  // On a logarithmic scale the middle is the geometric mean of the ends, about 0.707 here, not
  // their average.
  EXPECT_NEAR(rate.FromNormalized(0.5), std::sqrt(0.01 * 50.0), 1e-12);
  EXPECT_NEAR(rate.FromNormalized(0.0), 0.01, 1e-12);
  EXPECT_NEAR(rate.FromNormalized(1.0), 50.0, 1e-9);
  for (double v : {0.01, 0.25, 1.0, 7.5, 50.0}) EXPECT_NEAR(rate.FromNormalized(rate.ToNormalized(v)), v, 1e-9);

  // An exponential shape over a range that touches 0 cannot be logarithmic: it maps linearly.
  IParam zero;
  zero.InitFrequency("f", 0.0, 0.0, 100.0, 1.0);
  EXPECT_DOUBLE_EQ(zero.FromNormalized(0.5), 50.0);
}

TEST(IParam, OwnsACloneOfAProgramShape)
{
  {
    // The inner scope destroys the parameter before the last check, which then sees whether its
    // clone went with it.
    IParam amount;
    amount.InitDouble("Mod 1 Amount", 0.0, -100.0, 100.0, 0.1, "", 0, "Mod", BipolarCube());
    EXPECT_EQ(BipolarCube::sLive, 1); // the temporary is gone, the clone stays
    EXPECT_DOUBLE_EQ(amount.GetNormalized(), 0.5);
    EXPECT_DOUBLE_EQ(amount.FromNormalized(0.75), 12.5);
    EXPECT_DOUBLE_EQ(amount.FromNormalized(0.0), -100.0);
    EXPECT_DOUBLE_EQ(amount.ToNormalized(12.5), 0.75);
    EXPECT_EQ(amount.DisplayType(), IParam::kDisplayExp);
    // Defining a parameter again must release the shape of its earlier definition.
    amount.InitInt("redefined", 0, 0, 1);
    EXPECT_EQ(BipolarCube::sLive, 0);
  }
  EXPECT_EQ(BipolarCube::sLive, 0);
}

TEST(IParam, DisplayTextsAndNumbers)
{
  IParam mix;
  mix.InitInt("Chorus Mix Dry/Wet", 0, 0, 100);
  for (int v = 0; v <= 100; ++v)
  {
    WDL_String t;
    t.SetFormatted(16, "%i/%i", 100 - v, v);
    mix.SetDisplayText(v, t.Get());
  }
  EXPECT_EQ(mix.NDisplayTexts(), 101);
  // 29.6 shows the text of 30, since the value is rounded to its step before the lookup.
  const std::pair<double, const char*> shown[] = {{0.0, "100/0"}, {30.0, "70/30"}, {100.0, "0/100"}, {29.6, "70/30"}};
  for (const auto& [value, text] : shown)
  {
    WDL_String s;
    // In this overload false says the value is not normalized; in the two-argument one below it
    // turns the texts off, so 30 prints as a number.
    mix.GetDisplay(value, false, s);
    EXPECT_STREQ(s.Get(), text);
  }
  WDL_String raw;
  mix.Set(30.0);
  mix.GetDisplay(raw, false);
  EXPECT_STREQ(raw.Get(), "30");

  IParam cutoff;
  cutoff.InitDouble("Filter Cutoff", 20000.0, 30.0, 20000.0, 1.0, "Hz");
  WDL_String s;
  cutoff.GetDisplayWithLabel(s);
  EXPECT_STREQ(s.Get(), "20000 Hz");

  IParam ratio;
  ratio.InitDouble("Ratio", 1.0, 0.0, 32.0, 0.0001);
  ratio.GetDisplayWithLabel(s);
  EXPECT_STREQ(s.Get(), "1.0000");

  IParam gain;
  gain.InitGain("Gain", -0.0001, -70.0, 24.0, 0.5);
  gain.Set(-0.0001);
  gain.GetDisplay(s);
  // At one decimal -0.0001 would print as "-0.0"; the sign has to go.
  EXPECT_STREQ(s.Get(), "0.0");

  IParam wave;
  wave.InitEnum("Operator A Waveform", 0, 2, "WAVEFORM", 0, "Operator", "Sine", "Saw");
  wave.GetDisplayWithLabel(s);
  EXPECT_STREQ(s.Get(), "Sine"); // the label is not glued onto a text
}

TEST(IParam, StringToValueReadsTextsAndNumbers)
{
  IParam p;
  p.InitDouble("Delay Time", 200.0, 5.0, 2000.0, 1.0, "ms");
  // Text after the number is ignored, and leading blanks and a plus sign are accepted. The result
  // is still clamped, so 99999 gives 2000.
  EXPECT_DOUBLE_EQ(p.StringToValue("350 ms"), 350.0);
  EXPECT_DOUBLE_EQ(p.StringToValue(" +12.5"), 12.5);
  EXPECT_DOUBLE_EQ(p.StringToValue("99999"), 2000.0);
  EXPECT_DOUBLE_EQ(p.StringToValue("fast"), 200.0); // no number: the current value
  EXPECT_DOUBLE_EQ(p.StringToValue(nullptr), 200.0);
  IParam b;
  b.InitBool("b", false);
  EXPECT_DOUBLE_EQ(b.StringToValue("On"), 1.0);
}

TEST(IParam, DefinitionSanitisesItsInputs)
{
  IParam p;
  p.InitDouble("swapped", 50.0, 100.0, 0.0, 1.0);
  EXPECT_EQ(p.GetMin(), 0.0);
  EXPECT_EQ(p.GetMax(), 100.0);
  p.InitDouble("default outside", 500.0, 0.0, 100.0, 1.0);
  EXPECT_EQ(p.Value(), 100.0);
  // A stepped parameter with step 0 would have nothing to round to, so a positive step must take
  // its place.
  p.InitDouble("no step", 0.5, 0.0, 1.0, 0.0, "", IParam::kFlagStepped);
  EXPECT_GT(p.GetStep(), 0.0);
  IParam flat;
  flat.InitDouble("flat", 3.0, 3.0, 3.0, 1.0);
  // With minimum equal to maximum there is no width to divide by, so the position is defined as 0
  // and each position maps back to 3.
  EXPECT_EQ(flat.GetNormalized(), 0.0);
  EXPECT_EQ(flat.FromNormalized(1.0), 3.0);
}
