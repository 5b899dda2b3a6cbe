#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <xmmintrin.h>

#include "EngineHarness.h"

namespace
{

bool AllFinite(const std::vector<double>& v, double bound = 1e6)
{
  for (double x : v)
    if (!std::isfinite(x) || std::fabs(x) > bound)
      return false;
  return true;
}

// A busy patch: every operator sounding and modulating, notes across the keyboard.
void PlayChord(EngineHarness& h)
{
  for (int op = 0; op < 4; ++op)
    h.Set(ParamsOfOperator(op).mLevel, 100);
  h.Set(kParamFeedback, 100);
  for (int key : {0, 36, 60, 64, 67, 96, 127})
    h.NoteOn(key, 127);
}

TEST(EngineRobustnessTest, EveryParameterAtItsLimitsKeepsTheOutputFinite)
{
  EngineHarness h(44100., 256);
  PlayChord(h);
  h.Render(512);
  for (int p = 0; p < kNumParams; ++p)
  {
    const ParamRange r = GetParamRange(p);
    for (double v : {r.min, r.max})
    {
      h.Clear();
      h.Set(p, v);
      h.Render(1024);
      ASSERT_TRUE(AllFinite(h.L) && AllFinite(h.R)) << "param " << p << " = " << v;
      h.Set(p, r.def);
    }
  }
}

TEST(EngineRobustnessTest, AllLimitsAtOnceAtEveryRateAndBlockSize)
{
  struct Case
  {
    double rate;
    int block;
  };
  for (const Case& c : {Case{22050., 1}, Case{32000., 7}, Case{44100., 33}, Case{48000., 8192}, Case{96000., 512},
                        Case{192000., 64}})
  {
    for (bool useMax : {false, true})
    {
      EngineHarness h(c.rate, c.block);
      for (int p = 0; p < kNumParams; ++p)
      {
        const ParamRange r = GetParamRange(p);
        h.Set(p, useMax ? r.max : r.min);
      }
      // Phase and pitch modulation at their limits from a full-scale source.
      h.Set(kParamMPE, 0);
      h.Set(kParamMod1Source, kModSrcModWheel);
      h.Set(kParamMod1Destination, kModDstOpAPhase);
      h.Set(kParamMod1Amount, 100);
      h.Set(kParamMod2Source, kModSrcModWheel);
      h.Set(kParamMod2Destination, kModDstGlobalPitch);
      h.Set(kParamMod2Amount, useMax ? 100 : -100);
      h.Set(kParamMod3Source, kModSrcLfo1);
      h.Set(kParamMod3Destination, kModDstOpBPitch);
      h.Set(kParamMod3Amount, 100);
      h.Set(kParamMod4Source, kModSrcModWheel);
      h.Set(kParamMod4Destination, kModDstFMAmount);
      h.Set(kParamMod4Amount, 100);
      h.mDSP->mModWheel = 1.f;
      for (int op = 0; op < 4; ++op)
        h.Set(ParamsOfOperator(op).mLevel, 100);
      PlayChord(h);
      h.Bend(useMax ? 0x3FFF : 0);
      h.RenderBlocks(static_cast<int>(c.rate * 0.25), c.block);
      ASSERT_TRUE(AllFinite(h.L) && AllFinite(h.R)) << c.rate << " " << c.block << " " << useMax;
      // Longer blocks than the reset's block size are cut into sections.
      h.RenderBlocks(3000, c.block * 2 + 5);
      ASSERT_TRUE(AllFinite(h.L) && AllFinite(h.R)) << c.rate << " " << c.block << " " << useMax;
    }
  }
}

TEST(EngineRobustnessTest, NonFiniteAndOutOfRangeValuesAreHarmless)
{
  EngineHarness h;
  PlayChord(h);
  for (int p = 0; p < kNumParams; ++p)
  {
    for (double v : {std::nan(""), static_cast<double>(INFINITY), -1e300, 1e300})
      h.Set(p, v);
  }
  h.Set(-1, 0.);
  h.Set(kNumParams, 0.);
  h.Render(4800);
  EXPECT_TRUE(AllFinite(h.L, 1e300));
}

TEST(EngineRobustnessTest, EngineThatWasNeverResetIsSilent)
{
  EngineHarness h(48000., 512, false);
  h.NoteOn(69);
  std::vector<double> l(256, 1.), r(256, 1.);
  double* out[2] = {l.data(), r.data()};
  h.ProcessBlock(out, 256);
  for (int i = 0; i < 256; ++i)
    ASSERT_TRUE(l[static_cast<size_t>(i)] == 0. && r[static_cast<size_t>(i)] == 0.);
  // Nor does it write anything into a block it is handed.
  std::fill(l.begin(), l.end(), 1.);
  h.mDSP->ProcessBlock(nullptr, out, 2, 256);
  for (int i = 0; i < 256; ++i)
    ASSERT_EQ(l[static_cast<size_t>(i)], 1.);
  // A block of 0 frames changes nothing, reset or not.
  h.mDSP->ProcessBlock(nullptr, out, 2, 0);
}

TEST(EngineRobustnessTest, LongBlocksRenderAsTheirSectionsWould)
{
  EngineHarness a(48000., 64), b(48000., 64);
  for (EngineHarness* h : {&a, &b})
  {
    PlayChord(*h);
    h->Set(kParamDelayMix, 30);
    h->Set(kParamChorusStage1, 1);
    h->Set(kParamChorusMix, 30);
  }
  a.RenderBlocks(4096, 64);
  b.RenderBlocks(4096, 4096);
  EXPECT_EQ(a.L, b.L);
  EXPECT_EQ(a.R, b.R);
}

TEST(EngineRobustnessTest, BlocksLongerThanTheResetSizeKeepTheChunkGrid)
{
  // Reset for 100 frames, then one block of 4096: it must sound as a 4096
  // block does, with notes starting on the grid of 32 from its first sample.
  EngineHarness sections(48000., 100), whole(48000., 4096);
  for (EngineHarness* h : {&sections, &whole})
  {
    h->MakeDcProbe(0);
    h->SetEnvelope(kEnvelopeOpA, {{1., 1., 100.}, {1., 1., 100.}, {1., 0., 200.}}, 2);
    h->NoteOn(69, 127, 150);
    h->NoteOn(72, 127, 1000);
    h->RenderBlocks(4096, 4096);
  }
  EXPECT_EQ(sections.L, whole.L);
  int first = 0;
  while (first < 4096 && whole.L[static_cast<size_t>(first)] == 0.)
    ++first;
  EXPECT_EQ(first, 128);
}

TEST(EngineRobustnessTest, DenormalModeIsRestoredAfterEachBlock)
{
  EngineHarness h;
  PlayChord(h);
  const unsigned int before = _mm_getcsr();
  h.Render(1024);
  EXPECT_EQ(_mm_getcsr(), before);
  _mm_setcsr(before | 0x8040u);
  h.Render(64);
  EXPECT_EQ(_mm_getcsr(), before | 0x8040u);
  _mm_setcsr(before);
}

TEST(EngineRobustnessTest, RateChangeConvertsEveryRateBoundValue)
{
  EngineHarness h(44100., 512, false);
  // Set before the first reset: kept in milliseconds and converted at the reset.
  h.Set(kParamLfo1Delay, 500.);
  h.Set(kParamGlideTime, 100.);
  h.Set(kParamLfo1Sync, 0);
  h.Set(kParamLfo1RateHz, 10.);
  h.Set(kParamDelaySync, 0);
  h.Set(kParamDelayTimeMs, 250.);
  h.Reset(48000., 512);
  EXPECT_EQ(h.mParams->mLfo[0].mDelaySamples, 24000);
  EXPECT_EQ(h.mDSP->GetVoice(3)->GetGlideSamples(), 4800);
  EXPECT_EQ(h.mDSP->mDelay.GetDelaySamples(), 12000.);
  EXPECT_EQ(h.mDSP->GetVoice(0)->GetModMatrix().mLfo1.mSimpleOsc.mHoldPeriod, 4800);

  // Stage lengths follow the rate: 4410 samples at 44.1 kHz are 100 ms.
  h.SetEnvelope(kEnvelopeOpA, {{0., 1., 4800.}, {1., 1., 480.}, {1., 0., 960.}}, 2);
  h.SetEnvelope(kEnvelopeMod1, {{0., 1., 48.}, {1., 0., 96.}}, 1);
  h.Reset(96000., 256);
  EXPECT_EQ(h.mParams->mOp[0].mEnvelope.GetStage(0)->mLength, 9600);
  EXPECT_EQ(h.mParams->mOp[0].mEnvelope.GetStage(2)->mLength, 1920);
  EXPECT_EQ(h.mParams->mModEnv[0].GetStage(1)->mLength, 192);
  EXPECT_EQ(h.mParams->mModEnv[0].mSampleRate, 96000.f);
  EXPECT_EQ(h.mParams->mLfo[0].mDelaySamples, 48000);
  EXPECT_EQ(h.mDSP->GetVoice(3)->GetGlideSamples(), 9600);
  EXPECT_EQ(h.mDSP->mDelay.GetDelaySamples(), 24000.);
  EXPECT_EQ(h.mDSP->GetVoice(0)->GetModMatrix().mLfo1.mSimpleOsc.mHoldPeriod, 9600);
  // A reset at the same integer rate keeps the lengths.
  h.Reset(96000.4, 256);
  EXPECT_EQ(h.mParams->mOp[0].mEnvelope.GetStage(0)->mLength, 9600);
}

TEST(EngineRobustnessTest, ResetAtTheSameIntegerRateKeepsChorusUnitsButSilencesVoices)
{
  EngineHarness h(44100.2, 256);
  h.Set(kParamDelaySync, 0);
  h.Set(kParamDelayTimeMs, 100.);
  h.NoteOn(69);
  h.Render(2048);
  const Chorus* unit = h.mDSP->mChorus1.get();
  h.mDSP->Reset(44100.6, 1024);
  EXPECT_EQ(h.mDSP->mChorus1.get(), unit);
  EXPECT_EQ(h.mDSP->mDelay.GetDelaySamples(), 4410.); // the lines run at the integer rate
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(h.mDSP->GetVoice(i)->GetGain(), 0.);
  h.Clear();
  h.RenderBlocks(1024, 1024); // the new block size is usable at once
  EXPECT_LT(Rms(h.L, 0, 1024), 1e-9);
  h.mDSP->Reset(48000., 1024);
  EXPECT_NE(h.mDSP->mChorus1->GetSampleRate(), 44100.);
}

TEST(EngineRobustnessTest, ChorusOfAnEngineBuiltBeforeAnyResetWorksAfterItsReset)
{
  SharedTables tables;
  // Built while the process-wide rate may be 0 or stale.
  GlobalParams gpLate;
  NorvoDSP<double> late(16, &gpLate);
  {
    EngineHarness other(32000.); // moves the process-wide rate
  }
  late.Reset(32000., 512);
  EXPECT_EQ(late.mChorus1->GetSampleRate(), 32000.);
  EXPECT_GT(late.mChorus1->GetBufferSize(), 0);
  EXPECT_GT(late.mChorus2->GetBufferSize(), 0);

  // The stored depth is applied again to rebuilt units.
  late.SetParam(kParamChorusDepth, 100.);
  late.Reset(48000., 512);
  EXPECT_DOUBLE_EQ(late.mChorus1->GetCenter(), 1.0);
  EXPECT_DOUBLE_EQ(late.mChorus2->GetDepth(), 0.9);
}

TEST(EngineRobustnessTest, ChangesFromAnotherThreadArriveInOrderAtTheNextBlock)
{
  EngineHarness h;
  std::thread editor([&] {
    for (int i = 0; i < 2000; ++i)
      h.Set(kParamDelayTimeMs, i);
    h.Set(kParamGain, -6.);
    h.SetTempo(100.);
  });
  for (int i = 0; i < 200; ++i)
    h.Render(64);
  editor.join();
  h.Render(64);
  EXPECT_EQ(h.mDSP->mDelayFreeMs, 1999.); // the last of them: applied in order
  EXPECT_EQ(h.mDSP->mTempo, 100.);
  EXPECT_NEAR(h.mDSP->mParamsToSmooth[kSmoothGain], std::pow(10., -6. / 20.), 1e-9);
}

TEST(EngineRobustnessTest, ChangesBeyondTheQueueKeepTheLatestValueOfEachParameter)
{
  EngineHarness h;
  // No block runs while far more changes arrive than the queue holds.
  for (int i = 0; i < 3 * NorvoDSP<double>::kCommandQueueCapacity; ++i)
  {
    h.Set(kParamDelayTimeMs, 1000. + i % 500);
    h.Set(kParamOpBRatio, 1. + (i % 7));
  }
  h.Set(kParamDelayTimeMs, 321.);
  h.Set(kParamOpBRatio, 4.5);
  h.Set(kParamAlgorithm, 15);
  h.SetTempo(133.);
  h.Render(64);
  EXPECT_EQ(h.mDSP->mDelayFreeMs, 321.);
  EXPECT_EQ(h.mParams->mOp[1].mRatio, 4.5f);
  EXPECT_EQ(h.mParams->mAlgorithm, 15);
  EXPECT_EQ(h.mDSP->mTempo, 133.);
  // And the queue works as before once drained.
  h.Set(kParamDelayTimeMs, 77.);
  h.Render(64);
  EXPECT_EQ(h.mDSP->mDelayFreeMs, 77.);
}

TEST(EngineRobustnessTest, RoutingChangeWaitsWhileTheModelIsLocked)
{
  EngineHarness h;
  h.Set(kParamAlgorithm, 15);
  h.Render(64);
  EXPECT_EQ(h.mDSP->GetRouting().mGain[3], 0.125f);
  {
    // The editor holds the model lock on its thread.
    std::mutex m;
    std::condition_variable cv;
    bool locked = false, done = false;
    std::thread editor([&] {
      std::lock_guard<std::recursive_mutex> model(h.mParams->mMutex);
      std::unique_lock<std::mutex> l(m);
      locked = true;
      cv.notify_all();
      cv.wait(l, [&] { return done; });
    });
    {
      std::unique_lock<std::mutex> l(m);
      cv.wait(l, [&] { return locked; });
    }
    h.Set(kParamAlgorithm, 0);
    h.Set(kParamGain, -12.);
    h.NoteOn(69);
    h.Render(256); // never blocks; the old routing and envelopes stand
    EXPECT_EQ(h.mParams->mAlgorithm, 15);
    EXPECT_EQ(h.mDSP->GetRouting().mGain[3], 0.125f);
    EXPECT_GT(Rms(h.L, 0, static_cast<int>(h.L.size())), 0.);
    {
      std::lock_guard<std::mutex> l(m);
      done = true;
    }
    cv.notify_all();
    editor.join();
  }
  h.Render(64);
  EXPECT_EQ(h.mParams->mAlgorithm, 0);
  EXPECT_EQ(h.mDSP->GetRouting().mGain[3], 0.f);
  EXPECT_NEAR(h.mDSP->mParamsToSmooth[kSmoothGain], std::pow(10., -12. / 20.), 1e-9);
}

} // namespace
