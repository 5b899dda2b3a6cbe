#include "Chorus.h"

#include <algorithm>
#include <cmath>

Chorus::Chorus(double rateHz, double startUp, double delayMs, double sampleRate)
  : mRate(rateHz)
  , mSampleRate(sampleRate)
  , mDelayMs(delayMs)
{
  if (!(sampleRate > 0.) || !std::isfinite(sampleRate) || !(delayMs > 0.))
    mSampleRate = 0.;
  mMaxDelaySamples = mSampleRate > 0. ? delayMs * mSampleRate * 0.001 : 0.;
  mBufferSize = 2 * static_cast<int>(std::floor(mMaxDelaySamples));
  if (mBufferSize < 2)
    mBufferSize = 0;
  if (mBufferSize > 0)
  {
    mBuffer.reset(new double[static_cast<size_t>(mBufferSize)]());
    mWrite = mBufferSize - 1;
  }
  mLfo = 2. * startUp - 1.;
  mLfoStep = mSampleRate > 0. ? 4. * rateHz / mSampleRate : 0.;
}

double Chorus::process(const double* in)
{
  if (mBufferSize == 0)
    return 0.;

  if (mLfo >= 1.)
    mDirection = -1.;
  else if (mLfo <= -1.)
    mDirection = 1.;
  mLfo += mDirection * mLfoStep;

  mDelaySamples = (mLfo * mDepth + mCenter) * mMaxDelaySamples;
  // Depth settings outside their range must not read outside the line.
  const double d = std::clamp(mDelaySamples, 0., static_cast<double>(mBufferSize - 2));
  const int i = static_cast<int>(d);
  const double f = d - i;

  int ia = mWrite - i;
  if (ia < 0)
    ia += mBufferSize;
  int ib = ia - 1;
  if (ib < 0)
    ib += mBufferSize;
  const double a = mBuffer[ia];
  const double b = mBuffer[ib];

  const double g = 1. - f;
  double y = a * g + b - g * mAllpassState;
  if (!std::isfinite(y))
    y = 0.;
  mAllpassState = y;

  mSmootherState = (1. - kSmootherCoefficient) * y + kSmootherCoefficient * mSmootherState;
  mOutput = mSmootherState;

  const double x = *in;
  mBuffer[mWrite] = std::isfinite(x) ? x : 0.;
  if (++mWrite >= mBufferSize)
    mWrite = 0;
  return mOutput;
}
