/*
 * Turns incoming parameter changes and MIDI messages into log entries and marks, which
 * ProcessBlock then writes into the output buffers. The marks gathered since the previous block
 * belong to the next ProcessBlock call, which also clears them, so events must be delivered before
 * the block they fall in. Logging stops once a log's reserved capacity is used up, which keeps the
 * callbacks from allocating.
 */
#include "ProbePlug.h"

#include <algorithm>

using namespace iplug;

namespace {
std::atomic<int> gLive{0};

Config ProbeConfig()
{
  Config c;
  c.nParams = ProbePlug::kNumProbeParams;
  c.nPresets = 1;
  c.channelIOStr = "0-2";
  c.pluginName = "NorvoProbe";
  c.productName = "NorvoProbe";
  c.mfrName = "Tests";
  c.vendorVersion = 0x00010000;
  c.uniqueID = 0x50726F62;
  c.mfrID = 0x54657374;
  c.plugDoesMidiIn = true;
  c.plugDoesMidiOut = true;
  c.plugDoesChunks = true;
  c.plugType = kInstrument;
  return c;
}
} // namespace

int ProbePlugLiveCount() { return gLive.load(); }

ProbePlug::ProbePlug(const InstanceInfo& info)
: IPlugVST3(info, ProbeConfig())
{
  GetParam(kGain)->InitGain("Gain", 0.0, -70.0, 12.0, 0.5);
  GetParam(kCutoff)->InitFrequency("Cutoff", 1000.0, 20.0, 20000.0);
  GetParam(kMode)->InitEnum("Mode", 1, {"Low", "Band", "High"});
  GetParam(kSwitch)->InitBool("Switch", false);
  GetParam(kSteps)->InitInt("Steps", 3, 0, 10, "st");
  GetParam(kLocked)->InitDouble("Locked", 0.25, 0.0, 1.0, 0.01, "", IParam::kFlagCannotAutomate);
  // The capacities double as limits, since the callbacks compare size with capacity before they
  // append. Without these reserves the logs would stay almost empty.
  mParamEvents.reserve(4096);
  mMidi.reserve(4096);
  mBlockSizes.reserve(4096);
  mOrder.reserve(16384);
  gLive.fetch_add(1);
}

ProbePlug::~ProbePlug() { gLive.fetch_sub(1); }

void ProbePlug::OnParamChange(int paramIdx, EParamSource source, int sampleOffset)
{
  if (mOrder.size() < mOrder.capacity())
    mOrder.push_back('P');
  if (mParamEvents.size() < mParamEvents.capacity())
    mParamEvents.push_back({paramIdx, source, sampleOffset, GetParam(paramIdx)->Value()});
  // Adding 1 keeps parameter 0 distinguishable from silence: kCutoff, index 1, is marked as 2/256.
  // Changes from other sources or with a negative offset leave no mark.
  if (source == kHost && sampleOffset >= 0 && mNumRight < kMaxMarks)
    mRight[mNumRight++] = {sampleOffset, (paramIdx + 1) / 256.0};
}

void ProbePlug::ProcessMidiMsg(const IMidiMsg& msg)
{
  if (mOrder.size() < mOrder.capacity())
    mOrder.push_back('M');
  if (mMidi.size() < mMidi.capacity())
    mMidi.push_back(msg);
  // Equal offsets are fine, a smaller one is not. The flag stays false once cleared.
  if (msg.mOffset < mLastMidiOffset)
    mMidiOrderOk.store(false);
  mLastMidiOffset = msg.mOffset;
  // The three bytes form a 24-bit integer, which a 32-bit float holds exactly, so the message can
  // be recovered from either sample size.
  if (mNumLeft < kMaxMarks)
    mLeft[mNumLeft++] = {msg.mOffset, double((msg.mStatus << 16) | (msg.mData1 << 8) | msg.mData2) / 16777216.0};
  if (msg.StatusMsg() == IMidiMsg::kControlChange && msg.mData1 == 71)
    SendParameterValueFromAPI(kCutoff, msg.mData2 / 127.0, true);
  SendMidiMsg(msg);
}

void ProbePlug::ProcessBlock(sample**, sample** outputs, int nFrames)
{
  if (mOrder.size() < mOrder.capacity())
    mOrder.push_back('B');
  if (mBlockSizes.size() < mBlockSizes.capacity())
    mBlockSizes.push_back(nFrames);
  for (int i = 0; i < mNumLeft; ++i)
    if (mLeft[i].offset < nFrames)
      outputs[0][mLeft[i].offset] = mLeft[i].value;
  for (int i = 0; i < mNumRight; ++i)
    if (mRight[i].offset < nFrames)
      outputs[1][mRight[i].offset] = mRight[i].value;
  mNumLeft = 0;
  mNumRight = 0;
  mLastMidiOffset = 0;
}

void ProbePlug::OnIdle()
{
  mIdleCalls.fetch_add(1);
  mIdleTempo.store(GetTempo());
}

IPlugVST3* MakePlug(const InstanceInfo& info) { return new ProbePlug(info); }
