/*
 * Answers the host's calls on one object that serves as both component and controller: reference
 * counting, buses, state, parameters and edit notifications. Between initialize and terminate it
 * may hold a host context, a component handler and a run loop timer, and a null pointer marks each
 * as absent. Idle steps come from that timer or from the editor's, and mEditorTimerActive decides
 * which one counts. A parameter id falls into one of three ranges (plug-in parameters, bypass,
 * hidden MIDI controllers), and most controller methods branch in that order. State is written
 * with the bypass flag last and read back in the same order.
 */
#include "IPlugVST3.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "CPluginFactory.h"

namespace iplug {

using namespace vst3;

namespace {

// Shared by all instances in the process. While it is null, createView returns no view.
std::atomic<IPlugVST3::EditorViewFactory> gEditorViewFactory{nullptr};

// A stream larger than this is not a state of ours; reading stops there.
constexpr int64_t kMaxStateBytes = 64 * 1024 * 1024;

} // namespace

// ---- Idle timer ---------------------------------------------------------------------------

tresult detail::VST3IdleTimer::queryInterface(const TUID iid, void** obj)
{
  if (!obj)
    return kInvalidArgument;
  if (FUnknown::iid.Matches(iid) || ITimerHandler::iid.Matches(iid))
  {
    // The count does not govern lifetime: the timer is a member of its plug-in and its release
    // only decrements, so a reference held here does not keep the plug-in alive.
    addRef();
    *obj = static_cast<ITimerHandler*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

void detail::VST3IdleTimer::onTimer()
{
  // The host timer stays registered while the editor is open; its ticks do nothing then, so the
  // idle step is not driven by two timers at once.
  if (!mPlug.mEditorTimerActive.load(std::memory_order_relaxed))
    mPlug.RunIdleTick();
}

// ---- Life cycle ---------------------------------------------------------------------------

IPlugVST3::IPlugVST3(const InstanceInfo& info, const Config& config)
: IPlugAPIBase(info, config)
, mSentThroughProcess(size_t(std::max(config.nParams, 0)))
, mMidiParamValues(size_t(kVST3NumMidiParams))
{
  // Values are stored at channel * kVST3MidiCtrls + controller. Pitch bend rests at its centre,
  // the same 0.5 that getParameterInfo reports as default; the other controllers start at 0.
  for (int ch = 0; ch < kVST3MidiChannels; ++ch)
    mMidiParamValues[size_t(ch * kVST3MidiCtrls + kPitchBend)].store(0.5f);
  // Sized to match the initial value of mMaxBlock.
  for (auto& buf : mScratch)
    buf.assign(size_t(kVST3DefaultMaxBlock), 0.0);
}

IPlugVST3::~IPlugVST3()
{
  // The run loop holds a pointer to mIdleTimer, a member of this object, so it must be
  // unregistered before the members go. After terminate the pointers are already null and nothing
  // here runs twice.
  StopHostTimer();
  if (mComponentHandler)
    mComponentHandler->release();
  if (mHostContext)
    mHostContext->release();
}

void IPlugVST3::SetEditorViewFactory(EditorViewFactory factory) { gEditorViewFactory.store(factory); }

void IPlugVST3::SetEditorTimerActive(bool active)
{
  // Catching up happens just on the change from inactive to active. The idle step runs first and
  // the current values follow, so an older queued value cannot be the last one the view receives.
  if (active && !mEditorTimerActive.load(std::memory_order_relaxed))
  {
    RunIdleTick();
    for (int i = 0; i < NParams(); ++i)
      SendParameterValueToView(i, GetParam(i)->GetNormalized());
  }
  mEditorTimerActive.store(active, std::memory_order_relaxed);
}

int64_t IPlugVST3::MonotonicNs()
{
  // The monotonic clock does not jump when the wall clock is set, so differences between two
  // readings stay meaningful. For example, 2 s and 5 ns give 2000000005.
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts); // served by the vDSO: safe on the audio thread
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void IPlugVST3::RunIdleTick()
{
  mLastIdleNs.store(MonotonicNs(), std::memory_order_relaxed);
  // InformHostOfParamChange reads this flag to tell changes delivered by the idle step from direct
  // edits, so it must enclose the whole OnIdleTick call and nothing else.
  mInIdleTick = true;
  OnIdleTick();
  mInIdleTick = false;
}

bool IPlugVST3::EditorResizeFromUI(int viewWidth, int viewHeight, bool needsPlatformResize)
{
  IPlugAPIBase::EditorResizeFromUI(viewWidth, viewHeight, needsPlatformResize);
  // The base class is told of the new size in every case; the host is asked only when a platform
  // resize is needed and a view has installed its function. Otherwise the answer is false.
  return needsPlatformResize && mEditorResizeFunc ? mEditorResizeFunc(viewWidth, viewHeight) : false;
}

tresult IPlugVST3::queryInterface(const TUID iid, void** obj)
{
  if (!obj)
    return kInvalidArgument;
  void* found = nullptr;
  // Several bases derive from FUnknown, so a plain conversion would be ambiguous. Answering
  // FUnknown through IComponent every time gives hosts one stable pointer for comparing identity.
  // Each cast also adjusts the address to the right base, which the void pointer could not do
  // later.
  if (FUnknown::iid.Matches(iid) || vst3::IPluginBase::iid.Matches(iid) || IComponent::iid.Matches(iid))
    found = static_cast<IComponent*>(this);
  else if (IAudioProcessor::iid.Matches(iid))
    found = static_cast<IAudioProcessor*>(this);
  else if (IProcessContextRequirements::iid.Matches(iid))
    found = static_cast<IProcessContextRequirements*>(this);
  else if (IEditController::iid.Matches(iid))
    found = static_cast<IEditController*>(this);
  else if (IEditController2::iid.Matches(iid))
    found = static_cast<IEditController2*>(this);
  else if (IMidiMapping::iid.Matches(iid) && DoesMIDIIn())
    found = static_cast<IMidiMapping*>(this);
  else if (IConnectionPoint::iid.Matches(iid))
    found = static_cast<IConnectionPoint*>(this);
  if (!found)
  {
    *obj = nullptr;
    return kNoInterface;
  }
  addRef();
  *obj = found;
  return kResultOk;
}

uint32 IPlugVST3::addRef() { return ++mRefCount; }

uint32 IPlugVST3::release()
{
  // The count is kept in a local because the member no longer exists after the delete. It starts
  // at 1, so the creator owns the first reference.
  const uint32 count = --mRefCount;
  if (count == 0)
    delete this;
  return count;
}

tresult IPlugVST3::initialize(FUnknown* context)
{
  // A single-component host may initialize both sides of this one object.
  if (mHostContext)
    return kResultOk;
  // With a null context mHostContext stays null, so a repeated call gets past the check above;
  // StartHostTimer itself then prevents a second registration.
  if (context)
  {
    context->addRef();
    mHostContext = context;
  }
  StartHostTimer();
  return kResultOk;
}

tresult IPlugVST3::terminate()
{
  // Each pointer is nulled after its release, so the destructor does not release it again, and
  // clearing mHostContext lets a later initialize take effect.
  StopHostTimer();
  if (mComponentHandler)
    mComponentHandler->release();
  mComponentHandler = nullptr;
  if (mHostContext)
    mHostContext->release();
  mHostContext = nullptr;
  return kResultOk;
}

void IPlugVST3::StartHostTimer()
{
  if (mHostRunLoop)
    return;
  // The run loop arrives with a reference for us, kept for as long as the timer is registered. If
  // registration fails it is given back, so a non-null mHostRunLoop means a registered timer.
  mHostRunLoop = CPluginFactory::AcquireHostRunLoop();
  if (mHostRunLoop && mHostRunLoop->registerTimer(&mIdleTimer, IDLE_TIMER_RATE) != kResultOk)
  {
    mHostRunLoop->release();
    mHostRunLoop = nullptr;
  }
}

void IPlugVST3::StopHostTimer()
{
  if (!mHostRunLoop)
    return;
  // Unregister first: our reference may be the one that keeps the run loop alive.
  mHostRunLoop->unregisterTimer(&mIdleTimer);
  mHostRunLoop->release();
  mHostRunLoop = nullptr;
}

// ---- IComponent ---------------------------------------------------------------------------

tresult IPlugVST3::getControllerClassId(TUID)
{
  // The controller is this object: hosts find it through queryInterface.
  return kNotImplemented;
}

tresult IPlugVST3::setIoMode(IoMode) { return kResultOk; }

int32 IPlugVST3::getBusCount(MediaType type, BusDirection dir)
{
  // There is at most one bus per media type and direction, and other media types have none.
  if (type == kAudio)
    return (dir == kInput ? MaxNChannels(false) : MaxNChannels(true)) > 0 ? 1 : 0;
  if (type == kEvent)
    return (dir == kInput ? DoesMIDIIn() : DoesMIDIOut()) ? 1 : 0;
  return 0;
}

tresult IPlugVST3::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus)
{
  // The second test refuses a bus the configuration lacks: with a count of 0, index 0 fails
  // because 0 >= 0.
  if (index != 0 || index >= getBusCount(type, dir))
    return kInvalidArgument;
  // Hosts compare repeated answers byte for byte.
  std::memset(&bus, 0, sizeof(bus));
  bus.mediaType = type;
  bus.direction = dir;
  bus.busType = kMain;
  bus.flags = BusInfo::kDefaultActive;
  if (type == kAudio)
  {
    bus.channelCount = dir == kInput ? MaxNChannels(false) : MaxNChannels(true);
    CopyToUTF16(bus.name, dir == kInput ? "Input" : "Output", 128);
  }
  else
  {
    bus.channelCount = kVST3MidiChannels;
    CopyToUTF16(bus.name, dir == kInput ? "MIDI Input" : "MIDI Output", 128);
  }
  return kResultOk;
}

tresult IPlugVST3::getRoutingInfo(RoutingInfo&, RoutingInfo&) { return kNotImplemented; }

tresult IPlugVST3::activateBus(MediaType type, BusDirection dir, int32 index, TBool state)
{
  // The range checks must come first, since type and dir index mBusActive below.
  if (type < 0 || type > kEvent || dir < 0 || dir > kOutput || index != 0 || getBusCount(type, dir) == 0)
    return kInvalidArgument;
  mBusActive[type][dir][0] = state != 0;
  return kResultOk;
}

tresult IPlugVST3::setActive(TBool)
{
  // Starting and stopping both reset the plug-in: no block runs in between.
  ResetProcessing(GetSampleRate(), mMaxBlock);
  return kResultOk;
}

// ---- State --------------------------------------------------------------------------------

tresult IPlugVST3::GetComponentStateForHost(IBStream* state)
{
  if (!state)
    return kInvalidArgument;
  IByteChunk chunk;
  if (!SerializeState(chunk))
    return kResultFalse;
  // The flag goes after the serialized state because SetComponentStateFromHost looks for it at the
  // position where UnserializeState stopped.
  const int32 bypass = GetBypassed() ? 1 : 0;
  chunk.Put(&bypass);
  int32 written = 0;
  // A short write counts as failure, as the host would otherwise keep a truncated state.
  if (chunk.Size() > 0 && (state->write(chunk.GetData(), chunk.Size(), &written) != kResultOk || written != chunk.Size()))
    return kResultFalse;
  return kResultOk;
}

tresult IPlugVST3::SetComponentStateFromHost(IBStream* state)
{
  if (!state)
    return kInvalidArgument;
  // Read to the end of the stream; its size is not known in advance.
  IByteChunk chunk;
  uint8_t buf[16384];
  for (;;)
  {
    // An error and an end of stream both just end the loop; what was read so far is still parsed.
    // With full reads of 16384 bytes the size limit is reached after 4096 passes.
    int32 got = 0;
    if (state->read(buf, int32(sizeof(buf)), &got) != kResultOk || got <= 0)
      break;
    chunk.PutBytes(buf, std::min<int32>(got, int32(sizeof(buf))));
    if (chunk.Size() >= kMaxStateBytes)
      break;
  }
  // A negative position means the state was refused; the bypass flag is then left alone and the
  // host is not notified.
  const int pos = UnserializeState(chunk, 0);
  if (pos < 0)
    return kResultFalse;
  int32 bypass = 0;
  // If no flag can be read at that position, the current bypass setting stays and the state still
  // counts as loaded.
  if (chunk.Get(&bypass, pos) >= 0)
    mBypassed.store(bypass != 0, std::memory_order_relaxed);
  // The values changed without passing through the host's parameter calls, so it is asked to read
  // them again.
  if (mComponentHandler)
    mComponentHandler->restartComponent(kParamValuesChanged);
  return kResultOk;
}

// The controller side keeps nothing of its own: the component state has it all.
tresult IPlugVST3::GetControllerStateForHost(IBStream* state) { return state ? kResultOk : kInvalidArgument; }
tresult IPlugVST3::SetControllerStateFromHost(IBStream* state) { return state ? kResultOk : kInvalidArgument; }

tresult IPlugVST3::setComponentState(IBStream* state)
{
  // The component's setState on this same object has already applied it.
  return state ? kResultOk : kInvalidArgument;
}

// ---- Controller ---------------------------------------------------------------------------

bool IPlugVST3::ValidParamID(ParamID id) const
{
  // After this check, callers that have ruled out the first two ranges treat the id as a MIDI
  // parameter without testing again, and setParamNormalized uses it to index mMidiParamValues.
  return id < ParamID(NParams()) || id == kBypassParamID || (DoesMIDIIn() && IsVST3MidiParamID(id));
}

// Indices run through the plug-in's parameters, then the bypass, then the MIDI parameters. With 10
// parameters, index 10 is the bypass and 11 the first MIDI one; from the bypass on, the id is not
// the index.
int32 IPlugVST3::getParameterCount() { return NParams() + 1 + (DoesMIDIIn() ? kVST3NumMidiParams : 0); }

tresult IPlugVST3::getParameterInfo(int32 paramIndex, ParameterInfo& info)
{
  if (paramIndex < 0 || paramIndex >= getParameterCount())
    return kInvalidArgument;
  std::memset(&info, 0, sizeof(info));
  info.unitId = kRootUnitId;
  if (paramIndex < NParams())
  {
    const IParam* p = GetParam(paramIndex);
    info.id = ParamID(paramIndex);
    CopyToUTF16(info.title, p->GetName(), 128);
    CopyToUTF16(info.shortTitle, p->GetName(), 128);
    CopyToUTF16(info.units, p->GetLabel(), 128);
    // A step count of 0 tells the host that the parameter is continuous.
    info.stepCount = std::max(p->GetNumSteps(), 0);
    info.defaultNormalizedValue = p->GetDefault(true);
    if (p->GetCanAutomate())
      info.flags |= ParameterInfo::kCanAutomate;
    if (p->Type() == IParam::kTypeEnum || p->Type() == IParam::kTypeBool)
      info.flags |= ParameterInfo::kIsList;
    if (!info.title[0])
      CopyToUTF16(info.title, "Parameter", 128); // hosts reject empty titles
    return kResultOk;
  }
  if (paramIndex == NParams())
  {
    info.id = kBypassParamID;
    CopyToUTF16(info.title, "Bypass", 128);
    CopyToUTF16(info.shortTitle, "Bypass", 128);
    info.stepCount = 1;
    info.defaultNormalizedValue = 0.0;
    info.flags = ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass;
    return kResultOk;
  }
  // With 10 parameters, index 11 gives midiIdx 0, hence channel 0 and controller 0, titled "MIDI
  // CC 0 Ch 1": channels are counted from 0 in ids and from 1 in titles.
  const int midiIdx = paramIndex - NParams() - 1;
  const int channel = midiIdx / kVST3MidiCtrls;
  const int ctrl = midiIdx % kVST3MidiCtrls;
  info.id = VST3MidiParamID(channel, ctrl);
  char title[64];
  if (ctrl == kAfterTouch)
    std::snprintf(title, sizeof(title), "MIDI Channel Pressure Ch %d", channel + 1);
  else if (ctrl == kPitchBend)
    std::snprintf(title, sizeof(title), "MIDI Pitch Bend Ch %d", channel + 1);
  else
    std::snprintf(title, sizeof(title), "MIDI CC %d Ch %d", ctrl, channel + 1);
  CopyToUTF16(info.title, title, 128);
  CopyToUTF16(info.shortTitle, title, 128);
  info.defaultNormalizedValue = ctrl == kPitchBend ? 0.5 : 0.0;
  info.flags = ParameterInfo::kIsReadOnly | ParameterInfo::kIsHidden;
  return kResultOk;
}

tresult IPlugVST3::getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string)
{
  if (!string || !ValidParamID(id))
    return kInvalidArgument;
  const double n = IParam::ConstrainNormalized(valueNormalized);
  if (id < ParamID(NParams()))
  {
    WDL_String text;
    GetParam(int(id))->GetDisplay(n, true, text, true);
    CopyToUTF16(string, text.Get(), 128);
  }
  else if (id == kBypassParamID)
    CopyToUTF16(string, n >= 0.5 ? "On" : "Off", 128);
  else
  {
    char text[32];
    // Adding 0.5 rounds to the nearest step: 0.5 gives 63.5 + 0.5 and shows 64, and 1.0 shows 127.
    std::snprintf(text, sizeof(text), "%d", int(n * 127.0 + 0.5));
    CopyToUTF16(string, text, 128);
  }
  return kResultOk;
}

tresult IPlugVST3::getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized)
{
  if (!string || !ValidParamID(id))
    return kInvalidArgument;
  char text[512];
  CopyFromUTF16(text, string, sizeof(text));
  if (id < ParamID(NParams()))
  {
    const IParam* p = GetParam(int(id));
    double value = 0.0;
    // The lookup only decides whether the text must also pass the number test; StringToValue does
    // the conversion in both cases.
    if (!p->MapDisplayText(text, &value))
    {
      // Only a number (with or without the unit) counts; anything else is refused.
      char* end = nullptr;
      // The number itself is not used. An unmoved end pointer means no number was found, as with
      // "abc", while "-3.5 dB" passes. The finite test is needed because strtod also accepts "inf"
      // and "nan".
      const double v = std::strtod(text, &end);
      if (end == text || !std::isfinite(v))
        return kResultFalse;
    }
    valueNormalized = p->ToNormalized(p->StringToValue(text));
    return kResultOk;
  }
  if (id == kBypassParamID)
  {
    // The match is exact and case-sensitive, and covers the two words getParamStringByValue
    // produces.
    if (!std::strcmp(text, "On") || !std::strcmp(text, "1"))
      valueNormalized = 1.0;
    else if (!std::strcmp(text, "Off") || !std::strcmp(text, "0"))
      valueNormalized = 0.0;
    else
      return kResultFalse;
    return kResultOk;
  }
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  if (end == text || !std::isfinite(v))
    return kResultFalse;
  // The text is on the 0 to 127 scale, pitch bend included: 64 gives about 0.504, and 200 is held
  // at 1.0.
  valueNormalized = std::clamp(v / 127.0, 0.0, 1.0);
  return kResultOk;
}

