#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "dsp/Reverb.h"

namespace
{

struct Rendered
{
  std::vector<double> l, r;
};

Rendered RenderImpulse(Reverb& rv, int n, double amplitude = 0.5)
{
  Rendered out{std::vector<double>(static_cast<size_t>(n)), std::vector<double>(static_cast<size_t>(n))};
  for (int i = 0; i < n; ++i)
  {
    const double x = (i == 0) ? amplitude : 0.;
    rv.Process(&x, &x, &out.l[static_cast<size_t>(i)], &out.r[static_cast<size_t>(i)]);
  }
  return out;
}

double Energy(const std::vector<double>& v, int from, int to)
{
  double e = 0.;
  for (int i = from; i < to; ++i)
    e += v[static_cast<size_t>(i)] * v[static_cast<size_t>(i)];
  return e;
}

TEST(ReverbTest, SettingsFollowTheirFormulas)
{
  Reverb rv(1234);
  struct ReflectionCase
  {
    double percent;
    double regen;
  };
  for (const ReflectionCase& c : {ReflectionCase{0., 0.011875}, ReflectionCase{50., 0.0435938},
                                  ReflectionCase{100., 0.06}, ReflectionCase{99.9, 0.0599}})
  {
    rv.SetReflection(c.percent);
    EXPECT_NEAR(rv.GetRegen(), c.regen, 1e-4) << c.percent;
  }
  // (int)v / 100 is a floating-point division: 50 % is not truncated to 0.
  rv.SetReflection(50.);
  EXPECT_GT(rv.GetRegen(), 0.04);

  rv.SetHfDamp(0.);
  EXPECT_NEAR(rv.GetDampingCutoff(), 18000., 0.5);
  rv.SetHfDamp(100.);
  EXPECT_NEAR(rv.GetDampingCutoff(), 250., 0.01);
  rv.SetHfDamp(30.);
  EXPECT_NEAR(rv.GetDampingCutoff(), 4990., 5.);

  struct RateCase
  {
    double rate;
    double cycleInc;
    int predelaySize;
  };
  for (const RateCase& c : {RateCase{44100., 1., 8825}, RateCase{48000., 1., 9605}, RateCase{88200., 0.5, 17645},
                            RateCase{96000., 0.5, 19205}, RateCase{192000., 0.2, 38405}})
  {
    rv.SetSampleRate(c.rate);
    EXPECT_EQ(rv.GetCycleInc(), c.cycleInc) << c.rate;
    EXPECT_EQ(rv.GetPredelaySize(), c.predelaySize) << c.rate;
  }

  rv.SetSampleRate(44100.);
  rv.SetPredelay(100.);
  EXPECT_EQ(rv.GetPredelayLength(), 4412);
  rv.SetPredelay(200.);
  EXPECT_EQ(rv.GetPredelayLength(), 8824); // limited to the buffer
  rv.SetPredelay(100.9);                   // whole milliseconds
  EXPECT_EQ(rv.GetPredelayLength(), 4412);
  rv.SetMix(30.);
  EXPECT_DOUBLE_EQ(rv.GetWet(), 0.3);
  EXPECT_DOUBLE_EQ(rv.GetDry(), 0.7);
}

TEST(ReverbTest, PredelayDelaysTheInputByTwiceItsSteps)
{
  Reverb rv(99);
  rv.SetSampleRate(44100.);
  rv.SetHfDamp(0.);
  rv.SetReflection(0.);
  rv.SetMix(100.);
  rv.SetPredelay(100.);
  const Rendered out = RenderImpulse(rv, 12000);
  // 4412 network steps at one step every second sample; the first line adds
  // its own 41 steps before anything reaches the output.
  EXPECT_LT(Energy(out.l, 0, 8824), 1e-20);
  EXPECT_GT(Energy(out.l, 8824, 12000), 1e-6);
}

TEST(ReverbTest, TailDecaysAndClearLinesSilencesIt)
{
  Reverb rv(7);
  rv.SetSampleRate(48000.);
  rv.SetHfDamp(0.);
  rv.SetReflection(100.); // loop gain 0.96
  rv.SetPredelay(0.);
  rv.SetMix(100.);
  const Rendered out = RenderImpulse(rv, 96000);
  const double early = Energy(out.l, 0, 24000);
  const double late = Energy(out.l, 72000, 96000);
  EXPECT_GT(early, 1e-4);
  EXPECT_GT(late, 0.);
  EXPECT_LT(late, early * 0.5);
  for (double v : out.r)
    ASSERT_TRUE(std::isfinite(v) && std::fabs(v) <= 1.);

  rv.ClearLines();
  const Rendered after = RenderImpulse(rv, 24000, 0.);
  // Only the output history of the last steps and the near-silent noise remain.
  EXPECT_LT(Energy(after.l, 100, 24000), late * 1e-6);
}

TEST(ReverbTest, ReflectionZeroDecaysFasterAndSilenceStaysOutOfDenormals)
{
  Reverb a(3), b(3);
  for (Reverb* rv : {&a, &b})
  {
    rv->SetSampleRate(44100.);
    rv->SetHfDamp(0.);
    rv->SetPredelay(0.);
    rv->SetMix(100.);
  }
  a.SetReflection(0.);
  b.SetReflection(100.);
  const Rendered ra = RenderImpulse(a, 44100), rb = RenderImpulse(b, 44100);
  EXPECT_LT(Energy(ra.l, 11025, 44100), Energy(rb.l, 11025, 44100) * 1e-3);
  for (double v : ra.l)
    ASSERT_NE(std::fpclassify(v), FP_SUBNORMAL);
}

TEST(ReverbTest, RateChangeAfterLongPredelayKeepsTheWritePositionInside)
{
  Reverb rv(11);
  rv.SetSampleRate(192000.);
  rv.SetPredelay(200.);
  rv.SetMix(50.);
  RenderImpulse(rv, 100000); // the write position moves deep into the long buffer
  rv.SetSampleRate(22050.);  // much shorter buffer
  const Rendered out = RenderImpulse(rv, 20000);
  for (double v : out.l)
    ASSERT_TRUE(std::isfinite(v));
  // A shorter predelay set while the position is beyond it wraps at once.
  rv.SetPredelay(200.);
  RenderImpulse(rv, 3000);
  rv.SetPredelay(1.);
  const Rendered again = RenderImpulse(rv, 100);
  for (double v : again.l)
    ASSERT_TRUE(std::isfinite(v));
  // The damping cutoff survives the rate change.
  rv.SetHfDamp(100.);
  rv.SetSampleRate(96000.);
  EXPECT_NEAR(rv.GetDampingCutoff(), 250., 0.01);
}

TEST(ReverbTest, NonFiniteInputNeverReachesTheOutput)
{
  Reverb rv(5);
  rv.SetSampleRate(48000.);
  rv.SetMix(100.);
  rv.SetReflection(100.);
  const double bad[3] = {std::nan(""), INFINITY, -INFINITY};
  for (double x : bad)
  {
    double l = 0., r = 0.;
    rv.Process(&x, &x, &l, &r);
    EXPECT_TRUE(std::isfinite(l) && std::isfinite(r));
  }
  const Rendered out = RenderImpulse(rv, 5000);
  for (double v : out.l)
    ASSERT_TRUE(std::isfinite(v));
}

// The block path must give exactly what the per-sample path gives, across
// uneven block sizes, a non-finite input, near-silence and a line clear.
TEST(ReverbTest, ProcessBlockMatchesProcessBitForBit)
{
  Reverb a(77), b(77);
  for (Reverb* rv : {&a, &b})
  {
    rv->SetSampleRate(48000.);
    rv->SetReflection(60.);
    rv->SetPredelay(12.);
    rv->SetHfDamp(30.);
    rv->SetMix(45.);
  }
  const int n = 6000;
  std::vector<double> inL(n), inR(n);
  for (int i = 0; i < n; ++i)
  {
    inL[static_cast<size_t>(i)] = (i < 2000) ? std::sin(i * 0.03) * 0.7 : 0.;
    inR[static_cast<size_t>(i)] = (i < 2000) ? std::cos(i * 0.011) * 0.9 : 1e-30;
  }
  inL[100] = INFINITY;
  inR[101] = NAN;

  std::vector<double> blockL = inL, blockR = inR;
  const int sizes[] = {1, 64, 7, 33, 128, 2};
  int pos = 0, s = 0;
  while (pos < n)
  {
    if (pos >= 3000 && pos < 3100)
      b.ClearLines();
    const int len = std::min(sizes[s++ % 6], n - pos);
    b.ProcessBlock(&blockL[static_cast<size_t>(pos)], &blockR[static_cast<size_t>(pos)], len);
    for (int i = pos; i < pos + len; ++i)
    {
      if (i == pos && pos >= 3000 && pos < 3100)
        a.ClearLines();
      double l = 0., r = 0.;
      a.Process(&inL[static_cast<size_t>(i)], &inR[static_cast<size_t>(i)], &l, &r);
      ASSERT_EQ(std::memcmp(&l, &blockL[static_cast<size_t>(i)], sizeof l), 0) << "left at " << i;
      ASSERT_EQ(std::memcmp(&r, &blockR[static_cast<size_t>(i)], sizeof r), 0) << "right at " << i;
    }
    pos += len;
  }
}

// The network is time-invariant: an impulse heard later gives the same tail
// later, whatever the lines' internal bookkeeping did in between (the lines
// shift their cells every Reverb::kWindow steps). Only the denormal guard's
// noise (below -140 dBFS) differs.
TEST(ReverbTest, LaterImpulseGivesTheSameTailLater)
{
  const int shift = 2 * (Reverb::kWindow / 2 + 333); // whole network periods at 48 kHz
  const int n = 8 * Reverb::kWindow + 4000;
  std::vector<double> out[2];
  for (int run = 0; run < 2; ++run)
  {
    Reverb rv(13);
    rv.SetSampleRate(48000.);
    rv.SetReflection(50.);
    rv.SetPredelay(3.);
    rv.SetHfDamp(20.);
    rv.SetMix(100.);
    std::vector<double> r(static_cast<size_t>(n + shift), 0.);
    out[run].assign(static_cast<size_t>(n + shift), 0.);
    out[run][static_cast<size_t>(run * shift)] = 0.7;
    r[static_cast<size_t>(run * shift)] = -0.4;
    rv.ProcessBlock(out[run].data(), r.data(), n + shift);
  }
  double peak = 0., worst = 0.;
  for (int i = 0; i < n; ++i)
  {
    const double a = out[0][static_cast<size_t>(i)], b = out[1][static_cast<size_t>(i + shift)];
    peak = std::max(peak, std::fabs(a));
    worst = std::max(worst, std::fabs(a - b));
  }
  EXPECT_GT(peak, 1e-3);
  EXPECT_LT(worst, peak * 1e-4);
}

// The channels share registers but not signals: each output depends only on
// its own input, through denormal guard, network, clear and damping.
TEST(ReverbTest, EachChannelDependsOnlyOnItsOwnInput)
{
  const int n = 20000;
  std::vector<double> a(n), b(n), c(n);
  for (int i = 0; i < n; ++i)
  {
    a[static_cast<size_t>(i)] = (i < 5000) ? 0.8 * std::sin(i * 0.021) : 0.;
    b[static_cast<size_t>(i)] = (i % 700 == 0) ? 0.9 : 1e-30;
    c[static_cast<size_t>(i)] = (i < 9000) ? -0.5 * std::cos(i * 0.37) : 0.;
  }
  b[300] = NAN;
  // {left, right} inputs of three runs: left a in the first two, right c in the last two.
  const std::vector<double>* inputs[3][2] = {{&a, &b}, {&a, &c}, {&b, &c}};
  std::vector<double> outL[3], outR[3];
  for (int run = 0; run < 3; ++run)
  {
    Reverb rv(21);
    rv.SetSampleRate(96000.);
    rv.SetReflection(85.);
    rv.SetPredelay(7.);
    rv.SetHfDamp(40.);
    rv.SetMix(70.);
    outL[run] = *inputs[run][0];
    outR[run] = *inputs[run][1];
    for (int pos = 0; pos < n; pos += 256)
    {
      if (pos == 12032)
        rv.ClearLines();
      rv.ProcessBlock(&outL[run][static_cast<size_t>(pos)], &outR[run][static_cast<size_t>(pos)],
                      std::min(256, n - pos));
    }
  }
  EXPECT_EQ(std::memcmp(outL[0].data(), outL[1].data(), sizeof(double) * n), 0);
  EXPECT_EQ(std::memcmp(outR[1].data(), outR[2].data(), sizeof(double) * n), 0);
  // The runs differ where they should: the same input on the other side.
  EXPECT_NE(outR[0], outR[1]);
}

} // namespace
