/*
 * Fills the shape tables that all oscillators share and turns a rate in Hz into a phase step and a
 * hold period. The skip methods leave an oscillator as the same number of per-sample calls would.
 * The sample rate is shared too, so a new one reaches an oscillator only at its next SetRate.
 */
#include "dsp/SimpleOsc.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>

float SimpleOsc::mWaveTables[kNumTables][kTableSize + 1] = {};
std::atomic<float> SimpleOsc::mSampleFrequency{48000.f};
std::atomic<float> SimpleOsc::mTableSizeDivSampleRate{1024.f / 48000.f};
std::atomic<int> SimpleOsc::mNumInstances{0};
std::atomic<bool> SimpleOsc::mInit{false};
std::atomic<bool> SimpleOsc::mCleanup{false};

namespace
{
std::once_flag gBuildOnce;

void BuildTables()
{
  constexpr int n = SimpleOsc::kTableSize;
  float (&t)[SimpleOsc::kNumTables][n + 1] = SimpleOsc::mWaveTables;
  for (int j = 0; j < n; ++j)
  {
    t[0][j] = std::sin(static_cast<float>(j * 2.0 * M_PI / n));
    t[1][j] = 1.f - 2.f * static_cast<float>(j) / n;
    t[2][j] = j < n / 2 ? 1.f : -1.f;
  }
  // Rises from 0 to 1 at j = 256, then falls to about 0.004 at 511; the second half is its
  // negative.
  for (int j = 0; j < n / 2; ++j)
    t[3][j] = j < n / 4 ? 4.f * j / n : 1.f - 4.f * (j - n / 4) / n;
  for (int j = n / 2; j < n; ++j)
    t[3][j] = -t[3][j - n / 2];
  for (auto& table : t)
    table[n] = table[0];
}
} // namespace

void SimpleOsc::InitWaveforms()
{
  std::call_once(gBuildOnce, BuildTables);
  mInit = true;
  mCleanup = false;
}

void SimpleOsc::ClearWaveforms()
{
  if (mNumInstances.load() > 0)
    return;
  mCleanup = true;
  mInit = false;
}

void SimpleOsc::SetSampleRate(double sampleRate)
{
  if (!(sampleRate > 0.0) || !std::isfinite(sampleRate))
    return;
  mSampleFrequency = static_cast<float>(sampleRate);
  mTableSizeDivSampleRate = static_cast<float>(kTableSize) / static_cast<float>(sampleRate);
}

SimpleOsc::SimpleOsc(LfoParams* params, uint32_t seed)
  : mParams(params)
  , mRandom(seed)
{
  mHeldValue = mRandom.Bipolar();
}

void SimpleOsc::SetRate(double hz)
{
  const double rate = mSampleFrequency.load();
  if (!(hz > 0.0) || !std::isfinite(hz))
  {
    mPhaseInc = 0.f;
    mHoldPeriod = INT_MAX;
    return;
  }
  mPhaseInc = WrapPhase(static_cast<float>(kTableSize * hz / rate), static_cast<float>(kTableSize));
  const double period = rate / hz;
  // At 48000 Hz, a rate of 5 Hz holds for 9600 samples. The range is tested before the cast, which
  // very slow rates would overflow.
  mHoldPeriod = period >= static_cast<double>(INT_MAX) ? INT_MAX : (period < 1.0 ? 1 : static_cast<int>(period));
}

void SimpleOsc::SkipTable(int n)
{
  // Every step rounds, so the steps cannot be merged; the phase stays in a
  // register and the loop test is shared by four of them.
  float phase = mPhase;
  const float inc = mPhaseInc;
  constexpr float size = static_cast<float>(kTableSize);
  int i = 0;
  for (; i + 4 <= n; i += 4)
  {
    AdvancePhase(phase, inc, size);
    AdvancePhase(phase, inc, size);
    AdvancePhase(phase, inc, size);
    AdvancePhase(phase, inc, size);
  }
  for (; i < n; ++i)
    AdvancePhase(phase, inc, size);
  mPhase = phase;
}

void SimpleOsc::SkipSampleHold(int n)
{
  // Moves one hold span at a time: with period 100, counter 90 and n = 250 the spans are 10, 100,
  // 100 and 40, with three draws.
  while (n > 0)
  {
    if (mHoldCounter >= mHoldPeriod)
    {
      mHoldCounter = 0;
      mHeldValue = mRandom.Bipolar();
    }
    const int steps = std::min(n, mHoldPeriod - mHoldCounter);
    // The period is 0 until SetRate: counting at least one sample lets the loop end and draws for
    // each sample, as ProcessSampleHold does.
    mHoldCounter += std::max(steps, 1);
    n -= std::max(steps, 1);
  }
}