ParamValue IPlugVST3::normalizedParamToPlain(ParamID id, ParamValue valueNormalized)
{
  if (id < ParamID(NParams()))
    return GetParam(int(id))->FromNormalized(valueNormalized);
  if (id == kBypassParamID)
    return IParam::ConstrainNormalized(valueNormalized) >= 0.5 ? 1.0 : 0.0;
  // Not rounded, so that plainParamToNormalized can undo it: 0.5 becomes 63.5 here and 0.5 again
  // there, though the display text says 64.
  return IParam::ConstrainNormalized(valueNormalized) * 127.0;
}

ParamValue IPlugVST3::plainParamToNormalized(ParamID id, ParamValue plainValue)
{
  if (id < ParamID(NParams()))
    return GetParam(int(id))->ToNormalized(plainValue);
  if (id == kBypassParamID)
    return plainValue >= 0.5 ? 1.0 : 0.0;
  return IParam::ConstrainNormalized(plainValue / 127.0);
}

ParamValue IPlugVST3::getParamNormalized(ParamID id)
{
  if (id < ParamID(NParams()))
    return GetParam(int(id))->GetNormalized();
  if (id == kBypassParamID)
    return GetBypassed() ? 1.0 : 0.0;
  // The id test guards the array index; an id outside all ranges reads as 0.
  if (DoesMIDIIn() && IsVST3MidiParamID(id))
    return mMidiParamValues[id - kMidiParamBase].load(std::memory_order_relaxed);
  return 0.0;
}

