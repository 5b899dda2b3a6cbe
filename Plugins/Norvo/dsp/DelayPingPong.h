#pragma once

// Stereo ping-pong delay: two lines with crossed feedback and crossed outputs;
// the right line runs at twice the delay of the left. With the same signal on
// both inputs the first echo comes on the right after t, the next on the left
// after 2t, and so on. Lines hold 5 s (at least one sample). Silent lines
// with a zero input skip their work, as the mono line does.

#include "Delay.h"

class DelayPingPong
{
public:
  DelayPingPong();
  DelayPingPong(const DelayPingPong&) = delete;
  DelayPingPong& operator=(const DelayPingPong&) = delete;

  // Zeroed lines (reallocated only when their length changes); all positions back to 0.
  void SetSampleRate(double sampleRate);
  // Left delay = ms, right = 2 x ms, each limited to the line.
  void SetDelay(double ms);
  void SetFeedback(double feedback) { mFeedback = feedback; }
  void SetMix(double wet, double dry)
  {
    mWet = wet;
    mDry = dry;
  }

  void Process(const double* inL, const double* inR, double* outL, double* outR)
  {
    ProcessBlock(inL, inR, outL, outR, 1);
  }

  /** Process for each of in[0..nFrames) into out. */
  void ProcessBlock(const double* inL, const double* inR, double* outL, double* outR, int nFrames);

  /** Both lines hold only +0, so +0 inputs leave them unchanged. */
  bool IsSilent() const { return mZeroRun >= mBufferSize; }
  /** Output of either side for +0 inputs while the lines are silent. */
  double SilentOutput() const { return 0. * mWet + 0. * mDry; }
  /** Advances silent lines by n samples of +0 input, as n Process calls would. */
  void SkipSilent(int n)
  {
    if (n <= 0)
      return;
    const int step = n % mBufferSize;
    for (int* index : {&mReadLeft, &mReadRight, &mWriteLeft, &mWriteRight})
    {
      *index += step;
      if (*index >= mBufferSize)
        *index -= mBufferSize;
    }
  }

  double GetDelayLeft() const { return mDelayLeft; }
  double GetDelayRight() const { return mDelayRight; }
  int GetBufferSize() const { return mBufferSize; }

private:
  double mSampleRate = 44100.;
  double mSamplesPerMs = 44.1;
  double mDelayLeft = 0.;
  double mDelayRight = 0.;
  double mFeedback = 0.;
  double mWet = 0.;
  double mDry = 1.;

  int mBufferSize = 220500;
  DelayLineBuffer mBufferLeft;
  DelayLineBuffer mBufferRight;
  int mReadLeft = 0;
  int mReadRight = 0;
  int mWriteLeft = 0;
  int mWriteRight = 0;
  int mZeroRun = 0; // samples in a row that wrote +0 to both lines, up to the length
};
