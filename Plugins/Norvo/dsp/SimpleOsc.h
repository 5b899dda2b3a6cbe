#pragma once

// The LFO shape tables (process-wide) and the per-LFO table and
// sample-and-hold oscillator.

#include <atomic>
#include <cstdint>

#include "dsp/FastRandom.h"
#include "dsp/PhaseWrap.h"

struct LfoParams;

class SimpleOsc
{
public:
  static constexpr int kTableSize = 1024;
  static constexpr int kNumTables = 4; // sine, saw, square, triangle (LFO waveform order)

  /** The four shape tables, each with a guard sample equal to sample 0. */
  static float mWaveTables[kNumTables][kTableSize + 1];
  /** Rate the steps are computed for; 48000 until the first reset. */
  static std::atomic<float> mSampleFrequency;
  /** 1024 / mSampleFrequency. */
  static std::atomic<float> mTableSizeDivSampleRate;
  static std::atomic<int> mNumInstances;
  static std::atomic<bool> mInit;
  static std::atomic<bool> mCleanup;

  /** Builds the tables unless built. Thread-safe. */
  static void InitWaveforms();
  /** With no instance left, marks the tables released. The storage is static
   *  and never changes once written, so a late reader still reads the same
   *  values; a later InitWaveforms has nothing to rebuild. */
  static void ClearWaveforms();
  /** Engine reset: the rate values. Ignores rates that are not finite or not above 0. */
  static void SetSampleRate(double sampleRate);

  explicit SimpleOsc(LfoParams* params = nullptr, uint32_t seed = FastRandom::NewSeed());

  /** Restarts the sample-and-hold generator from `seed`, drawing the held
   *  value as construction does. */
  void Seed(uint32_t seed)
  {
    mRandom = FastRandom(seed);
    mHeldValue = mRandom.Bipolar();
  }

  /** Phase step and hold period from a rate in Hz at mSampleFrequency. A rate
   *  that is 0, negative or not finite stops the phase and holds the
   *  sample-and-hold value. */
  void SetRate(double hz);
  /** Note start: phase and hold counter to 0 (the held value stays). */
  void Reset()
  {
    mPhase = 0.f;
    mHoldCounter = 0;
  }

  /** One sample of shape `shape` (0..3, clamped), then advance. */
  float ProcessTable(int shape)
  {
    shape = shape < 0 ? 0 : (shape >= kNumTables ? kNumTables - 1 : shape);
    const float* t = mWaveTables[shape];
    const int i = static_cast<int>(mPhase);
    const float out = t[i] + (t[i + 1] - t[i]) * (mPhase - static_cast<float>(i));
    AdvancePhase(mPhase, mPhaseInc, static_cast<float>(kTableSize));
    return out;
  }

  /** One sample of sample and hold: a new value every mHoldPeriod samples. */
  float ProcessSampleHold()
  {
    if (mHoldCounter >= mHoldPeriod)
    {
      mHoldCounter = 0;
      mHeldValue = mRandom.Bipolar();
    }
    ++mHoldCounter;
    return mHeldValue;
  }

  /** Advance n samples of a table shape. */
  void SkipTable(int n);
  /** Advance n samples of sample and hold, drawing the values it would draw. */
  void SkipSampleHold(int n);

  LfoParams* mParams = nullptr;
  float mPhase = 0.f;    // 0 <= mPhase < 1024
  float mPhaseInc = 0.f; // 0 <= mPhaseInc < 1024
  int mHoldCounter = 0;
  int mHoldPeriod = 0;
  float mHeldValue = 0.f; // -1 <= value < 1
  FastRandom mRandom;
};
