/*
 * Checks that parameters set through the harness reach the engine converted to the units its sound
 * code works in. Set queues a value and Apply hands it to mDSP. The tests then read the result in
 * the shared mParams, in the smoothing targets and in the state of voices, effects and
 * synthesizer. Some state moves only when a block is rendered, so those checks come after a
 * Render. Each test builds its own harness, but within a test later steps build on earlier
 * settings.
 */
#include <gtest/gtest.h>

#include "EngineHarness.h"

namespace
{

// Applies queued setter calls (the audio thread does this at every block).
void Apply(EngineHarness& h) { h.mDSP->ApplyPendingChanges(); }

TEST(EngineSetterTest, OperatorValuesAreConvertedOnce)
{
  EngineHarness h;
  struct LevelCase
  {
    double value;
    float level;
  };
  // Levels fall 0.75 dB per step below 100: 50 gives -37.5 dB, a factor of 0.0133352, and 1 gives
  // -74.25 dB. Zero is the exception: it must be true silence, not -75 dB.
  for (const LevelCase& c : {LevelCase{0., 0.f}, LevelCase{1., std::pow(10.f, -3.7125f)}, LevelCase{50., 0.0133352f},
                             LevelCase{100., 1.f}})
  {
    h.Set(kParamOpCLevel, c.value);
    Apply(h);
    // The tolerance is relative. The added 1e-12 matters at level 0, where the relative part
    // vanishes.
    EXPECT_NEAR(h.mParams->mOp[2].mLevel, c.level, c.level * 1e-5f + 1e-12f) << c.value;
    // The smoother must aim at the very number stored for the operator, so this comparison is
    // exact.
    EXPECT_EQ(h.mDSP->mParamsToSmooth[kSmoothOpCLevel], static_cast<double>(h.mParams->mOp[2].mLevel));
  }
  EXPECT_EQ(h.mParams->mOp[2].mLevel, 1.f);

  h.Set(kParamOpBPhase, 90.);
  h.Set(kParamOpDRatio, 2.5);
  h.Set(kParamOpDOffset, 100.);
  h.Set(kParamOpAVelToFreq, -50.);
  h.Set(kParamOpAVelSense, 40.);
  h.Set(kParamOpCWaveform, 7.);
  h.Set(kParamOpBInverse, 1.);
  Apply(h);
  EXPECT_FLOAT_EQ(h.mParams->mOp[1].mPhase, -8192.f); // one full cycle back
  EXPECT_FLOAT_EQ(h.mParams->mOp[3].mRatio, 2.5f);
  // Ratio and offset add up before scaling: 2 x 2.5 + 0.01 x 100 = 6, and 6 x 8192 / 408 is about
  // 120.5.
  EXPECT_FLOAT_EQ(h.mParams->mOp[3].mDisplayPhaseInc, (2.f * 2.5f + 0.01f * 100.f) * 8192.f / 408.f);
  // -50 percent of 24 is -12, while the velocity sense below is plainly 40 / 100.
  EXPECT_FLOAT_EQ(h.mParams->mOp[0].mVelToFreq, -12.f);
  EXPECT_FLOAT_EQ(h.mParams->mOp[0].mVelSense, 0.4f);
  EXPECT_EQ(h.mParams->mOp[2].mWaveTableIdx, 7);
  EXPECT_EQ(h.mParams->mOpOutput[1].mPolarity, -1.f);
  EXPECT_EQ(h.mParams->mFmRouting[4][GlobalParams::kRoutingDepthIdx], -16384.f); // B > A takes the polarity
}

// A phase of 90 is stored as one whole cycle back, so both engines must read the same waveform
// points. Samples may still differ by rounding, hence a tolerance instead of equality.
TEST(EngineSetterTest, PhaseOfNinetyDegreesSoundsLikePhaseZero)
{
  EngineHarness a, b;
  b.Set(kParamOpAPhase, 90.);
  for (EngineHarness* h : {&a, &b})
  {
    h->NoteOn(69);
    h->Render(2400);
  }
  for (int i = 0; i < 2400; ++i)
    ASSERT_NEAR(a.L[static_cast<size_t>(i)], b.L[static_cast<size_t>(i)], 1e-6) << i;
}

TEST(EngineSetterTest, FilterSettingsReachEveryVoice)
{
  EngineHarness h;
  h.Set(kParamFilterType, kFilterLP12);
  Apply(h);
  for (int v = 0; v < 16; ++v)
  {
    EXPECT_EQ(h.mDSP->GetVoice(v)->GetFilter().mLadderTap, 2);
    EXPECT_FLOAT_EQ(h.mDSP->GetVoice(v)->GetFilter().mFilterMix[1], 0.333f);
  }
  h.Set(kParamFilterType, kFilterLP18);
  Apply(h);
  // The tap is 2 for LP12 and 1 for LP18, so the steeper filter has the lower index.
  EXPECT_EQ(h.mDSP->GetVoice(5)->GetFilter().mLadderTap, 1);

  // Cutoff moves the formants only while a formant type is selected.
  h.Set(kParamFilterCutoff, 20000.);
  Apply(h);
  EXPECT_EQ(h.mDSP->GetVoice(0)->GetFilter().mFormantFilter.mShift, 0.f);
  h.Set(kParamFilterType, kFilterFormantI);
  Apply(h);
  // Selecting a formant type leaves the shift at 0. It takes the next cutoff change, to 30 below,
  // to move it.
  EXPECT_EQ(h.mDSP->GetVoice(0)->GetFilter().mFormantFilter.mShift, 0.f);
  EXPECT_EQ(h.mDSP->GetVoice(0)->GetFilter().mFormantFilter.mVowel, 2);
  h.Set(kParamFilterCutoff, 30.);
  Apply(h);
  EXPECT_NEAR(h.mDSP->GetVoice(15)->GetFilter().mFormantFilter.mShift, -0.4985f, 1e-6);

  h.Set(kParamFilterResonance, 64.);
  Apply(h);
  EXPECT_DOUBLE_EQ(h.mParams->mFilterResonance, 0.8);
  // One parameter ends up as two numbers: 0.8 in the shared settings and its square, 0.64, in the
  // voice.
  EXPECT_FLOAT_EQ(h.mDSP->GetVoice(3)->GetFilter().q0, 0.64f);

  // A type outside the table is stored and changes no voice.
  h.Set(kParamFilterType, 11.);
  Apply(h);
  EXPECT_EQ(h.mParams->mFilterType, 11);
  // Vowel 2 is left from kFilterFormantI above, which shows that the voice ignored type 11.
  EXPECT_EQ(h.mDSP->GetVoice(0)->GetFilter().mFormantFilter.mVowel, 2);
}

TEST(EngineSetterTest, LfoRatesFollowSyncFreeRateAndTempo)
{
  EngineHarness h;
  h.Set(kParamLfo1Sync, 1);
  h.Set(kParamLfo1RateSync, Lfo::kLfoDiv1_4);
  Apply(h);
  EXPECT_DOUBLE_EQ(h.mParams->mLfo[0].mRate, 2.); // 120 BPM
  h.Set(kParamLfo1RateSync, Lfo::kLfoDiv1_4D);
  Apply(h);
  // The dotted factor is 0.66665, giving 1.3333 Hz. An exact two thirds would be 3.3e-5 off and
  // fail the 1e-6 tolerance.
  EXPECT_NEAR(h.mParams->mLfo[0].mRate, 0.66665 * 2., 1e-6);
  // While synced a free rate is only stored; switching sync off applies it.
  h.Set(kParamLfo1RateHz, 7.);
  Apply(h);
  EXPECT_NEAR(h.mParams->mLfo[0].mRate, 0.66665 * 2., 1e-6);
  h.Set(kParamLfo1Sync, 0);
  Apply(h);
  EXPECT_DOUBLE_EQ(h.mParams->mLfo[0].mRate, 7.);
  // The rate must also reach the voices, as a step per sample: 1024 x 7 / 48000 is about 0.149.
  EXPECT_FLOAT_EQ(h.mDSP->GetVoice(9)->GetModMatrix().mLfo1.mSimpleOsc.mPhaseInc, 1024.f * 7.f / 48000.f);

  // The tempo moves synced LFOs only.
  h.Set(kParamLfo2Sync, 1);
  h.Set(kParamLfo2RateSync, Lfo::kLfoDiv1_1);
  h.SetTempo(60.);
  Apply(h);
  // A whole note is four beats, which last 4 s at 60 BPM, so the rate is 0.25 Hz.
  EXPECT_DOUBLE_EQ(h.mParams->mLfo[1].mRate, 0.25);
  EXPECT_DOUBLE_EQ(h.mParams->mLfo[0].mRate, 7.);
  // A division outside the table keeps the last one.
  h.Set(kParamLfo2RateSync, 16.);
  Apply(h);
  EXPECT_DOUBLE_EQ(h.mParams->mLfo[1].mRate, 0.25);

  h.Set(kParamLfo2Delay, 500.);
  h.Set(kParamLfo2Free, 1);
  h.Set(kParamLfo1Waveform, kLfoPerlin);
  Apply(h);
  // 500 ms at 48 kHz is 24000 samples.
  EXPECT_EQ(h.mParams->mLfo[1].mDelaySamples, 24000);
  EXPECT_TRUE(h.mParams->mLfo[1].mFreeRun);
  EXPECT_EQ(h.mParams->mLfo[0].mWaveformIdx, kLfoPerlin);
}

TEST(EngineSetterTest, MPESwitchQueuesTheZoneOffMessages)
{
  EngineHarness h;
  h.Set(kParamMPE, 1);
  Apply(h);
  EXPECT_TRUE(h.mDSP->mMPEEnabled);
  EXPECT_EQ(h.mDSP->mPitchBendScale, 6.f);
  EXPECT_TRUE(h.mDSP->mSynth.GetMPEEnabled());
  h.mDSP->mRPNMsb = 0;

  h.Set(kParamMPE, 0);
  Apply(h);
  EXPECT_FALSE(h.mDSP->mMPEEnabled);
  EXPECT_EQ(h.mDSP->mPitchBendScale, 1.f);
  // Read the queue before the Render below, because rendering is what makes the synthesizer
  // consume these messages. Until then the engine's own flag is already off while the
  // synthesizer's is still on.
  EXPECT_EQ(h.mDSP->mSynth.GetQueueSize(), 6);
  EXPECT_TRUE(h.mDSP->mSynth.GetMPEEnabled()); // until the synthesizer reads them
  h.Render(32);
  EXPECT_FALSE(h.mDSP->mSynth.GetMPEEnabled());
  EXPECT_EQ(h.mDSP->mSynth.GetChannelBendRange(5), 24.);
}

TEST(EngineSetterTest, EffectAndGlobalSettings)
{
  EngineHarness h;
  // The two values straddle the switch point: 0.5 counts as on, 0.49 as off.
  h.Set(kParamChorusStage1, 0.5);
  h.Set(kParamChorusStage2, 0.49);
  h.Set(kParamChorusDepth, 0.);
  h.Set(kParamChorusMix, 40.);
  h.Set(kParamDistortionGain, 6.);
  h.Set(kParamDistortionShape, 3.);
  h.Set(kParamDistortionMaxVol, -12.);
  h.Set(kParamDistortionMix, 25.);
  h.Set(kParamDelayFeedback, 100.);
  h.Set(kParamDelayWidth, 25.);
  h.Set(kParamDelayMix, 40.);
  h.Set(kParamGain, -6.);
  h.Set(kParamPitchDrift, 100.);
  h.Set(kParamVintageDAC, 1.);
  h.Set(kParamReverbMix, 20.);
  h.Set(kParamReverbReflection, 50.);
  h.Set(kParamReverbPredelay, 100.);
  h.Set(kParamTranspose, -7.9);
  h.Set(kParamAlgorithm, 4.);
  h.Set(kParamFeedback, 50.);
  h.Set(kParamFMAmount, 25.);
  Apply(h);
  EXPECT_TRUE(h.mDSP->mChorus1On);
  EXPECT_FALSE(h.mDSP->mChorus2On);
  EXPECT_DOUBLE_EQ(h.mDSP->mChorus1->GetCenter(), 0.1);
  EXPECT_DOUBLE_EQ(h.mDSP->mChorus2->GetDepth(), 0.);
  EXPECT_DOUBLE_EQ(h.mDSP->mChorusMix, 0.4);
  // Distortion gain and ceiling double every 6 units, so 6 gives exactly 2 and -12 exactly 0.25.
  // The output gain further down uses true decibels instead, where -6 gives 0.501187.
  EXPECT_DOUBLE_EQ(h.mDSP->mDistortion.mGain, 2.);
  EXPECT_DOUBLE_EQ(h.mDSP->mDistortion.mGainInv, 0.5);
  EXPECT_DOUBLE_EQ(h.mDSP->mDistortion.mShape, 8.);
  EXPECT_DOUBLE_EQ(h.mDSP->mDistortion.mThreshold, 0.25);
  EXPECT_DOUBLE_EQ(h.mDSP->mDistortion.mWet, 0.25);
  EXPECT_DOUBLE_EQ(h.mDSP->mDistortion.mDry, 0.75);
  EXPECT_DOUBLE_EQ(h.mDSP->mDelayFeedback, 1.);
  EXPECT_DOUBLE_EQ(h.mDSP->mDelayWidth, 0.25);
  EXPECT_DOUBLE_EQ(h.mDSP->mDelayMonoMix, 0.75);
  EXPECT_DOUBLE_EQ(h.mDSP->mDelayMix, 0.4);
  EXPECT_NEAR(h.mDSP->mParamsToSmooth[kSmoothGain], 0.501187, 1e-6);
  EXPECT_FLOAT_EQ(h.mParams->mPitchDrift, 0.5f);
  EXPECT_TRUE(h.mParams->mVintageDAC);
  EXPECT_TRUE(h.mParams->mReverbOn);
  EXPECT_NEAR(h.mDSP->mReverb.GetRegen(), 0.0435938, 1e-6);
  EXPECT_EQ(h.mDSP->mReverb.GetPredelayLength(), 4802); // (int)(9605 x 0.5 x 1) at 48 kHz
  // The fraction is cut toward zero: -7.9 becomes -7, not -8.
  EXPECT_EQ(h.mParams->mTranspose, -7);
  EXPECT_EQ(h.mParams->mAlgorithm, 4);
  h.Render(32); // a block takes the new routing
  EXPECT_EQ(h.mDSP->GetRouting().mGain[2], 0.125f); // algorithm 5 sounds A and C
  EXPECT_DOUBLE_EQ(h.mParams->mFeedback, 0.5);
  EXPECT_DOUBLE_EQ(h.mParams->mFMAmount, 0.25);
  // The reverb has no switch among these settings. A mix of 0 turns it off, as 20 turned it on
  // above.
  h.Set(kParamReverbMix, 0.);
  h.Set(kParamMonophonic, 1.);
  Apply(h);
  EXPECT_FALSE(h.mParams->mReverbOn);
  EXPECT_TRUE(h.mParams->mMonophonic);
  EXPECT_EQ(h.mDSP->mSynth.GetPolyMode(), iplug::VoiceAllocator::kPolyModeMono);
}

// There is no Apply here, as rendering takes up the queued setting. Offsets are read after the
// notes have ended, so a voice has to keep its last one.
TEST(EngineSetterTest, PitchDriftDetunesNotesWithinHalfASemitone)
{
  EngineHarness h;
  h.Set(kParamPitchDrift, 100.);
  // Both start beyond any possible offset, so the first voice replaces them.
  double lo = 1e9, hi = -1e9;
  for (int n = 0; n < 16; ++n)
  {
    h.NoteOn(69);
    h.Render(64);
    h.NoteOff(69);
    h.Render(64);
  }
  for (int v = 0; v < 16; ++v)
  {
    const float offset = h.mDSP->GetVoice(v)->GetOpNoteOffset(0);
    lo = std::min(lo, static_cast<double>(offset));
    hi = std::max(hi, static_cast<double>(offset));
  }
  EXPECT_GE(lo, -0.5);
  EXPECT_LE(hi, 0.5);
  EXPECT_GT(hi - lo, 0.05); // the notes do differ
}

} // namespace
