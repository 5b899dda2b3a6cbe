#pragma once

// One delay line with a fractional read position: its storage, positions and
// the sample loop that the mono delay (one line feeding itself) and the
// ping-pong delay (two lines feeding each other) are made of.
//
// A line holds 5 s at its sample rate (at least one sample); delays are
// limited to the line. The storage is allocated by the constructor and again
// only when SetSampleRate changes its length, never while processing. One
// cell before the line keeps a copy of its last sample, so the read before
// position 0 needs no wrap.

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

// Converts a delay time in ms at a rate into samples limited to [0, maxSamples].
double DelayTimeToSamples(double ms, double samplesPerMs, int maxSamples);

// A loop whose reads and writes of one buffer never meet (the reads lag the
// writes by more than the loop's length).
#if defined(__GNUC__) && !defined(__clang__)
#define NORVO_IVDEP _Pragma("GCC ivdep")
#elif defined(__clang__)
#define NORVO_IVDEP _Pragma("clang loop vectorize(assume_safety)")
#else
#define NORVO_IVDEP
#endif

class DelayLine
{
public:
  DelayLine();
  DelayLine(const DelayLine&) = delete;
  DelayLine& operator=(const DelayLine&) = delete;

  // A zeroed 5 s line (reallocated only when its length changes); both
  // positions back to 0.
  void SetSampleRate(double sampleRate);
  // Delay time in ms; limited to the line (non-finite becomes 0).
  void SetDelay(double ms);

  /** Runs N lines of one length side by side over nFrames samples. Line c
   *  stores feedback x the tap of line p = (c + 1) % N plus input p, and
   *  out[c] = tap p x wet + input c x dry: one line feeds itself, two feed
   *  each other. While lines[0] has no delay the taps are the inputs. */
  template <int N>
  static void ProcessLines(DelayLine* const (&lines)[N], const double* const (&in)[N], double* const (&out)[N],
                           int nFrames, double feedback, double wet, double dry);

  /** The line holds only +0, so a +0 input leaves it unchanged. */
  bool IsSilent() const { return mZeroRun >= mSize; }
  /** Advances a silent line by n samples of +0 input, as processing would. */
  void SkipSilent(int n);

  double GetDelaySamples() const { return mDelaySamples; }
  int GetSize() const { return mSize; }
  double GetSampleRate() const { return mSampleRate; }

private:
  double mSampleRate = 44100.;
  double mSamplesPerMs = 44.1;
  double mDelaySamples = 0.;

  int mSize = 220500;
  DelayLineBuffer mStorage; // mSize + 1 cells: the copy of the last sample, then the line
  int mReadIndex = 0;
  int mWriteIndex = 0;
  int mZeroRun = 0; // writes of +0 in a row, up to the line length
};
