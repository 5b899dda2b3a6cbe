#include "Delay.h"

#include <algorithm>
#include <cmath>
#include <new>

double Delay::GetQNScalar(int division)
{
  // The dotted values are kept as they stand (not 8/3 and 4/3); they enter in
  // single precision.
  static const double scalars[kNumDelayDivisions] = {16., 8., 6., 4., 2.66665, 3., 2., 1.333325,
                                                     1.5, 1., 0.66665, 0.5, 0.25, 0.125};
  if (division < 0 || division >= kNumDelayDivisions)
    return 0.;
  return static_cast<double>(static_cast<float>(scalars[division]));
}

double DelayTimeToSamples(double ms, double samplesPerMs, int maxSamples)
{
  const double s = ms * samplesPerMs;
  if (!(s > 0.)) // also NaN
    return 0.;
  return std::min(s, static_cast<double>(std::max(0, maxSamples)));
}

int ZeroRunAfter(const double* stored, int n, int zeroRun, int size)
{
  int k = n;
  while (k > 0 && IsPositiveZero(stored[k - 1]))
    --k;
  if (k == 0)
    return std::min(zeroRun + n, size);
  return n - k;
}

DelayLineBuffer AllocateZeroedLine(int samples)
{
  const size_t n = static_cast<size_t>(std::max(1, samples));
  auto* p = static_cast<double*>(std::calloc(n, sizeof(double)));
  if (!p)
    throw std::bad_alloc();
  return DelayLineBuffer(p);
}

Delay::Delay()
  : mBuffer(AllocateZeroedLine(mBufferSize))
  , mZeroRun(mBufferSize)
{
}

void Delay::SetSampleRate(double sampleRate)
{
  if (!std::isfinite(sampleRate) || sampleRate < 0.)
    sampleRate = 0.;
  mSampleRate = sampleRate;
  mSamplesPerMs = sampleRate / 1000.;
  const int size = std::max(1, static_cast<int>(std::min(sampleRate * 5., 1e9)));
  if (size != mBufferSize)
  {
    mBuffer.reset();
    mBuffer = AllocateZeroedLine(size);
    mBufferSize = size;
  }
  else if (!IsSilent())
    std::fill(mBuffer.get(), mBuffer.get() + mBufferSize, 0.);
  mZeroRun = mBufferSize;
  mReadIndex = 0;
  mWriteIndex = 0;
}

void Delay::SkipSilent(int n)
{
  if (n <= 0)
    return;
  const int step = n % mBufferSize;
  mReadIndex += step;
  if (mReadIndex >= mBufferSize)
    mReadIndex -= mBufferSize;
  mWriteIndex += step;
  if (mWriteIndex >= mBufferSize)
    mWriteIndex -= mBufferSize;
}

void Delay::SetDelay(double ms)
{
  mDelaySamples = DelayTimeToSamples(ms, mSamplesPerMs, mBufferSize - 1);
  mReadIndex = mWriteIndex - static_cast<int>(mDelaySamples);
  if (mReadIndex < 0)
    mReadIndex += mBufferSize;
}

void Delay::ProcessBlock(const double* in, double* out, int nFrames)
{
  // State in locals: the buffers are doubles, so members would be reloaded
  // after every store.
  double* const buffer = mBuffer.get();
  const int size = mBufferSize;
  const double delay = mDelaySamples;
  const double frac = delay - static_cast<int>(delay);
  const double feedback = mFeedback, wet = mWet, dry = mDry;
  // Stretches shorter than the delay read none of their own writes.
  const int whole = delay >= 1. ? static_cast<int>(delay) : 0;
  int read = mReadIndex, write = mWriteIndex, zeroRun = mZeroRun;

  int i = 0;
  while (i < nFrames)
  {
    const int run = std::min({nFrames - i, whole, size - read, size - write});
    if (read >= 1 && run >= 4)
    {
      // The sample loop below without its index wraps and branches. A silent
      // line gives +0 here as it does there.
      const double* x = in + i;
      double* o = out + i;
      const double* r = buffer + read;
      double* w = buffer + write;
      NORVO_IVDEP
      for (int k = 0; k < run; ++k)
      {
        const double d0 = r[k];
        const double d1 = r[k - 1];
        const double y = d0 + (d1 - d0) * frac;
        const double v = feedback * y + x[k];
        w[k] = std::isfinite(v) ? v : 0.;
        o[k] = y * wet + x[k] * dry;
      }
      zeroRun = ZeroRunAfter(w, run, zeroRun, size);
      i += run;
      read += run;
      if (read >= size)
        read = 0;
      write += run;
      if (write >= size)
        write = 0;
      continue;
    }

    const double x = in[i];
    if (zeroRun >= size && IsPositiveZero(x))
    {
      out[i] = 0. * wet + x * dry;
    }
    else
    {
      double d0 = buffer[read];
      if (read == write && delay < 1.)
        d0 = x;
      const double d1 = buffer[read == 0 ? size - 1 : read - 1];
      const double y = (delay == 0.) ? x : d0 + (d1 - d0) * frac;
      const double w = feedback * y + x;
      const double stored = std::isfinite(w) ? w : 0.;
      buffer[write] = stored;
      zeroRun = IsPositiveZero(stored) ? std::min(zeroRun + 1, size) : 0;
      out[i] = y * wet + x * dry;
    }
    if (++read >= size)
      read = 0;
    if (++write >= size)
      write = 0;
    ++i;
  }

  mReadIndex = read;
  mWriteIndex = write;
  mZeroRun = zeroRun;
}
