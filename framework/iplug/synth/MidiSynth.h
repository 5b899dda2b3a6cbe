#pragma once

// Turns MIDI into voice events and renders the voices in chunks.
//
// Messages wait in a fixed-capacity queue ordered by sample offset (stable for
// equal offsets). ProcessBlock splits the block into chunks of at most the
// chunk size on a fixed grid from sample 0; a message with offset o applies at
// the start of the first chunk whose end is at or after o, so an offset equal
// to a chunk's end counts to that chunk. Offsets at or beyond the block's end
// apply in the last chunk; a block of 0 frames leaves the queue alone.
//
// Pitch bend reaches a voice as bend (-1..1) x range / 12, where the range is
// per channel: SetPitchBendRange writes it into every channel while MPE is
// off; MPE zones give masters 2 and members 48, and RPN 0 changes them. With
// MPE off, bend, pressure and timbre (CC 74) act on every voice; with MPE on
// only on the voices of their channel, and a zone master's bend is added to
// its members' voices. A new voice takes its channel's current values.
//
// Everything except construction runs on one thread (the audio thread); no
// call allocates.

#include <cstdint>
#include <memory>

#include "IMidiMsg.h"
#include "IPlugConstants.h"
#include "SynthVoice.h"
#include "VoiceAllocator.h"
#include "VoiceGroupRenderer.h"

namespace iplug
{

class MidiSynth
{
public:
  static constexpr int kNumChannels = 16;
  static constexpr int kDefaultBlockSize = 32;
  static constexpr int kDefaultQueueCapacity = MIDI_PROCESS_CAPACITY;
  static constexpr double kMaxMPEBendRange = 96.;
  static constexpr double kMPEMasterBendRange = 2.;
  static constexpr double kMPEMemberBendRange = 48.;

  // blockSize is the chunk length (at least 1).
  explicit MidiSynth(VoiceAllocator::EPolyMode mode = VoiceAllocator::kPolyModePoly,
                     int blockSize = kDefaultBlockSize, int queueCapacity = kDefaultQueueCapacity);
  ~MidiSynth();

  MidiSynth(const MidiSynth&) = delete;
  MidiSynth& operator=(const MidiSynth&) = delete;

  // Voices are not owned; their owner deletes them after the synthesizer.
  void AddVoice(SynthVoice* voice, int zone) { mVoiceAllocator.AddVoice(voice, zone); }
  int NVoices() const { return mVoiceAllocator.GetNVoices(); }
  SynthVoice* GetVoice(int index) const { return mVoiceAllocator.GetVoice(index); }

  // Busy voices are handed to renderer per chunk instead of rendering one by
  // one (null: one by one). Not owned; it must outlive its use here.
  void SetVoiceGroupRenderer(VoiceGroupRenderer* renderer) { mGroupRenderer = renderer; }

  // Queues a message for the next ProcessBlock. When the queue is full, a release
  // (IMidiMsg::IsRelease) takes the place of the newest note-on, else of the
  // newest other message (ReleaseVictim); anything else is dropped and false
  // returned.
  bool AddMidiMsgToQueue(const IMidiMsg& msg);
  int GetQueueSize() const { return mQueueCount; }

  // Non-MPE bend range, in twelfths of a semitone per full bend (24 = 2 semitones).
  void SetPitchBendRange(int range);

  // channel 0 configures the lower zone, channel 15 the upper zone; nChannels
  // counts the master, so (0, 16) gives the lower zone all 16 channels and
  // nChannels <= 1 switches the zone off.
  void SetMPEZones(int channel, int nChannels);
  bool GetMPEEnabled() const { return mMPEEnabled; }
  int GetNumMemberChannels(int zone) const { return zone == 0 ? mLowerMembers : mUpperMembers; }
  double GetChannelBendRange(int channel) const;

  void SetPolyMode(VoiceAllocator::EPolyMode mode) { mVoiceAllocator.SetPolyMode(mode); }
  VoiceAllocator::EPolyMode GetPolyMode() const { return mVoiceAllocator.GetPolyMode(); }

  // Passes the rate to every voice.
  void SetSampleRateAndBlockSize(double sampleRate, int blockSize);

  // Sample clock back to 0; every voice released, keyless and at gain 0.
  // Queued messages are kept.
  void Reset();

  // Renders nFrames: drains the queue chunk by chunk and calls
  // ProcessSamplesAccumulating on every busy voice, in voice order. Returns
  // true when any voice was rendered.
  bool ProcessBlock(sample** inputs, sample** outputs, int nInputs, int nOutputs, int nFrames)
  {
    return ProcessBlockSection(inputs, outputs, nInputs, nOutputs, nFrames, 0, true);
  }

  // Renders one section of a longer block: frames [firstFrame, firstFrame +
  // nFrames) of the block, with inputs and outputs pointing at the section's
  // first frame. Message offsets count from the block's start; the grid of
  // chunks starts at the section. Messages due after the section wait for a
  // later one, except in the last section, which drains the queue.
  bool ProcessBlockSection(sample** inputs, sample** outputs, int nInputs, int nOutputs, int nFrames,
                           int firstFrame, bool lastSection);

  // Calls f(SynthVoice&) for every voice, in order, on the calling thread.
  template <typename F>
  void ForEachVoice(F&& f)
  {
    const int n = mVoiceAllocator.GetNVoices();
    for (int i = 0; i < n; ++i)
      f(*mVoiceAllocator.GetVoice(i));
  }

  int GetChunkSize() const { return mChunkSize; }
  int64_t GetSampleTime() const { return mSampleTime; }
  VoiceAllocator& GetVoiceAllocator() { return mVoiceAllocator; }
  const VoiceAllocator& GetVoiceAllocator() const { return mVoiceAllocator; }

private:
  struct ChannelState
  {
    double bend = 0.;     // -1..1
    double range = 24.;   // see SetPitchBendRange
    double pressure = 0.; // 0..1
    double timbre = 0.;   // 0..1
    int rpnMsb = 127;
    int rpnLsb = 127;
    int rangeSemis = 0;   // last RPN 0 data entry, for the cents that may follow
  };

  void HandleMsg(const IMidiMsg& msg);
  void HandleControlChange(int channel, int cc, int value);
  void HandleDataEntry(int channel, bool msb, int value);
  void SetRPNBendRange(int channel, double range);
  void ConfigureZone(int zone, int members);
  void ApplyZoneRanges();
  int MasterOf(int channel) const; // zone master for a member channel, else -1
  bool IsMaster(int channel) const;
  VoiceAllocator::VoiceInputs InputsForChannel(int channel) const;
  void UpdateVoiceInputs();

  VoiceAllocator mVoiceAllocator;
  VoiceGroupRenderer* mGroupRenderer = nullptr;
  // No voice was busy at the last look and none has been triggered since
  // (trigger count then): the chunks need not ask the voices.
  bool mAllIdle = false;
  uint64_t mIdleTriggerCount = 0;
  int mChunkSize;
  int64_t mSampleTime = 0;

  std::unique_ptr<IMidiMsg[]> mQueue;
  int mQueueCapacity;
  int mQueueHead = 0;
  int mQueueCount = 0;

  ChannelState mChannels[kNumChannels];
  double mNonMPERange = 24.;
  bool mMPEEnabled = false;
  int mLowerMembers = 0; // members 1..mLowerMembers
  int mUpperMembers = 0; // members 15 - mUpperMembers .. 14
  // With MPE off every voice shares one set of values.
  double mGlobalBend = 0.;
  double mGlobalPressure = 0.;
  double mGlobalTimbre = 0.;
};

} // namespace iplug
