#pragma once

// The synth engine of one plug-in instance: 16 FM voices rendered by the
// synthesizer in chunks of at most 32 samples, then chorus, distortion, mono
// and ping-pong delay, reverb, converter emulation and output gain.
//
// Threads: ProcessBlock runs on the audio thread; Reset and the destructor
// while no block is processed. SetParam and SetTempo may be called from any
// thread: after the first Reset they are queued without locks and applied, in
// call order, at the start of the next block (before it, nothing reads them
// and they apply at once). The members the plug-in writes directly (wheel,
// pressure, RPN state, bend scale) and mSynth's MIDI queue belong to the audio
// thread.

#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "LogParamSmooth.h"
#include "MidiSynth.h"
#include "WDL_PtrList.h"
#include "WDL_TypedBuf.h"
#include "dsp/Chorus.h"
#include "dsp/Delay.h"
#include "dsp/DelayPingPong.h"
#include "dsp/Distortion.h"
#include "dsp/EngineCommandQueue.h"
#include "dsp/EnvelopeSnapshot.h"
#include "dsp/FastRandom.h"
#include "dsp/Reverb.h"
#include "dsp/VintageConverter.h"
#include "dsp/VoiceLaneGroup.h"
#include "dsp/WaveTableOsc.h"
#include "model/GlobalParams.h"

// The engine's smoothed per-sample channels, handed to the voices as inputs.
enum ESmoothedParam
{
  kSmoothGain = 0,
  kSmoothOpALevel,
  kSmoothOpBLevel,
  kSmoothOpCLevel,
  kSmoothOpDLevel,
  kNumSmoothedParams
};

template <typename T>
class NorvoDSP : private iplug::VoiceGroupRenderer
{
public:
  class Voice;

  static constexpr int kChunkSize = 32;
  static constexpr int kCommandQueueCapacity = 8192;
  static constexpr double kMaxBendSemitones = 96.;

  // The FM routing and carrier gains as a block uses them, copied from the
  // model under its lock.
  struct Routing
  {
    float mDepth[4][4] = {}; // [source][target]
    float mGain[4] = {0.125f, 0.f, 0.f, 0.f};
    bool mCarrier[4] = {true, false, false, false};
    uint32_t mVersion = 0; // counts the changes of the fields above
  };

  NorvoDSP(int nVoices, GlobalParams* globalParams);
  ~NorvoDSP() override;

  NorvoDSP(const NorvoDSP&) = delete;
  NorvoDSP& operator=(const NorvoDSP&) = delete;

  // Renders nFrames into outputs[0..nOutputs), which arrive zeroed and with
  // denormals flushed to zero: the framework's ProcessBuffers does both, and
  // so must anything else that drives the engine. Inputs, song position,
  // transport and the tempo argument are not used; the host tempo arrives via
  // SetTempo. Adds nothing until the first Reset.
  void ProcessBlock(T** inputs, T** outputs, int nOutputs, int nFrames, double qnPos = 0.,
                    bool transportIsRunning = false, double tempo = 120.);

  // Not while processing. Silences every voice; re-derives everything that
  // depends on the rate.
  void Reset(double sampleRate, int blockSize);

  // Not while processing. Seeds every random generator of the engine (pitch
  // drift, the voices' sample and hold, the reverb's noise) from one value,
  // so that renders and instruction counts repeat exactly; without it they
  // are seeded from the clock.
  void SetRandomSeed(uint32_t seed);

  // A parameter value in its own units; indices outside 0..100 and values that
  // are not finite are ignored.
  void SetParam(int paramIdx, double value);

  // Host tempo in BPM; values that are not finite or not above 0 are ignored.
  void SetTempo(double bpm);

