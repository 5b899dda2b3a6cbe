#include <gtest/gtest.h>

#include "EngineHarness.h"

namespace
{

// A click: one short DC-probe note of a few samples at full carrier level.
void PlayClick(EngineHarness& h)
{
  h.MakeDcProbe(0);
  h.SetEnvelope(kEnvelopeOpA, {{1., 1., 32.}, {1., 0., 1.}}, -1);
  h.Render(512);
  h.Clear();
  h.NoteOn(60);
}

double Energy(const std::vector<double>& v, int from, int to)
{
  double e = 0.;
  for (int i = from; i < to && i < static_cast<int>(v.size()); ++i)
    e += v[static_cast<size_t>(i)] * v[static_cast<size_t>(i)];
  return e;
}

int LastNonZero(const std::vector<double>& v, int from, int to, double threshold)
{
  int last = -1;
  for (int i = from; i < to && i < static_cast<int>(v.size()); ++i)
    if (std::fabs(v[static_cast<size_t>(i)]) > threshold)
      last = i;
  return last;
}

TEST(EngineEffectsTest, DelayTimesFollowMillisecondsAndTempoDivisions)
{
  EngineHarness h;
  h.Set(kParamDelaySync, 1);
  h.Set(kParamDelayTimeSync, Delay::kDelayDiv1_4);
  h.SetTempo(90.);
  h.Render(32);
  EXPECT_NEAR(h.mDSP->mDelayTimeMs, 666.667, 1e-3);
  h.mDSP->SetTempo(120.);
  h.Set(kParamDelayTimeSync, Delay::kDelayDiv1_8);
  h.Render(32);
  EXPECT_DOUBLE_EQ(h.mDSP->mDelayTimeMs, 250.);
  // The same tempo again changes nothing; bad tempi are ignored.
  for (double bad : {0., -10., std::nan(""), static_cast<double>(INFINITY)})
    h.mDSP->SetTempo(bad);
  h.Set(kParamDelayTimeSync, 20); // outside the table: keeps 1/8
  h.Render(32);
  EXPECT_DOUBLE_EQ(h.mDSP->mTempo, 120.);
  EXPECT_DOUBLE_EQ(h.mDSP->mDelayTimeMs, 250.);
  // Sync off plays the free time, which was kept aside.
  h.Set(kParamDelayTimeMs, 300.);
  h.Render(32);
  EXPECT_DOUBLE_EQ(h.mDSP->mDelayTimeMs, 250.);
  h.Set(kParamDelaySync, 0);
  h.Render(32);
  EXPECT_DOUBLE_EQ(h.mDSP->mDelayTimeMs, 300.);

  // Measured: the echo of a click comes 300 ms later.
  h.Set(kParamDelayMix, 100);
  h.Set(kParamDelayFeedback, 0);
  PlayClick(h);
  h.Render(24000);
  EXPECT_LT(Energy(h.L, 100, 14400), 1e-20);
  EXPECT_NEAR(LastNonZero(h.L, 0, 24000, 0.06), 14400 + 31, 2);
  EXPECT_NEAR(h.L[14400 + 16], 0.125, 1e-3);
}

TEST(EngineEffectsTest, PingPongWidthMovesEchoesBetweenChannels)
{
  for (double width : {0., 50., 100.})
  {
    EngineHarness h;
    h.Set(kParamDelaySync, 0);
    h.Set(kParamDelayTimeMs, 100.); // 4800 samples
    h.Set(kParamDelayMix, 100);
    h.Set(kParamDelayFeedback, 0);
    h.Set(kParamDelayWidth, width);
    PlayClick(h);
    h.Render(12000);
    const double l1 = Energy(h.L, 4700, 5000), r1 = Energy(h.R, 4700, 5000);
    const double l2 = Energy(h.L, 9500, 9900), r2 = Energy(h.R, 9500, 9900);
    if (width == 0.)
    {
      EXPECT_EQ(h.L, h.R);
      EXPECT_GT(l1, 0.);
      EXPECT_LT(l2, 1e-20);
    }
    else if (width == 100.)
    {
      // First echo right only, the next left only.
      EXPECT_LT(l1, 1e-20);
      EXPECT_GT(r1, 0.);
      EXPECT_GT(l2, 0.);
      EXPECT_LT(r2, 1e-20);
    }
    else
    {
      EXPECT_GT(r1, l1);
      EXPECT_GT(l2, r2);
    }
  }
}

TEST(EngineEffectsTest, EchoesKeepTheirTimeAcrossLongSilentStretches)
{
  // Between the clicks the voices are idle and the lines fall silent, so
  // the engine skips them; every later echo still comes 100 ms after its click.
  EngineHarness h;
  h.Set(kParamDelaySync, 0);
  h.Set(kParamDelayTimeMs, 100.); // 4800 samples
  h.Set(kParamDelayMix, 100);
  h.Set(kParamDelayFeedback, 0);
  h.Set(kParamDelayWidth, 50);
  std::vector<double> firstL, firstR;
  for (int round = 0; round < 3; ++round)
  {
    PlayClick(h);
    h.Render(6000);
    if (round == 0)
    {
      firstL = h.L;
      firstR = h.R;
      EXPECT_NEAR(LastNonZero(h.L, 0, 6000, 0.01), 4800 + 31, 2);
    }
    else
    {
      EXPECT_EQ(h.L, firstL) << "round " << round;
      EXPECT_EQ(h.R, firstR) << "round " << round;
    }
    EXPECT_FALSE(h.mDSP->mDelay.IsSilent() && h.mDSP->mDelayPingPong.IsSilent());
    h.Render(48000 * 5 + 123 * round); // the lines empty out
    h.Clear();
    h.Render(48000);
    EXPECT_TRUE(h.mDSP->mDelay.IsSilent());
    EXPECT_TRUE(h.mDSP->mDelayPingPong.IsSilent());
    for (size_t i = 0; i < h.L.size(); ++i)
      ASSERT_TRUE(h.L[i] == 0. && h.R[i] == 0.) << "round " << round << " at " << i;
  }
}

TEST(EngineEffectsTest, ReverbTailDecaysAndClearLinesSilencesIt)
{
  EngineHarness h;
  h.Set(kParamReverbMix, 100);
  h.Set(kParamReverbReflection, 100);
  PlayClick(h);
  h.Render(48000 * 2);
  const double early = Energy(h.L, 0, 24000), late = Energy(h.L, 72000, 96000);
  EXPECT_GT(early, 1e-6);
  EXPECT_GT(late, 0.);
  EXPECT_LT(late, early * 0.5);
  EXPECT_NE(h.L, h.R); // the two channels' networks differ

  h.mDSP->mReverb.ClearLines(); // as the preset load does, from its own thread
  h.Clear();
  h.Render(24000);
  // Past the few samples the output history still interpolates.
  EXPECT_LT(Energy(h.L, 64, 24000), late * 1e-6);
}

TEST(EngineEffectsTest, ConverterQuantisesAndHoldsAndLeavesItsSmallDC)
{
  EngineHarness h;
  h.Set(kParamVintageDAC, 1);
  h.Render(48000);
  // Silence becomes the quantiser's step above 0.
  EXPECT_NEAR(h.L.back(), 1. / 4095., 1e-9);

  // A note through the converter holds every value for six samples before the low-pass.
  EngineHarness raw;
  raw.Set(kParamVintageDAC, 1);
  raw.NoteOn(69);
  raw.Render(9600);
  EngineHarness clean;
  clean.NoteOn(69);
  clean.Render(9600);
  double diff = 0.;
  for (int i = 4800; i < 9600; ++i)
    diff = std::max(diff, std::fabs(raw.L[static_cast<size_t>(i)] - clean.L[static_cast<size_t>(i)]));
  EXPECT_GT(diff, 1e-3);
  EXPECT_LT(diff, 0.1);
}

TEST(EngineEffectsTest, DistortionFollowsItsCurveAtThePartsValues)
{
  EngineHarness h;
  // Four DC probes as carriers: 4 x 0.125 = 0.5 into the chain.
  h.Set(kParamAlgorithm, 15);
  for (int op = 0; op < 4; ++op)
  {
    h.MakeDcProbe(op);
    h.Set(ParamsOfOperator(op).mLevel, 100);
  }
  h.Set(kParamDistortionGain, 24);
  h.Set(kParamDistortionShape, 0);
  h.Set(kParamDistortionMaxVol, -40);
  h.Set(kParamDistortionMix, 100);
  h.Render(2048);
  h.Clear();
  h.NoteOn(60);
  h.Render(9600);
  EXPECT_NEAR(h.L[9000], 0.8986104 / 16., 1e-4);
  h.Set(kParamDistortionMix, 30);
  h.Render(9600);
  EXPECT_NEAR(h.L.back(), 0.8986104 * 0.3 / 16. + 0.5 * 0.7, 5e-4);
}

TEST(EngineEffectsTest, EffectsThatAreOffLeaveTheSignalUnchanged)
{
  auto render = [](auto&& configure) {
    EngineHarness h;
    h.Set(kParamOpBLevel, 60);
    h.Set(kParamFeedback, 40);
    configure(h);
    h.NoteOn(64);
    h.NoteOn(71);
    h.Render(9600);
    return h.L;
  };
  const std::vector<double> plain = render([](EngineHarness&) {});
  // Reverb at mix 0 is not run, whatever its other settings.
  EXPECT_EQ(plain, render([](EngineHarness& h) {
              h.Set(kParamReverbReflection, 100);
              h.Set(kParamReverbPredelay, 200);
              h.Set(kParamReverbHFDamping, 100);
              h.Set(kParamReverbMix, 0);
            }));
  // Distortion at mix 0, converter off, chorus stages off with a mix.
  EXPECT_EQ(plain, render([](EngineHarness& h) {
              h.Set(kParamDistortionGain, 24);
              h.Set(kParamDistortionShape, 10);
              h.Set(kParamDistortionMaxVol, -40);
              h.Set(kParamDistortionMix, 0);
              h.Set(kParamVintageDAC, 0);
              h.Set(kParamChorusMix, 100);
              h.Set(kParamChorusDepth, 100);
            }));
  // Delay at mix 0 passes the input at any width.
  EXPECT_EQ(plain, render([](EngineHarness& h) {
              h.Set(kParamDelayMix, 0);
              h.Set(kParamDelayFeedback, 100);
              h.Set(kParamDelayWidth, 0);
            }));
  // A chorus stage that is on changes the sound.
  EXPECT_NE(plain, render([](EngineHarness& h) {
              h.Set(kParamChorusStage1, 1);
              h.Set(kParamChorusMix, 50);
            }));
}

} // namespace
