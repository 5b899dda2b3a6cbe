#pragma once

// Base class of one voice driven by MidiSynth / VoiceAllocator.
//
// The allocator writes the note fields (key, channel, gain, trigger order) and
// the synthesizer writes the expression inputs (bend, pressure, timbre) before
// and while the voice renders; the voice only reads them. All calls happen on
// the audio thread.

#include <cstdint>

#include "IPlugConstants.h"

namespace iplug
{

class SynthVoice
{
public:
  SynthVoice() = default;
  SynthVoice(const SynthVoice&) = delete;
  SynthVoice& operator=(const SynthVoice&) = delete;

  virtual ~SynthVoice() = default;

  // True while the voice makes sound; idle voices are neither rendered nor
  // counted as sounding and are the first candidates for a new note. A voice
  // that is not busy stays so until its next Trigger.
  virtual bool GetBusy() const = 0;

  // A note starts. velocity is 0..1; retrigger is true when the voice was still
  // busy (a stolen voice, or a monophonic legato step).
  virtual void Trigger(double velocity, bool retrigger) = 0;

  // The note ends (key up, or pedal up after key up).
  virtual void Release() = 0;

  // Adds nFrames samples (at most the synthesizer's chunk size) starting at
  // startIdx into outputs. inputs are the caller's per-sample channels.
  virtual void ProcessSamplesAccumulating(sample** inputs, sample** outputs, int nInputs, int nOutputs,
                                          int startIdx, int nFrames) = 0;

  virtual void SetSampleRateAndBlockSize(double /*sampleRate*/, int /*blockSize*/) {}
  virtual void SetProgramNumber(int /*program*/) {}
  virtual void SetControl(int /*controlNumber*/, float /*value*/) {}

  // Note and expression state, set by the synthesizer.
  int GetKey() const { return mKey; }             // 0-127, or -1 when the voice holds no key
  int GetChannel() const { return mChannel; }     // 0-15
  double GetGain() const { return mGain; }        // 1 from a note-on, 0 after a reset
  double GetPitchBend() const { return mPitchBend; } // semitone-scaled bend input (bend x range / 12)
  double GetPressure() const { return mPressure; }   // 0..1
  double GetTimbre() const { return mTimbre; }       // 0..1
  uint64_t GetTriggerTime() const { return mTriggerTime; } // larger = triggered later

  void SetKey(int key) { mKey = key; }
  void SetChannel(int channel) { mChannel = channel; }
  void SetGain(double gain) { mGain = gain; }
  void SetPitchBend(double bend) { mPitchBend = bend; }
  void SetPressure(double pressure) { mPressure = pressure; }
  void SetTimbre(double timbre) { mTimbre = timbre; }
  void SetTriggerTime(uint64_t t) { mTriggerTime = t; }

private:
  int mKey = -1;
  int mChannel = 0;
  double mGain = 0.;
  double mPitchBend = 0.;
  double mPressure = 0.;
  double mTimbre = 0.;
  uint64_t mTriggerTime = 0;
};

} // namespace iplug
