#pragma once

// Stereo ping-pong delay: two lines with crossed feedback and crossed outputs;
// the right line runs at twice the delay of the left. With the same signal on
// both inputs the first echo comes on the right after t, the next on the left
// after 2t, and so on. Lines hold 5 s (at least one sample).

#include <memory>

class DelayPingPong
{
public:
  DelayPingPong();
  DelayPingPong(const DelayPingPong&) = delete;
  DelayPingPong& operator=(const DelayPingPong&) = delete;

  // Reallocates both zeroed lines; all positions back to 0.
  void SetSampleRate(double sampleRate);
  // Left delay = ms, right = 2 x ms, each limited to the line.
  void SetDelay(double ms);
  void SetFeedback(double feedback) { mFeedback = feedback; }
  void SetMix(double wet, double dry)
  {
    mWet = wet;
    mDry = dry;
  }

  void Process(const double* inL, const double* inR, double* outL, double* outR);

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
  std::unique_ptr<double[]> mBufferLeft;
  std::unique_ptr<double[]> mBufferRight;
  int mReadLeft = 0;
  int mReadRight = 0;
  int mWriteLeft = 0;
  int mWriteRight = 0;
  int mBufferSize = 220500;
};
