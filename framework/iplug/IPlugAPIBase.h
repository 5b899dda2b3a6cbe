#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Config.h"
#include "IByteChunk.h"
#include "IEditorDelegate.h"
#include "IMidiMsg.h"
#include "IMidiQueue.h"
#include "IParam.h"
#include "IPlugConstants.h"
#include "IPlugQueue.h"
#include "WDL_String.h"

namespace iplug
{

// The host-independent plug-in base. A host wrapper derives from it, adds its host API and drives
// it through the processing entries below; a plug-in derives from the wrapper and overrides the
// virtual operations. It can be driven without any host (tests):
//
//   plug.ResetProcessing(48000.0, 256);                    // set-up, calls OnReset
//   plug.SetParameterValueFromHost(idx, 0.5, 0);           // audio thread, per block:
//   plug.ProcessMidiMsgFromHost(msg);                      //   changes, MIDI, then
//   plug.ProcessBuffers(outputs, 2, 256);                  //   ProcessBlock
//   plug.OnIdleTick();                                     // main thread, every 20 ms
//
// Threads: "audio" is the host's processing thread (one at a time), "main" the thread of the
// editor, the idle step and (usually) the state calls (IsUIThread). Values cross between them only
// through the lock-free queues and atomics here; nothing on the audio path allocates or blocks.
// What a state restore or a parameter change from any other thread would show in the editor waits
// for the next idle step.
class IPlugAPIBase : public IEditorDelegate
{
public:
  /** Makes config.nParams undefined parameters and config.nPresets empty preset slots. */
  IPlugAPIBase(const InstanceInfo& info, const Config& config);
  ~IPlugAPIBase() override;

  // ---- Virtual operations for the plug-in -------------------------------------------------

  /** A parameter changed (audio thread for host automation, main thread for editor edits,
      presets and state). Does nothing here. */
  virtual void OnParamChange(int paramIdx) { (void)paramIdx; }
  // OnParamChangeUI(int, EParamSource) comes from IEditorDelegate (main thread).
  /** A message from the editor; returns whether it was handled (false here). */
  virtual bool OnMessage(int msgTag, int ctrlTag, int dataSize, const void* pData);
  // SendMidiMsgFromDelegate(const IMidiMsg&) comes from IEditorDelegate (main thread).
  /** Appends the state (main thread); returns success. Here: SerializeParams. */
  virtual bool SerializeState(IByteChunk& chunk) const { return SerializeParams(chunk); }
  /** Reads the state from startPos (main thread); returns the position after it, or -1.
      Here: UnserializeParams. */
  virtual int UnserializeState(const IByteChunk& chunk, int startPos) { return UnserializeParams(chunk, startPos); }
  /** End of every idle step (main thread, about every 20 ms). Does nothing here. */
  virtual void OnIdle() {}
  /** Renders nFrames into outputs (audio thread), which ProcessBuffers has zeroed. Here: leaves
      them silent. inputs may be null. */
  virtual void ProcessBlock(sample** inputs, sample** outputs, int nFrames);
  /** One incoming MIDI message of the current block (audio thread). Does nothing here. */
  virtual void ProcessMidiMsg(const IMidiMsg& msg) { (void)msg; }
  /** Sample rate or block size set (before processing starts, no block running). */
  virtual void OnReset() {}
  /** Every parameter change passes here with its source and sample offset (-1 when it has none);
      calls OnParamChange(paramIdx) here. */
  virtual void OnParamChange(int paramIdx, EParamSource source, int sampleOffset);

  // ---- Configuration (fixed; any thread) ------------------------------------------------

  const char* GetPluginName() const { return mPluginName.c_str(); }
  const char* GetProductName() const { return mProductName.c_str(); }
  const char* GetMfrName() const { return mMfrName.c_str(); }
  const char* GetChannelIOStr() const { return mChannelIOStr.c_str(); }
  const char* GetBundleID() const { return mBundleID.c_str(); }
  const char* GetAppGroupID() const { return mAppGroupID.c_str(); }
  /** 0xVVVVRRMM. */
  int GetPluginVersion() const { return mConfig.vendorVersion; }
  /** "v1.2.3" from the version. */
  void GetPluginVersionStr(WDL_String& str) const;
  int GetUniqueID() const { return mConfig.uniqueID; }
  int GetMfrID() const { return mConfig.mfrID; }
  int GetLatency() const { return mConfig.latency; }
  /** Audio channels from the channel I/O text ("0-2" gives 0 and 2). */
  int MaxNChannels(bool output) const { return output ? mNOutChannels : mNInChannels; }
  bool DoesMIDIIn() const { return mConfig.plugDoesMidiIn; }
  bool DoesMIDIOut() const { return mConfig.plugDoesMidiOut; }
  bool DoesMPE() const { return mConfig.plugDoesMPE; }
  bool DoesStateChunks() const { return mConfig.plugDoesChunks; }
  bool IsInstrument() const { return mConfig.plugType == kInstrument; }
  int GetPluginType() const { return mConfig.plugType; }
  bool HasUI() const { return mConfig.plugHasUI; }
  int GetMinEditorWidth() const { return mConfig.plugMinWidth; }
  int GetMaxEditorWidth() const { return mConfig.plugMaxWidth; }
  int GetMinEditorHeight() const { return mConfig.plugMinHeight; }
  int GetMaxEditorHeight() const { return mConfig.plugMaxHeight; }
  bool GetHostResize() const { return mConfig.plugHostResize; }

