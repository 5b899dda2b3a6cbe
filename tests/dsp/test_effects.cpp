#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "dsp/Chorus.h"
#include "dsp/Delay.h"
#include "dsp/DelayPingPong.h"
#include "dsp/Distortion.h"
#include "dsp/VintageConverter.h"

namespace
{

std::vector<double> DelayImpulse(Delay& d, int n)
{
  std::vector<double> out(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
  {
    const double x = (i == 0) ? 1. : 0.;
    d.Process(&x, &out[static_cast<size_t>(i)]);
  }
  return out;
}

int ArgMaxAbs(const std::vector<double>& v, int from = 0)
{
  int best = from;
  for (int i = from; i < static_cast<int>(v.size()); ++i)
    if (std::fabs(v[static_cast<size_t>(i)]) > std::fabs(v[static_cast<size_t>(best)]))
      best = i;
  return best;
}

TEST(DelayTest, WetImpulseArrivesAfterTheDelayTime)
{
  struct Case
  {
    double rate;
    double ms;
    int samples;
  };
  for (const Case& c : {Case{48000., 250., 12000}, Case{44100., 100., 4410}, Case{96000., 1., 96},
                        Case{22050., 1000., 22050}})
  {
    Delay d;
    d.SetSampleRate(c.rate);
    d.SetDelay(c.ms);
    d.SetMix(1., 0.);
    const std::vector<double> out = DelayImpulse(d, c.samples + 10);
    for (int i = 0; i < c.samples + 10; ++i)
      ASSERT_EQ(out[static_cast<size_t>(i)], i == c.samples ? 1. : 0.) << c.rate << " " << c.ms << " at " << i;
  }
}

TEST(DelayTest, FractionalDelayInterpolatesAndFeedbackRepeats)
{
  Delay d;
  d.SetSampleRate(1000.); // 1 sample per ms
  d.SetDelay(100.5);
  d.SetMix(1., 0.);
  std::vector<double> out(300);
  for (int i = 0; i < 300; ++i)
  {
    const double x = i; // a ramp: the mean of 100 and 101 back is i - 100.5
    d.Process(&x, &out[static_cast<size_t>(i)]);
  }
  EXPECT_DOUBLE_EQ(out[250], 250. - 100.5);

  Delay e;
  e.SetSampleRate(1000.);
  e.SetDelay(10.);
  e.SetFeedback(0.5);
  e.SetMix(0.5, 0.5);
  const std::vector<double> echo = DelayImpulse(e, 45);
  EXPECT_DOUBLE_EQ(echo[0], 0.5);
  EXPECT_DOUBLE_EQ(echo[10], 0.5);
  EXPECT_DOUBLE_EQ(echo[20], 0.25);
  EXPECT_DOUBLE_EQ(echo[30], 0.125);
  EXPECT_DOUBLE_EQ(echo[15], 0.);
}

TEST(DelayTest, TimesAreLimitedToTheLineAndBadValuesAreSafe)
{
  Delay d;
  d.SetSampleRate(44100.);
  d.SetDelay(8000.); // beyond 5 s
  EXPECT_EQ(d.GetDelaySamples(), d.GetBufferSize() - 1);
  d.SetDelay(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(d.GetDelaySamples(), 0.);
  d.SetDelay(-5.);
  EXPECT_EQ(d.GetDelaySamples(), 0.);
  d.SetMix(1., 0.);
  // Zero delay passes the input as the wet signal.
  EXPECT_EQ(DelayImpulse(d, 3)[0], 1.);

  // A line built at rate 0 still has a cell and passes the dry signal.
  Delay z;
  z.SetSampleRate(0.);
  z.SetDelay(250.);
  z.SetMix(0.3, 0.7);
  EXPECT_EQ(z.GetBufferSize(), 1);
  EXPECT_DOUBLE_EQ(DelayImpulse(z, 4)[0], 1.);

  // Full feedback keeps its loop gain of 1; a non-finite input does not stay in the loop.
  Delay f;
  f.SetSampleRate(1000.);
  f.SetDelay(5.);
  f.SetFeedback(1.0);
  f.SetMix(1., 0.);
  double y = 0.;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  f.Process(&nan, &y);
  std::vector<double> rest = DelayImpulse(f, 50);
  for (double v : rest)
    EXPECT_TRUE(std::isfinite(v));
  EXPECT_DOUBLE_EQ(rest[5], 1.);
  EXPECT_DOUBLE_EQ(rest[45], 1.);
}

// The block paths must give exactly what the per-sample paths give: short
// lines (a low rate) so silent stretches reach the skip, delay times of 0,
// below one sample and fractional, and a non-finite input.
TEST(DelayTest, ProcessBlockMatchesProcessBitForBit)
{
  const double times[] = {0., 5., 37.5, 120., 1234.5};
  for (double ms : times)
  {
    Delay a, b;
    DelayPingPong pa, pb;
    for (Delay* d : {&a, &b})
    {
      d->SetSampleRate(100.);
      d->SetDelay(ms);
      d->SetFeedback(0.6);
      d->SetMix(0.4, 0.7);
    }
    for (DelayPingPong* d : {&pa, &pb})
    {
      d->SetSampleRate(100.);
      d->SetDelay(ms);
      d->SetFeedback(0.5);
      d->SetMix(0.3, 0.8);
    }
    const int n = 4000;
    std::vector<double> inL(n, 0.), inR(n, 0.);
    for (int i = 0; i < 60; ++i)
    {
      inL[static_cast<size_t>(i)] = std::sin(i * 0.7);
      inR[static_cast<size_t>(i + 2500)] = std::cos(i * 0.3);
    }
    inL[10] = std::numeric_limits<double>::infinity();
    inR[2600] = -0.;
    std::vector<double> mono(n), outL(n), outR(n);
    const int sizes[] = {64, 1, 17, 200};
    int pos = 0, s = 0;
    while (pos < n)
    {
      const int len = std::min(sizes[s++ % 4], n - pos);
      const size_t p = static_cast<size_t>(pos);
      b.ProcessBlock(&inL[p], &mono[p], len);
      pb.ProcessBlock(&inL[p], &inR[p], &outL[p], &outR[p], len);
      pos += len;
    }
    int silentSteps = 0;
    for (int i = 0; i < n; ++i)
    {
      const size_t k = static_cast<size_t>(i);
      silentSteps += a.IsSilent() && pa.IsSilent();
      double m = 0., l = 0., r = 0.;
      a.Process(&inL[k], &m);
      pa.Process(&inL[k], &inR[k], &l, &r);
      ASSERT_EQ(std::memcmp(&m, &mono[k], sizeof m), 0) << ms << " ms, mono at " << i;
      ASSERT_EQ(std::memcmp(&l, &outL[k], sizeof l), 0) << ms << " ms, left at " << i;
      ASSERT_EQ(std::memcmp(&r, &outR[k], sizeof r), 0) << ms << " ms, right at " << i;
    }
    EXPECT_EQ(a.IsSilent(), b.IsSilent());
    EXPECT_EQ(pa.IsSilent(), pb.IsSilent());
    if (ms < 10.)
    {
      EXPECT_GT(silentSteps, 0) << ms << " ms: the silent skip was never reached";
    }
  }
}

// Lines of 500 samples wrap six times: the fractional reads at the line's end
// (the sample before position 0 is its last one) must give what reading the
// input history gives. Without feedback the ping-pong's right output is the
// right input after t, its left output the left input after 2t.
TEST(DelayTest, FractionalReadsAcrossTheLineEnd)
{
  const double rate = 100.;
  const int n = 3000;
  std::vector<double> inL(n), inR(n);
  for (int i = 0; i < n; ++i)
  {
    inL[static_cast<size_t>(i)] = std::sin(i * 0.37) + 0.25;
    inR[static_cast<size_t>(i)] = std::cos(i * 0.11) - 0.5;
  }
  // The input `delay` samples back, read as the lines read it.
  auto delayed = [](const std::vector<double>& x, int i, double delay) {
    const int whole = static_cast<int>(delay);
    const double frac = delay - whole;
    auto at = [&](int j) { return j >= 0 ? x[static_cast<size_t>(j)] : 0.; };
    const double d0 = at(i - whole), d1 = at(i - whole - 1);
    return d0 + (d1 - d0) * frac;
  };
  for (double ms : {37.5, 1234.5, 2490.25, 4985.5})
  {
    Delay d;
    DelayPingPong p;
    d.SetSampleRate(rate);
    p.SetSampleRate(rate);
    d.SetDelay(ms);
    p.SetDelay(ms);
    d.SetMix(1., 0.);
    p.SetMix(1., 0.);
    std::vector<double> mono(n), outL(n), outR(n);
    for (int from = 0; from < n; from += 64)
    {
      const int len = std::min(64, n - from);
      const size_t f = static_cast<size_t>(from);
      d.ProcessBlock(&inL[f], &mono[f], len);
      p.ProcessBlock(&inL[f], &inR[f], &outL[f], &outR[f], len);
    }
    for (int i = 0; i < n; ++i)
    {
      const size_t k = static_cast<size_t>(i);
      ASSERT_EQ(mono[k], delayed(inL, i, d.GetDelaySamples())) << ms << " ms, mono at " << i;
      ASSERT_EQ(outR[k], delayed(inR, i, p.GetDelayLeft())) << ms << " ms, right at " << i;
      ASSERT_EQ(outL[k], delayed(inL, i, p.GetDelayRight())) << ms << " ms, left at " << i;
    }
  }
}

TEST(DelayTest, TempoDivisionsPerQuarterNote)
{
  EXPECT_EQ(Delay::GetQNScalar(Delay::kDelayDiv1_4), 1.);
  EXPECT_EQ(Delay::GetQNScalar(Delay::kDelayDiv1_8), 2.);
  EXPECT_EQ(Delay::GetQNScalar(Delay::kDelayDiv1_64), 16.);
  EXPECT_EQ(Delay::GetQNScalar(Delay::kDelayDiv2_1), 0.125);
  EXPECT_EQ(Delay::GetQNScalar(Delay::kDelayDiv1_16D), 2.6666500568389893);
  EXPECT_EQ(Delay::GetQNScalar(14), 0.);
  EXPECT_EQ(Delay::GetQNScalar(-1), 0.);
  EXPECT_EQ(Delay::GetQNScalar(120), 0.);
}

// A line at 1 kHz holds 5000 samples: an echo, then long stretches of silence
// (where the lines skip their work), then another echo and a reset at the same
// rate, which must clear the line without reallocating it.
TEST(DelayTest, SilentLinesSkipExactlyAndAResetAtTheSameRateClears)
{
  Delay d;
  d.SetSampleRate(1000.);
  d.SetDelay(7.);
  d.SetFeedback(0.5);
  d.SetMix(0.75, 0.25);
  EXPECT_TRUE(d.IsSilent());
  const double zero = 0.;
  double y = -1.;
  d.Process(&zero, &y);
  EXPECT_TRUE(std::signbit(y) == false && y == 0.);

  std::vector<double> echo = DelayImpulse(d, 6000);
  EXPECT_DOUBLE_EQ(echo[0], 0.25);
  EXPECT_DOUBLE_EQ(echo[7], 0.75);
  EXPECT_DOUBLE_EQ(echo[14], 0.375);
  EXPECT_FALSE(d.IsSilent());
  // The repeats decay into denormals and then +0; after a whole line of zeros it is silent.
  for (int i = 0; i < 20000; ++i)
    d.Process(&zero, &y);
  EXPECT_TRUE(d.IsSilent());
  d.SkipSilent(123457);
  echo = DelayImpulse(d, 30);
  EXPECT_DOUBLE_EQ(echo[0], 0.25);
  EXPECT_DOUBLE_EQ(echo[7], 0.75);
  EXPECT_DOUBLE_EQ(echo[21], 0.1875);

  // Mid-echo reset at the same rate: nothing of the old signal comes back.
  d.SetMix(1., 0.);
  DelayImpulse(d, 3);
  EXPECT_FALSE(d.IsSilent());
  d.SetSampleRate(1000.);
  d.SetDelay(7.);
  for (int i = 0; i < 20; ++i)
  {
    d.Process(&zero, &y);
    ASSERT_EQ(y, 0.) << i;
  }
}

TEST(DelayPingPongTest, SilentLinesSkipExactlyAndEchoesResume)
{
  DelayPingPong p;
  p.SetSampleRate(1000.);
  p.SetDelay(5.);
  p.SetFeedback(0.5);
  p.SetMix(1., 0.);
  const double zero = 0., one = 1.;
  double l = 0., r = 0.;
  auto impulse = [&](int n, std::vector<double>& left, std::vector<double>& right) {
    left.assign(static_cast<size_t>(n), 0.);
    right.assign(static_cast<size_t>(n), 0.);
    for (int i = 0; i < n; ++i)
      p.Process(i == 0 ? &one : &zero, i == 0 ? &one : &zero, &left[static_cast<size_t>(i)],
                &right[static_cast<size_t>(i)]);
  };
  std::vector<double> first, firstR;
  impulse(30, first, firstR);
  EXPECT_FALSE(p.IsSilent());
  for (int i = 0; i < 20000; ++i)
    p.Process(&zero, &zero, &l, &r);
  EXPECT_TRUE(p.IsSilent());
  p.SkipSilent(99991);
  std::vector<double> again, againR;
  impulse(30, again, againR);
  EXPECT_EQ(again, first);
  EXPECT_EQ(againR, firstR);
  EXPECT_NE(*std::max_element(firstR.begin(), firstR.end()), 0.);
}

TEST(DelayPingPongTest, EchoesAlternateRightThenLeft)
{
  DelayPingPong p;
  p.SetSampleRate(48000.);
  p.SetDelay(250.);
  p.SetFeedback(0.5);
  p.SetMix(1., 0.);
  const int n = 12000 * 3 + 10;
  std::vector<double> l(static_cast<size_t>(n)), r(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
  {
    const double x = (i == 0) ? 1. : 0.;
    p.Process(&x, &x, &l[static_cast<size_t>(i)], &r[static_cast<size_t>(i)]);
  }
  EXPECT_EQ(ArgMaxAbs(r), 12000);
  EXPECT_DOUBLE_EQ(r[12000], 1.);
  EXPECT_EQ(ArgMaxAbs(l), 24000);
  EXPECT_DOUBLE_EQ(l[24000], 1.);
  for (int i = 0; i < 24000; ++i)
    ASSERT_EQ(l[static_cast<size_t>(i)], 0.) << i;
  // Third echo on both sides.
  EXPECT_DOUBLE_EQ(r[36000], 0.5);
  EXPECT_DOUBLE_EQ(l[36000], 0.5);
}

TEST(DelayPingPongTest, LongTimesAreLimitedAndRightLineFirst)
{
  DelayPingPong p;
  p.SetSampleRate(44100.);
  p.SetDelay(3000.); // the right line (6 s) exceeds the 5 s line
  EXPECT_EQ(p.GetDelayLeft(), 3000. * 44.1);
  EXPECT_EQ(p.GetDelayRight(), p.GetBufferSize() - 1);
  p.SetDelay(8000.); // "2/1" at 60 BPM
  EXPECT_EQ(p.GetDelayLeft(), p.GetBufferSize() - 1);
  p.SetDelay(0.);
  p.SetMix(1., 0.);
  double l = 0., r = 0.;
  const double a = 0.25, b = -0.5;
  p.Process(&a, &b, &l, &r);
  // With no delay the crossed outputs exchange the inputs.
  EXPECT_EQ(l, b);
  EXPECT_EQ(r, a);
}

TEST(ChorusTest, DepthSetsTheSweepAndUnitsStartAtOppositeEnds)
{
  const double rate = 48000.;
  const double maxDelay = 7. * rate * 0.001; // 336 samples
  Chorus fixed(0.5, 1.0, 7., rate);
  EXPECT_EQ(fixed.GetBufferSize(), 672);
  fixed.SetDepth(0. * 0.01 * 0.9 + 0.1, 0.);
  double x = 0.;
  for (int i = 0; i < 5000; ++i)
  {
    fixed.process(&x);
    ASSERT_NEAR(fixed.GetDelaySamples(), 0.1 * maxDelay, 1e-9);
  }

  Chorus full(0.5, 1.0, 7., rate);
  full.SetDepth(1.0, 0.9);
  double lo = 1e9, hi = -1e9;
  for (int i = 0; i < static_cast<int>(rate * 2.5); ++i) // more than one 2 s cycle
  {
    full.process(&x);
    lo = std::min(lo, full.GetDelaySamples());
    hi = std::max(hi, full.GetDelaySamples());
  }
  EXPECT_NEAR(lo / rate * 1000., 0.7, 0.01);
  EXPECT_NEAR(hi / rate * 1000., 13.3, 0.01);

  // Unit I (p = 1) starts at the top of its sweep and falls; unit II (p = 0) rises.
  Chorus one(0.5, 1.0, 7., rate), two(0.83, 0.0, 7., rate);
  one.process(&x);
  const double one1 = one.GetDelaySamples();
  one.process(&x);
  EXPECT_LT(one.GetDelaySamples(), one1);
  two.process(&x);
  const double two1 = two.GetDelaySamples();
  two.process(&x);
  EXPECT_GT(two.GetDelaySamples(), two1);
}

// The block path must give exactly what the per-sample path gives, adding to
// what the wet buffer holds, with depths that push the sweep past the line.
TEST(ChorusTest, ProcessBlockMatchesProcessBitForBit)
{
  struct Case
  {
    double rate, up, delayMs, center, depth;
  };
  const Case cases[] = {{0.5, 1.0, 7., 0.4, 0.3}, {6.3, 0.2, 3., 1.0, 0.9}, {0.83, 0.0, 7., 2.5, 2.0}};
  for (const Case& c : cases)
  {
    Chorus a(c.rate, c.up, c.delayMs, 48000.), b(c.rate, c.up, c.delayMs, 48000.);
    a.SetDepth(c.center, c.depth);
    b.SetDepth(c.center, c.depth);
    const int n = 5000;
    std::vector<double> in(n), wet(n);
    for (int i = 0; i < n; ++i)
    {
      in[static_cast<size_t>(i)] = std::sin(i * 0.05) * 0.8;
      wet[static_cast<size_t>(i)] = 0.25 * (i % 3);
    }
    in[300] = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> before = wet;
    const int sizes[] = {1, 64, 13, 100};
    int pos = 0, s = 0;
    while (pos < n)
    {
      const int len = std::min(sizes[s++ % 4], n - pos);
      b.ProcessBlock(&in[static_cast<size_t>(pos)], &wet[static_cast<size_t>(pos)], len);
      pos += len;
    }
    for (int i = 0; i < n; ++i)
    {
      const double expected = before[static_cast<size_t>(i)] + a.process(&in[static_cast<size_t>(i)]);
      ASSERT_EQ(std::memcmp(&expected, &wet[static_cast<size_t>(i)], sizeof expected), 0) << c.rate << " at " << i;
    }
    EXPECT_EQ(a.GetDelaySamples(), b.GetDelaySamples());
  }
}

// Two units in one register give what the two give one after the other: the
// engine's units, units of different lines and depths past the line, and a
// unit without a line.
TEST(ChorusTest, ProcessPairMatchesTheUnitsOneAfterTheOther)
{
  struct Unit
  {
    double rate, up, delayMs, sampleRate, center, depth;
  };
  struct Case
  {
    Unit first, second;
  };
  const Case cases[] = {{{0.5, 1.0, 7., 48000., 0.55, 0.45}, {0.83, 0.0, 7., 48000., 0.55, 0.45}},
                        {{6.3, 0.2, 3., 44100., 1.0, 0.9}, {0.83, 0.7, 7.5, 44100., 2.5, 2.0}},
                        {{0.5, 1.0, 7., 48000., 0.4, 0.3}, {0.5, 0.0, 7., 0., 0.4, 0.3}}};
  for (const Case& c : cases)
  {
    auto make = [](const Unit& u) {
      auto unit = std::make_unique<Chorus>(u.rate, u.up, u.delayMs, u.sampleRate);
      unit->SetDepth(u.center, u.depth);
      return unit;
    };
    auto a1 = make(c.first), a2 = make(c.second), b1 = make(c.first), b2 = make(c.second);
    const int n = 6000;
    std::vector<double> in(n), wetA(n), wetB(n);
    for (int i = 0; i < n; ++i)
    {
      in[static_cast<size_t>(i)] = std::sin(i * 0.05) * 0.8 + ((i % 97 == 0) ? 0.5 : 0.);
      wetA[static_cast<size_t>(i)] = wetB[static_cast<size_t>(i)] = 0.25 * (i % 3);
    }
    in[300] = std::numeric_limits<double>::quiet_NaN();
    in[301] = INFINITY;
    const int sizes[] = {1, 64, 13, 100, 7};
    int pos = 0, s = 0;
    while (pos < n)
    {
      const int len = std::min(sizes[s++ % 5], n - pos);
      a1->ProcessBlock(&in[static_cast<size_t>(pos)], &wetA[static_cast<size_t>(pos)], len);
      a2->ProcessBlock(&in[static_cast<size_t>(pos)], &wetA[static_cast<size_t>(pos)], len);
      Chorus::ProcessPair(*b1, *b2, &in[static_cast<size_t>(pos)], &wetB[static_cast<size_t>(pos)], len);
      pos += len;
    }
    ASSERT_EQ(std::memcmp(wetA.data(), wetB.data(), sizeof(double) * n), 0) << c.first.rate;
    EXPECT_EQ(a1->GetDelaySamples(), b1->GetDelaySamples());
    EXPECT_EQ(a2->GetDelaySamples(), b2->GetDelaySamples());
    // The state left behind carries on alike.
    double x = 0.3;
    EXPECT_EQ(a1->process(&x), b1->process(&x));
    EXPECT_EQ(a2->process(&x), b2->process(&x));
  }
}

TEST(ChorusTest, WetImpulseFollowsTheDelayAndRateZeroHasNoLine)
{
  Chorus c(0.5, 1.0, 7., 48000.);
  c.SetDepth(0.1, 0.); // fixed 33.6 samples
  std::vector<double> out(200);
  for (int i = 0; i < 200; ++i)
  {
    const double x = (i == 0) ? 1. : 0.;
    out[static_cast<size_t>(i)] = c.process(&x);
  }
  const int peak = ArgMaxAbs(out);
  EXPECT_GE(peak, 33);
  EXPECT_LE(peak, 36);
  for (int i = 0; i < 33; ++i)
    EXPECT_EQ(out[static_cast<size_t>(i)], 0.);

  Chorus none(0.5, 1.0, 7., 0.);
  EXPECT_EQ(none.GetBufferSize(), 0);
  const double one = 1.;
  EXPECT_EQ(none.process(&one), 0.);
}

TEST(DistortionTest, BelowTheThresholdSignalsPassAndTheKneeFollowsTheCurve)
{
  Distortion d;
  d.SetGainDb(0.);
  d.SetMaxVolDb(0.);
  d.SetShape(0.);
  for (double mix : {0., 50., 100.})
  {
    d.SetMix(mix);
    for (double x : {-1., -0.5, 0., 0.3, 1.})
      EXPECT_DOUBLE_EQ(d.Process(x), x) << mix << " " << x;
  }

  d.SetGainDb(24.);
  EXPECT_EQ(d.mGain, 16.);
  d.SetGainDb(6.);
  EXPECT_EQ(d.mGain, 2.);
  d.SetGainDb(24.);
  d.SetShape(0.);   // knee 1
  d.SetMaxVolDb(-40.);
  const double thr = std::exp2(-40. / 6.);
  EXPECT_NEAR(thr, 0.0098431, 1e-7);
  for (double mix : {0., 30., 100.})
  {
    d.SetMix(mix);
    const double wet = mix / 100.;
    EXPECT_NEAR(d.Process(0.5), 0.8986104 * wet / 16. + 0.5 * (1. - wet), 1e-7);
    EXPECT_NEAR(d.Process(-0.5), -(0.8986104 * wet / 16. + 0.5 * (1. - wet)), 1e-7);
  }
  // The curve is limited to 1 before the inverse gain.
  d.SetMix(100.);
  d.SetMaxVolDb(6.); // threshold 2: the knee would pass 2
  EXPECT_DOUBLE_EQ(d.Process(1.), 1. / 16.);
}

// Rounding must be std::round to the bit: signed zeros, halves, the last
// fractional values below 2^52, whole values above it, infinities and NaN.
TEST(VintageConverterTest, RoundHalfAwayIsStdRoundBitForBit)
{
  const double inf = std::numeric_limits<double>::infinity();
  const double cases[] = {0., -0., 0.3, -0.3, 0.5, -0.5, 0.49999999999999994, -0.49999999999999994, 1.5, -2.5,
                          2047.5, 2047.4999999999998, -4096.5, 4503599627370495.5, -4503599627370495.5,
                          4503599627370496., 9007199254740993., -1e300, 1e-310, -1e-310, inf, -inf};
  for (double x : cases)
  {
    const double expected = std::round(x);
    const double got = VintageConverter::RoundHalfAway(x);
    EXPECT_EQ(std::memcmp(&expected, &got, sizeof got), 0) << x;
  }
  EXPECT_TRUE(std::isnan(VintageConverter::RoundHalfAway(std::numeric_limits<double>::quiet_NaN())));
  // A sweep through the quantiser's range and a little past it.
  for (int i = -50000; i <= 50000; ++i)
  {
    const double v = i * 2.3e-5;
    const double x = (v + 1.) * 0.5 * 4095.;
    const double expected = std::round(x);
    const double got = VintageConverter::RoundHalfAway(x);
    ASSERT_EQ(std::memcmp(&expected, &got, sizeof got), 0) << x;
  }
}

TEST(VintageConverterTest, QuantisesHoldsAndSoftens)
{
  using namespace VintageConverter;
  EXPECT_NEAR(Quantise12(0.3), 2662. / 4095. * 2. - 1., 1e-15);
  EXPECT_NEAR(Quantise12(0.3), 0.3001221, 1e-7);
  EXPECT_NEAR(Quantise12(0.9), 0.8998779, 1e-7);
  EXPECT_NEAR(SoftLimit(Quantise12(0.9)), 0.8988914, 1e-7);
  EXPECT_NEAR(SoftLimit(Quantise12(-0.9)), -SoftLimit(Quantise12(0.9)) + 0., 1e-3);
  EXPECT_EQ(SoftLimit(0.5), 0.5);
  // Silence quantises to the step just above 0: a small DC, kept.
  EXPECT_NEAR(Quantise12(0.), 1. / 4095., 1e-12);

  SampleHold h;
  std::vector<double> held;
  for (int i = 0; i < 13; ++i)
    held.push_back(h.Process(i));
  EXPECT_EQ(held, (std::vector<double>{0, 0, 0, 0, 0, 0, 6, 6, 6, 6, 6, 6, 12}));

  OnePole lp;
  lp.SetSampleRate(48000.);
  EXPECT_NEAR(lp.mCoefficient, 1. / (48000. * 3.183101550488766e-05 + 1.), 1e-15);
  double y = 0.;
  for (int i = 0; i < 2000; ++i)
    y = lp.Process(1.);
  EXPECT_NEAR(y, 1., 1e-9);
}

} // namespace
