#pragma once

// One voice of the engine: four FM operators (wave-table oscillators with
// their envelopes) connected by the current algorithm, a filter, and a
// modulation matrix with two envelopes and two LFOs. Mono output, added to
// output channels 0 and 1. Built in NorvoVoice.cpp.
//
// Single precision inside; per chunk of at most 32 samples everything but the
// operator envelopes and the smoothed levels is computed once.

#include <xmmintrin.h>

#include <cmath>
#include <memory>

#include "ModMatrix.h"
#include "MultistageEnvelope.h"
#include "NorvoDSP.h"
#include "SynthVoice.h"
#include "VoiceFilter.h"
#include "WaveTableOsc.h"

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

private:
  // A chunk's operator state, one operator per lane.
  struct ChunkLanes
  {
    __m128 mPhase, mStep, mModIn;
    __m128 mDepth1, mDepth2, mDepth3; // modulation depths as the chunk loop applies them
  };

  // A chunk in which operator j alone (or none, j = -1) can change the output:
  // j is read from `table` with its amplitude from its envelope, `level` and
  // levelMod, and feeds itself by selfDepth; every phase advances and the
  // modulation inputs the chunk leaves are computed as the four-lane loop
  // would compute them.
  void RenderFewOperators(ChunkLanes& lanes, int j, const float* table, float offset, float levelMod,
                          const double* level, float selfDepth, float mixGain, float voiceGain, int n, double* o0,
                          double* o1);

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
  int mVoiceIndex;
};
