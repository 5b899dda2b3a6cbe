#pragma once

// Mono delay line with feedback and a fractional read position.
//
// The line holds 5 s at its sample rate (at least one sample); delays are
// limited to the line. The buffer is allocated by the constructor and again
// only when SetSampleRate changes its length, never while processing. A line
// that holds only zeros and gets a zero input skips its work: its output is
// then the dry term alone.

#include <cstdlib>
#include <memory>

/** Frees delay-line storage taken with AllocateZeroedLine. */
struct DelayLineFree
{
  void operator()(double* p) const { std::free(p); }
};
using DelayLineBuffer = std::unique_ptr<double[], DelayLineFree>;

/** A zeroed line of `samples` doubles (at least one). Large lines come from
 *  fresh pages, so a new line costs no time to clear. */
DelayLineBuffer AllocateZeroedLine(int samples);

/** True for +0.0 only: the value a silent line holds and passes on unchanged. */
inline bool IsPositiveZero(double x)
{
  return __builtin_bit_cast(unsigned long long, x) == 0ull;
}

/** The length of the run of +0 samples that ends a line after n more stored
 *  samples, given the run before them (at most size). */
int ZeroRunAfter(const double* stored, int n, int zeroRun, int size);

// A loop whose reads and writes of one buffer never meet (the reads lag the
// writes by more than the loop's length).
#if defined(__GNUC__) && !defined(__clang__)
#define NORVO_IVDEP _Pragma("GCC ivdep")
#elif defined(__clang__)
#define NORVO_IVDEP _Pragma("clang loop vectorize(assume_safety)")
#else
#define NORVO_IVDEP
#endif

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

  // A zeroed 5 s line (reallocated only when its length changes); both
  // positions back to 0.
  void SetSampleRate(double sampleRate);
  // Delay time in ms; limited to the line (non-finite becomes 0).
  void SetDelay(double ms);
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
  bool IsSilent() const { return mZeroRun >= mBufferSize; }
  /** Output for a +0 input while the line is silent. */
  double SilentOutput() const { return 0. * mWet + 0. * mDry; }
  /** Advances a silent line by n samples of +0 input, as n Process calls would. */
  void SkipSilent(int n);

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

  int mBufferSize = 220500;
  DelayLineBuffer mBuffer;
  int mReadIndex = 0;
  int mWriteIndex = 0;
  int mZeroRun = 0; // writes of +0 in a row, up to the line length
};

// Converts a delay time in ms at a rate into samples limited to [0, maxSamples].
double DelayTimeToSamples(double ms, double samplesPerMs, int maxSamples);
