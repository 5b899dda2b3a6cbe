#pragma once

// Assigns notes to voices.
//
// Polyphonic: a note takes a free voice (GetBusy() false), searched
// round-robin starting after the voice chosen last; when every voice is busy
// the voice triggered longest ago is stolen.
// Monophonic: every note-on triggers all voices in index order with the same
// note; the held keys are remembered with their velocities, releasing the
// sounding key while others are held retriggers the most recently pressed of
// them, and releasing the last held key releases every voice.
// The sustain pedal defers releases until it goes up.
//
// Fixed capacity, no allocation; audio thread only.

#include <cstdint>

#include "SynthVoice.h"

namespace iplug
{

class VoiceAllocator
{
public:
  enum EPolyMode
  {
    kPolyModePoly = 0,
    kPolyModeMono,
    kNumPolyModes
  };

  static constexpr int kMaxVoices = 64;
  static constexpr int kNumKeys = 128;

  // Expression values a voice takes over when a note starts on it.
  struct VoiceInputs
  {
    double pitchBend = 0.;
    double pressure = 0.;
    double timbre = 0.;
  };

  explicit VoiceAllocator(EPolyMode mode = kPolyModePoly);

  // Voices are not owned. Returns false when kMaxVoices are already added.
  bool AddVoice(SynthVoice* voice, int zone);
  int GetNVoices() const { return mNumVoices; }
  // Notes started so far (each Trigger call counts one).
  uint64_t GetTriggerCount() const { return mTriggerCounter; }
  SynthVoice* GetVoice(int index) const { return (index >= 0 && index < mNumVoices) ? mVoices[index] : nullptr; }
  int GetVoiceZone(int index) const { return (index >= 0 && index < mNumVoices) ? mZones[index] : 0; }

  // Changing the mode releases the notes of the old mode.
  void SetPolyMode(EPolyMode mode);
  EPolyMode GetPolyMode() const { return mPolyMode; }

  // With channel matching on (MPE), a note-off releases only the notes of its own channel.
  void SetMatchChannel(bool match) { mMatchChannel = match; }

  // velocity 0..1 (callers turn velocity 0 into NoteOff).
  void NoteOn(int key, int channel, double velocity, const VoiceInputs& inputs);
  void NoteOff(int key, int channel);
  void SetSustain(bool down);
  bool GetSustain() const { return mSustain; }

  // Releases every voice (busy or not) and forgets held and sustained keys.
  void ReleaseAll();

  // Releases every voice, marks it as holding no key and sets its gain to 0.
  void Clear();

  // Number of voices currently busy (for tests and meters).
  int GetNumBusyVoices() const;

  // Monophonic bookkeeping, for tests: number of keys held and the key sounding (-1: none).
  int GetNumHeldKeys() const { return mNumHeld; }
  int GetMonoSoundingKey() const { return mMonoKey; }

private:
  struct HeldKey
  {
    int key;
    int channel;
    double velocity;
    VoiceInputs inputs;
  };

  void StartVoice(int index, int key, int channel, double velocity, const VoiceInputs& inputs);
  void NoteOnPoly(int key, int channel, double velocity, const VoiceInputs& inputs);
  void NoteOnMono(int key, int channel, double velocity, const VoiceInputs& inputs);
  void NoteOffPoly(int key, int channel);
  void NoteOffMono(int key, int channel);
  void MonoTriggerAll(const HeldKey& note);
  void MonoReleaseAll();
  int FindHeld(int key, int channel) const;
  void RemoveHeld(int position);
  bool KeyMatches(int voiceKey, int voiceChannel, int key, int channel) const;

  SynthVoice* mVoices[kMaxVoices] = {};
  int mZones[kMaxVoices] = {};
  bool mHeld[kMaxVoices] = {};      // key still down (poly)
  bool mSustained[kMaxVoices] = {}; // key up while the pedal was down (poly)
  int mNumVoices = 0;
  EPolyMode mPolyMode = kPolyModePoly;
  bool mMatchChannel = false;
  bool mSustain = false;
  int mLastChosen = -1;
  uint64_t mTriggerCounter = 0;

  // Monophonic: keys in press order, oldest first.
  static constexpr int kMaxHeld = 256; // the oldest held key is forgotten beyond this
  HeldKey mHeldKeys[kMaxHeld] = {};
  int mNumHeld = 0;
  int mMonoKey = -1;
  int mMonoChannel = 0;
  bool mMonoSustained = false; // sounding key released while the pedal was down
};

} // namespace iplug