  // ---- Host-side state (written on the audio thread or at set-up; read anywhere) ------------

  /** 44100 until a rate is set; never 0. */
  double GetSampleRate() const { return mSampleRate.load(std::memory_order_relaxed); }
  int GetBlockSize() const { return mBlockSize.load(std::memory_order_relaxed); }
  /** Host tempo in beats per minute; 120 until the host gives one. */
  double GetTempo() const { return mTempo.load(std::memory_order_relaxed); }
  /** Song position in quarter notes at the start of the current block. */
  double GetPPQPos() const { return mPPQPos.load(std::memory_order_relaxed); }
  bool GetTransportIsRunning() const { return mTransportIsRunning.load(std::memory_order_relaxed); }

  /** Ignores rates that are not finite or not above 0. */
  void SetSampleRate(double sampleRate);
  /** Ignores sizes below 0. */
  void SetBlockSize(int blockSize);
  /** Per block from the host's transport. A tempo that is not finite or not above 0 keeps the
      previous tempo; a non-finite position keeps the previous position. */
  void SetTimeInfo(double tempo, double ppqPos, bool transportIsRunning);
  /** Set-up entry: SetSampleRate, SetBlockSize, then OnReset(). No block may run meanwhile. */
  void ResetProcessing(double sampleRate, int blockSize);

  // ---- Presets (main thread) --------------------------------------------------------------

  /** Fills the first nPresets slots (at most the configured number) with name and the current
      state (SerializeState when the plug-in does chunks, else SerializeParams); the first slot
      becomes current. */
  void MakeDefaultPreset(const char* name = nullptr, int nPresets = 1);
  /** Stores the current state into the current slot and, when name is not null, renames it. */
  void ModifyCurrentPreset(const char* name = nullptr);
  int NPresets() const { return static_cast<int>(mPresets.size()); }
  int GetCurrentPresetIdx() const { return mCurrentPresetIdx; }
  /** Name of slot idx (-1: the current one); "" out of range. */
  const char* GetPresetName(int idx = -1) const;
  /** State stored in slot idx (-1: the current one), or null out of range. */
  const IByteChunk* GetPresetChunk(int idx = -1) const;

  // ---- Parameter values in the state (main thread) --------------------------------------

  /** Appends every parameter's Value() as a float64, in index order; returns true. */
  bool SerializeParams(IByteChunk& chunk) const;
  /** Reads the values back from startPos in index order, as far as the chunk holds all 8 bytes of
      the next one, through IParam::Set (stepped rounding, clamping, non-finite refused); then every
      parameter passes through OnParamChange(i, kPresetRecall, -1), the editor's controls and
      OnParamChangeUI(i, kPresetRecall). Returns the position after the last value, or -1 when
      the chunk ended early (the values read so far still apply). Off the UI thread the editor's
      part waits for the next idle step (DeferParamChangeToUI). */
  int UnserializeParams(const IByteChunk& chunk, int startPos);

  // ---- Parameter changes --------------------------------------------------------------------

  /** Audio thread (the plug-in changes a parameter itself, e.g. from MIDI): sets the parameter and
      queues the change; the idle step informs the host and moves the editor's controls.
      Out-of-range indices and non-finite values are ignored. */
  virtual void SendParameterValueFromAPI(int paramIdx, double value, bool normalized);
  /** Off the UI thread the editor's part waits for the next idle step (DeferParamChangeToUI). */
  void SendParameterValueFromDelegate(int paramIdx, double value, bool normalized) override;
  /** Any thread, lock-free and without allocation: the controls bound to paramIdx and
      OnParamChangeUI(paramIdx, kDelegate) follow the parameter's value at the next idle step.
      Changes of one parameter before that step are shown once, with the latest value. */
  void DeferParamChangeToUI(int paramIdx);
  /** Main thread, an editor edit: sets the parameter, InformHostOfParamChange,
      OnParamChange(paramIdx, kUI, -1), then OnParamChangeUI(paramIdx, kUI). */
  void SendParameterValueFromUI(int paramIdx, double normalizedValue) override;
  void BeginInformHostOfParamChangeFromUI(int paramIdx) override { BeginInformHostOfParamChange(paramIdx); }
  void EndInformHostOfParamChangeFromUI(int paramIdx) override { EndInformHostOfParamChange(paramIdx); }
  /** Main thread: queues msg for the audio thread; the next ProcessBuffers hands it to
      ProcessMidiMsg before ProcessBlock. Dropped when the queue is full. */
  void SendMidiMsgFromUI(const IMidiMsg& msg) override;
  /** Main thread: tells the host to read every parameter again (after presets, bulk edits).
      No-op without a host. */
  virtual void DirtyParametersFromUI() {}