  // Applies queued setter and tempo calls; the audio thread does this at the
  // start of every block. Returns false when a call had to wait for the model
  // lock (it and the later ones stay queued for the next block).
  bool ApplyPendingChanges();
  // Whether setter calls from outside the audio thread wait in the queue (once reset), and how
  // often the queue was emptied: a caller that reads the count after queueing knows its calls
  // reached the model once the count has moved on by 2 (the first may end a drain begun before).
  bool QueuesChanges() const { return mHasBeenReset.load(std::memory_order_acquire); }
  uint32_t DrainCount() const { return mDrainCount.load(std::memory_order_acquire); }

  // Recompute a LFO's rate (free or synced) and hand it to every voice.
  void UpdateLfo1(bool sync);
  void UpdateLfo2(bool sync);
  // Recompute the delay time (synced or free) and hand it to both lines.
  void SetDelayTime();

  int NVoices() const { return static_cast<int>(mVoices.size()); }
  Voice* GetVoice(int index) const
  {
    return (index >= 0 && index < NVoices()) ? mVoices[static_cast<size_t>(index)] : nullptr;
  }
  const Routing& GetRouting() const { return mRouting; }
  double GetSampleRate() const { return mSampleRate; }
  bool IsReset() const { return mBlockSize > 0; }
  // Envelope copies for a note start (Voice::Trigger): refreshed from the model
  // once per block when its lock is free, else as copied last.
  const EnvelopeSnapshot* NoteStartEnvelopes();
  const WaveTableSet* GetTableSet() const { return mTableSet; }
  float NextDrift() { return mRandom.Bipolar(); }
  // Operator k's smoothed level is 0 at every sample of the section being
  // rendered (the voices skip such operators).
  bool OpLevelIsZero(int k) const { return mOpLevelZero[k]; }

  // Members of the engine (initial values as after construction).
  GlobalParams* mGlobalParams = nullptr;
  int mLastNote = 0;
  int mMonoVoiceCounter = 0;
  float mModWheel = 0.f;
  float mAftertouch = 0.f;
  bool mMPEEnabled = false;
  float mPitchBendScale = 1.f;
  int mRPNMsb = 127;
  int mRPNLsb = 127;
  std::unique_ptr<Chorus> mChorus1;
  std::unique_ptr<Chorus> mChorus2;
  bool mChorus1On = false;
  bool mChorus2On = false;
  double mChorusRateHz[2] = {0.5, 0.83};
  double mChorusUp[2] = {1.0, 0.0};
  double mChorusDelayMs[2] = {7.0, 7.0};
  double mChorusMix = 0.;
  Distortion mDistortion;
  double mTempo = 120.;
  double mLfo1SyncDivision = 120.;
  double mLfo1RateHz = 2.;
  double mLfo2SyncDivision = 120.;
  double mLfo2RateHz = 2.;
  Delay mDelay;
  DelayPingPong mDelayPingPong;
  double mDelaySyncDivision = 120.;
  double mDelayTimeMs = 0.;
  double mDelayFeedback = 0.;
  double mDelayMonoMix = 0.;
  double mDelayWidth = 0.;
  double mDelayMix = 0.;
  Reverb mReverb;
  VintageConverter::OnePole mDacLowpassL;
  VintageConverter::OnePole mDacLowpassR;
  VintageConverter::SampleHold DownsampleL;
  VintageConverter::SampleHold DownsampleR;
  // The last held value of each channel and its quantised, softened form.
  double mDacHeldIn[2] = {NAN, NAN};
  double mDacHeldOut[2] = {0., 0.};
  iplug::MidiSynth mSynth;
  WDL_TypedBuf<double> mModulationsData;
  WDL_PtrList<double> mModulations;
  iplug::LogParamSmooth<double, kNumSmoothedParams> mParamSmoother;
  double mParamsToSmooth[kNumSmoothedParams] = {};

  // Integer rate of the latest reset of any engine in the process (0 before).
  static inline std::atomic<int> mSamplerate{0};

