#pragma once

// Stereo reverb: a predelay and a feedback network of four blocks of four
// delay lines per channel, mixed by scaled orthogonal 4 x 4 matrices. The
// network runs at a fraction of the sample rate (every second sample at 44.1
// and 48 kHz) and is interpolated in between, then low-passed by a damping
// filter per channel. Buffers are (re)allocated only by the constructor and
// SetSampleRate.
//
// Both channels run side by side in the two lanes of an SSE2 register: lane 0
// left, lane 1 right, the right channel's lines paired with the left ones in
// the order they are mixed. Every operation is the scalar one, in the same
// order, so each lane is bit-identical to the channel computed alone.

#include <atomic>
#include <cstdint>
#include <memory>

#include "dsp/SVFilter.h"

class Reverb
{
public:
  static constexpr int kNumLines = 16;
  static constexpr int kLineLength[kNumLines] = {41, 741, 274, 59, 306, 332, 291, 767,
                                                 42, 881, 959, 422, 11, 1237, 45, 958};
  static constexpr double kDampingK = 0.99;
  // Network steps between moves of the lines' cells (see mLineCells).
  static constexpr int kWindow = 1024;

  // seed drives the noise that keeps silent input out of denormals; 0 picks one.
  explicit Reverb(uint32_t seed = 0);
  Reverb(const Reverb&) = delete;
  Reverb& operator=(const Reverb&) = delete;

  // Restarts the noise from seed as the constructor does (0 picks one). Not
  // while processing.
  void SetSeed(uint32_t seed);

  // Rate-dependent state: network step, predelay buffers (zeroed) and length,
  // damping filters (their cutoff re-applied). Not while processing.
  void SetSampleRate(double sampleRate);

  // "Reverb HF Damping" in percent: 18000 Hz at 0 %, 250 Hz at 100 %, exponential between.
  void SetHfDamp(double percent);
  // "Reverb Reflection" in percent (truncated to whole percent).
  void SetReflection(double percent);
  // "Reverb Predelay" in ms (truncated to whole ms), 0..200.
  void SetPredelay(double ms);
  // "Reverb Mix Dry/Wet" in percent.
  void SetMix(double percent);

  void Process(const double* inL, const double* inR, double* outL, double* outR);
  // The same as Process for each frame, in place.
  void ProcessBlock(double* left, double* right, int nFrames);

  // Zeroes all delay lines of both channels and the values fed back into
  // them; predelay, positions, output history and damping keep their state.
  // Safe to call from any thread: the lines are cleared by the thread that
  // processes, before its next sample.
  void ClearLines() { mClearRequested.store(true, std::memory_order_release); }

  double GetRegen() const { return mRegen; }
  double GetCycleInc() const { return mCycleInc; }
  int GetPredelayLength() const { return mPredelayLength; }
  int GetPredelaySize() const { return mPredelaySize; }
  double GetDampingCutoff() const { return mDampCutoff; }
  double GetWet() const { return mWet; }
  double GetDry() const { return mDry; }

  // Predelay length in network steps for a fraction of the buffer.
  static int PredelayLength(int predelaySize, double predelayFrac, double cycleInc);

private:
  void DoClearLines();
  void UpdatePredelayLength();
  // One step of predelay and network for the accumulated input {L, R};
  // shifts the output history.
  void NetworkStep(const double accum[2]);

  // Every line has room for kWindow steps beyond its length, so all lines
  // read and write at one shared step offset: a line of length L reads cell
  // mStep (written L steps ago) and writes cell mStep + L. After kWindow steps
  // each line's last L cells move to its front.
  static constexpr int kChannelCells = [] {
    int n = 0;
    for (int l : kLineLength)
      n += l + kWindow;
    return n;
  }();

  std::unique_ptr<double[]> mLineCells; // left channel's lines, then the right's
  int mStep = 0;
  int mPredelaySize = 8825;
  std::unique_ptr<double[]> mPredelay; // frames {L, R}
  alignas(16) double mFeedback[4][2] = {}; // {L line, paired R line} per slot of block 1
  int mPredelayPos = 1;
  alignas(16) double mOut[2] = {};
  alignas(16) double mOutPrev[2] = {};
  alignas(16) double mOutPrev2[2] = {};
  alignas(16) double mLastIn[2] = {};
  alignas(16) double mLastPre[2] = {};
  alignas(16) double mAccum[2] = {};
  double mCycle = 1.;
  double mOverallScale = 1.;
  double mRegen = 0.;
  double mCycleInc = 0.;
  double mPredelayFrac = 0.;
  int mPredelayLength = 0;
  double mWet = 0.;
  double mDry = 0.;
  alignas(16) uint32_t mNoise[4] = {}; // L, R, unused, unused
  SVFilter mDampL;
  SVFilter mDampR;
  double mSampleRate = 44100.;
  double mDampPercent = 0.;
  double mDampCutoff = 18000.;
  std::atomic<bool> mClearRequested{false};
};
