#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "IPlugVST3.h"
#include "IVStyle.h"
#include "WDL_String.h"

#include "model/GlobalParams.h"
#include "model/Params.h"
#include "presets/EnvelopePresetList.h"

class EditorFeedback;
template <typename T>
class NorvoDSP;
class PatchRandom;
class Waveform;

namespace iplug::igraphics
{
class DiskPresetManager;
class IDropdownPanelControl;
class IGraphics;
class IParamDisplayControl;
class IPopupMenu;
class IMessageboxControl;
class IVMultistageEnvelopeControl;
class IVTWDiskPresetManagerControl;
struct ISVG;
struct ITabPanel;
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
 * main thread. A host may restore the state or set parameters from another
 * thread: the sound changes there, the editor follows at the next idle step.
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

  // Editor feedback; each does nothing to controls while no editor is open. Called off the main
  // thread, OnParamChangeUI, UpdateDisplayPresetName and UpdateAllCustomControls leave their work
  // to the next idle step.
  void OnParamChangeUI(int paramIdx, iplug::EParamSource source = iplug::kUnknown) override;
  void UpdateKnobModulation(int slot, double amount);
  void UpdateDisplayPresetName() const;
  void UpdateAllCustomControls();
  /** After the Init sound (toDefaults: the patch controls report their defaults) or a random patch (they
   *  show the values): the link switch off, every tab strip on its first tab, the rate knobs by their rules. */
  void ResetPatchControls(bool toDefaults);
  /** On every editor opening: rings, inverted waveform pictures, "PB RANGE" and the preview as the sound is. */
  void ShowSoundInEditor();
  /** The editor layer's side of the feedback, which NorvoEditor::Install gives the instance; null without
   *  an editor layer. The functions above hand it their work on the UI thread. */
  std::unique_ptr<EditorFeedback> mEditorFeedback;
  /** The main thread's idle step: renders the preview again once the engine has taken the values
   *  that were still queued when it was last rendered. */
  void OnIdleFeedback();
  /** Renders the preview now (and marks the open editor's panel), and again from OnIdleFeedback
   *  when the engine still queues the values it shows. */
  void UpdateWaveformPreview();
  /** The editor closes: every hook and pointer into it is cleared and its menus are freed. */
  void OnUIClose() override;
  /** Frees the menus of the last editor opening and clears their pointers. */
  void ReleaseEditorMenus();
  /** The same for the six envelope menus and their submenus alone. */
  void ReleaseEnvelopeMenus();
  /** Fills one operator page (editor layer): its controls go into panel and are attached, with the
   *  operator's parameters from paramBase and its tags from tagBase. */
  static void AttachControlsToOpTab(iplug::igraphics::IGraphics& g, iplug::igraphics::ITabPanel& panel,
                                    int paramBase, int tagBase, iplug::igraphics::IVStyle knobStyle,
                                    iplug::igraphics::IVStyle dragStyle,
                                    iplug::igraphics::IDropdownPanelControl* pWaveform,
                                    iplug::igraphics::IVMultistageEnvelopeControl* pEnvelope,
                                    const std::vector<iplug::igraphics::ISVG>& waveformSVGs,
                                    const std::vector<iplug::igraphics::ISVG>& inverseSVGs,
                                    const std::function<void(int)>& mouseOverFunc);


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

  /** Loads preset item `index` of the tree and makes it the current sound. A
   *  file that cannot be read, is another product's or lacks envelopes
   *  changes nothing. Returns whether the preset was loaded. */
  bool LoadPreset(int index);
  /** Asks mSaveFileDialog for a file and writes the current sound into it.
   *  Name, category and index change only once the file was written; a name
   *  that cannot be kept whole, a failed write (with its cause) and a dialog
   *  that cannot be shown at all are reported (mShowMessage). */
  void SavePreset();
  /** mPresetCategory = the name of the folder that holds path. */
  void SetPresetCategoryNameByPath(const char* path);
  /** Rescans the preset tree; the current preset keeps its place by path. */
  void RescanPresets();
  /** Asks for a file and writes one envelope into it; true when written.
   *  Refused names and failed writes are reported as SavePreset does. */
  bool SaveEnvelopePreset(Envelope envelope);
  /** Shows a save's failure through mShowMessage (nothing without an editor). */
  void ReportSaveProblem(const char* title, const std::string& text) const;
  /** Says, under title, that no file dialog could be shown and which programs show one. */
  void ReportNoFileDialog(const char* title) const;
  /** Loads the listed envelope preset with this menu text into an envelope. */
  void LoadAndActivateEnvelopePreset(const char* name, Envelope envelope);
  /** Loads the envelope-preset file at path (a listed entry's) into an envelope; a file that
   *  cannot be read changes nothing. The open editor's view of it is refitted. */
  void LoadAndActivateEnvelopePresetFile(const std::string& path, Envelope envelope);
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

