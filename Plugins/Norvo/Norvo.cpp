#include "Norvo.h"

#include "EditorFeedback.h"
#include "WDL_Mutex.h"
#include "dsp/NorvoDSP.h"
#include "dsp/SharedTables.h"
#include "dsp/Waveform.h"
#include "presets/DiskPresetManager.h"

using namespace iplug;

namespace
{
// Serialises instance construction and destruction, and with them the
// process-wide tables and their instance counts.
WDL_Mutex& InstanceLock()
{
  static WDL_Mutex sLock;
  return sLock;
}
} // namespace

Config Norvo::MakeConfig()
{
  Config config;
  config.nParams = kNumParams;
  config.nPresets = 1;
  config.channelIOStr = "0-2";
  config.pluginName = "Norvo";
  config.productName = "Norvo";
  config.mfrName = "Tallowerk";
  config.vendorVersion = 0x00010400;
  config.uniqueID = 0x4B67724F; // hosts store this number in their projects
  config.mfrID = 0x546C776B;    // 'Tlwk'
  config.latency = 0;
  config.plugDoesMidiIn = true;
  config.plugDoesMidiOut = true;
  config.plugDoesMPE = true;
  config.plugDoesChunks = true;
  config.plugType = kInstrument;
  config.plugHasUI = true;
  config.plugWidth = kEditorWidth;
  config.plugHeight = kEditorHeight;
  config.plugMinWidth = 337;
  config.plugMaxWidth = 3033;
  config.plugMinHeight = 239;
  config.plugMaxHeight = 2154;
  config.plugHostResize = false;
  config.bundleID = "com.tallowerk.vst3.Norvo";
  config.appGroupID = "com.tallowerk.shared";
  return config;
}

Norvo::Norvo(const InstanceInfo& info)
  : NorvoBase(info, MakeConfig())
{
  // Recursive: MakeNorvo already holds it; direct construction (tests) takes it here.
  WDL_MutexLock lock(&InstanceLock());

  AcquireSharedTables();
  LoadSettings();
  InitParameter();
  mDSP = new NorvoDSP<double>(kNumVoices, mGlobalParams);
  mWaveformPreview = new Waveform(mGlobalParams, kNumPreviewPoints);
  mParamDisplay = nullptr;

  mDiskPresetManager = new igraphics::DiskPresetManager(mPresetsPath.Get(), "preset", false);
  mDiskPresetManager->Init();

  bool loaded = false;
  if (mDiskPresetManager->NumPresetItems() > 0)
    loaded = LoadFirstPreset();
  if (!loaded)
    MakeInitPresetCurrent();

  // The engine starts from its own defaults; hand it every value once so that
  // the sound matches the parameters shown.
  for (int i = 0; i < kNumParams; ++i)
    OnParamChange(i);
}

Norvo::~Norvo()
{
  ReleaseEditorMenus();
  WDL_MutexLock lock(&InstanceLock());
  ReleaseSharedTables();
  delete mDSP;
  mDSP = nullptr;
  delete mGlobalParams;
  mGlobalParams = nullptr;
  delete mWaveformPreview;
  mWaveformPreview = nullptr;
  delete mDiskPresetManager;
  mDiskPresetManager = nullptr;
}

bool Norvo::LoadFirstPreset()
{
  return LoadPreset(0);
}

void Norvo::MakeInitPresetCurrent()
{
  mPresetIndex = 0;
  mPresetName.Set("Init");
  mPresetCategory.Set("");
  MakeDefaultPreset("Init", 1);
  ModifyCurrentPreset("Init");
}

Norvo* MakeNorvo(const InstanceInfo& info)
{
  WDL_MutexLock lock(&InstanceLock());
  return new Norvo(info);
}
