#pragma once

// Mono delay line with feedback and a fractional read position.
//
// The line holds 5 s at its sample rate (at least one sample); delays are
// limited to the line. The buffer is (re)allocated only by the constructor and
// SetSampleRate, never while processing.

#include <memory>

class Delay
{
public:
  enum ETempoDivison
  {
    kDelayDiv1_64 = 0,
    kDelayDiv1_32,
    kDelayDiv1_16T,
    kDelayDiv1_16,
    kDelayDiv1_16D,
    kDelayDiv1_8T,
    kDelayDiv1_8,
    kDelayDiv1_8D,
    kDelayDiv1_4T,
    kDelayDiv1_4,
    kDelayDiv1_4D,
    kDelayDiv1_2,
    kDelayDiv1_1,
    kDelayDiv2_1,
    kNumDelayDivisions
  };

  // Delay notes per quarter note for a division, or 0 for an index outside the table.
  static double GetQNScalar(int division);

  Delay();
  Delay(const Delay&) = delete;
  Delay& operator=(const Delay&) = delete;

  // Reallocates a zeroed 5 s line; both positions back to 0.
  void SetSampleRate(double sampleRate);
  // Delay time in ms; limited to the line (non-finite becomes 0).
  void SetDelay(double ms);
  void SetFeedback(double feedback) { mFeedback = feedback; }
  void SetMix(double wet, double dry)
  {
    mWet = wet;
    mDry = dry;
  }

  void Process(const double* in, double* out);

  double GetDelaySamples() const { return mDelaySamples; }
  int GetBufferSize() const { return mBufferSize; }
  double GetSampleRate() const { return mSampleRate; }

private:
  double mSampleRate = 44100.;
  double mSamplesPerMs = 44.1;
  double mDelaySamples = 0.;
  double mFeedback = 0.;
  double mWet = 0.;
  double mDry = 1.;
  std::unique_ptr<double[]> mBuffer;
  int mReadIndex = 0;
  int mWriteIndex = 0;
  int mBufferSize = 220500;
};

// Converts a delay time in ms at a rate into samples limited to [0, maxSamples].
double DelayTimeToSamples(double ms, double samplesPerMs, int maxSamples);
