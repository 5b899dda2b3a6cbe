/*
 * Carries parameter changes and MIDI between the audio thread, the main thread and the host, and
 * keeps the configuration, transport values and preset slots. A change made on the audio thread is
 * stored in its parameter at once, while the queue carries just the index and a host flag, so
 * OnIdleTick reads the latest value when it updates the editor. MIDI crosses in both directions
 * through separate queues: ProcessBuffers drains one before rendering and OnIdleTick drains the
 * other. Changes from other threads skip the queue and leave a bit per parameter that the idle
 * step scans for.
 */
#include "IPlugAPIBase.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ScopedFlushDenormals.h"

namespace iplug
{

namespace
{
// Building a std::string from a null pointer is undefined, so a missing text becomes an empty one.
std::string Text(const char* s) { return s ? s : ""; }

/** "in-out" channel counts; anything unreadable counts as 0. */
void ParseChannelIO(const char* str, int& nIn, int& nOut)
{
  // Cleared first, so each early return below leaves both counts at 0, even when the first number
  // was readable.
  nIn = 0;
  nOut = 0;
  if (!str) return;
  char* end = nullptr;
  const long in = std::strtol(str, &end, 10);
  // For "0-2" strtol reads 0 and stops at the '-', and the second call starts behind it and reads
  // 2. A text such as "2" has no '-' and gives 0 and 0.
  if (end == str || *end != '-') return;
  const char* outStr = end + 1;
  const long out = std::strtol(outStr, &end, 10);
  if (end == outStr) return;
  // Clamped while still long, so the cast to int cannot overflow: "100-2" gives 64 and 2.
  nIn = static_cast<int>(std::clamp(in, 0L, 64L));
  nOut = static_cast<int>(std::clamp(out, 0L, 64L));
}
} // namespace

// The vector of pending bits gets its final size here, because atomics can be neither copied nor
// moved and the vector could not grow later. A negative parameter count makes it empty.
IPlugAPIBase::IPlugAPIBase(const InstanceInfo& info, const Config& config)
  : IEditorDelegate(config.nParams)
  , mConfig(config)
  , mPluginName(Text(config.pluginName))
  , mProductName(Text(config.productName))
  , mMfrName(Text(config.mfrName))
  , mChannelIOStr(Text(config.channelIOStr))
  , mBundleID(Text(config.bundleID))
  , mAppGroupID(Text(config.appGroupID))
  , mPendingToUI(static_cast<size_t>(std::max(config.nParams, 0)))
{
  (void)info;
  // The copy must not point at the caller's texts.
  mConfig.pluginName = mPluginName.c_str();
  mConfig.productName = mProductName.c_str();
  mConfig.mfrName = mMfrName.c_str();
  mConfig.channelIOStr = mChannelIOStr.c_str();
  mConfig.bundleID = mBundleID.c_str();
  mConfig.appGroupID = mAppGroupID.c_str();
  ParseChannelIO(mChannelIOStr.c_str(), mNInChannels, mNOutChannels);
  // Without the max, a negative count would turn into a huge size_t.
  mPresets.resize(static_cast<size_t>(std::max(config.nPresets, 0)));
  SetEditorSize(config.plugWidth, config.plugHeight);
}

IPlugAPIBase::~IPlugAPIBase() = default;

bool IPlugAPIBase::OnMessage(int msgTag, int ctrlTag, int dataSize, const void* pData)
{
  (void)msgTag;
  (void)ctrlTag;
  (void)dataSize;
  (void)pData;
  return false;
}

void IPlugAPIBase::ProcessBlock(sample** inputs, sample** outputs, int nFrames)
{
  // ProcessBuffers hands over outputs already zeroed; only it knows how many channels they hold.
  (void)inputs;
  (void)outputs;
  (void)nFrames;
}

void IPlugAPIBase::OnParamChange(int paramIdx, EParamSource source, int sampleOffset)
{
  (void)source;
  (void)sampleOffset;
  // The sample offset and source end here. An override that still wants the one-argument version
  // called has to call it itself or forward to this one.
  OnParamChange(paramIdx);
}

void IPlugAPIBase::GetPluginVersionStr(WDL_String& str) const
{
  // The major number takes the upper 16 bits, the others 8 bits each: 0x00010203 gives "v1.2.3".
  const int v = mConfig.vendorVersion;
  str.SetFormatted(32, "v%d.%d.%d", (v >> 16) & 0xFFFF, (v >> 8) & 0xFF, v & 0xFF);
}

// ---- Host-side state ---------------------------------------------------------------------------

void IPlugAPIBase::SetSampleRate(double sampleRate)
{
  if (std::isfinite(sampleRate) && sampleRate > 0.0) mSampleRate.store(sampleRate, std::memory_order_relaxed);
}

void IPlugAPIBase::SetBlockSize(int blockSize)
{
  if (blockSize >= 0) mBlockSize.store(blockSize, std::memory_order_relaxed);
}

void IPlugAPIBase::SetTimeInfo(double tempo, double ppqPos, bool transportIsRunning)
{
  // Each value is its own relaxed atomic, so a reader on another thread may briefly combine a new
  // tempo with the previous position.
  if (std::isfinite(tempo) && tempo > 0.0) mTempo.store(tempo, std::memory_order_relaxed);
  if (std::isfinite(ppqPos)) mPPQPos.store(ppqPos, std::memory_order_relaxed);
  mTransportIsRunning.store(transportIsRunning, std::memory_order_relaxed);
}

void IPlugAPIBase::ResetProcessing(double sampleRate, int blockSize)
{
  // Both values are stored before OnReset, so an override can read them through GetSampleRate and
  // GetBlockSize.
  SetSampleRate(sampleRate);
  SetBlockSize(blockSize);
  OnReset();
}

// ---- Presets -----------------------------------------------------------------------------------

void IPlugAPIBase::MakeDefaultPreset(const char* name, int nPresets)
{
  // With no slots or a count of 0 or less, the loop does not run and the current index stays as it
  // was.
  const int n = std::min(nPresets, NPresets());
  for (int i = 0; i < n; ++i)
  {
    Preset& p = mPresets[static_cast<size_t>(i)];
    p.mName.Set(name ? name : "");
    // Serializing appends, so the old chunk has to be emptied first or the slot would hold two
    // states in a row.
    p.mChunk.Clear();
    if (DoesStateChunks())
      SerializeState(p.mChunk);
    else
      SerializeParams(p.mChunk);
  }
  if (n > 0) mCurrentPresetIdx = 0;
}

void IPlugAPIBase::ModifyCurrentPreset(const char* name)
{
  // The index starts at 0 even without slots, so the upper bound check is what catches an empty
  // preset list.
  if (mCurrentPresetIdx < 0 || mCurrentPresetIdx >= NPresets()) return;
  Preset& p = mPresets[static_cast<size_t>(mCurrentPresetIdx)];
  p.mChunk.Clear();
  if (DoesStateChunks())
    SerializeState(p.mChunk);
  else
    SerializeParams(p.mChunk);
  if (name) p.mName.Set(name);
}

const char* IPlugAPIBase::GetPresetName(int idx) const
{
  if (idx < 0) idx = mCurrentPresetIdx;
  if (idx < 0 || idx >= NPresets()) return "";
  return mPresets[static_cast<size_t>(idx)].mName.Get();
}

const IByteChunk* IPlugAPIBase::GetPresetChunk(int idx) const
{
  if (idx < 0) idx = mCurrentPresetIdx;
  if (idx < 0 || idx >= NPresets()) return nullptr;
  // Points into the slot itself: a later MakeDefaultPreset or ModifyCurrentPreset changes the
  // contents behind it.
  return &mPresets[static_cast<size_t>(idx)].mChunk;
}

// ---- Parameter values in the state ---------------------------------------------------------

bool IPlugAPIBase::SerializeParams(IByteChunk& chunk) const
{
  // Neither a count nor an index is written, so position alone ties a value to its parameter.
  // Inserting or reordering parameters makes older states load into the wrong ones.
  for (int i = 0; i < NParams(); ++i)
  {
    const double v = GetParam(i)->Value();
    chunk.Put(&v);
  }
  return true;
}

int IPlugAPIBase::UnserializeParams(const IByteChunk& chunk, int startPos)
{
  int pos = startPos;
  // Three parameters and 16 bytes from position 0 move pos to 8, 16 and then -1, so the third
  // keeps its value. A negative startPos reads nothing.
  for (int i = 0; i < NParams() && pos >= 0; ++i)
  {
    double v = 0.0;
    pos = chunk.Get(&v, pos);
    if (pos >= 0) GetParam(i)->Set(v);
  }
  // Notifying in a second loop means each OnParamChange already sees the whole restored set. It
  // runs for all parameters, including those the chunk did not reach.
  const bool uiThread = IsUIThread();
  for (int i = 0; i < NParams(); ++i)
  {
    OnParamChange(i, kPresetRecall, -1);
    if (!uiThread)
      DeferParamChangeToUI(i);
    else
    {
      SendParameterValueToView(i, GetParam(i)->GetNormalized());
      OnParamChangeUI(i, kPresetRecall);
    }
  }
  return pos;
}

// ---- Parameter changes ---------------------------------------------------------------------------

void IPlugAPIBase::SendParameterValueFromAPI(int paramIdx, double value, bool normalized)
{
  IParam* param = GetParam(paramIdx);
  if (!param || !std::isfinite(value)) return;
  if (normalized)
    param->SetNormalized(value);
  else
    param->Set(value);
  QueueChangeForUI(paramIdx, true);
}

void IPlugAPIBase::SendParameterValueFromDelegate(int paramIdx, double value, bool normalized)
{
  if (IsUIThread())
    IEditorDelegate::SendParameterValueFromDelegate(paramIdx, value, normalized);
  else
    DeferParamChangeToUI(paramIdx); // the caller has stored the value
}

void IPlugAPIBase::DeferParamChangeToUI(int paramIdx)
{
  if (!ValidParamIdx(paramIdx)) return;
  // Any number of threads may mark; the flag is raised after the mark, so the step that takes the
  // flag sees the mark (or a later step does).
  mPendingToUI[static_cast<size_t>(paramIdx)].fetch_or(kPendingFromOtherThread, std::memory_order_acq_rel);
  mDeferredToUI.store(true, std::memory_order_release);
}

void IPlugAPIBase::SendParameterValueFromUI(int paramIdx, double normalizedValue)
{
  IParam* param = GetParam(paramIdx);
  if (!param || !std::isfinite(normalizedValue)) return;
  param->SetNormalized(normalizedValue);
  // The value is read back from the parameter, so the host gets what was stored, which may differ
  // from what was asked for.
  InformHostOfParamChange(paramIdx, param->GetNormalized());
  OnParamChange(paramIdx, kUI, -1);
  OnParamChangeUI(paramIdx, kUI);
}

void IPlugAPIBase::SendMidiMsgFromUI(const IMidiMsg& msg)
{
  mMidiFromUI.Push(msg);
}

// ---- MIDI output ---------------------------------------------------------------------------------

bool IPlugAPIBase::SendMidiMsg(const IMidiMsg& msg)
{
  return mMidiOutput.Add(msg);
}

// ---- Processing driver ---------------------------------------------------------------------------

void IPlugAPIBase::SetParameterValueFromHost(int paramIdx, double normalizedValue, int sampleOffset)
{
  IParam* param = GetParam(paramIdx);
  if (!param || !std::isfinite(normalizedValue)) return;
  param->SetNormalized(normalizedValue);
  OnParamChange(paramIdx, kHost, sampleOffset);
  // Queued after the value is stored, so the idle step cannot take the entry and miss the change.
  // The check above also protects the unchecked indexing in QueueChangeForUI.
  QueueChangeForUI(paramIdx, false);
}

void IPlugAPIBase::QueueChangeForUI(int paramIdx, bool informHost)
{
  // The idle step reads the latest value, so a change already waiting covers every later one of its
  // kind, and a burst of one parameter cannot fill the queue and crowd out the others.
  const uint8_t bit = informHost ? kPendingFromPlugin : kPendingFromHost;
  std::atomic<uint8_t>& pending = mPendingToUI[static_cast<size_t>(paramIdx)];
  // fetch_or returns the earlier bits. Of 100 host changes to one parameter between idle steps,
  // the first pushes an entry and the other 99 return here; a plug-in change uses another bit and
  // gets its own entry.
  if (pending.fetch_or(bit, std::memory_order_acq_rel) & bit) return;
  // If the bit stayed set after a failed push, no later change of this kind could be queued for
  // this parameter.
  if (!mParamChangesToUI.Push({paramIdx, informHost}))
    pending.fetch_and(static_cast<uint8_t>(~bit), std::memory_order_acq_rel); // a later change retries
}

void IPlugAPIBase::ProcessMidiMsgFromHost(const IMidiMsg& msg)
{
  mMidiToUI.Push(msg);
  ProcessMidiMsg(msg);
}

void IPlugAPIBase::ProcessBuffers(sample** outputs, int nOutputs, int nFrames)
{
  ProcessBuffers(nullptr, outputs, nOutputs, nFrames);
}

void IPlugAPIBase::ProcessBuffers(sample** inputs, sample** outputs, int nOutputs, int nFrames)
{
  // Stays in force until the function returns, so it covers the ProcessMidiMsg calls as well as
  // ProcessBlock.
  ScopedFlushDenormals flush;

  IMidiMsg msg;
  // Drained before the checks below, so editor MIDI is delivered even in a call that renders
  // nothing.
  while (mMidiFromUI.Pop(msg))
  {
    // Played on the editor between blocks: it belongs to the start of this block.
    msg.mOffset = 0;
    ProcessMidiMsg(msg);
  }

  if (nFrames <= 0 || !outputs) return;
  for (int c = 0; c < nOutputs; ++c)
  {
    // Channels before a null one have already been zeroed when this returns.
    if (!outputs[c]) return;
    std::fill(outputs[c], outputs[c] + nFrames, 0.0);
  }
  ProcessBlock(inputs, outputs, nFrames);
}

// ---- Idle step -----------------------------------------------------------------------------------

void IPlugAPIBase::OnIdleTick()
{
  ParamChangeMsg change;
  while (mParamChangesToUI.Pop(change))
  {
    // Taken before the value is read: a change made after this point queues a new entry, and one
    // made before it is seen in the value.
    const uint8_t bit = change.mInformHost ? kPendingFromPlugin : kPendingFromHost;
    mPendingToUI[static_cast<size_t>(change.mIdx)].fetch_and(static_cast<uint8_t>(~bit), std::memory_order_acq_rel);
    const double normalized = GetParam(change.mIdx)->GetNormalized();
    if (change.mInformHost) InformHostOfParamChange(change.mIdx, normalized);
    SendParameterValueToView(change.mIdx, normalized);
    OnParamChangeUI(change.mIdx, change.mInformHost ? kDelegate : kHost);
  }

  // The flag is lowered before the scan. A mark set during the scan raises it again, so the next
  // step looks once more, at worst finding nothing.
  if (mDeferredToUI.exchange(false, std::memory_order_acq_rel))
  {
    for (int i = 0; i < NParams(); ++i)
    {
      // Clears just its own bit and tests the earlier value: 5 (host and other thread) becomes 1,
      // and the queued host entry keeps its mark.
      if (!(mPendingToUI[static_cast<size_t>(i)].fetch_and(static_cast<uint8_t>(~kPendingFromOtherThread),
                                                           std::memory_order_acq_rel) &
            kPendingFromOtherThread))
        continue;
      SendParameterValueToView(i, GetParam(i)->GetNormalized());
      OnParamChangeUI(i, kDelegate);
    }
  }

  IMidiMsg msg;
  while (mMidiToUI.Pop(msg)) SendMidiMsgFromDelegate(msg);

  OnIdle();
}

} // namespace iplug