  // Settings kept in their own units so that a rate change can convert them
  // again, and the values the chorus depth and the free delay time need.
  double mChorusDepthPercent = -1.; // not set yet: units keep their built depth
  double mDelayFreeMs = 0.;
  double mLfoDelayMs[2] = {0., 0.};
  double mGlideTimeMs = 0.;

private:
  // The setter, by family of parameters: operator k's field, LFO lfo's
  // field, modulation slot's field, or the parameter itself.
  void ApplyParam(int paramIdx, double value);
  void ApplyOperatorParam(int k, int field, double v);
  void ApplySoundParam(int paramIdx, double v); // algorithm and filter
  void ApplyLfoParam(int lfo, int field, double v);
  void ApplyModSlotParam(int slot, int field, double v);
  void ApplyEffectParam(int paramIdx, double v); // chorus, distortion, reverb
  void ApplyDelayParam(int paramIdx, double v);
  void ApplyPlayingParam(int paramIdx, double v); // bend, glide, gain, MPE, drift, mono, DAC, transpose
  void SetMPE(bool on);
  bool ApplyCommand(const EngineCommand& command);
  void ApplyTempo(double bpm);
  void BuildChorusUnits(int rate);
  void ApplyChorusDepth();
  void ApplyGlideTime();
  void ApplyLfoDelay(int lfo);
  void RescaleEnvelopes(float newRate);
  void RefreshRouting();
  void CopyEnvelopesLocked();
  void RenderSection(T** outputs, int nOutputs, int start, int nFrames, bool lastSection);
  // The busy voices of a chunk, in groups side by side (VoiceLaneGroup).
  void RenderVoices(iplug::SynthVoice* const* voices, int count, iplug::sample** inputs, iplug::sample** outputs,
                    int nInputs, int nOutputs, int startIdx, int nFrames) override;
  bool NeedsModelLock(int paramIdx) const;
  void UpdateLfo(int lfo, bool sync);
  static int ToInt(double v);

  // A parameter's command, or the tempo's at index kNumParams (its place in
  // the overflow table).
  static EngineCommand MakeCommand(int index, double value);
  void PostCommand(const EngineCommand& command);
  bool ApplyOverflow();

  std::vector<Voice*> mVoices; // owned
  std::unique_ptr<VoiceLaneGroup> mLaneGroups[2]; // rendered side by side
  alignas(32) float mChunkLevels[kNumOperators][VoiceLaneGroup::kMaxChunk] = {}; // the operator levels of a stretch
  EngineCommandQueue mCommands{kCommandQueueCapacity};
  // When the queue is full (no block ran for a long time) the latest value of
  // each parameter, and the tempo at index kNumParams, wait here instead; they
  // are applied after the queue, so nothing newer is overtaken.
  struct PendingValue
  {
    std::atomic<double> mValue{0.};
    std::atomic<bool> mSet{false};
  };
  PendingValue mOverflowValues[kNumParams + 1];
  std::atomic<bool> mOverflow{false};
  std::atomic<double> mPostedTempo{120.};
  std::atomic<bool> mHasBeenReset{false};
  std::atomic<uint32_t> mDrainCount{0};
  double mSampleRate = 0.;
  int mBlockSize = 0;
  int mChorusBuiltRate = 0;
  Routing mRouting;
  EnvelopeSnapshot mEnvelopeSnapshots[kNumEnvelopes];
  uint64_t mBlockCounter = 0;
  uint64_t mSnapshotBlock = ~0ull;
  const WaveTableSet* mTableSet = nullptr;
  std::vector<double> mScratchChannel; // voices' second channel when the host gives one
  FastRandom mRandom;
  bool mOpLevelZero[kNumOperators] = {};
  unsigned mOpLevelSettled = 0; // bit k: operator k's smoothed level holds one value over the section
};

// Built in NorvoDSP.cpp (the frame), NorvoDSPSetParam.cpp (the setter) and
// NorvoVoice.cpp (the voice, declared in NorvoVoice.h).
extern template class NorvoDSP<double>;
