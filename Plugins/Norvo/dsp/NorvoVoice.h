#pragma once

// One voice of the engine: four FM operators (wave-table oscillators with
// their envelopes) connected by the current algorithm, a filter, and a
// modulation matrix with two envelopes and two LFOs. Mono output, added to
// output channels 0 and 1. Built in NorvoVoice.cpp.
//
// Single precision inside; per chunk of at most 32 samples everything but the
// operator envelopes and the smoothed levels is computed once. The samples
// are computed side by side with other voices (VoiceLaneGroup); rendered
// alone, a voice is a group of one.

#include <cmath>
#include <memory>

#include "SynthVoice.h"
#include "dsp/ModMatrix.h"
#include "dsp/MultistageEnvelope.h"
#include "dsp/NorvoDSP.h"
#include "dsp/VoiceFilter.h"
#include "dsp/VoiceLaneGroup.h"
#include "dsp/WaveTableOsc.h"

template <typename T>
class NorvoDSP<T>::Voice : public iplug::SynthVoice
{
public:
  Voice(NorvoDSP<T>* owner, int index);

  ~Voice() override = default;

  bool GetBusy() const override;

  void Trigger(double velocity, bool /*retrigger*/) override;

  void Release() override;

  void ProcessSamplesAccumulating(iplug::sample** inputs, iplug::sample** outputs, int /*nInputs*/,
                                  int /*nOutputs*/, int startIdx, int nFrames) override;

  void SetSampleRateAndBlockSize(double sampleRate, int /*blockSize*/) override;

  void SetProgramNumber(int) override {}
  void SetControl(int, float) override {}

  // Setter's per-voice operations ---------------------------------------------

  // Glide length from a time in ms (truncated to whole ms) at this voice's rate;
  // a glide in progress continues at the new speed.
  void SetGlideTime(double ms);

  VoiceFilter& GetFilter() { return mFilter; }
  ModMatrix<float>& GetModMatrix() { return *mModMatrix; }
  MultistageEnvelope<float>& GetOpEnvelope(int k) { return *mOpEnv[k]; }
  WaveTableOsc& GetOperator(int k) { return mOps[k]; }
  int GetVoiceIndex() const { return mVoiceIndex; }
  float GetSampleRate() const { return mSampleRate; }
  int GetGlideSamples() const { return mGlideSamples; }
  int GetGlideCounter() const { return mGlideCounter; }
  float GetGlideStart() const { return mGlideStart; }
  float GetGlideTarget() const { return mGlideTarget; }
  float GetOpNoteOffset(int k) const { return mOpNoteOffset[k]; }

  // The lane render (NorvoDSP::RenderVoices) ---------------------------------

  // The chunk's modulation, pitch, routing and filter coefficients into lane
  // l of the group; adds the operators this voice plays to its mActiveOps.
  void BeginLanes(VoiceLaneGroup& group, int lane, int nFrames);
  // The operator envelopes of the next n samples of the chunk into lane l.
  void FillLanes(VoiceLaneGroup& group, int lane, int n);
  // This voice's filter over lane l's output of n samples, when the kernel
  // did not run it (no ladder).
  void FilterLane(VoiceLaneGroup& group, int lane, int n);
  // Phases, FM inputs and filter states back from lane l; the modulation
  // sources step over the rest of the chunk. The LFOs join `rest` (a batch
  // of nFrames - 1 steps) when BeginLanes read them, else `whole` (nFrames).
  void EndLanes(const VoiceLaneGroup& group, int lane, int nFrames, Lfo::SkipBatch& rest, Lfo::SkipBatch& whole);

private:
  // The steps of BeginLanes, in order; built into it, as one piece of code
  // that runs for every voice and chunk.
  // The modulation sources read at the chunk's start and the slots' sums.
  __attribute__((always_inline)) inline const float* SumModulation();
  // Glide, bend and pitch modulation into each operator's frequency; the
  // operators' phases, steps and tables into lane l.
  __attribute__((always_inline)) inline void PitchIntoLane(VoiceLaneGroup& group, int l, int nFrames,
                                                           const float* targets);
  // The filter's coefficients and state into lane l.
  __attribute__((always_inline)) inline void FilterIntoLane(VoiceLaneGroup& group, int l, const float* targets);
  // Modulation depths, carrier gains and the operators that play into lane l.
  __attribute__((always_inline)) inline void RoutingIntoLane(VoiceLaneGroup& group, int l, const float* targets);
  // The glide value at the end of the next nFrames samples.
  float StepGlide(int nFrames);

  void StartGlide(int fromNote, int toNote);

  void StartEnvelopes(const float* gain);

  void NoteStartResets();

  WaveTableOsc mOps[kNumOperators];
  std::unique_ptr<MultistageEnvelope<float>> mOpEnv[kNumOperators];
  VoiceFilter mFilter;
  std::unique_ptr<ModMatrix<float>> mModMatrix;
  float mSampleRate = 0.f;
  int mGlideSamples = 0;
  float mGlideStart = 0.f;
  float mGlideTarget = 0.f;
  int mGlideCounter = 0;
  float mGlideStep = 0.f;
  NorvoDSP<T>* mOwner;
  float mOpNoteOffset[kNumOperators] = {};
  float mOpOctave[kNumOperators] = {};
  // Each operator's pitch exponent of the last chunk and its frequency in Hz.
  float mOpExponent[kNumOperators] = {NAN, NAN, NAN, NAN};
  float mOpHz[kNumOperators] = {};
  // Operators this chunk plays (bit k), from BeginLanes.
  unsigned mActiveOps = 0;
  // Modulation sources BeginLanes computed (ModMatrix::SourceBit).
  unsigned mReadSources = 0;
  static constexpr unsigned kReadModEnv1 = ModMatrix<float>::SourceBit(kModSrcModEnv1);
  static constexpr unsigned kReadModEnv2 = ModMatrix<float>::SourceBit(kModSrcModEnv2);
  static constexpr unsigned kReadLfo1 = ModMatrix<float>::SourceBit(kModSrcLfo1);
  static constexpr unsigned kReadLfo2 = ModMatrix<float>::SourceBit(kModSrcLfo2);
  // The modulation depths (VoiceLaneGroup::EDepth) and the operators they and
  // the carrier gains reach, for this routing version, FM amount and feedback.
  float mDepth[VoiceLaneGroup::kNumDepths] = {};
  unsigned mReaches = 0;
  uint32_t mDepthVersion = 0;
  float mDepthAmount = NAN;
  float mDepthFeedback = NAN;
  int mVoiceIndex;
};
