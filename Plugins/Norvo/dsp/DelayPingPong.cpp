/*
 * Runs two delay lines that feed each other, storing each side's input and feedback in the
 * opposite line. SetSampleRate sizes and clears the lines, SetDelay then places the read positions
 * behind the write positions, and ProcessBlock moves all four along. Where the delays and the line
 * ends allow, it handles a whole stretch in a loop without wraps, and otherwise goes sample by
 * sample. One zero-run count shared by both lines lets it skip the arithmetic during silence.
 */
#include "DelayPingPong.h"

#include <algorithm>
#include <cmath>

#include "Delay.h"

// The lines start zeroed, so the run starts at full length and the silent shortcut applies from
// the first sample.
DelayPingPong::DelayPingPong()
  : mBufferLeft(AllocateZeroedLine(mBufferSize))
  , mBufferRight(AllocateZeroedLine(mBufferSize))
  , mZeroRun(mBufferSize)
{
}

// Leaves the delays in samples as they were and puts the read positions on the write positions, so
// SetDelay has to follow.
void DelayPingPong::SetSampleRate(double sampleRate)
{
  if (!std::isfinite(sampleRate) || sampleRate < 0.)
    sampleRate = 0.;
  mSampleRate = sampleRate;
  mSamplesPerMs = sampleRate / 1000.;
  // The cap keeps the conversion to int in range, and a rate of 0 still gets one cell. 48000 Hz
  // gives 240000.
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

// At 48 samples per ms, 0.55 ms gives 26.4 samples left and 52.8 right. With the left write
// position at 10, its read position is 10 - 26 = -16, wrapped to 239984 in a line of 240000. At
// 3000 ms the right delay is held at 239999, no longer twice the left.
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

void DelayPingPong::ProcessBlock(const double* inL, const double* inR, double* outL, double* outR, int nFrames)
{
  // State in locals: the buffers are doubles, so members would be reloaded
  // after every store.
  double* const bufL = mBufferLeft.get();
  double* const bufR = mBufferRight.get();
  const int size = mBufferSize;
  const int last = size - 1;
  const double delayL = mDelayLeft, delayR = mDelayRight;
  const double fracL = delayL - static_cast<int>(delayL);
  const double fracR = delayR - static_cast<int>(delayR);
  const double feedback = mFeedback, wet = mWet, dry = mDry;
  int readL = mReadLeft, readR = mReadRight, writeL = mWriteLeft, writeR = mWriteRight;
  int zeroRun = mZeroRun;
  // Stretches shorter than the delays read none of their own writes.
  const int wholeL = delayL >= 1. ? static_cast<int>(delayL) : 0;
  const int wholeR = delayR >= 1. ? static_cast<int>(delayR) : 0;

  int i = 0;
  while (i < nFrames)
  {
    // With delays of 26.4 and 52.8 samples, a stretch has at most 26. A delay below one sample
    // makes this 0 and leaves the work to the single-sample path.
    const int run = std::min({nFrames - i, wholeL, wholeR, size - readL, size - readR, size - writeL, size - writeR});
    // The loop reads the cell before each read position, so position 0 has to take the path that
    // wraps.
    if (readL >= 1 && readR >= 1 && run >= 4)
    {
      // The sample loop below without its index wraps and branches. A silent
      // line gives +0 here as it does there.
      const double* xl = inL + i;
      const double* xr = inR + i;
      double* ol = outL + i;
      double* orr = outR + i;
      const double* rl = bufL + readL;
      const double* rr = bufR + readR;
      double* wl = bufL + writeL;
      double* wr = bufR + writeR;
      NORVO_IVDEP
      for (int k = 0; k < run; ++k)
      {
        const double l0 = rl[k], l1 = rl[k - 1];
        const double lineL = l0 + (l1 - l0) * fracL;
        const double r0 = rr[k], r1 = rr[k - 1];
        const double lineR = r0 + (r1 - r0) * fracR;
        const double vL = feedback * lineR + xr[k];
        const double vR = feedback * lineL + xl[k];
        wl[k] = std::isfinite(vL) ? vL : 0.;
        wr[k] = std::isfinite(vR) ? vR : 0.;
        ol[k] = lineR * wet + xl[k] * dry;
        orr[k] = lineL * wet + xr[k] * dry;
      }
      // Both lines must hold +0 for the run to count.
      const int runL = ZeroRunAfter(wl, run, zeroRun, size);
      const int runR = ZeroRunAfter(wr, run, zeroRun, size);
      // If the left stretch ends in 10 zeros while the right is all zeros, the shared run is 10.
      zeroRun = std::min(runL, runR);
      i += run;
      readL = readL + run >= size ? 0 : readL + run;
      readR = readR + run >= size ? 0 : readR + run;
      writeL = writeL + run >= size ? 0 : writeL + run;
      writeR = writeR + run >= size ? 0 : writeR + run;
      continue;
    }

    const double xL = inL[i];
    const double xR = inR[i];
    // Zero input would store the +0 already there, so the lines stay untouched while the positions
    // still advance. An input of -0 takes the full path.
    if (zeroRun >= size && IsPositiveZero(xL) && IsPositiveZero(xR))
    {
      outL[i] = 0. * wet + xL * dry;
      outR[i] = 0. * wet + xR * dry;
    }
    else
    {
      double l0 = bufL[readL];
      // Below one sample the read cell has not been written yet and still holds a value from a
      // full line ago, so the current input stands in for it.
      if (readL == writeL && delayL < 1.)
        l0 = xL;
      const double l1 = bufL[readL == 0 ? last : readL - 1];
      double lineL = l0 + (l1 - l0) * fracL;

      double r0 = bufR[readR];
      if (readR == writeR && delayR < 1.)
        r0 = xR;
      const double r1 = bufR[readR == 0 ? last : readR - 1];
      double lineR = r0 + (r1 - r0) * fracR;

      // Both delays come from the same time, so the left one speaks for both. Interpolating an
      // infinite input with fraction 0 would give NaN.
      if (delayL == 0.)
      {
        lineL = xL;
        lineR = xR;
      }

      // An impulse of 1 on the left input alone goes into the right line and leaves on the left
      // after 2t. With feedback 0.5 it returns at half strength on the right after 3t.
      const double wL = feedback * lineR + xR;
      const double wR = feedback * lineL + xL;
      const double storedL = std::isfinite(wL) ? wL : 0.;
      const double storedR = std::isfinite(wR) ? wR : 0.;
      bufL[writeL] = storedL;
      bufR[writeR] = storedR;
      zeroRun = IsPositiveZero(storedL) && IsPositiveZero(storedR) ? std::min(zeroRun + 1, size) : 0;

      outL[i] = lineR * wet + xL * dry;
      outR[i] = lineL * wet + xR * dry;
    }
    if (++readL >= size)
      readL = 0;
    if (++readR >= size)
      readR = 0;
    if (++writeL >= size)
      writeL = 0;
    if (++writeR >= size)
      writeR = 0;
    ++i;
  }

  mReadLeft = readL;
  mReadRight = readR;
  mWriteLeft = writeL;
  mWriteRight = writeR;
  mZeroRun = zeroRun;
}