tresult IPlugVST3::setParamNormalized(ParamID id, ParamValue value)
{
  if (!ValidParamID(id))
    return kInvalidArgument;
  const double n = IParam::ConstrainNormalized(value);
  if (id < ParamID(NParams()))
  {
    // The host's controller-side copy of a value; the processor gets the same value
    // through process(). Only a real change reaches the plug-in and the editor here.
    IParam* p = GetParam(int(id));
    // Comparing the stored value before and after, rather than the incoming one, means that input
    // which leaves the parameter where it was triggers no callbacks.
    const double before = p->Value();
    p->SetNormalized(n);
    if (p->Value() != before)
    {
      OnParamChange(int(id), kHost, -1);
      SendParameterValueFromDelegate(int(id), p->GetNormalized(), true);
    }
  }
  else if (id == kBypassParamID)
    mBypassed.store(n >= 0.5, std::memory_order_relaxed);
  else
    mMidiParamValues[id - kMidiParamBase].store(float(n), std::memory_order_relaxed);
  return kResultOk;
}

tresult IPlugVST3::setComponentHandler(IComponentHandler* handler)
{
  if (handler == mComponentHandler)
    return kResultOk;
  // The new handler is referenced before the old one is dropped. Null is accepted: it clears the
  // handler, and the notification methods below then do nothing.
  if (handler)
    handler->addRef();
  if (mComponentHandler)
    mComponentHandler->release();
  mComponentHandler = handler;
  return kResultOk;
}

