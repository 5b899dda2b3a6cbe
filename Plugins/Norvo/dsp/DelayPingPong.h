#pragma once

// Stereo ping-pong delay: two lines with crossed feedback and crossed outputs;
// the right line runs at twice the delay of the left. With the same signal on
// both inputs the first echo comes on the right after t, the next on the left
// after 2t, and so on. Lines hold 5 s (at least one sample) and are silent
// together, as the mono line is alone (DelayLine).

#include "dsp/DelayLine.h"

class DelayPingPong
{
public:
  DelayPingPong() = default;
  DelayPingPong(const DelayPingPong&) = delete;
  DelayPingPong& operator=(const DelayPingPong&) = delete;

  // Zeroed lines (reallocated only when their length changes); all positions back to 0.
  void SetSampleRate(double sampleRate)
  {
    mLeft.SetSampleRate(sampleRate);
    mRight.SetSampleRate(sampleRate);
  }
  // Left delay = ms, right = 2 x ms, each limited to the line.
  void SetDelay(double ms)
  {
    mLeft.SetDelay(ms);
    mRight.SetDelay(2. * ms);
  }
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
  void ProcessBlock(const double* inL, const double* inR, double* outL, double* outR, int nFrames)
  {
    DelayLine* const lines[2] = {&mLeft, &mRight};
    const double* const inputs[2] = {inL, inR};
    double* const outputs[2] = {outL, outR};
    DelayLine::ProcessLines(lines, inputs, outputs, nFrames, mFeedback, mWet, mDry);
  }

  /** Both lines hold only +0, so +0 inputs leave them unchanged. */
  bool IsSilent() const { return mLeft.IsSilent() && mRight.IsSilent(); }
  /** Output of either side for +0 inputs while the lines are silent. */
  double SilentOutput() const { return 0. * mWet + 0. * mDry; }
  /** Advances silent lines by n samples of +0 input, as n Process calls would. */
  void SkipSilent(int n)
  {
    mLeft.SkipSilent(n);
    mRight.SkipSilent(n);
  }

  double GetDelayLeft() const { return mLeft.GetDelaySamples(); }
  double GetDelayRight() const { return mRight.GetDelaySamples(); }
  int GetBufferSize() const { return mLeft.GetSize(); }

private:
  double mFeedback = 0.;
  double mWet = 0.;
  double mDry = 1.;
  DelayLine mLeft;
  DelayLine mRight;
};
