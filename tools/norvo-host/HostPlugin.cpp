/*
 * Drives one plug-in instance through its life. Create makes the component and finds or makes its
 * controller, Start fixes the sample format and block size and activates processing, and Process
 * then runs blocks over the shared input and output lists. Stop and Destroy undo these steps in
 * reverse. Start, the state calls and the parameter calls use the interface pointers unchecked, so
 * they need a successful Create first.
 */
#include "HostPlugin.h"

#include <cstdio>
#include <cstring>

namespace norvohost {

using namespace vst3;

std::string ToUTF8(const char16* s)
{
  char buf[1024];
  CopyFromUTF16(buf, s, sizeof(buf));
  return buf;
}

std::string UidToString(const char* tuid)
{
  std::string out;
  char hex[3];
  for (int i = 0; i < 16; ++i)
  {
    // The cast to uint8_t keeps a negative char from being sign-extended: byte 0xF0 must print as
    // "F0", not as the first two digits of "FFFFFFF0".
    std::snprintf(hex, sizeof(hex), "%02X", unsigned(uint8_t(tuid[i])));
    out += hex;
  }
  return out;
}

// Returns null when obj is null or refuses the interface. Otherwise the pointer carries its own
// reference, which the caller must release.
template <class T>
static T* Query(FUnknown* obj)
{
  void* p = nullptr;
  if (obj && obj->queryInterface(T::iid.Data(), &p) == kResultOk)
    return static_cast<T*>(p);
  return nullptr;
}

bool HostPlugin::Create(HostModule& module, std::string& error)
{
  Destroy();
  IPluginFactory* factory = module.Factory();
  if (!factory)
  {
    error = "no factory";
    return false;
  }
  const int32 n = factory->countClasses();
  // A class of another category, or one that cannot be instantiated, is passed over. The loop ends
  // at the first component made.
  for (int32 i = 0; i < n && !mComponent; ++i)
  {
    PClassInfo ci{};
    if (factory->getClassInfo(i, &ci) != kResultOk || std::strcmp(ci.category, kVstAudioEffectClass) != 0)
      continue;
    void* obj = nullptr;
    if (factory->createInstance(ci.cid, IComponent::iid.Data(), &obj) == kResultOk && obj)
    {
      mComponent = static_cast<IComponent*>(obj);
      mClassId = UidToString(ci.cid);
    }
  }
  if (!mComponent)
  {
    error = "the factory made no audio module";
    return false;
  }
  if (mComponent->initialize(static_cast<IHostApplication*>(&mApp)) != kResultOk)
  {
    error = "initialize failed";
    // The component never got initialized, so it is only released here. Destroy would also call
    // terminate on it.
    mComponent->release();
    mComponent = nullptr;
    return false;
  }
  mProcessor = Query<IAudioProcessor>(mComponent);
  mController = Query<IEditController>(mComponent);
  // When the component answers for IEditController itself, both pointers lead to one plug-in
  // object. Destroy needs this flag to terminate that object just once.
  mSingleComponent = mController != nullptr;
  if (!mController)
  {
    // Otherwise the controller is a class of its own, named by the component and made by the same
    // factory. It needs its own initialize call.
    TUID cid{};
    void* obj = nullptr;
    if (mComponent->getControllerClassId(cid) == kResultOk &&
        factory->createInstance(cid, IEditController::iid.Data(), &obj) == kResultOk && obj)
    {
      mController = static_cast<IEditController*>(obj);
      mController->initialize(static_cast<IHostApplication*>(&mApp));
    }
  }
  if (!mProcessor || !mController)
  {
    error = "the module lacks an audio processor or a controller";
    // Destroy copes with whichever of the pointers are still null, so it can clean up this
    // half-built state.
    Destroy();
    return false;
  }
  mController->setComponentHandler(&mHandler);
  mMidiMapping = Query<IMidiMapping>(mController);
  return true;
}

// Processing stops and the handler is detached before anything is terminated, so the controller is
// told to drop mHandler first. Both terminate calls come before the last references are released,
// because the objects must still exist to receive them. Safe to repeat, as the pointers end up
// null.
void HostPlugin::Destroy()
{
  Stop();
  if (mController)
    mController->setComponentHandler(nullptr);
  if (mMidiMapping)
    mMidiMapping->release();
  mMidiMapping = nullptr;
  if (mController && !mSingleComponent)
    mController->terminate();
  if (mComponent)
    mComponent->terminate();
  if (mController)
    mController->release();
  if (mProcessor)
    mProcessor->release();
  if (mComponent)
    mComponent->release();
  mController = nullptr;
  mProcessor = nullptr;
  mComponent = nullptr;
}

bool HostPlugin::Start(double sampleRate, int maxBlock, int sampleSize, std::string& error)
{
  // Setup is only allowed while the component is inactive, so a running instance is stopped first.
  Stop();
  mSampleRate = sampleRate;
  mMaxBlock = maxBlock;
  mSampleSize = sampleSize;
  if (mProcessor->canProcessSampleSize(sampleSize) != kResultTrue)
  {
    error = "the sample size is not supported";
    return false;
  }
  // Asks for no inputs and one stereo output, matching the single two-channel bus that Process
  // passes.
  SpeakerArrangement out = SpeakerArr::kStereo;
  mProcessor->setBusArrangements(nullptr, 0, &out, 1);
  ProcessSetup setup{kRealtime, sampleSize, maxBlock, sampleRate};
  if (mProcessor->setupProcessing(setup) != kResultOk)
  {
    error = "setupProcessing failed";
    return false;
  }
  // Buses are switched on before setActive, for audio and events in both directions.
  for (MediaType type : {kAudio, kEvent})
    for (BusDirection dir : {kInput, kOutput})
      for (int32 i = 0; i < mComponent->getBusCount(type, dir); ++i)
        mComponent->activateBus(type, dir, i, 1);
  if (mComponent->setActive(1) != kResultOk)
  {
    error = "setActive failed";
    return false;
  }
  // Set only after setActive succeeded, so that Stop never deactivates a component that was not
  // active.
  mActive = true;
  mProcessor->setProcessing(1);
  // Both precisions get full-size buffers, since Process takes pointers to both before choosing
  // one.
  for (int c = 0; c < 2; ++c)
  {
    mBuf32[c].assign(size_t(maxBlock), 0.f);
    mBuf64[c].assign(size_t(maxBlock), 0.0);
  }
  // A fresh context puts the song position back to zero on each Start, at 120 BPM and not playing.
  mContext = ProcessContext{};
  mContext.sampleRate = sampleRate;
  SetTransport(120.0, false);
  return true;
}

void HostPlugin::Stop()
{
  if (!mActive)
    return;
  mProcessor->setProcessing(0);
  mComponent->setActive(0);
  mActive = false;
}

void HostPlugin::SetTransport(double tempo, bool playing)
{
  mContext.tempo = tempo;
  // The flags tell the plug-in which context fields it may read. The whole state word is replaced,
  // so flags set through Context() are lost.
  mContext.state = ProcessContext::kTempoValid | ProcessContext::kProjectTimeMusicValid |
                   ProcessContext::kTimeSigValid | (playing ? ProcessContext::kPlaying : 0u);
  mContext.timeSigNumerator = 4;
  mContext.timeSigDenominator = 4;
}

tresult HostPlugin::Process(int nFrames)
{
  // The buffers and the plug-in's setup both stop at mMaxBlock, so a longer request is shortened
  // and the rest is not carried over.
  if (nFrames > mMaxBlock)
    nFrames = mMaxBlock;
  float* ch32[2] = {mBuf32[0].data(), mBuf32[1].data()};
  double* ch64[2] = {mBuf64[0].data(), mBuf64[1].data()};
  AudioBusBuffers out{};
  out.numChannels = 2;
  if (mSampleSize == kSample64)
    out.channelBuffers64 = ch64;
  else
    out.channelBuffers32 = ch32;

  // Outputs are cleared before the call and inputs after it, so the caller can read this block's
  // output until the next Process, while queued input is used once.
  mOutChanges.Clear();
  mOutEvents.Clear();
  ProcessData data{};
  data.processMode = kRealtime;
  data.symbolicSampleSize = mSampleSize;
  data.numSamples = nFrames;
  data.numOutputs = 1;
  data.outputs = &out;
  data.inputParameterChanges = &mInChanges;
  data.outputParameterChanges = &mOutChanges;
  data.inputEvents = &mInEvents;
  data.outputEvents = &mOutEvents;
  data.processContext = mUseContext ? &mContext : nullptr;
  const tresult result = mProcessor->process(data);

  mInChanges.Clear();
  mInEvents.Clear();
  mContext.projectTimeSamples += nFrames;
  // Frames become seconds, then quarter notes: 480 frames at 48000 Hz and 120 BPM are 0.01 s, or
  // 0.02 quarters.
  mContext.projectTimeMusic += nFrames / mSampleRate * mContext.tempo / 60.0;
  return result;
}

// ch must be 0 or 1 and i below the block size given to Start. Nothing is range-checked here.
double HostPlugin::Out(int ch, int i) const
{
  return mSampleSize == kSample64 ? mBuf64[ch][size_t(i)] : double(mBuf32[ch][size_t(i)]);
}

// A refused getState gives an empty vector, which looks the same as a state with no bytes.
std::vector<uint8_t> HostPlugin::SaveState()
{
  MemoryStream stream;
  if (mComponent->getState(&stream) != kResultOk)
    return {};
  return stream.Data();
}

tresult HostPlugin::LoadState(const std::vector<uint8_t>& bytes)
{
  MemoryStream stream(bytes);
  const tresult result = mComponent->setState(&stream);
  // The component has moved the shared stream's position, so the controller needs it rewound to
  // read from the first byte. Only the component's result is returned.
  if (result == kResultOk)
  {
    // A host also hands the component state to the controller.
    stream.Rewind();
    mController->setComponentState(&stream);
  }
  return result;
}

std::vector<uint8_t> HostPlugin::SaveControllerState()
{
  MemoryStream stream;
  if (mController->getState(&stream) != kResultOk)
    return {};
  return stream.Data();
}

tresult HostPlugin::LoadControllerState(const std::vector<uint8_t>& bytes)
{
  MemoryStream stream(bytes);
  return mController->setState(&stream);
}

// Parameters whose info cannot be fetched are left out, so a position in the list need not equal
// the controller's index. Use info.id to address a parameter.
std::vector<ParameterInfo> HostPlugin::Params(bool includeHidden)
{
  std::vector<ParameterInfo> list;
  const int32 n = mController->getParameterCount();
  for (int32 i = 0; i < n; ++i)
  {
    ParameterInfo info{};
    if (mController->getParameterInfo(i, info) != kResultOk)
      continue;
    if (!includeHidden && (info.flags & ParameterInfo::kIsHidden))
      continue;
    list.push_back(info);
  }
  return list;
}

std::string HostPlugin::ParamText(ParamID id, double normalized)
{
  String128 text{};
  if (mController->getParamStringByValue(id, normalized, text) != kResultOk)
    return "";
  return ToUTF8(text);
}

} // namespace norvohost