IPlugView* IPlugVST3::createView(FIDString name)
{
  if (!name || std::strcmp(name, ViewType::kEditor) != 0 || !HasUI())
    return nullptr;
  // Loaded once, so that the null test and the call use the same pointer even if the factory is
  // replaced meanwhile.
  const EditorViewFactory factory = gEditorViewFactory.load();
  return factory ? factory(*this) : nullptr;
}

tresult IPlugVST3::setKnobMode(KnobMode mode)
{
  // Known modes are declined as unsupported; values outside 0 to 2 are reported as bad arguments.
  return mode >= 0 && mode <= 2 ? kResultFalse : kInvalidArgument;
}

tresult IPlugVST3::getMidiControllerAssignment(int32 busIndex, int16 channel, CtrlNumber midiControllerNumber,
                                               ParamID& id)
{
  if (!DoesMIDIIn() || busIndex != 0 || channel < 0 || channel >= kVST3MidiChannels || midiControllerNumber < 0 ||
      midiControllerNumber >= kVST3MidiCtrls)
    return kResultFalse;
  // This is the same id getParameterInfo lists for the hidden parameter, so the host can deliver
  // the controller as an ordinary parameter change. On refusal id is left untouched.
  id = VST3MidiParamID(channel, midiControllerNumber);
  return kResultTrue;
}

