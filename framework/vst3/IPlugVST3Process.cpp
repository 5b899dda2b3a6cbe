// The audio side of IPlugVST3: set-up and the per-block work. Everything reached from
// process() runs on the host's audio thread and neither allocates nor blocks.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "IPlugVST3.h"

namespace iplug {

using namespace vst3;

namespace {

// Without an idle step for this long, the audio thread takes over the tempo hand-over.
constexpr int64_t kIdleStaleNs = 250'000'000;

// Keeps a host-supplied offset inside the block: with 64 samples, -3 becomes 0 and 80 becomes 63.
// An empty block gives the range 0..0, so the upper bound never drops below the lower one, which
// std::clamp requires.
int ClampOffset(int offset, int numSamples) { return std::clamp(offset, 0, std::max(numSamples - 1, 0)); }

// Rounds to nearest rather than truncating, so 0.5 gives 63.5 and then 64. The clamp comes first
// because a value above 1.0 could otherwise leave the seven-bit range.
uint8_t To7Bit(double normalized) { return uint8_t(std::lround(std::clamp(normalized, 0.0, 1.0) * 127.0)); }

} // namespace

// Keeps the list sorted by offset, which RenderChunk relies on when it walks it once with a single
// index. A full list accepts the message only if MakeRoomForRelease agrees; otherwise the result
// is false and the list is not extended.
bool IPlugVST3::BlockMidi::Add(const IMidiMsg& msg)
{
  if (count >= kVST3MaxBlockMidi && !MakeRoomForRelease(msgs, count, msg))
    return false;
  // Stable insertion by offset; events mostly arrive in order, so this walks little.
  int i = count;
  // The strict comparison leaves messages with equal offsets in order of arrival. Adding offset 10
  // to 0, 10, 20 shifts only the 20 and lands after the existing 10.
  while (i > 0 && msgs[i - 1].mOffset > msg.mOffset)
  {
    msgs[i] = msgs[i - 1];
    --i;
  }
  msgs[i] = msg;
  ++count;
  return true;
}

// Only accepts or refuses; nothing is stored. Bus counts must match exactly, and the null checks
// come first because the first arrangement of each direction is read below.
tresult IPlugVST3::setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                      int32 numOuts)
{
  const int busIns = getBusCount(kAudio, kInput);
  const int busOuts = getBusCount(kAudio, kOutput);
  if (numIns != busIns || numOuts != busOuts || (numIns > 0 && !inputs) || (numOuts > 0 && !outputs))
    return kResultFalse;
  // An arrangement has one bit per speaker, so the number of set bits is the channel count.
  // Stereo, 0x3, gives 2, and mono counts as 1 although its single bit is bit 19. Which speakers
  // are meant plays no part in the comparison.
  auto channels = [](SpeakerArrangement arr) { return int(__builtin_popcountll(arr)); };
  if (numIns > 0 && channels(inputs[0]) != MaxNChannels(false))
    return kResultFalse;
  if (numOuts > 0 && channels(outputs[0]) != MaxNChannels(true))
    return kResultFalse;
  return kResultTrue;
}

tresult IPlugVST3::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr)
{
  if (index != 0 || getBusCount(kAudio, dir) == 0)
    return kInvalidArgument;
  const int n = dir == kInput ? MaxNChannels(false) : MaxNChannels(true);
  // Other counts get the lowest n bits, so 6 channels give 0x3F. Shifting a 64-bit value by 64 is
  // undefined in C++, so 64 and above take the all-ones value instead.
  arr = n == 1 ? SpeakerArr::kMono : n == 2 ? SpeakerArr::kStereo : (n >= 64 ? ~0ull : (1ull << n) - 1);
  return kResultOk;
}

tresult IPlugVST3::canProcessSampleSize(int32 symbolicSampleSize)
{
  return symbolicSampleSize == kSample32 || symbolicSampleSize == kSample64 ? kResultTrue : kResultFalse;
}

// A negative latency is raised to 0 before the cast, since as an unsigned number -1 would reach
// the host as 4294967295.
uint32 IPlugVST3::getLatencySamples() { return uint32(std::max(GetLatency(), 0)); }

uint32 IPlugVST3::getProcessContextRequirements()
{
  return IProcessContextRequirements::kNeedTempo | IProcessContextRequirements::kNeedProjectTimeMusic |
         IProcessContextRequirements::kNeedTransportState | IProcessContextRequirements::kNeedTimeSignature;
}

