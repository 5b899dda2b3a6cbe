#pragma once

// One chorus unit: a delay line swept by a triangle, read through a first-order
// all-pass interpolator and smoothed by a one-pole low-pass. process() returns
// the wet sample only; the engine adds the units' sum times the mix to the dry
// signal.

#include <memory>

class Chorus
{
public:
  // rateHz: sweep rate; startUp p puts the triangle at 2p - 1; delayMs: base
  // delay; sampleRate 0 (or less) builds a unit without a line, whose wet
  // output is always 0.
  Chorus(double rateHz, double startUp, double delayMs, double sampleRate);

  Chorus(const Chorus&) = delete;
  Chorus& operator=(const Chorus&) = delete;

  // One wet sample for the dry sample *in.
  double process(const double* in);
  // process() for each of in[0..nFrames), each wet sample added to wet[i].
  void ProcessBlock(const double* in, double* wet, int nFrames);
  // first.ProcessBlock and then second.ProcessBlock on the same input, to the
  // bit, with the two units side by side in the lanes of an SSE2 register.
  static void ProcessPair(Chorus& first, Chorus& second, const double* in, double* wet, int nFrames);

  // The swept delay as a fraction of the base delay is lfo x depth + center;
  // the engine derives both from "Chorus Mod Depth".
  void SetDepth(double center, double depth)
  {
    mCenter = center;
    mDepth = depth;
  }

  double GetSampleRate() const { return mSampleRate; }
  int GetBufferSize() const { return mBufferSize; }
  double GetCenter() const { return mCenter; }
  double GetDepth() const { return mDepth; }
  double GetDelaySamples() const { return mDelaySamples; } // delay used by the last process()
  double GetMaxDelaySamples() const { return mMaxDelaySamples; }

  static constexpr double kSmootherCoefficient = 0.7512746311209998;

private:
  std::unique_ptr<double[]> mBuffer;
  int mBufferSize = 0;
  int mWrite = 0;
  double mOutput = 0.;
  double mSampleRate = 0.;
  double mMaxDelaySamples = 0.;
  double mDelaySamples = 0.;
  double mAllpassState = 0.;
  double mSmootherState = 0.;
  double mLfo = 0.;
  double mLfoStep = 0.;
  double mDirection = 1.;
  double mCenter = 0.4;
  double mDepth = 0.3;
};
