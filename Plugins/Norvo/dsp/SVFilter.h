#pragma once

#include <cmath>

/** Small state-variable low-pass in double precision: the reverb's damping.
 *  The owner may set mSampleRate, mPiDivSampleRate and mK directly; SetCutoff
 *  uses the values in force at the call. */
class SVFilter
{
public:
  /** Cutoff within 50..18000 Hz and at most 0.45 x the rate. */
  void SetCutoff(double cutoffHz);
  void SetSampleRate(double sampleRate);
  void Reset() { mPrevInput = mBand = mLow = 0.0; }

  /** Filters *sample in place (low-pass output). A state that turned
   *  non-finite is cleared, so one bad input cannot silence the owner for good. */
  void Process(double* sample)
  {
    const double x = *sample;
    const double v = x + mPrevInput - 2.0 * mLow;
    const double band = mBand + mA * v - mC1 * mBand;
    const double low = mLow + mC2 * v + mC3 * mBand;
    mPrevInput = x;
    mBand = band;
    mLow = low;
    if (!std::isfinite(low) || !std::isfinite(band) || !std::isfinite(x))
    {
      Reset();
      *sample = 0.0;
      return;
    }
    *sample = low;
  }

  double mSampleRate = 44100.0;
  double mPrevInput = 0.0;
  double mBand = 0.0;
  double mLow = 0.0;
  double mG = 0.0;
  double mA = 0.0;
  double mK = 0.0; // damping
  double mA2 = 0.0;
  double mC1 = 0.0;
  double mC2 = 0.0;
  double mC3 = 0.0;
  double mPiDivSampleRate = M_PI / 44100.0;
};