  // Hooks for host wrappers (main thread); no-ops here.
  virtual void InformHostOfParamChange(int paramIdx, double normalizedValue) { (void)paramIdx; (void)normalizedValue; }
  virtual void BeginInformHostOfParamChange(int paramIdx) { (void)paramIdx; }
  virtual void EndInformHostOfParamChange(int paramIdx) { (void)paramIdx; }
  virtual void InformHostOfPresetChange() {}

  // ---- MIDI output (audio thread) ---------------------------------------------------------

  /** Adds msg to the MIDI output of the current block; returns false when the output is full. It
      holds an echo of every message one block can bring (MIDI_PROCESS_CAPACITY); when full, a
      release takes the place of another message (IMidiQueue::Add). */
  virtual bool SendMidiMsg(const IMidiMsg& msg);
  /** The block's MIDI output, in offset order; the wrapper sends and then clears it. */
  IMidiQueue& GetMidiOutput() { return mMidiOutput; }

  // ---- Processing driver (audio thread, for wrappers and tests) ----------------------------

  /** A host parameter change: sets the parameter from normalizedValue, calls
      OnParamChange(paramIdx, kHost, sampleOffset) and queues the value for the editor (not for the
      host). Out-of-range indices and non-finite values are ignored. */
  void SetParameterValueFromHost(int paramIdx, double normalizedValue, int sampleOffset);
  /** An incoming MIDI message: queued for the editor's MIDI display, then ProcessMidiMsg(msg). */
  void ProcessMidiMsgFromHost(const IMidiMsg& msg);
  /** One block: hands the MIDI played on the editor to ProcessMidiMsg, zeroes the outputs and calls
      ProcessBlock(nullptr, outputs, nFrames), with denormals flushed to zero. Does not render
      when nFrames <= 0 or outputs (or one of its nOutputs channels) is null. */
  void ProcessBuffers(sample** outputs, int nOutputs, int nFrames);
  /** The same with audio inputs handed to ProcessBlock. */
  void ProcessBuffers(sample** inputs, sample** outputs, int nOutputs, int nFrames);

  // ---- Idle step (main thread) ------------------------------------------------------------

  /** Every 20 ms from a timer or the host's run loop: delivers the parameter changes queued on the
      audio thread (to the host when they came from the plug-in, and to the editor's controls and
      OnParamChangeUI; always with the parameter's current value), then the queued incoming MIDI to
      SendMidiMsgFromDelegate, then OnIdle(). The changes deferred from other threads come right
      after those of the audio thread. */
  void OnIdleTick();

private:
  /** Which parameter changed; the idle step reads its value then. */
  struct ParamChangeMsg
  {
    int mIdx = 0;
    bool mInformHost = false;
  };

  // Bits of mPendingToUI: a change of that kind is queued and not yet taken by the idle step.
  static constexpr uint8_t kPendingFromHost = 1;
  static constexpr uint8_t kPendingFromPlugin = 2;
  static constexpr uint8_t kPendingFromOtherThread = 4; // DeferParamChangeToUI: no queue entry

  /** Audio thread: queues one entry per parameter and kind until the idle step takes it. */
  void QueueChangeForUI(int paramIdx, bool informHost);

  struct Preset
  {
    WDL_String mName;
    IByteChunk mChunk;
  };

  Config mConfig;
  std::string mPluginName, mProductName, mMfrName, mChannelIOStr, mBundleID, mAppGroupID;
  int mNInChannels = 0;
  int mNOutChannels = 0;

  std::atomic<double> mSampleRate{DEFAULT_SAMPLE_RATE};
  std::atomic<int> mBlockSize{DEFAULT_BLOCK_SIZE};
  std::atomic<double> mTempo{DEFAULT_TEMPO};
  std::atomic<double> mPPQPos{0.0};
  std::atomic<bool> mTransportIsRunning{false};

  std::vector<Preset> mPresets;
  int mCurrentPresetIdx = 0;

  IPlugQueue<ParamChangeMsg> mParamChangesToUI{PARAM_QUEUE_CAPACITY}; // audio -> main
  std::vector<std::atomic<uint8_t>> mPendingToUI;                      // per parameter
  std::atomic<bool> mDeferredToUI{false}; // some parameter has kPendingFromOtherThread
  IPlugQueue<IMidiMsg> mMidiToUI{MIDI_QUEUE_CAPACITY};                // audio -> main
  IPlugQueue<IMidiMsg> mMidiFromUI{MIDI_QUEUE_CAPACITY};              // main -> audio
  IMidiQueue mMidiOutput{MIDI_PROCESS_CAPACITY};                      // audio only
};

} // namespace iplug
