#pragma once

// One LFO of a voice: table shapes, sample and hold or Perlin noise, with a
// start delay, free running and tempo-synced rates (computed by the engine).

#include "dsp/PerlinOsc.h"
#include "dsp/SimpleOsc.h"
#include "model/GlobalParams.h"

/** SimpleOsc's AdvancePhase, `steps` times, in each of Lfo::SkipBatch::kMaxLfos
 *  lanes of phase (incremented by inc); phase and inc 64-byte aligned. The
 *  AVX2 form (VoiceLanesAvx2.cpp) only where the machine has AVX2. */
void AdvanceTablePhases(float* phase, const float* inc, int steps);
void AdvanceTablePhasesAvx2(float* phase, const float* inc, int steps);

class Lfo
{
public:
  enum ETempoDivison
  {
    kLfoDiv8_1 = 0,
    kLfoDiv4_1,
    kLfoDiv2_1,
    kLfoDiv1_1,
    kLfoDiv1_2,
    kLfoDiv1_4D,
    kLfoDiv1_4,
    kLfoDiv1_4T,
    kLfoDiv1_8D,
    kLfoDiv1_8,
    kLfoDiv1_8T,
    kLfoDiv1_16D,
    kLfoDiv1_16,
    kLfoDiv1_16T,
    kLfoDiv1_32,
    kLfoDiv1_64,
    kNumLfoDivisions
  };

  /** Cycles per quarter note of a division; 0 for a value outside the table. */
  static float GetQNScalar(int division);

  /** The synced rate in Hz, scalar * tempo / 60. Keeps `previousRate` when the
   *  division is not an index of the table (the engine's start value 120
   *  included) or the tempo is not finite or not above 0. */
  static double TempoRate(double division, double tempo, double previousRate);

  /** Reads params (not owned); params may be null only for an LFO that is never run. */
  explicit Lfo(LfoParams* params, uint32_t seed = FastRandom::NewSeed());

  /** Restarts the sample-and-hold generator from `seed`. */
  void Seed(uint32_t seed) { mSimpleOsc.Seed(seed); }

  /** Takes the rate from LfoParams::mRate and derives the oscillator steps. */
  void UpdateRate();
  /** Note start: restarts shape, hold counter and delay unless the LFO runs free. */
  void NoteStart();
  /** One output sample, bipolar (-1..1; sample and hold -1 <= v < 1). */
  float GetOutput();
  /** Advances n samples exactly as n GetOutput calls would, at a fraction of
   *  their cost (no table reads). */
  void Skip(int n);

  /** Skip(n) with the table phases of several LFOs stepped side by side:
   *  an LFO whose skip is only its table phase's steps joins the batch,
   *  any other skips at once. */
  class SkipBatch
  {
  public:
    static constexpr int kMaxLfos = 16;
    explicit SkipBatch(int n) : mSteps(n) {}
    void Add(Lfo& lfo)
    {
      const bool delaying = !lfo.mParams->mFreeRun && lfo.mDelayCounter < lfo.mParams->mDelaySamples;
      if (mSteps <= 0 || delaying || !lfo.IsTableShape() || mCount == kMaxLfos)
      {
        lfo.Skip(mSteps);
        return;
      }
      mOsc[mCount] = &lfo.mSimpleOsc;
      mPhase[mCount] = lfo.mSimpleOsc.mPhase;
      mInc[mCount] = lfo.mSimpleOsc.mPhaseInc;
      ++mCount;
    }
    /** Steps the phases that joined (each lane as SkipTable steps it). */
    void Run();

  private:
    // Lanes past mCount are stepped from 0 and dropped.
    alignas(64) float mPhase[kMaxLfos] = {};
    alignas(64) float mInc[kMaxLfos] = {};
    SimpleOsc* mOsc[kMaxLfos];
    int mCount = 0;
    int mSteps;
  };

  /** The waveform is one of the table shapes (not sample and hold or noise). */
  bool IsTableShape() const { return mParams->mWaveform < kLfoPerlin && mParams->mWaveformIdx < kLfoSampleHold; }

  LfoParams* mParams;
  SimpleOsc mSimpleOsc;
  PerlinOsc mPerlinOsc;
  int mDelayCounter = 0;
};
