#pragma once

// Improved Perlin noise: a process-wide table sampled along a line through ten
// lattice cells, and the per-LFO oscillator that reads it.

#include <atomic>

#include "dsp/PhaseWrap.h"

class PerlinOsc
{
public:
  static constexpr int kTableSize = 16384;
  /** The noise step is tied to this rate and to 1024 steps per cycle at every
   *  sample rate (kept so that existing sounds move at the same speed). */
  static constexpr float mSampleFrequency = 48000.f;
  static constexpr float mTableSizeDivSampleRate = 1024.f / 48000.f;

  /** The permutation, twice. */
  static int p_[512];
  /** 16384 samples of twice the noise value, plus a guard sample. */
  static float mSamples[kTableSize + 1];
  static std::atomic<bool> mInit;

  /** Builds p_ and mSamples once per process. Thread-safe. */
  static void Init();
  /** Improved noise at (x, y, z), mapped to 0..1 as (noise + 1) / 2. */
  static float Process(float x, float y, float z);

  /** Step from a rate in Hz; 0 for a rate that is negative or not finite. */
  void SetRate(double hz);
  void Reset() { mPhase = 0.f; }

  /** One interpolated sample, then advance. */
  float ProcessSample()
  {
    const int i = static_cast<int>(mPhase);
    const float out = mSamples[i] + (mSamples[i + 1] - mSamples[i]) * (mPhase - static_cast<float>(i));
    AdvancePhase(mPhase, mPhaseInc, static_cast<float>(kTableSize));
    return out;
  }

  /** Advance n samples. */
  void Skip(int n);

  float mPhase = 0.f;    // 0 <= mPhase < 16384
  float mPhaseInc = 0.f; // 0 <= mPhaseInc < 16384
};
