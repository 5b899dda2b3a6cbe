#pragma once

// Mono delay: one line with feedback and a fractional read position
// (DelayLine). A line that holds only zeros and gets a zero input leaves the
// engine free to skip it: its output is then the dry term alone.

#include "dsp/DelayLine.h"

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

  Delay() = default;
  Delay(const Delay&) = delete;
  Delay& operator=(const Delay&) = delete;

  // A zeroed 5 s line (reallocated only when its length changes); both
  // positions back to 0.
  void SetSampleRate(double sampleRate) { mLine.SetSampleRate(sampleRate); }
  // Delay time in ms; limited to the line (non-finite becomes 0).
  void SetDelay(double ms) { mLine.SetDelay(ms); }
  void SetFeedback(double feedback) { mFeedback = feedback; }
  void SetMix(double wet, double dry)
  {
    mWet = wet;
    mDry = dry;
  }

  void Process(const double* in, double* out) { ProcessBlock(in, out, 1); }

  /** Process for each of in[0..nFrames) into out. */
  void ProcessBlock(const double* in, double* out, int nFrames);

  /** The line holds only +0, so a +0 input leaves it unchanged. */
  bool IsSilent() const { return mLine.IsSilent(); }
  /** Output for a +0 input while the line is silent. */
  double SilentOutput() const { return 0. * mWet + 0. * mDry; }
  /** Advances a silent line by n samples of +0 input, as n Process calls would. */
  void SkipSilent(int n) { mLine.SkipSilent(n); }

  double GetDelaySamples() const { return mLine.GetDelaySamples(); }
  int GetBufferSize() const { return mLine.GetSize(); }
  double GetSampleRate() const { return mLine.GetSampleRate(); }

private:
  double mFeedback = 0.;
  double mWet = 0.;
  double mDry = 1.;
  DelayLine mLine;
};
