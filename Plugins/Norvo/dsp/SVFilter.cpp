/*
 * Turns a cutoff into the coefficients that Process reads; a later change of rate or mK takes
 * effect only at the next SetCutoff.
 */
#include "dsp/SVFilter.h"

#include <algorithm>

void SVFilter::SetSampleRate(double sampleRate)
{
  if (!(sampleRate > 0.0) || !std::isfinite(sampleRate))
    return;
  mSampleRate = sampleRate;
  mPiDivSampleRate = M_PI / sampleRate;
}

void SVFilter::SetCutoff(double fc)
{
  if (!(fc <= 18000.0))
    fc = 18000.0; // also NaN
  fc = std::max(fc, 50.0);
  // Matters below 40000 Hz: at 22050 the cutoff stops at 9922.5.
  if (mSampleRate > 0.0)
    fc = std::min(fc, 0.45 * mSampleRate);
  mG = std::tan(fc * mPiDivSampleRate);
  if (!std::isfinite(mG) || mG < 0.0)
    mG = 0.0;
  mA = mG / (mG * (mG + mK) + 1.0);
  mA2 = mA;
  mC1 = 2.0 * (mG + mK) * mA;
  mC2 = mG * mA;
  mC3 = 2.0 * mA;
}
