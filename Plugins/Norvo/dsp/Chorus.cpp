#include "Chorus.h"

#include <algorithm>
#include <cmath>

Chorus::Chorus(double rateHz, double startUp, double delayMs, double sampleRate)
  : mSampleRate(sampleRate)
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
  double wet = 0.;
  ProcessBlock(in, &wet, 1);
  return mOutput;
}

void Chorus::ProcessBlock(const double* in, double* wet, int nFrames)
{
  if (mBufferSize == 0 || nFrames <= 0)
    return;

  // State in locals: the buffers are doubles, so members would be reloaded
  // after every store.
  double* const buffer = mBuffer.get();
  const int size = mBufferSize;
  const double maxDelay = mMaxDelaySamples;
  const double depth = mDepth, center = mCenter, step = mLfoStep;
  const double limit = static_cast<double>(size - 2);
  double lfo = mLfo, direction = mDirection;
  double allpass = mAllpassState, smoother = mSmootherState;
  double delay = mDelaySamples;
  int write = mWrite;

  for (int n = 0; n < nFrames; ++n)
  {
    if (lfo >= 1.)
      direction = -1.;
    else if (lfo <= -1.)
      direction = 1.;
    lfo += direction * step;

    delay = (lfo * depth + center) * maxDelay;
    const double d = std::clamp(delay, 0., limit);
    const int i = static_cast<int>(d);
    const double f = d - i;

    int ia = write - i;
    if (ia < 0)
      ia += size;
    int ib = ia - 1;
    if (ib < 0)
      ib += size;
    const double a = buffer[ia];
    const double b = buffer[ib];

    const double g = 1. - f;
    double y = a * g + b - g * allpass;
    if (!std::isfinite(y))
      y = 0.;
    allpass = y;

    smoother = (1. - kSmootherCoefficient) * y + kSmootherCoefficient * smoother;
    wet[n] += smoother;

    const double x = in[n];
    buffer[write] = std::isfinite(x) ? x : 0.;
    if (++write >= size)
      write = 0;
  }

  mLfo = lfo;
  mDirection = direction;
  mAllpassState = allpass;
  mSmootherState = smoother;
  mOutput = smoother;
  mDelaySamples = delay;
  mWrite = write;
}