  /** What a file dialog gave: the chosen full path, empty when cancelled, or
   *  that no dialog could be shown at all (no dialog program). A path alone
   *  converts to an answer. */
  struct FileDialogAnswer
  {
    FileDialogAnswer(const WDL_String& chosen = WDL_String())
      : path(chosen)
    {
    }
    static FileDialogAnswer NoDialog()
    {
      FileDialogAnswer answer;
      answer.noDialog = true;
      return answer;
    }
    WDL_String path;
    bool noDialog = false;
  };
  using FileDialogFunc =
    std::function<FileDialogAnswer(const char* extension, const char* folder, const char* proposedName)>;
  /** The save dialog: (extension, start folder, proposed name) -> the answer.
   *  Installed by the editor; null without one. */
  FileDialogFunc mSaveFileDialog;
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

  /** The open dialog: (extension, start folder, proposed name) -> the answer.
   *  Installed by the editor; null without one. */
  FileDialogFunc mOpenFileDialog;
  using MessageFunc = std::function<void(int type, const char* title, const char* text)>;
  /** Shows a message box: (type, title, text), type as SysexImport::EMessageType.
   *  Installed by the editor; null without one. */
  MessageFunc mShowMessage;

  NorvoDSP<double>* mDSP = nullptr;
  GlobalParams* mGlobalParams = nullptr;
  Waveform* mWaveformPreview = nullptr;
  std::atomic<bool> mOperatorLink{false};
  int mFirstPatchControlIdx = 0;
  iplug::igraphics::IParamDisplayControl* mParamDisplay = nullptr;
  iplug::igraphics::IPopupMenu* mMainMenu = nullptr;
  iplug::igraphics::IPopupMenu* mUISizeMenu = nullptr;
  iplug::igraphics::IPopupMenu* mEnvelopeMenus[kNumEnvelopes] = {}; // the "Envelope Presets" submenus
  // The cogs' menus; each owns its submenu once it holds it.
  iplug::igraphics::IPopupMenu* mEnvelopeTopMenus[kNumEnvelopes] = {};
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
  bool mPreviewRedrawPending = false; // main thread
  uint32_t mPreviewRedrawAt = 0;      // main thread; an engine drain count

  // Theme: built once at module load (by the editor layer), read-only afterwards.
  static const iplug::igraphics::IColor ColorBackground1, ColorBackground2, ColorBackgroundTopBar, ColorPrimary,
    ColorModArc, ColorHighlight, ColorFrame, ColorFrameBg, ColorPanel, ColorRaster, ColorA, ColorModArcA, ColorB,
    ColorModArcB, ColorC, ColorModArcC, ColorD, ColorModArcD, ColorPresetBackground, ColorLabelBackground,
    ColorLabelForeground, ColorValueBackground, ColorValueForeground, ColorTextBackground, ColorKnobFrame,
    ColorKnobSurface, ColorKnobWidget1, ColorKnobWidget2, ColorKnobWidget3, ColorSliderBg, ColorSliderTrackFr,
    ColorSliderTrackBg, ColorSliderHandle1, ColorSliderHandle2, ColorSliderHandle3, ColorButtonBackground,
    ColorButtonText;
  static const iplug::igraphics::IText TextIcon, TextIconLarge, TextIconSmall, TextPreset, TextFrameLabel,
    TextTabStripLabel, TextLabel, TextLabelLeft, TextValue, TextValueMonoSpacedA, TextValueMonoSpacedB,
    TextValueMonoSpacedC, TextValueMonoSpacedD, TextMessage, TextDropdown, TextToggle, TextButton, TextDisplayPreset,
    TextDisplayPresetCategory, TextDisplayLabel, TextDisplayValue;
  static const iplug::igraphics::IVStyle StyleKnobRegular, StyleKnobRegularA, StyleKnobRegularB, StyleKnobRegularC,
    StyleKnobRegularD, StyleKnobSmall, StyleMouseDrag, StyleMouseDragFloatA, StyleMouseDragFloatB,
    StyleMouseDragFloatC, StyleMouseDragFloatD, StyleLabel, StyleButton;

private:
  /** The editor feedback while an editor is open, else null. */
  EditorFeedback* OpenEditorFeedback() const;
  // Asked for off the main thread, done by OnIdleFeedback.
  mutable std::atomic<bool> mPresetNameToUI{false};
  std::atomic<bool> mCustomControlsToUI{false};

  /** Makes preset item 0 current; false when it was not taken. */
  bool LoadFirstPreset();
  /** Makes the Init preset current (the start-up branch with no usable preset). */
  void MakeInitPresetCurrent();
  void ApplyLinkedOperatorParam(int paramIdx);
  void SetResonanceFromController(int data2);
  void ApplyControllerRules(const iplug::IMidiMsg& msg);
};

/** Makes one instance under the process-wide instance lock, without an editor (the bundle's MakePlug gives
 *  it one). */
Norvo* MakeNorvo(const iplug::InstanceInfo& info);
