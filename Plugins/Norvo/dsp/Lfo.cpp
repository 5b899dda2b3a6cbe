/*
 * Turns an LFO's parameters into control samples, or moves it forward without producing them.
 * UpdateRate hands the rate to both oscillators; GetOutput and Skip then serve the start delay
 * first and advance just the oscillator the waveform selects. The two must keep taking the same
 * branches, or skipped and rendered stretches would drift apart. SkipBatch steps gathered table
 * phases in SIMD lanes and writes them back.
 */
#include "dsp/Lfo.h"

#include <algorithm>
#include <cmath>

#include "dsp/LaneMath.h"
#include "dsp/LanesSse2.h"
#include "dsp/VoiceLaneGroup.h"
#include "model/GlobalParams.h"

float Lfo::GetQNScalar(int division)
{
  // 1/4D, 1/8D and 1/16D are stored as the product has always sounded, not
  // as exact thirds.
  static const float scalars[kNumLfoDivisions] = {0.03125f, 0.0625f, 0.125f, 0.25f,     0.5f, 0.66665f,
                                                  1.f,      1.5f,    1.333325f, 2.f,    3.f,  2.66665f,
                                                  4.f,      6.f,     8.f,       16.f};
  return (division >= 0 && division < kNumLfoDivisions) ? scalars[division] : 0.f;
}

double Lfo::TempoRate(double division, double tempo, double previousRate)
{
  // The negated comparisons also reject NaN, before the cast to int below.
  if (!(tempo > 0.0) || !std::isfinite(tempo) || !(division >= 0.0 && division < static_cast<double>(kNumLfoDivisions)))
    return previousRate;
  // A quarter note (index 6, scalar 1) at tempo 120 gives 2 Hz; a fractional division is
  // truncated.
  return GetQNScalar(static_cast<int>(division)) * tempo / 60.0;
}

Lfo::Lfo(LfoParams* params, uint32_t seed)
  : mParams(params)
  , mSimpleOsc(params, seed)
{
}

void Lfo::UpdateRate()
{
  const double rate = mParams ? static_cast<double>(mParams->mRate) : 0.0;
  mSimpleOsc.SetRate(rate);
  mPerlinOsc.SetRate(rate);
}

void Lfo::NoteStart()
{
  if (mParams && mParams->mFreeRun)
    return;
  mSimpleOsc.Reset();
  mPerlinOsc.Reset();
  mDelayCounter = 0;
}

float Lfo::GetOutput()
{
  const LfoParams& p = *mParams;
  if (!p.mFreeRun && mDelayCounter < p.mDelaySamples)
  {
    // The oscillators stand still during the delay, so the shape begins where NoteStart left it.
    ++mDelayCounter;
    return 0.f;
  }
  if (p.mWaveform >= kLfoPerlin)
    return mPerlinOsc.ProcessSample();
  const int shape = p.mWaveformIdx;
  if (shape >= kLfoSampleHold)
    return mSimpleOsc.ProcessSampleHold();
  return mSimpleOsc.ProcessTable(shape); // clamps negative values to the sine
}

void Lfo::Skip(int n)
{
  if (n <= 0)
    return;
  const LfoParams& p = *mParams;
  if (!p.mFreeRun && mDelayCounter < p.mDelaySamples)
  {
    // With n = 64, a delay of 100 and the counter at 80, 20 samples wait and 44 reach the
    // oscillator.
    const int waiting = std::min(n, p.mDelaySamples - mDelayCounter);
    mDelayCounter += waiting;
    n -= waiting;
    if (n == 0)
      return;
  }
  if (p.mWaveform >= kLfoPerlin)
    mPerlinOsc.Skip(n);
  else if (p.mWaveformIdx >= kLfoSampleHold)
    mSimpleOsc.SkipSampleHold(n);
  else
    mSimpleOsc.SkipTable(n);
}

void Lfo::SkipBatch::Run()
{
  if (mCount == 0)
    return;
  // Where the machine has AVX2, eight lanes to a register.
  if (VoiceLaneWidth() == 8)
    AdvanceTablePhasesAvx2(mPhase, mInc, mSteps);
  else
    AdvanceTablePhases(mPhase, mInc, mSteps);
  // Overwrites each phase with the one advanced from Add's copy, so a joined oscillator must stay
  // alive and untouched until here.
  for (int k = 0; k < mCount; ++k)
    mOsc[k]->mPhase = mPhase[k];
  mCount = 0;
}

void AdvanceTablePhases(float* phase, const float* inc, int steps)
{
  lanes::AdvancePhases<Sse2Lanes, Lfo::SkipBatch::kMaxLfos>(phase, inc, steps,
                                                           static_cast<float>(SimpleOsc::kTableSize));
}