// Both checks precede the first assignment, so a refused set-up leaves the former one in force.
// The scratch buffers get their size here because assign may allocate, which process() must not
// do.
tresult IPlugVST3::setupProcessing(ProcessSetup& setup)
{
  if (setup.symbolicSampleSize != kSample32 && setup.symbolicSampleSize != kSample64)
    return kResultFalse;
  // The finiteness test is needed besides the comparison, because NaN <= 0.0 is false and would
  // pass.
  if (!std::isfinite(setup.sampleRate) || setup.sampleRate <= 0.0)
    return kInvalidArgument;
  mSymbolicSampleSize = setup.symbolicSampleSize;
  mMaxBlock = setup.maxSamplesPerBlock > 0 ? setup.maxSamplesPerBlock : kVST3DefaultMaxBlock;
  // The 32-bit path converts through these; larger host blocks are rendered in pieces.
  const size_t scratch = size_t(std::clamp(mMaxBlock, kVST3DefaultMaxBlock, kVST3MaxScratchBlock));
  for (auto& buf : mScratch)
    buf.assign(scratch, 0.0);
  ResetProcessing(setup.sampleRate, mMaxBlock);
  return kResultOk;
}

tresult IPlugVST3::setProcessing(TBool) { return kResultOk; }

// A field whose valid bit is missing keeps its present value, so a host that stops sending tempo
// does not reset it. With no context at all the transport stays as it was, but the tempo check
// below still runs.
void IPlugVST3::ApplyTransport(const ProcessContext* context)
{
  if (context)
  {
    const double tempo = (context->state & ProcessContext::kTempoValid) ? context->tempo : GetTempo();
    const double ppq = (context->state & ProcessContext::kProjectTimeMusicValid) ? context->projectTimeMusic
                                                                                 : GetPPQPos();
    SetTimeInfo(tempo, ppq, (context->state & ProcessContext::kPlaying) != 0);
  }
  // The tempo reaches the engine through OnIdle; with no idle step running, do it here.
  const double tempo = GetTempo();
  if (tempo != mLastTempo)
  {
    // Recorded whether or not OnIdle is called, so one tempo change leads to at most one call from
    // here.
    mLastTempo = tempo;
    if (MonotonicNs() - mLastIdleNs.load(std::memory_order_relaxed) > kIdleStaleNs)
      OnIdle();
  }
}

// Sorts each queue by its id: plug-in parameters and bypass take one value per block, while the
// hidden MIDI parameters turn into messages in mBlockMidi. Ids that match neither are ignored.
void IPlugVST3::ApplyParameterChanges(IParameterChanges* changes, int numSamples)
{
  if (!changes)
    return;
  const int32 nQueues = changes->getParameterCount();
  for (int32 q = 0; q < nQueues; ++q)
  {
    IParamValueQueue* queue = changes->getParameterData(q);
    if (!queue)
      continue;
    const ParamID id = queue->getParameterId();
    const int32 nPoints = queue->getPointCount();
    if (nPoints <= 0)
      continue;
    if (id < ParamID(NParams()) || id == kBypassParamID)
    {
      // Only the value the block ends with matters for a plug-in parameter.
      int32 offset = 0;
      ParamValue value = 0.0;
      // With points at offsets 0, 64 and 200, only the one at 200 is read. If that read fails or
      // yields a non-finite value, the parameter keeps its value for this block; earlier points
      // are not tried.
      if (queue->getPoint(nPoints - 1, offset, value) != kResultOk || !std::isfinite(value))
        continue;
      if (id == kBypassParamID)
        mBypassed.store(value >= 0.5, std::memory_order_relaxed);
      else
        SetParameterValueFromHost(int(id), value, ClampOffset(offset, numSamples));
    }
    else if (DoesMIDIIn() && IsVST3MidiParamID(id))
    {
      // Every point of a controller is a MIDI message of its own.
      const int idx = int(id - kMidiParamBase);
      // Reverses VST3MidiParamID. An idx of 389 gives channel 389 / 130 = 2 and controller 389 %
      // 130 = 129, which is pitch bend on the third channel.
      const int channel = idx / kVST3MidiCtrls;
      const int ctrl = idx % kVST3MidiCtrls;
      for (int32 p = 0; p < nPoints; ++p)
      {
        int32 offset = 0;
        ParamValue value = 0.0;
        if (queue->getPoint(p, offset, value) != kResultOk || !std::isfinite(value))
          continue;
        value = std::clamp(value, 0.0, 1.0);
        // Stored before the message is queued and regardless of whether Add finds room, so the
        // value follows the host even when the message is dropped.
        mMidiParamValues[size_t(idx)].store(float(value), std::memory_order_relaxed);
        IMidiMsg msg;
        const int at = ClampOffset(offset, numSamples);
        // The two controllers above 127 need message types of their own. Pitch bend is also
        // rescaled from 0..1 to -1..1, so a host value of 0.5 becomes 0.0, the centre position.
        if (ctrl == kAfterTouch)
          msg.MakeChannelATMsg(To7Bit(value), at, channel);
        else if (ctrl == kPitchBend)
          msg.MakePitchWheelMsg(value * 2.0 - 1.0, channel, at);
        else
          msg.MakeControlChangeMsg(IMidiMsg::EControlChangeMsg(ctrl), value, channel, at);
        mBlockMidi.Add(msg);
      }
    }
  }
}

