/*
 * Keeps incoming MIDI sorted by sample offset, then alternates between applying the messages that
 * are due and rendering one short chunk of voices. AddMidiMsgToQueue fills the queue;
 * ProcessBlockSection drains it through HandleMsg, which starts and stops notes in the allocator
 * or stores controller values. Those values live per channel while MPE is on and in one global set
 * while it is off. InputsForChannel turns either set into voice inputs, so code that changes a
 * value, a range or a zone must finish with UpdateVoiceInputs for sounding voices to follow.
 */
#include "MidiSynth.h"

#include <algorithm>
#include <cmath>

namespace iplug
{

namespace
{
constexpr int kCCDataEntryMsb = 6;
constexpr int kCCDataEntryLsb = 38;
constexpr int kCCSustain = 64;
constexpr int kCCTimbre = 74;
constexpr int kCCRpnLsb = 100;
constexpr int kCCRpnMsb = 101;
constexpr int kCCAllSoundOff = 120;
constexpr int kCCAllNotesOff = 123;
// Channels count from 0 here, so the two masters are MIDI channels 1 and 16.
constexpr int kLowerMaster = 0;
constexpr int kUpperMaster = 15;
} // namespace

MidiSynth::MidiSynth(VoiceAllocator::EPolyMode mode, int blockSize, int queueCapacity)
  : mVoiceAllocator(mode)
  , mChunkSize(std::max(1, blockSize))
  , mQueue(new IMidiMsg[static_cast<size_t>(std::max(1, queueCapacity))])
  , mQueueCapacity(std::max(1, queueCapacity))
{
}

MidiSynth::~MidiSynth() = default;

bool MidiSynth::AddMidiMsgToQueue(const IMidiMsg& msg)
{
  if (mQueueCount >= mQueueCapacity && !MakeRoomForRelease(mQueue.get() + mQueueHead, mQueueCount, msg))
    return false;
  // The live messages have reached the end of the array, so they slide back to its start to free
  // the slots already consumed. The forward copy suits the overlap because the destination lies
  // before the source.
  if (mQueueHead + mQueueCount >= mQueueCapacity)
  {
    std::copy(mQueue.get() + mQueueHead, mQueue.get() + mQueueHead + mQueueCount, mQueue.get());
    mQueueHead = 0;
  }
  // Insert after every message with an offset not greater than this one's:
  // messages usually arrive in order, so this is mostly an append.
  IMidiMsg* first = mQueue.get() + mQueueHead;
  int pos = mQueueCount;
  while (pos > 0 && first[pos - 1].mOffset > msg.mOffset)
  {
    first[pos] = first[pos - 1];
    --pos;
  }
  first[pos] = msg;
  ++mQueueCount;
  return true;
}

void MidiSynth::SetPitchBendRange(int range)
{
  // Stored even while MPE is on: ConfigureZone falls back to it when MPE goes off, and
  // ApplyZoneRanges gives it to channels outside the zones.
  mNonMPERange = static_cast<double>(range);
  if (!mMPEEnabled)
  {
    for (ChannelState& c : mChannels)
      c.range = mNonMPERange;
    UpdateVoiceInputs();
  }
}

double MidiSynth::GetChannelBendRange(int channel) const
{
  return (channel >= 0 && channel < kNumChannels) ? mChannels[channel].range : 0.;
}

void MidiSynth::SetMPEZones(int channel, int nChannels)
{
  // The count includes the master, so (0, 8) gives 7 members on channels 1 to 7. Channels other
  // than 0 and 15 are ignored.
  const int members = std::clamp(nChannels - 1, 0, kNumChannels - 1);
  if (channel == kLowerMaster)
    ConfigureZone(0, members);
  else if (channel == kUpperMaster)
    ConfigureZone(1, members);
}

void MidiSynth::ConfigureZone(int zone, int members)
{
  // The zone configured last keeps its channels; the other one shrinks. A
  // zone switched off takes no channel, so it leaves the other one whole.
  if (zone == 0)
  {
    mLowerMembers = members;
    // Two active zones share 14 member channels, as the masters take the other two. With 10 upper
    // members in place, asking for 7 lower ones cuts the upper zone to 14 - 7 = 7.
    if (mLowerMembers > 0 && mUpperMembers > 0 && mLowerMembers + mUpperMembers > kNumChannels - 2)
      mUpperMembers = std::max(0, kNumChannels - 2 - mLowerMembers);
  }
  else
  {
    mUpperMembers = members;
    if (mUpperMembers > 0 && mLowerMembers > 0 && mLowerMembers + mUpperMembers > kNumChannels - 2)
      mLowerMembers = std::max(0, kNumChannels - 2 - mUpperMembers);
  }
  // A lower zone of 15 members leaves no room for the upper zone's master.
  if (mLowerMembers == kNumChannels - 1)
    mUpperMembers = 0;
  if (mUpperMembers == kNumChannels - 1)
    mLowerMembers = 0;

  const bool wasEnabled = mMPEEnabled;
  mMPEEnabled = (mLowerMembers > 0 || mUpperMembers > 0);
  mVoiceAllocator.SetMatchChannel(mMPEEnabled);
  // Each configuration rewrites the range of all 16 channels, so ranges set earlier through RPN 0
  // are lost.
  if (mMPEEnabled)
    ApplyZoneRanges();
  else
  {
    for (ChannelState& c : mChannels)
      c.range = mNonMPERange;
  }
  // Values collected under one mode must not leak into the other, so both sets are cleared.
  // Resizing a zone while MPE stays on keeps them.
  if (wasEnabled != mMPEEnabled)
  {
    for (ChannelState& c : mChannels)
    {
      c.bend = 0.;
      c.pressure = 0.;
      c.timbre = 0.;
    }
    mGlobalBend = mGlobalPressure = mGlobalTimbre = 0.;
  }
  UpdateVoiceInputs();
}

void MidiSynth::ApplyZoneRanges()
{
  for (int ch = 0; ch < kNumChannels; ++ch)
  {
    if (IsMaster(ch))
      mChannels[ch].range = kMPEMasterBendRange;
    else if (MasterOf(ch) >= 0)
      mChannels[ch].range = kMPEMemberBendRange;
    else
      mChannels[ch].range = mNonMPERange;
  }
}

bool MidiSynth::IsMaster(int channel) const
{
  return (channel == kLowerMaster && mLowerMembers > 0) || (channel == kUpperMaster && mUpperMembers > 0);
}

int MidiSynth::MasterOf(int channel) const
{
  if (mLowerMembers > 0 && channel >= 1 && channel <= mLowerMembers)
    return kLowerMaster;
  // Upper members count down from channel 14: with 3 members, 15 - 3 = 12, giving channels 12 to
  // 14.
  if (mUpperMembers > 0 && channel >= kUpperMaster - mUpperMembers && channel < kUpperMaster)
    return kUpperMaster;
  return -1;
}

VoiceAllocator::VoiceInputs MidiSynth::InputsForChannel(int channel) const
{
  VoiceAllocator::VoiceInputs in;
  if (!mMPEEnabled)
  {
    in.pitchBend = mGlobalBend * mNonMPERange / 12.;
    in.pressure = mGlobalPressure;
    in.timbre = mGlobalTimbre;
    return in;
  }
  const ChannelState& c = mChannels[channel & 15];
  // Example: a member bend of 0.25 with range 48 gives 1, and a master bend of 0.5 with range 2
  // adds 0.5 * 2 / 12, about 0.083. Only bend is combined with the master; pressure and timbre are
  // the channel's own.
  in.pitchBend = c.bend * c.range / 12.;
  const int master = MasterOf(channel & 15);
  if (master >= 0)
    in.pitchBend += mChannels[master].bend * mChannels[master].range / 12.;
  in.pressure = c.pressure;
  in.timbre = c.timbre;
  return in;
}

void MidiSynth::UpdateVoiceInputs()
{
  const int n = mVoiceAllocator.GetNVoices();
  for (int i = 0; i < n; ++i)
  {
    SynthVoice* v = mVoiceAllocator.GetVoice(i);
    const VoiceAllocator::VoiceInputs in = InputsForChannel(v->GetChannel());
    v->SetPitchBend(in.pitchBend);
    v->SetPressure(in.pressure);
    v->SetTimbre(in.timbre);
  }
}

void MidiSynth::SetSampleRateAndBlockSize(double sampleRate, int blockSize)
{
  ForEachVoice([&](SynthVoice& v) { v.SetSampleRateAndBlockSize(sampleRate, blockSize); });
}

void MidiSynth::Reset()
{
  // Channel values, zones and ranges survive a reset.
  mSampleTime = 0;
  mVoiceAllocator.Clear();
}

void MidiSynth::SetRPNBendRange(int channel, double range)
{
  range = std::clamp(range, 0., kMaxMPEBendRange);
  const int master = MasterOf(channel);
  if (master >= 0)
  {
    // A member channel speaks for every member of its zone.
    for (int ch = 0; ch < kNumChannels; ++ch)
    {
      if (MasterOf(ch) == master)
        mChannels[ch].range = range;
    }
  }
  else
    mChannels[channel].range = range;
  UpdateVoiceInputs();
}

void MidiSynth::HandleDataEntry(int channel, bool msb, int value)
{
  ChannelState& c = mChannels[channel];
  // Both RPN numbers start at 127, so data entry does nothing on a channel until an RPN has been
  // selected there.
  if (c.rpnMsb != 0)
    return;
  if (c.rpnLsb == 0)
  {
    // Pitch-bend sensitivity: semitones in the MSB, cents in the LSB.
    if (!mMPEEnabled)
      return;
    if (msb)
    {
      // Remembered because the cents arrive in a separate message: 2 followed by 50 sets the range
      // first to 2, then to 2 + 50 / 100 = 2.5.
      c.rangeSemis = value;
      SetRPNBendRange(channel, static_cast<double>(value));
    }
    else
      SetRPNBendRange(channel, c.rangeSemis + value / 100.);
  }
  else if (c.rpnLsb == 6 && msb)
  {
    // MPE configuration: only the zone masters carry it, and it may only
    // reshape zones while MPE is on (the plug-in's switch turns MPE on).
    if (channel != kLowerMaster && channel != kUpperMaster)
      return;
    // The value counts members without the master, so it goes to ConfigureZone directly, whereas
    // SetMPEZones subtracts one.
    if (value == 0 || mMPEEnabled)
      ConfigureZone(channel == kLowerMaster ? 0 : 1, std::clamp(value, 0, kNumChannels - 1));
  }
}

void MidiSynth::HandleControlChange(int channel, int cc, int value)
{
  switch (cc)
  {
    case kCCRpnMsb: mChannels[channel].rpnMsb = value; break;
    case kCCRpnLsb: mChannels[channel].rpnLsb = value; break;
    case kCCDataEntryMsb: HandleDataEntry(channel, true, value); break;
    case kCCDataEntryLsb: HandleDataEntry(channel, false, value); break;
    case kCCSustain:
      mVoiceAllocator.SetSustain(value >= 64);
      if (mVoiceAllocator.GetPolyMode() == VoiceAllocator::kPolyModeMono)
        UpdateVoiceInputs(); // pedal up may bring back a held key, as a note-off does
      break;
    case kCCAllSoundOff:
    case kCCAllNotesOff: mVoiceAllocator.ReleaseAll(); break;
    case kCCTimbre:
      if (mMPEEnabled)
        mChannels[channel].timbre = value / 127.;
      else
        mGlobalTimbre = value / 127.;
      UpdateVoiceInputs();
      break;
    default: break;
  }
}

void MidiSynth::HandleMsg(const IMidiMsg& msg)
{
  const int channel = msg.mStatus & 0x0F;
  const int data1 = msg.mData1 & 0x7F;
  const int data2 = msg.mData2 & 0x7F;
  switch (msg.mStatus >> 4)
  {
    case 0x9:
      // A note-on with velocity 0 is a note-off by MIDI convention and falls through.
      if (data2 > 0)
      {
        mVoiceAllocator.NoteOn(data1, channel, data2 / 127., InputsForChannel(channel));
        break;
      }
      [[fallthrough]];
    case 0x8:
      mVoiceAllocator.NoteOff(data1, channel);
      // A monophonic note-off may bring back a held key, triggered with the
      // values of its press: it plays with its channel's current ones.
      if (mVoiceAllocator.GetPolyMode() == VoiceAllocator::kPolyModeMono)
        UpdateVoiceInputs();
      break;
    case 0xB: HandleControlChange(channel, data1, data2); break;
    case 0xD:
      if (mMPEEnabled)
        mChannels[channel].pressure = data1 / 127.;
      else
        mGlobalPressure = data1 / 127.;
      UpdateVoiceInputs();
      break;
    case 0xE:
    {
      // Two 7-bit halves, low one first, with 8192 as the centre: 0 gives -1, 8192 gives 0 and
      // 16383 gives about 0.9999.
      const int value14 = (data2 << 7) | data1;
      const double bend = std::clamp((value14 - 8192) / 8192., -1., 1.);
      if (mMPEEnabled)
        mChannels[channel].bend = bend;
      else
        mGlobalBend = bend;
      UpdateVoiceInputs();
      break;
    }
    // Program changes reach every voice whatever their channel, even with MPE on.
    case 0xC: ForEachVoice([&](SynthVoice& v) { v.SetProgramNumber(data1); }); break;
    default: break;
  }
}

bool MidiSynth::ProcessBlockSection(sample** inputs, sample** outputs, int nInputs, int nOutputs, int nFrames,
                                    int firstFrame, bool lastSection)
{
  if (nFrames <= 0)
    return false;

  bool rendered = false;
  const int nVoices = mVoiceAllocator.GetNVoices();
  for (int start = 0; start < nFrames; start += mChunkSize)
  {
    const int len = std::min(mChunkSize, nFrames - start);
    const int end = start + len;
    const bool drainAll = lastSection && (end >= nFrames);
    while (mQueueCount > 0)
    {
      const IMidiMsg& msg = mQueue[mQueueHead];
      // Offsets count from the block's start, hence firstFrame. With chunks of 32 in the first
      // section, offset 32 applies before frames 0 to 31 are rendered, while 33 waits for the next
      // chunk.
      if (!drainAll && msg.mOffset > firstFrame + end)
        break;
      HandleMsg(msg);
      ++mQueueHead;
      --mQueueCount;
    }
    // Checked after the messages are handled, since a note-on among them raises the trigger count
    // and ends the idle shortcut. It relies on an idle voice staying idle until its next Trigger.
    if (mAllIdle && mVoiceAllocator.GetTriggerCount() == mIdleTriggerCount)
      continue;
    SynthVoice* busy[VoiceAllocator::kMaxVoices];
    int count = 0;
    for (int i = 0; i < nVoices; ++i)
    {
      SynthVoice* v = mVoiceAllocator.GetVoice(i);
      if (v->GetBusy())
        busy[count++] = v;
    }
    mAllIdle = count == 0;
    mIdleTriggerCount = mVoiceAllocator.GetTriggerCount();
    if (count == 0)
      continue;
    rendered = true;
    if (mGroupRenderer)
      mGroupRenderer->RenderVoices(busy, count, inputs, outputs, nInputs, nOutputs, start, len);
    else
      for (int i = 0; i < count; ++i)
        busy[i]->ProcessSamplesAccumulating(inputs, outputs, nInputs, nOutputs, start, len);
  }
  // Restarting an empty queue at slot 0 lets later messages append without sliding the array.
  if (mQueueCount == 0)
    mQueueHead = 0;
  mSampleTime += nFrames;
  return rendered;
}

} // namespace iplug
