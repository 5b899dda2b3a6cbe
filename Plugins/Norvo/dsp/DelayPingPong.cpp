#include "DelayPingPong.h"

#include <algorithm>
#include <cmath>

#include "Delay.h"

DelayPingPong::DelayPingPong()
  : mBufferLeft(new double[220500]())
  , mBufferRight(new double[220500]())
{
}

void DelayPingPong::SetSampleRate(double sampleRate)
{
  if (!std::isfinite(sampleRate) || sampleRate < 0.)
    sampleRate = 0.;
  mSampleRate = sampleRate;
  mSamplesPerMs = sampleRate / 1000.;
  mBufferSize = std::max(1, static_cast<int>(std::min(sampleRate * 5., 1e9)));
  mBufferLeft.reset(new double[static_cast<size_t>(mBufferSize)]());
  mBufferRight.reset(new double[static_cast<size_t>(mBufferSize)]());
  mReadLeft = mReadRight = mWriteLeft = mWriteRight = 0;
}

void DelayPingPong::SetDelay(double ms)
{
  const int maxSamples = mBufferSize - 1;
  mDelayLeft = DelayTimeToSamples(ms, mSamplesPerMs, maxSamples);
  mDelayRight = DelayTimeToSamples(2. * ms, mSamplesPerMs, maxSamples);
  mReadLeft = mWriteLeft - static_cast<int>(mDelayLeft);
  if (mReadLeft < 0)
    mReadLeft += mBufferSize;
  mReadRight = mWriteRight - static_cast<int>(mDelayRight);
  if (mReadRight < 0)
    mReadRight += mBufferSize;
}

void DelayPingPong::Process(const double* inL, const double* inR, double* outL, double* outR)
{
  const double xL = *inL;
  const double xR = *inR;
  const int last = mBufferSize - 1;

  double l0 = mBufferLeft[mReadLeft];
  if (mReadLeft == mWriteLeft && mDelayLeft < 1.)
    l0 = xL;
  const double l1 = mBufferLeft[mReadLeft == 0 ? last : mReadLeft - 1];
  double lineL = l0 + (l1 - l0) * (mDelayLeft - static_cast<int>(mDelayLeft));

  double r0 = mBufferRight[mReadRight];
  if (mReadRight == mWriteRight && mDelayRight < 1.)
    r0 = xR;
  const double r1 = mBufferRight[mReadRight == 0 ? last : mReadRight - 1];
  double lineR = r0 + (r1 - r0) * (mDelayRight - static_cast<int>(mDelayRight));

  if (mDelayLeft == 0.)
  {
    lineL = xL;
    lineR = xR;
  }

  const double wL = mFeedback * lineR + xR;
  const double wR = mFeedback * lineL + xL;
  mBufferLeft[mWriteLeft] = std::isfinite(wL) ? wL : 0.;
  mBufferRight[mWriteRight] = std::isfinite(wR) ? wR : 0.;

  *outL = lineR * mWet + xL * mDry;
  *outR = lineL * mWet + xR * mDry;

  if (++mReadLeft >= mBufferSize)
    mReadLeft = 0;
  if (++mReadRight >= mBufferSize)
    mReadRight = 0;
  if (++mWriteLeft >= mBufferSize)
    mWriteLeft = 0;
  if (++mWriteRight >= mBufferSize)
    mWriteRight = 0;
}