// Turns note and pressure events of bus 0 into MIDI messages. The continue statements inside the
// switch belong to the for loop, so an event with an out-of-range pitch or channel, or of another
// type, never reaches Add.
void IPlugVST3::CollectEvents(IEventList* events, int numSamples)
{
  if (!events || !DoesMIDIIn())
    return;
  const int32 n = events->getEventCount();
  for (int32 i = 0; i < n; ++i)
  {
    Event e;
    if (events->getEvent(i, e) != kResultOk || e.busIndex != 0)
      continue;
    const int at = ClampOffset(e.sampleOffset, numSamples);
    IMidiMsg msg;
    switch (e.type)
    {
      case Event::kNoteOnEvent:
        if (e.noteOn.pitch < 0 || e.noteOn.pitch > 127 || e.noteOn.channel < 0 || e.noteOn.channel > 15)
          continue;
        // Velocity 0 would read as a note-off.
        msg.MakeNoteOnMsg(e.noteOn.pitch, std::max<int>(1, To7Bit(e.noteOn.velocity)), at, e.noteOn.channel);
        break;
      case Event::kNoteOffEvent:
        if (e.noteOff.pitch < 0 || e.noteOff.pitch > 127 || e.noteOff.channel < 0 || e.noteOff.channel > 15)
          continue;
        msg.MakeNoteOffMsg(e.noteOff.pitch, at, e.noteOff.channel);
        // Has to follow MakeNoteOffMsg, which takes no velocity argument.
        msg.mData2 = To7Bit(e.noteOff.velocity);
        break;
      case Event::kPolyPressureEvent:
        if (e.polyPressure.pitch < 0 || e.polyPressure.pitch > 127 || e.polyPressure.channel < 0 ||
            e.polyPressure.channel > 15)
          continue;
        msg.MakePolyATMsg(e.polyPressure.pitch, To7Bit(e.polyPressure.pressure), at, e.polyPressure.channel);
        break;
      default:
        continue;
    }
    mBlockMidi.Add(msg);
  }
}

// Runs once per chunk; offsetBase is the chunk's start and turns chunk offsets into block offsets.
// A message at 100 in a chunk starting at 16384 goes out at 16484.
void IPlugVST3::SendOutputEvents(IEventList* events, int offsetBase, int numSamples)
{
  IMidiQueue& out = GetMidiOutput();
  if (events && DoesMIDIOut())
  {
    for (int i = 0; i < out.ToDo(); ++i)
    {
      const IMidiMsg& msg = out.Get(i);
      Event e;
      // Clears the fields not set below, such as ppqPosition and flags, which would otherwise
      // carry stack contents to the host.
      std::memset(&e, 0, sizeof(e));
      e.busIndex = 0;
      e.sampleOffset = ClampOffset(offsetBase + msg.mOffset, numSamples);
      const int channel = msg.Channel();
      switch (msg.StatusMsg())
      {
        case IMidiMsg::kNoteOn:
          if (msg.mData2 == 0)
          {
            e.type = Event::kNoteOffEvent;
            // These initialisers are positional, and the two note structs differ in order: here
            // velocity comes third and tuning last, while noteOn has tuning third and velocity
            // fourth. The -1 stands for a note without an id.
            e.noteOff = {int16(channel), int16(msg.mData1), 0.f, -1, 0.f};
          }
          else
          {
            e.type = Event::kNoteOnEvent;
            e.noteOn = {int16(channel), int16(msg.mData1), 0.f, msg.mData2 / 127.f, 0, -1};
          }
          break;
        case IMidiMsg::kNoteOff:
          e.type = Event::kNoteOffEvent;
          e.noteOff = {int16(channel), int16(msg.mData1), msg.mData2 / 127.f, -1, 0.f};
          break;
        case IMidiMsg::kPolyAftertouch:
          e.type = Event::kLegacyMIDICCOutEvent;
          // Polyphonic pressure needs both data fields: value is the key and value2 the pressure.
          e.midiCCOut = {uint8(kCtrlPolyPressure), int8(channel), int8(msg.mData1), int8(msg.mData2)};
          break;
        case IMidiMsg::kControlChange:
          e.type = Event::kLegacyMIDICCOutEvent;
          e.midiCCOut = {msg.mData1, int8(channel), int8(msg.mData2), 0};
          break;
        case IMidiMsg::kChannelAftertouch:
          e.type = Event::kLegacyMIDICCOutEvent;
          e.midiCCOut = {uint8(kAfterTouch), int8(channel), int8(msg.mData1), 0};
          break;
        case IMidiMsg::kPitchWheel:
          // value carries the low seven bits, value2 the high seven.
          e.type = Event::kLegacyMIDICCOutEvent;
          e.midiCCOut = {uint8(kPitchBend), int8(channel), int8(msg.mData1), int8(msg.mData2)};
          break;
        case IMidiMsg::kProgramChange:
          e.type = Event::kLegacyMIDICCOutEvent;
          e.midiCCOut = {uint8(kCtrlProgramChange), int8(channel), int8(msg.mData1), 0};
          break;
        default:
          continue;
      }
      events->addEvent(e);
    }
  }
  // Emptied even when nothing could be sent; otherwise the same messages would come up again in
  // the next chunk.
  out.Clear();
}

