#pragma once

#include <atomic>

#include "IPlugVST3.h"
#include "WDL_String.h"

#include "EnvelopePresetList.h"
#include "GlobalParams.h"
#include "Params.h"

template <typename T>
class NorvoDSP;
class PatchRandom;
class Waveform;

namespace iplug::igraphics
{
class DiskPresetManager;
class IParamDisplayControl;
class IPopupMenu;
class IMessageboxControl;
class IVTWDiskPresetManagerControl;
} // namespace iplug::igraphics

/** The framework class Norvo is built on. */
using NorvoBase = iplug::IPlugVST3;

/**
 * The instrument as the host sees it: owns the sound model, the engine, the
 * waveform preview and the preset tree, routes parameter changes and MIDI into
 * the engine, and saves and restores its state.
 *
 * Threads: OnParamChange runs on the audio thread (automation) and the main
 * thread (editor, presets, state); ProcessMidiMsg, ProcessBlock on the audio
 * thread; OnIdle on the main thread's idle timer or, while no timer runs, on
 * the audio thread, so it must stay real-time safe; everything else on the
 * main thread.
 */
class Norvo : public NorvoBase
{
public:
  static constexpr int kNumVoices = 16;
  static constexpr int kNumPreviewPoints = 408;
  static constexpr int kEditorWidth = 1011;
  static constexpr int kEditorHeight = 718;
  static constexpr int kEditorHeightNoKeyboard = 631;
  static constexpr float kMinUIScale = 337.f / 1011.f;
  static constexpr float kMaxUIScale = 3033.f / 1011.f;

  explicit Norvo(const iplug::InstanceInfo& info);
  ~Norvo() override;

  /** The configuration every instance is built with. */
  static iplug::Config MakeConfig();

