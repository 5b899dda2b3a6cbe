#pragma once

#include <initializer_list>
#include <mutex>

#include "model/EnvelopeParameter.h"
#include "model/Params.h"
#include "model/RelaxedAtomic.h"
#include "model/SynthPreset.h"

/** One operator's settings. */
struct OpParams
{
  /** Resets the operator to its Init state; the caller holds the model lock. */
  void Init();

  RelaxedAtomic<int> mWaveform{0};     // EOpWaveform value
  RelaxedAtomic<int> mWaveTableIdx{0}; // wave-table family, equal to mWaveform
  RelaxedAtomic<float> mRatio{1.f};
  RelaxedAtomic<float> mOffset{0.f}; // Hz, added after the ratio
  RelaxedAtomic<float> mVelToFreq{0.f};
  RelaxedAtomic<float> mPhase{0.f};    // start phase in wave-table units
  RelaxedAtomic<float> mPhaseMod{0.f}; // from the modulation matrix, per chunk
  RelaxedAtomic<float> mLevel{0.f};    // linear
  RelaxedAtomic<float> mVelSense{0.f}; // 0..1
  RelaxedAtomic<float> mDisplayModInput{0.f};
  RelaxedAtomic<float> mTableSizeDivSampleRate{8192.f / 48000.f};
  RelaxedAtomic<int> mDisplayPoints{408};
  RelaxedAtomic<float> mDisplayPhaseInc{2.f * 8192.f / 48000.f};
  EnvelopeParameter mEnvelope; // under the model lock
};

/** One LFO's settings. */
struct LfoParams
{
  RelaxedAtomic<int> mWaveform{0}; // ELfoWaveform value
  RelaxedAtomic<int> mWaveformIdx{0};
  RelaxedAtomic<double> mRate{0.};     // Hz
  RelaxedAtomic<int> mDelaySamples{0}; // silent after a note start, then full level
  RelaxedAtomic<bool> mSync{true};     // rate follows the host tempo
  RelaxedAtomic<bool> mFreeRun{false}; // keeps its phase when a note starts
};

/** One operator's output into the voice sum; written under the model lock. */
struct OpOutput
{
  static constexpr float kCarrierScale = 0.125f;

  float mGain = 0.f;      // mScale * mPolarity for a carrier of the algorithm, else 0
  float mScale = kCarrierScale;
  float mPolarity = 1.f;  // -1 while the operator's inverse waveform is on
};

/**
 * The shared sound model of one instance. The engine, its voices and the
 * editor read it through plain pointers.
 *
 * Threads: scalar fields are RelaxedAtomic and are read and written whole.
 * Changes spanning several fields (the routing and gains, any envelope's stage
 * list) are made while holding mMutex; the audio thread only ever try-locks it
 * (keeping what it had when the lock is taken). SetAlgorithm and OpParams::Init
 * expect the caller to hold the lock; the envelope-replacing operations and
 * InitSound take it themselves.
 */
class GlobalParams
{
public:
  static constexpr int kNumAlgorithms = 16;
  static constexpr int kNumRoutingRows = kNumOperators * kNumOperators; // row 4 * source + target
  static constexpr int kRoutingDepthIdx = 2;
  static constexpr float kRoutingDepth = 16384.f;
  static constexpr float kFeedbackDepth = 3000.f;
  static constexpr int kFeedbackRow = 4 * 3 + 3; // D modulating itself

  GlobalParams();
  GlobalParams(const GlobalParams&) = delete;
  GlobalParams& operator=(const GlobalParams&) = delete;

  /** Resets the model to the Init sound; keeps polarities, delay sync, drift, reverb and transpose. */
  void InitSound();

  /**
   * Stores the algorithm and sets the routing depths and carrier gains from the
   * current polarities and scales. Values outside 0..15 are stored as given but
   * routed as algorithm 0. The caller holds mMutex.
   */
  void SetAlgorithm(int algorithm);

  /** The routing/carrier table row for an algorithm value: itself in 0..15, else 0. */
  static int AlgorithmRow(int algorithm) { return algorithm >= 0 && algorithm < kNumAlgorithms ? algorithm : 0; }
  int GetAlgorithmRow() const { return AlgorithmRow(mAlgorithm); }
  /** Whether operator op (0..3) is a carrier of the current algorithm. */
  bool IsCarrier(int op) const;

  /** The envelope selected by an Envelope value, or null outside 0..5. */
  EnvelopeParameter* GetEnvelope(int envelope);
  const EnvelopeParameter* GetEnvelope(int envelope) const;

  /** Replaces an envelope by one built from a preset envelope at mSampleRate; takes the lock. */
  void SetEnvelopeParams(Envelope envelope, const SynthPresetEnvelope& preset);
  /** Replaces each envelope listed in `to` by a copy of `from`; takes the lock. */
  void CopyToEnvelopes(Envelope from, std::initializer_list<Envelope> to);
  /**
   * Exchanges all six envelopes with the given ones in one step under the lock;
   * afterwards `envelopes` holds the previous ones, to be freed by the caller.
   */
  void SwapEnvelopes(EnvelopeParameter (&envelopes)[kNumEnvelopes]);

  RelaxedAtomic<float> mSampleRate{44100.f};
  OpParams mOp[kNumOperators];
  EnvelopeParameter mModEnv[2];    // under the model lock
  OpOutput mOpOutput[kNumOperators]; // under the model lock
  float mFmRouting[kNumRoutingRows][4] = {}; // under the model lock; [2] is the depth
  RelaxedAtomic<int> mFilterType{0};
  // The model's own starting values (also InitSound's) differ from the
  // parameter defaults of ParamTable.cpp in the cutoff (18000 against 20000 Hz)
  // and the FM amount (0 against 100 %): they are what an engine plays before
  // any value reaches its setter. The plug-in hands every parameter to the
  // engine at construction and after InitSound, so an instance never plays them.
  RelaxedAtomic<double> mFilterCutoff{18000.};
  RelaxedAtomic<double> mFilterResonance{0.};
  RelaxedAtomic<float> mFilterVelSense{0.f};
  LfoParams mLfo[2];
  RelaxedAtomic<int> mAlgorithm{0}; // as set; readers index tables with GetAlgorithmRow()
  RelaxedAtomic<double> mFeedback{0.};
  RelaxedAtomic<double> mFMAmount{0.};
  bool mAlgorithmCarriers[kNumAlgorithms][kNumOperators] = {}; // constant after construction
  RelaxedAtomic<bool> mDelaySync{true};
  RelaxedAtomic<float> mPitchDrift{0.f};
  RelaxedAtomic<float> mMonoDrift{0.f};
  RelaxedAtomic<bool> mMonophonic{false};
  RelaxedAtomic<bool> mReverbOn{false};
  RelaxedAtomic<bool> mVintageDAC{false};
  RelaxedAtomic<int> mMonoPrevNote{0};
  RelaxedAtomic<int> mMonoVoice{0};
  RelaxedAtomic<int> mTranspose{0};

  /** The model lock; recursive so that main-thread callers may nest operations. */
  mutable std::recursive_mutex mMutex;
};
