/*
 * Packs notes, controllers, pressure and bends into short MIDI messages and reads them back. The
 * readers check the message kind through StatusMsg() first and return a fallback value for other
 * kinds. The Make functions overwrite the whole message, offset included, so nothing of its former
 * content survives.
 */
#include "IMidiMsg.h"

#include <algorithm>
#include <cmath>

namespace iplug
{

namespace
{
// Saturates instead of masking, so 200 becomes 127 and the high bit, which marks status bytes,
// stays clear.
uint8_t Data7(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 127)); }
// Channels wrap rather than clamp: kind 9 with channel 17 gives 0x91.
uint8_t Status(int kind, int channel) { return static_cast<uint8_t>((kind << 4) | (channel & 0x0F)); }
} // namespace

IMidiMsg::EStatusMsg IMidiMsg::StatusMsg() const
{
  const int hi = mStatus >> 4;
  if (hi < kNoteOff || hi > kPitchWheel) return kNone;
  return static_cast<EStatusMsg>(hi);
}

int IMidiMsg::NoteNumber() const
{
  switch (StatusMsg())
  {
    case kNoteOn:
    case kNoteOff:
    case kPolyAftertouch: return mData1;
    default: return -1;
  }
}

bool IMidiMsg::IsRelease() const
{
  switch (StatusMsg())
  {
    case kNoteOff: return true;
    case kNoteOn: return mData2 == 0;
    case kControlChange:
      switch (mData1)
      {
        case kSustainOnOff:
        case kSustenutoOnOff: return mData2 < 64;
        case kAllSoundOff:
        case kResetAllControllers:
        case kAllNotesOff: return true;
        default: return false;
      }
    default: return false;
  }
}

int IMidiMsg::Velocity() const
{
  switch (StatusMsg())
  {
    case kNoteOn:
    case kNoteOff: return mData2;
    default: return -1;
  }
}

int IMidiMsg::PolyAfterTouch() const
{
  return StatusMsg() == kPolyAftertouch ? mData2 : -1;
}

int IMidiMsg::ChannelAfterTouch() const
{
  return StatusMsg() == kChannelAftertouch ? mData1 : -1;
}

IMidiMsg::EControlChangeMsg IMidiMsg::ControlChangeIdx() const
{
  return StatusMsg() == kControlChange ? static_cast<EControlChangeMsg>(mData1) : kNoCC;
}

double IMidiMsg::ControlChange(EControlChangeMsg idx) const
{
  if (StatusMsg() == kControlChange && mData1 == idx) return mData2 / 127.0;
  return -1.0;
}

int IMidiMsg::Program() const
{
  return StatusMsg() == kProgramChange ? mData1 : -1;
}

double IMidiMsg::PitchWheel() const
{
  if (StatusMsg() != kPitchWheel) return 0.0;
  // data2 holds the upper seven bits: data2 64 with data1 0 gives 8192, the centre, and the
  // largest value, 16383, gives 8191 / 8192.
  const int v = ((mData2 & 0x7F) << 7) | (mData1 & 0x7F);
  return (v - 8192) / 8192.0;
}

void IMidiMsg::MakeNoteOnMsg(int noteNumber, int velocity, int offset, int channel)
{
  *this = IMidiMsg(offset, Status(kNoteOn, channel), Data7(noteNumber), Data7(velocity));
}

void IMidiMsg::MakeNoteOffMsg(int noteNumber, int offset, int channel)
{
  *this = IMidiMsg(offset, Status(kNoteOff, channel), Data7(noteNumber), 0);
}

void IMidiMsg::MakePitchWheelMsg(double value, int channel, int offset)
{
  // Clamped before scaling: lround has no defined result for values beyond a long.
  value = std::isfinite(value) ? std::clamp(value, -1.0, 1.0) : 0.0;
  // A value of 1.0 scales to 16384, one more than 14 bits hold; without the upper limit data2
  // would become 128, no longer a data byte.
  const int v = std::clamp(static_cast<int>(std::lround(value * 8192.0)) + 8192, 0, 16383);
  *this = IMidiMsg(offset, Status(kPitchWheel, channel), static_cast<uint8_t>(v & 0x7F),
                   static_cast<uint8_t>(v >> 7));
}

void IMidiMsg::MakeControlChangeMsg(EControlChangeMsg idx, double value, int channel, int offset)
{
  // std::clamp would let NaN through to lround, so it is replaced beforehand; infinity becomes 0
  // here too, not 1.
  if (!std::isfinite(value)) value = 0.0;
  // Halves round up: 0.5 gives 63.5 and then 64, the lowest pedal value that IsRelease() does not
  // count as let up.
  const int v = static_cast<int>(std::lround(std::clamp(value, 0.0, 1.0) * 127.0));
  *this = IMidiMsg(offset, Status(kControlChange, channel), Data7(idx), Data7(v));
}

void IMidiMsg::MakeProgramChange(int program, int channel, int offset)
{
  *this = IMidiMsg(offset, Status(kProgramChange, channel), Data7(program), 0);
}

// This kind carries one data byte, which ChannelAfterTouch() reads from mData1; mData2 stays 0.
void IMidiMsg::MakeChannelATMsg(int pressure, int offset, int channel)
{
  *this = IMidiMsg(offset, Status(kChannelAftertouch, channel), Data7(pressure), 0);
}

void IMidiMsg::MakePolyATMsg(int noteNumber, int pressure, int offset, int channel)
{
  *this = IMidiMsg(offset, Status(kPolyAftertouch, channel), Data7(noteNumber), Data7(pressure));
}

} // namespace iplug