  // Framework callbacks: host routing
  void OnParamChange(int paramIdx) override;
  bool OnMessage(int msgTag, int ctrlTag, int dataSize, const void* pData) override;
  void SendMidiMsgFromDelegate(const iplug::IMidiMsg& msg) override;
  void OnIdle() override;
  void ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames) override;
  void ProcessMidiMsg(const iplug::IMidiMsg& msg) override;
  void OnReset() override;

  // State chunk
  bool SerializeState(iplug::IByteChunk& chunk) const override;
  int UnserializeState(const iplug::IByteChunk& chunk, int startPos) override;

  // Editor feedback; each does nothing to controls while no editor is open.
  void OnParamChangeUI(int paramIdx, iplug::EParamSource source = iplug::kUnknown) override;
  void UpdateKnobModulation(int slot, double amount);
  void UpdateDisplayPresetName() const;
  void UpdateAllCustomControls();

  // Settings file
  void LoadSettings();
  void SaveSettings() const;
  /** The settings folder for this user, ending with '/'. */
  static WDL_String SettingsFolder();
  /** A stored "scale" value, or 1 when it is not a number in the editor's scale range. */
  static float ParseUIScale(const char* text);
  /** The "showkeyboard" rule: true when the text's integer is above 0. */
  static bool ParseShowKeyboard(const char* text);

  /** Defines the 101 parameters and makes the sound model. */
  void InitParameter();

  bool IsMPEOn() const { return GetParam(kParamMPE)->Value() >= 0.5; }

  /** Where an incoming MIDI message goes: into the synthesizer's queue, to the MIDI output. */
  struct MidiRouting
  {
    bool queue;
    bool echo;
  };
  static MidiRouting RouteMidiMsg(const iplug::IMidiMsg& msg, bool mpeOn);

  // Presets and sysex import
  // (declarations of the preset, envelope-preset, Init/random and sysex members go here)

  /** Loads preset item `index` of the tree and makes it the current sound. A
   *  file that cannot be read, is another product's or lacks envelopes
   *  changes nothing. Returns whether the preset was loaded. */
  bool LoadPreset(int index);
  /** Asks mSaveFileDialog for a file and writes the current sound into it.
   *  Name, category and index change only once the file was written. */
  void SavePreset();
  /** mPresetCategory = the name of the folder that holds path. */
  void SetPresetCategoryNameByPath(const char* path);
  /** Rescans the preset tree; the current preset keeps its place by path. */
  void RescanPresets();
  /** Asks for a file and writes one envelope into it; true when written. */
  bool SaveEnvelopePreset(Envelope envelope);
  /** Loads the listed envelope preset with this menu text into an envelope. */
  void LoadAndActivateEnvelopePreset(const char* name, Envelope envelope);
  /** Lists the Envelopes folder anew (the envelope menus' entries). */
  const EnvelopePresetList& RescanEnvelopePresets();
  /** Refills an envelope menu: the save entry (saveTag), a separator and one
   *  entry per listed envelope preset (presetTag). Keeps the menu's function. */
  void InitializeEnvelopePresetMenu(iplug::igraphics::IPopupMenu* menu, int saveTag, int presetTag);
  /** The Init sound: the model's start values and every parameter's default. */
  void InitPreset();
  /** A random patch on top of the Init sound, seeded from the system. */
  void RandomizePreset();
  void RandomizePreset(std::uint32_t seed);

  /** The save dialog: (extension, start folder, proposed name) -> the chosen
   *  full path, empty when cancelled. Installed by the editor; null without one. */
  std::function<WDL_String(const char* extension, const char* folder, const char* proposedName)> mSaveFileDialog;
  EnvelopePresetList mEnvelopePresets;

  // Preset helpers (used by the members above)
  void ApplyInitSound();
  static void RandomizeEnvelope(EnvelopeParameter& env, PatchRandom& random);
  void ClearReverbTail();

  /** Asks mOpenFileDialog for a sysex voice bank and writes each of its voices
   *  as a preset file into a folder named after the bank, directly inside the
   *  Presets folder; reports the outcome through mShowMessage. */
  void ImportSysex();
  /** presetsFolder joined with the import folder name for the bank file at sysexPath. */
  static WDL_String GetSysexImportFolderPath(const char* presetsFolder, const char* sysexPath);
  /** True when path is a folder, already there or made now (its parents are not made). */
  static bool CreateFolder(const char* path);

  /** The open dialog: (extension, start folder, proposed name) -> the chosen
   *  full path, empty when cancelled. Installed by the editor; null without one. */
  std::function<WDL_String(const char* extension, const char* folder, const char* proposedName)> mOpenFileDialog;
  using MessageFunc = std::function<void(int type, const char* title, const char* text)>;
  /** Shows a message box: (type, title, text), type as SysexImport::EMessageType.
   *  Installed by the editor; null without one. */
  MessageFunc mShowMessage;

  NorvoDSP<double>* mDSP = nullptr;
  GlobalParams* mGlobalParams = nullptr;
  Waveform* mWaveformPreview = nullptr;
  std::atomic<bool> mOperatorLink{false};
  bool mEditorInitialized = false;
  int mFirstPatchControlIdx = 0;
  iplug::igraphics::IParamDisplayControl* mParamDisplay = nullptr;
  iplug::igraphics::IPopupMenu* mMainMenu = nullptr;
  iplug::igraphics::IPopupMenu* mUISizeMenu = nullptr;
  iplug::igraphics::IPopupMenu* mEnvelopeMenus[kNumEnvelopes] = {};
  iplug::igraphics::IMessageboxControl* mMessageBox = nullptr;
  iplug::igraphics::DiskPresetManager* mDiskPresetManager = nullptr;
  iplug::igraphics::IVTWDiskPresetManagerControl* mPresetBar = nullptr;
  WDL_String mSettingsPath;
  WDL_String mSettingsFile;
  WDL_String mPresetsPath;
  WDL_String mEnvelopesPath;
  float mUIScale = 1.f;
  bool mShowKeyboard = true;
  WDL_String mPresetName;
  WDL_String mPresetCategory;
  int mPresetIndex = 0;
  bool mStateRestored = false;

private:
  /** Makes preset item 0 current; false when it was not taken. */
  bool LoadFirstPreset();
  /** Makes the Init preset current (the start-up branch with no usable preset). */
  void MakeInitPresetCurrent();
  void ApplyLinkedOperatorParam(int paramIdx);
  void SetResonanceFromController(int data2);
  void ApplyControllerRules(const iplug::IMidiMsg& msg);
};

/** Makes one instance under the process-wide instance lock. */
NorvoBase* MakePlug(const iplug::InstanceInfo& info);
