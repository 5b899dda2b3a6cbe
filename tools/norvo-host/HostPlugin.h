#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "HostContext.h"
#include "HostModule.h"
#include "MemoryStream.h"
#include "ProcessBuffers.h"
#include "VST3ControllerInterfaces.h"
#include "VST3ProcessorInterfaces.h"

namespace norvohost {

// One plug-in instance driven the way a host drives it: create, initialize, set up,
// process blocks, save and restore state, tear down.
class HostPlugin {
public:
  HostPlugin() = default;
  ~HostPlugin() { Destroy(); }
  HostPlugin(const HostPlugin&) = delete;
  HostPlugin& operator=(const HostPlugin&) = delete;

  // Creates the first "Audio Module Class" of the module's factory.
  bool Create(HostModule& module, std::string& error);
  void Destroy();

  // setupProcessing, bus activation, setActive and setProcessing. sampleSize is
  // vst3::kSample32 or vst3::kSample64.
  bool Start(double sampleRate, int maxBlock, int sampleSize, std::string& error);
  void Stop();

  // Runs one block over the current input changes and events, then clears them.
  // The output lists keep what the plug-in sent during this block.
  vst3::tresult Process(int nFrames);

  vst3::IComponent* Component() const { return mComponent; }
  vst3::IAudioProcessor* Processor() const { return mProcessor; }
  vst3::IEditController* Controller() const { return mController; }
  vst3::IMidiMapping* MidiMapping() const { return mMidiMapping; }
  bool SingleComponent() const { return mSingleComponent; }
  // The created class's id as 32 hex digits.
  const std::string& ClassId() const { return mClassId; }

  ParameterChanges& InputChanges() { return mInChanges; }
  EventList& InputEvents() { return mInEvents; }
  ParameterChanges& OutputChanges() { return mOutChanges; }
  EventList& OutputEvents() { return mOutEvents; }
  ComponentHandler& Handler() { return mHandler; }
  HostApplication& Application() { return mApp; }

  vst3::ProcessContext& Context() { return mContext; }
  void SetUseContext(bool use) { mUseContext = use; }
  // Tempo and transport passed in the process context.
  void SetTransport(double tempo, bool playing);

  // Sample of the last block's output channel ch at index i, in double precision.
  double Out(int ch, int i) const;
  int SampleSize() const { return mSampleSize; }
  double SampleRate() const { return mSampleRate; }

  // Component state through getState / setState.
  std::vector<uint8_t> SaveState();
  vst3::tresult LoadState(const std::vector<uint8_t>& bytes);
  // Controller state through IEditController getState / setState.
  std::vector<uint8_t> SaveControllerState();
  vst3::tresult LoadControllerState(const std::vector<uint8_t>& bytes);

  // Parameter infos of the controller; hidden ones only when asked.
  std::vector<vst3::ParameterInfo> Params(bool includeHidden = false);
  std::string ParamText(vst3::ParamID id, double normalized);

private:
  HostApplication mApp;
  ComponentHandler mHandler;
  vst3::IComponent* mComponent = nullptr;
  vst3::IAudioProcessor* mProcessor = nullptr;
  vst3::IEditController* mController = nullptr;
  vst3::IMidiMapping* mMidiMapping = nullptr;
  bool mSingleComponent = false;
  bool mActive = false;
  std::string mClassId;

  ParameterChanges mInChanges, mOutChanges;
  EventList mInEvents, mOutEvents;
  vst3::ProcessContext mContext{};
  bool mUseContext = true;

  int mSampleSize = vst3::kSample32;
  double mSampleRate = 44100.0;
  int mMaxBlock = 0;
  std::vector<float> mBuf32[2];
  std::vector<double> mBuf64[2];
};

// Text helpers for the tools and tests.
std::string ToUTF8(const vst3::char16* s);
std::string UidToString(const char* tuid);

} // namespace norvohost