// The host receives the parameter's own normalized value, not the argument, which need not be
// normalized. The point is placed at mCurrentEventOffset, which RenderChunk maintains.
void IPlugVST3::SendParameterValueFromAPI(int paramIdx, double value, bool normalized)
{
  IPlugAPIBase::SendParameterValueFromAPI(paramIdx, value, normalized);
  const IParam* p = GetParam(paramIdx);
  if (!p || !std::isfinite(value))
    return;
  // Inside process() the host hears of it with this block's output changes; otherwise (no
  // output changes, or the host's list is full) only the idle step can tell it.
  bool sent = false;
  if (mOutputChanges)
  {
    int32 queueIdx = 0, pointIdx = 0;
    IParamValueQueue* queue = mOutputChanges->addParameterData(ParamID(paramIdx), queueIdx);
    sent = queue && queue->addPoint(mCurrentEventOffset, p->GetNormalized(), pointIdx) == kResultOk;
  }
  // Written on both outcomes, so a false replaces a true left by an earlier change.
  mSentThroughProcess[size_t(paramIdx)].store(sent, std::memory_order_relaxed);
}

// Asked by process() to choose the chunk size and by RenderChunk to choose the buffers. Both need
// the same answer: a whole-block chunk rendered into scratch could run past its end. The sample
// size is tested before the 64-bit side of the pointer union is used.
bool IPlugVST3::RendersInPlace(const ProcessData& data) const
{
  const AudioBusBuffers* bus = (data.numOutputs > 0 && data.outputs) ? &data.outputs[0] : nullptr;
  return bus && data.symbolicSampleSize == kSample64 && bus->numChannels >= 2 && bus->channelBuffers64 &&
         bus->channelBuffers64[0] && bus->channelBuffers64[1];
}

