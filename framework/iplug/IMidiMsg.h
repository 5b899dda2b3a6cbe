#pragma once

#include <cstdint>

namespace iplug
{

// One short MIDI message with its sample offset in the current block.
// Plain data: safe to copy on any thread.
struct IMidiMsg
{
  enum EStatusMsg
  {
    kNone = 0,
    kNoteOff = 8,
    kNoteOn = 9,
    kPolyAftertouch = 10,
    kControlChange = 11,
    kProgramChange = 12,
    kChannelAftertouch = 13,
    kPitchWheel = 14
  };

  enum EControlChangeMsg
  {
    kNoCC = -1,
    kBankSelect = 0,
    kModWheel = 1,
    kBreathController = 2,
    kFootController = 4,
    kPortamentoTime = 5,
    kDataEntry = 6,
    kChannelVolume = 7,
    kBalance = 8,
    kPan = 10,
    kExpressionController = 11,
    kEffectControl1 = 12,
    kEffectControl2 = 13,
    kDataEntryLSB = 38,
    kSustainOnOff = 64,
    kPortamentoOnOff = 65,
    kSustenutoOnOff = 66,
    kSoftPedalOnOff = 67,
    kLegatoOnOff = 68,
    kHold2OnOff = 69,
    kSoundVariation = 70,
    kResonance = 71,
    kReleaseTime = 72,
    kAttackTime = 73,
    kCutoffFrequency = 74,
    kDecayTime = 75,
    kVibratoRate = 76,
    kVibratoDepth = 77,
    kVibratoDelay = 78,
    kSoundControllerUndefined = 79,
    kDataIncrement = 96,
    kDataDecrement = 97,
    kNRPNLSB = 98,
    kNRPNMSB = 99,
    kRPNLSB = 100,
    kRPNMSB = 101,
    kAllSoundOff = 120,
    kResetAllControllers = 121,
    kLocalControl = 122,
    kAllNotesOff = 123,
    kOmniModeOff = 124,
    kOmniModeOn = 125,
    kMonoModeOn = 126,
    kPolyModeOn = 127
  };

  int mOffset = 0;
  uint8_t mStatus = 0;
  uint8_t mData1 = 0;
  uint8_t mData2 = 0;

  IMidiMsg() = default;
  IMidiMsg(int offset, uint8_t status, uint8_t data1, uint8_t data2)
    : mOffset(offset), mStatus(status), mData1(data1), mData2(data2) {}

  /** High nibble of the status byte as EStatusMsg; kNone for data bytes and system messages. */
  EStatusMsg StatusMsg() const;
  /** Channel 0..15 (low nibble of the status byte). */
  int Channel() const { return mStatus & 0x0F; }

  /** Note number of note-on, note-off and polyphonic pressure messages, else -1. */
  int NoteNumber() const;
  /** Velocity of note-on and note-off messages, else -1. */
  int Velocity() const;
  /** Ends sound on its channel or everywhere: a note-off, a note-on of velocity 0, the sustain or
      sostenuto pedal let up (below 64), all-sound-off, reset-all-controllers or all-notes-off.
      A full list never gives one of these up for another message, so that no note hangs. */
  bool IsRelease() const;
  /** Pressure 0..127 of a polyphonic pressure message, else -1. */
  int PolyAfterTouch() const;
  /** Pressure 0..127 of a channel pressure message, else -1. */
  int ChannelAfterTouch() const;
  /** Controller number of a control change, else kNoCC. */
  EControlChangeMsg ControlChangeIdx() const;
  /** Value 0..1 (data2 / 127) when this is a change of controller idx, else -1. */
  double ControlChange(EControlChangeMsg idx) const;
  /** Program number of a program change, else -1. */
  int Program() const;
  /** 14-bit bend as -1..1 (0x2000 is 0; 0x3FFF is just below 1) of a pitch-wheel message, else 0. */
  double PitchWheel() const;

  void MakeNoteOnMsg(int noteNumber, int velocity, int offset, int channel = 0);
  void MakeNoteOffMsg(int noteNumber, int offset, int channel = 0);
  /** value -1..1 (clamped) becomes the nearest 14-bit bend. */
  void MakePitchWheelMsg(double value, int channel = 0, int offset = 0);
  /** value 0..1 (clamped) becomes the nearest of 0..127. */
  void MakeControlChangeMsg(EControlChangeMsg idx, double value, int channel = 0, int offset = 0);
  void MakeProgramChange(int program, int channel = 0, int offset = 0);
  /** pressure 0..127. */
  void MakeChannelATMsg(int pressure, int offset, int channel);
  /** pressure 0..127. */
  void MakePolyATMsg(int noteNumber, int pressure, int offset, int channel);
  /** Zero message (kNone, offset 0). */
  void Clear() { *this = IMidiMsg(); }
};

/** The message a full list of count messages gives up for an incoming release: the newest note-on,
    else the newest other message that is not a release, else -1 (only releases). A dropped note-on
    costs one note; a dropped controller would leave its value wrong for good. at(i) returns
    message i in order. */
template <typename At>
int ReleaseVictim(int count, At&& at)
{
  // Two passes: the first, the long one in a flood, tests only the status and velocity bytes.
  for (int i = count - 1; i >= 0; --i)
  {
    const IMidiMsg& m = at(i);
    if ((m.mStatus & 0xF0) == 0x90 && m.mData2 != 0) return i;
  }
  for (int i = count - 1; i >= 0; --i)
    if (!at(i).IsRelease()) return i;
  return -1;
}

/** Makes room in a full, contiguous list msgs[0..count) for incoming: when incoming is a release,
    removes the ReleaseVictim and returns true; otherwise, or when the list holds only releases,
    changes nothing and returns false (the caller drops incoming). */
inline bool MakeRoomForRelease(IMidiMsg* msgs, int& count, const IMidiMsg& incoming)
{
  if (!incoming.IsRelease()) return false;
  const int victim = ReleaseVictim(count, [msgs](int i) -> const IMidiMsg& { return msgs[i]; });
  if (victim < 0) return false;
  for (int i = victim; i < count - 1; ++i) msgs[i] = msgs[i + 1];
  --count;
  return true;
}

} // namespace iplug
