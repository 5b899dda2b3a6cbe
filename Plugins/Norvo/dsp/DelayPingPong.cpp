#include "DelayPingPong.h"

#include <algorithm>
#include <cmath>

#include "Delay.h"

DelayPingPong::DelayPingPong()
  : mBufferLeft(AllocateZeroedLine(mBufferSize))
  , mBufferRight(AllocateZeroedLine(mBufferSize))
  , mZeroRun(mBufferSize)
{
}

void DelayPingPong::SetSampleRate(double sampleRate)
{
  if (!std::isfinite(sampleRate) || sampleRate < 0.)
    sampleRate = 0.;
  mSampleRate = sampleRate;
  mSamplesPerMs = sampleRate / 1000.;
  const int size = std::max(1, static_cast<int>(std::min(sampleRate * 5., 1e9)));
  if (size != mBufferSize)
  {
    mBufferLeft.reset();
    mBufferRight.reset();
    mBufferLeft = AllocateZeroedLine(size);
    mBufferRight = AllocateZeroedLine(size);
    mBufferSize = size;
  }
  else if (!IsSilent())
  {
    std::fill(mBufferLeft.get(), mBufferLeft.get() + mBufferSize, 0.);
    std::fill(mBufferRight.get(), mBufferRight.get() + mBufferSize, 0.);
  }
  mZeroRun = mBufferSize;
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

void DelayPingPong::ProcessLines(double xL, double xR, double* outL, double* outR)
{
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
  const double storedL = std::isfinite(wL) ? wL : 0.;
  const double storedR = std::isfinite(wR) ? wR : 0.;
  mBufferLeft[mWriteLeft] = storedL;
  mBufferRight[mWriteRight] = storedR;
  mZeroRun = IsPositiveZero(storedL) && IsPositiveZero(storedR) ? std::min(mZeroRun + 1, mBufferSize) : 0;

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