tresult IPlugVST3::connect(IConnectionPoint* other) { return other ? kResultTrue : kInvalidArgument; }
tresult IPlugVST3::disconnect(IConnectionPoint* other) { return other ? kResultTrue : kInvalidArgument; }

// ---- Host hooks of the plug-in base (main thread) ------------------------------------------

void IPlugVST3::InformHostOfParamChange(int paramIdx, double normalizedValue)
{
  // Inside the idle step this is a change the plug-in made itself. One idle entry stands for
  // all changes since the last step, so what matters is whether the newest one reached the
  // host with a block's output changes already.
  if (mInIdleTick && paramIdx >= 0 && size_t(paramIdx) < mSentThroughProcess.size() &&
      mSentThroughProcess[size_t(paramIdx)].exchange(false, std::memory_order_relaxed))
    return;
  // Direct edits arrive here without touching the mark. In an idle step the exchange above
  // consumes it, so one report is skipped and the next goes through unless a block has set the
  // mark again.
  if (mComponentHandler)
    mComponentHandler->performEdit(ParamID(paramIdx), normalizedValue);
}

void IPlugVST3::BeginInformHostOfParamChange(int paramIdx)
{
  // Begin and end enclose the performEdit calls of one gesture, which lets the host record them as
  // a single edit.
  if (mComponentHandler)
    mComponentHandler->beginEdit(ParamID(paramIdx));
}

void IPlugVST3::EndInformHostOfParamChange(int paramIdx)
{
  if (mComponentHandler)
    mComponentHandler->endEdit(ParamID(paramIdx));
}

void IPlugVST3::InformHostOfPresetChange()
{
  // One request to re-read all values replaces a separate edit for each parameter.
  if (mComponentHandler)
    mComponentHandler->restartComponent(kParamValuesChanged);
}

void IPlugVST3::DirtyParametersFromUI()
{
  if (mComponentHandler)
    mComponentHandler->restartComponent(kParamValuesChanged);
}

} // namespace iplug
