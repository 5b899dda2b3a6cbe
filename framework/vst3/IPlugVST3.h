#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "IPlugAPIBase.h"
#include "VST3ControllerInterfaces.h"
#include "VST3ParamIDs.h"
#include "VST3ProcessorInterfaces.h"
#include "VST3ViewInterfaces.h"

namespace iplug {

class IPlugVST3;

} // namespace iplug

/** Provided by the plug-in: makes one new instance (called under the factory's instance lock). */
iplug::IPlugVST3* MakePlug(const iplug::InstanceInfo& info);

namespace iplug {

namespace detail {

// IComponent and IEditController both declare setState/getState with one signature; these
// adaptors give each side its own function so that one object can be both.
class VST3ComponentSide : public vst3::IComponent {
public:
  vst3::tresult setState(vst3::IBStream* state) final { return SetComponentStateFromHost(state); }
  vst3::tresult getState(vst3::IBStream* state) final { return GetComponentStateForHost(state); }

protected:
  virtual vst3::tresult SetComponentStateFromHost(vst3::IBStream* state) = 0;
  virtual vst3::tresult GetComponentStateForHost(vst3::IBStream* state) = 0;
};

class VST3ControllerSide : public vst3::IEditController {
public:
  vst3::tresult setState(vst3::IBStream* state) final { return SetControllerStateFromHost(state); }
  vst3::tresult getState(vst3::IBStream* state) final { return GetControllerStateForHost(state); }

protected:
  virtual vst3::tresult SetControllerStateFromHost(vst3::IBStream* state) = 0;
  virtual vst3::tresult GetControllerStateForHost(vst3::IBStream* state) = 0;
};

// Drives the idle step from a host run loop; lives as long as its plug-in.
class VST3IdleTimer final : public vst3::ITimerHandler {
public:
  explicit VST3IdleTimer(IPlugVST3& plug) : mPlug(plug) {}
  vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override;
  vst3::uint32 addRef() override { return ++mRefs; }
  vst3::uint32 release() override { return --mRefs; }
  void onTimer() override;

private:
  IPlugVST3& mPlug;
  std::atomic<vst3::uint32> mRefs{1};
};

} // namespace detail

/**
 * A plug-in as one VST3 object: component, audio processor and edit controller at once.
 *
 * Host view of the plug-in:
 * - parameter ids 0..NParams()-1 are the plug-in's parameters; kBypassParamID is the bypass;
 *   MIDI controllers 0-127, channel pressure and pitch bend of each of the 16 channels are
 *   hidden parameters (VST3MidiParamID) that IMidiMapping hands out;
 * - buses: an audio input only when the configuration has inputs, one stereo output, one
 *   event input and (with MIDI out) one event output, 16 channels each;
 * - the component state is SerializeState followed by the bypass flag (int32).
 *
 * Per block the plug-in sees, in this order: OnParamChange for the last value of each
 * changed parameter; ProcessMidiMsg for the notes, polyphonic pressure and mapped
 * controllers, in offset order; ProcessBlock. MIDI sent with SendMidiMsg goes to the event
 * output, and SendParameterValueFromAPI on the audio thread to the output parameter changes.
 *
 * Idle: OnIdleTick runs from the editor's timer while the editor is open (the view calls
 * SetEditorTimerActive and RunIdleTick), otherwise from a timer on the run loop the host
 * offers through the factory's host context. When no idle step has run for a while and the
 * host tempo changes, OnIdle runs on the audio thread at the start of the block, so that the
 * tempo still reaches the engine: an OnIdle override must therefore be real-time safe.
 */
class IPlugVST3 : public IPlugAPIBase,
                  public detail::VST3ComponentSide,
                  public vst3::IAudioProcessor,
                  public vst3::IProcessContextRequirements,
                  public detail::VST3ControllerSide,
                  public vst3::IEditController2,
                  public vst3::IMidiMapping,
                  public vst3::IConnectionPoint {
public:
  IPlugVST3(const InstanceInfo& info, const Config& config);
  ~IPlugVST3() override;

  /** The factory's creation function: MakePlug, returned as its IAudioProcessor. Inline, so that only the
   *  module entry, which a bundle alone compiles, needs a MakePlug: libraries and tests built on this class
   *  make their instances themselves. */
  static vst3::FUnknown* CreateInstance()
  {
    IPlugVST3* plug = MakePlug(InstanceInfo{});
    return plug ? static_cast<vst3::IAudioProcessor*>(plug) : nullptr;
  }

  /** Editor seam: makes the view for createView("editor"), or returns null. */
  using EditorViewFactory = vst3::IPlugView* (*)(IPlugVST3& plug);
  static void SetEditorViewFactory(EditorViewFactory factory);

  /** For the editor view (main thread), once it is attached and its timer runs: the host-loop
      timer pauses meanwhile. Starting also catches the view up: what waited for an idle step
      is delivered, then every control gets its parameter's current value (while no timer ran,
      the newest changes may have been lost to a full queue). */
  void SetEditorTimerActive(bool active);
  /** One idle step (main thread): OnIdleTick, noted so that the audio thread knows a timer runs. */
  void RunIdleTick();
  /** For the editor view (main thread): while attached, it resizes the host window (through its
      IPlugFrame) when the editor asks for a new size; returns whether the host agreed. */
  using EditorResizeFunc = std::function<bool(int width, int height)>;
  void SetEditorResizeFunc(EditorResizeFunc func) { mEditorResizeFunc = std::move(func); }
  bool EditorResizeFromUI(int viewWidth, int viewHeight, bool needsPlatformResize) override;

  bool GetBypassed() const { return mBypassed.load(std::memory_order_relaxed); }
  vst3::IComponentHandler* GetComponentHandler() const { return mComponentHandler; }

  // FUnknown
  vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override;
  vst3::uint32 addRef() override;
  vst3::uint32 release() override;

  // IPluginBase (shared by the component and the controller side)
  vst3::tresult initialize(vst3::FUnknown* context) override;
  vst3::tresult terminate() override;

  // IComponent
  vst3::tresult getControllerClassId(vst3::TUID classId) override;
  vst3::tresult setIoMode(vst3::IoMode mode) override;
  vst3::int32 getBusCount(vst3::MediaType type, vst3::BusDirection dir) override;
  vst3::tresult getBusInfo(vst3::MediaType type, vst3::BusDirection dir, vst3::int32 index,
                           vst3::BusInfo& bus) override;
  vst3::tresult getRoutingInfo(vst3::RoutingInfo& inInfo, vst3::RoutingInfo& outInfo) override;
  vst3::tresult activateBus(vst3::MediaType type, vst3::BusDirection dir, vst3::int32 index,
                            vst3::TBool state) override;
  vst3::tresult setActive(vst3::TBool state) override;

  // IAudioProcessor
  vst3::tresult setBusArrangements(vst3::SpeakerArrangement* inputs, vst3::int32 numIns,
                                   vst3::SpeakerArrangement* outputs, vst3::int32 numOuts) override;
  vst3::tresult getBusArrangement(vst3::BusDirection dir, vst3::int32 index, vst3::SpeakerArrangement& arr) override;
  vst3::tresult canProcessSampleSize(vst3::int32 symbolicSampleSize) override;
  vst3::uint32 getLatencySamples() override;
  vst3::tresult setupProcessing(vst3::ProcessSetup& setup) override;
  vst3::tresult setProcessing(vst3::TBool state) override;
  vst3::tresult process(vst3::ProcessData& data) override;
  vst3::uint32 getTailSamples() override { return vst3::kNoTail; }

  // IProcessContextRequirements
  vst3::uint32 getProcessContextRequirements() override;

  // IEditController
  vst3::tresult setComponentState(vst3::IBStream* state) override;
  vst3::int32 getParameterCount() override;
  vst3::tresult getParameterInfo(vst3::int32 paramIndex, vst3::ParameterInfo& info) override;
  vst3::tresult getParamStringByValue(vst3::ParamID id, vst3::ParamValue valueNormalized,
                                      vst3::String128 string) override;
  vst3::tresult getParamValueByString(vst3::ParamID id, vst3::TChar* string,
                                      vst3::ParamValue& valueNormalized) override;
  vst3::ParamValue normalizedParamToPlain(vst3::ParamID id, vst3::ParamValue valueNormalized) override;
  vst3::ParamValue plainParamToNormalized(vst3::ParamID id, vst3::ParamValue plainValue) override;
  vst3::ParamValue getParamNormalized(vst3::ParamID id) override;
  vst3::tresult setParamNormalized(vst3::ParamID id, vst3::ParamValue value) override;
  vst3::tresult setComponentHandler(vst3::IComponentHandler* handler) override;
  vst3::IPlugView* createView(vst3::FIDString name) override;

  // IEditController2
  vst3::tresult setKnobMode(vst3::KnobMode mode) override;
  vst3::tresult openHelp(vst3::TBool) override { return vst3::kResultFalse; }
  vst3::tresult openAboutBox(vst3::TBool) override { return vst3::kResultFalse; }

  // IMidiMapping
  vst3::tresult getMidiControllerAssignment(vst3::int32 busIndex, vst3::int16 channel,
                                            vst3::CtrlNumber midiControllerNumber, vst3::ParamID& id) override;

  // IConnectionPoint: nothing to exchange, both sides are this object.
  vst3::tresult connect(vst3::IConnectionPoint* other) override;
  vst3::tresult disconnect(vst3::IConnectionPoint* other) override;
  vst3::tresult notify(vst3::IMessage*) override { return vst3::kResultFalse; }

  // IPlugAPIBase host hooks
  void InformHostOfParamChange(int paramIdx, double normalizedValue) override;
  void BeginInformHostOfParamChange(int paramIdx) override;
  void EndInformHostOfParamChange(int paramIdx) override;
  void InformHostOfPresetChange() override;
  void DirtyParametersFromUI() override;
  void SendParameterValueFromAPI(int paramIdx, double value, bool normalized) override;

protected:
  vst3::tresult SetComponentStateFromHost(vst3::IBStream* state) override;
  vst3::tresult GetComponentStateForHost(vst3::IBStream* state) override;
  vst3::tresult SetControllerStateFromHost(vst3::IBStream* state) override;
  vst3::tresult GetControllerStateForHost(vst3::IBStream* state) override;

private:
  struct BlockMidi {
    IMidiMsg msgs[kVST3MaxBlockMidi];
    int count = 0;
    bool Add(const IMidiMsg& msg);
  };

  void StartHostTimer();
  void StopHostTimer();
  void ApplyTransport(const vst3::ProcessContext* context);
  void ApplyParameterChanges(vst3::IParameterChanges* changes, int numSamples);
  void CollectEvents(vst3::IEventList* events, int numSamples);
  void SendOutputEvents(vst3::IEventList* events, int offsetBase, int numSamples);
  bool RendersInPlace(const vst3::ProcessData& data) const;
  void RenderChunk(vst3::ProcessData& data, int start, int nFrames, int& nextMidi);
  bool ValidParamID(vst3::ParamID id) const;
  static int64_t MonotonicNs();

  friend class detail::VST3IdleTimer;

  std::atomic<vst3::uint32> mRefCount{1};
  vst3::FUnknown* mHostContext = nullptr;
  vst3::IComponentHandler* mComponentHandler = nullptr;
  vst3::IRunLoop* mHostRunLoop = nullptr;
  detail::VST3IdleTimer mIdleTimer{*this};
  std::atomic<bool> mEditorTimerActive{false};
  EditorResizeFunc mEditorResizeFunc;
  std::atomic<int64_t> mLastIdleNs{0};

  std::atomic<bool> mBypassed{false};
  bool mBusActive[2][2][1] = {};
  int mSymbolicSampleSize = vst3::kSample32;
  int mMaxBlock = kVST3DefaultMaxBlock;
  double mLastTempo = 0.0;

  // Audio thread only.
  std::vector<sample> mScratch[2];
  BlockMidi mBlockMidi;
  vst3::IParameterChanges* mOutputChanges = nullptr;
  int mCurrentEventOffset = 0;
  // Per plug-in parameter: whether its newest change went out with a block's output changes,
  // so that the idle step does not report it a second time.
  std::vector<std::atomic<bool>> mSentThroughProcess;
  bool mInIdleTick = false; // main thread
  // Last value the host gave each hidden MIDI parameter.
  std::vector<std::atomic<float>> mMidiParamValues;
};

} // namespace iplug