void IPlugVST3::RenderChunk(ProcessData& data, int start, int nFrames, int& nextMidi)
{
  // This chunk's MIDI, with offsets relative to the chunk.
  const int end = start + nFrames;
  // With 16384-sample chunks, a message at 20000 waits for the second chunk and arrives there as
  // 3616. A zero-length block has no end to compare with, so all remaining messages are delivered.
  while (nextMidi < mBlockMidi.count && (mBlockMidi.msgs[nextMidi].mOffset < end || nFrames == 0))
  {
    IMidiMsg msg = mBlockMidi.msgs[nextMidi++];
    // A parameter the plug-in changes in answer goes to the host at the message's offset.
    mCurrentEventOffset = msg.mOffset;
    msg.mOffset = std::max(msg.mOffset - start, 0);
    ProcessMidiMsgFromHost(msg);
  }
  // Changes the plug-in makes while rendering are reported at the chunk's start, not at the last
  // message's offset.
  mCurrentEventOffset = start;

  AudioBusBuffers* bus = (data.numOutputs > 0 && data.outputs) ? &data.outputs[0] : nullptr;
  if (!bus || nFrames <= 0)
  {
    // Without a usable output or any frames the engine is still called, with no channels, and its
    // MIDI output is still collected.
    ProcessBuffers(nullptr, 0, nFrames);
    SendOutputEvents(data.outputEvents, start, data.numSamples);
    return;
  }

  // The plug-in always renders two channels; a missing host channel gets scratch space.
  const bool inPlace = RendersInPlace(data);
  sample* channels[2];
  for (int c = 0; c < 2; ++c)
    channels[c] = inPlace ? bus->channelBuffers64[c] + start : mScratch[c].data();
  ProcessBuffers(channels, 2, nFrames);

  if (!inPlace)
  {
    // On a mono bus the second scratch channel is rendered but not copied. Channels past the
    // second are filled with zeros, since the plug-in renders nothing for them.
    for (int c = 0; c < bus->numChannels; ++c)
    {
      if (data.symbolicSampleSize == kSample32 && bus->channelBuffers32 && bus->channelBuffers32[c])
      {
        float* dst = bus->channelBuffers32[c] + start;
        if (c < 2)
          for (int i = 0; i < nFrames; ++i)
            dst[i] = float(mScratch[c][size_t(i)]);
        else
          std::memset(dst, 0, sizeof(float) * size_t(nFrames));
      }
      else if (data.symbolicSampleSize == kSample64 && bus->channelBuffers64 && bus->channelBuffers64[c])
      {
        double* dst = bus->channelBuffers64[c] + start;
        if (c < 2)
          std::memcpy(dst, mScratch[c].data(), sizeof(double) * size_t(nFrames));
        else
          std::memset(dst, 0, sizeof(double) * size_t(nFrames));
      }
    }
  }
  else
  {
    for (int c = 2; c < bus->numChannels; ++c)
      if (bus->channelBuffers64[c])
        std::memset(bus->channelBuffers64[c] + start, 0, sizeof(double) * size_t(nFrames));
  }
  SendOutputEvents(data.outputEvents, start, data.numSamples);
}

tresult IPlugVST3::process(ProcessData& data)
{
  const int numSamples = std::max(data.numSamples, 0);
  if (data.symbolicSampleSize != kSample32 && data.symbolicSampleSize != kSample64)
    return kInvalidArgument;

  ApplyTransport(data.processContext);
  // Set after ApplyTransport, so a parameter sent from an OnIdle call there finds no output list
  // and is marked as unsent.
  mOutputChanges = data.outputParameterChanges;
  mCurrentEventOffset = 0;
  mBlockMidi.count = 0;
  // Comes before CollectEvents, so that at equal offsets a controller or pitch bend is queued
  // ahead of a note and applies to it.
  ApplyParameterChanges(data.inputParameterChanges, numSamples);
  CollectEvents(data.inputEvents, numSamples);

  // Stereo 64-bit buffers are rendered in place; anything else through the scratch buffers,
  // in pieces when the host sends a block larger than they hold.
  const int chunk = RendersInPlace(data) ? std::max(numSamples, 1) : int(mScratch[0].size());
  int nextMidi = 0;
  int start = 0;
  // The body runs once even for zero samples, which lets a block that carries only parameters or
  // MIDI take effect.
  do
  {
    const int n = std::min(chunk, numSamples - start);
    RenderChunk(data, start, n, nextMidi);
    start += n;
  } while (start < numSamples);
  mOutputChanges = nullptr;

  if (data.numOutputs > 0 && data.outputs)
  {
    AudioBusBuffers& bus = data.outputs[0];
    // Cleared on each block so that flags already in the host's struct cannot mark rendered audio
    // as silent.
    bus.silenceFlags = 0;
    if (GetBypassed() && numSamples > 0)
    {
      // Bypassed: the plug-in keeps running (no hanging notes on return) but is not heard.
      for (int c = 0; c < bus.numChannels; ++c)
      {
        if (data.symbolicSampleSize == kSample64 && bus.channelBuffers64 && bus.channelBuffers64[c])
          std::memset(bus.channelBuffers64[c], 0, sizeof(double) * size_t(numSamples));
        else if (data.symbolicSampleSize == kSample32 && bus.channelBuffers32 && bus.channelBuffers32[c])
          std::memset(bus.channelBuffers32[c], 0, sizeof(float) * size_t(numSamples));
      }
      // One flag bit per channel: two channels give 3. The clamp keeps the shift within 64 bits.
      const int n = std::clamp(bus.numChannels, 0, 64);
      bus.silenceFlags = n == 64 ? ~0ull : (1ull << n) - 1;
    }
  }
  return kResultOk;
}

} // namespace iplug
