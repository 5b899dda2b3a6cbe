// Norvo's preset actions: preset files, envelope presets, the Init sound and
// the random patch. All of them run on the main thread.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <sys/stat.h>

#include "EditorFeedback.h"
#include "IPopupMenu.h"
#include "Norvo.h"
#include "dsp/NorvoDSP.h"
#include "presets/DiskPresetManager.h"
#include "presets/PatchRandom.h"
#include "presets/PresetJson.h"
#include "sysex/SysexImport.h"

using iplug::igraphics::DiskPresetItem;
using iplug::igraphics::DiskPresetManager;

namespace
{
constexpr int kVersion1_1_0 = 65792;
constexpr int kVersion1_3_0 = 66304;
constexpr int kVersion1_4_0 = 66560;

/** Switches the operator link off for the lifetime of the guard, so that
 *  setting one operator's parameter is not mirrored to the others. */
class OperatorLinkOff
{
public:
  explicit OperatorLinkOff(std::atomic<bool>& link)
    : mLink(link)
    , mWasOn(link.exchange(false))
  {
  }
  ~OperatorLinkOff() { mLink = mWasOn; }
  OperatorLinkOff(const OperatorLinkOff&) = delete;
  OperatorLinkOff& operator=(const OperatorLinkOff&) = delete;

private:
  std::atomic<bool>& mLink;
  bool mWasOn;
};

std::string FileNameOf(const std::string& path)
{
  const size_t sep = path.find_last_of("/\\");
  return sep == std::string::npos ? path : path.substr(sep + 1);
}

/** The file name of path without the extension that starts at its last dot. */
std::string StemOf(const std::string& path)
{
  std::string file = FileNameOf(path);
  const size_t dot = file.find_last_of('.');
  if (dot != std::string::npos)
    file.resize(dot);
  return file;
}

/** The path to write for a dialog answer: empty when it names no file; with
 *  the extension added when the folder scan would not list the file as it
 *  stands, so that what the user saves shows up in the menus. */
std::string SaveTarget(const Norvo::FileDialogAnswer& answer, const char* extension)
{
  std::string path = answer.path.Get();
  const std::string file = FileNameOf(path);
  if (file.empty())
    return {};
  WDL_String unused;
  if (!DiskPresetManager::MatchFileName(file.c_str(), extension, false, unused))
    path += std::string(".") + extension;
  return path;
}

/** Why the file a dialog answered cannot be saved as it stands; null when it can. Such names
 *  would silently go elsewhere or vanish from the lists, so they are refused with a word. */
const char* RefusedSaveName(const std::string& path)
{
  for (unsigned char c : path)
    if (c < 0x20 || c == 0x7f)
      return "The file name holds a line break or another control character.";
  if (FileNameOf(path)[0] == '.')
    return "A file name that starts with \".\" is hidden: the lists would never show it.";
  size_t begin = 0;
  while (begin <= path.size())
  {
    const size_t end = std::min(path.find('/', begin), path.size());
    const std::string part = path.substr(begin, end - begin);
    if (part == "." || part == "..")
      return "The path holds \".\" or \"..\" parts: choose the folder itself.";
    begin = end + 1;
  }
  return nullptr;
}

/** Makes the last level of folder (the Presets or Envelopes folder) if missing. */
void EnsureFolder(const char* folder)
{
  if (folder && folder[0])
    ::mkdir(folder, 0755);
}

SynthPresetEnvelope ToPresetEnvelope(const EnvelopeParameter& env, const std::string& name)
{
  SynthPresetEnvelope out;
  out.name = name;
  out.loop = env.mLoop;
  out.sustain = env.mSustain;
  out.sustainIndex = env.mSustainIndex;
  out.stages.reserve(static_cast<size_t>(env.NumStages()));
  // A rate of 0 would write times the file cannot hold (JSON has no infinity).
  const float rate = env.mSampleRate > 0.f ? env.mSampleRate : 44100.f;
  for (int i = 0; i < env.NumStages(); ++i)
  {
    const EnvelopeStageParameter* s = env.GetStage(i);
    const float timeMs = static_cast<float>(s->mLength) * 1000.f / rate;
    out.stages.push_back({static_cast<double>(s->mStartLevel), static_cast<double>(s->mEndLevel),
                          static_cast<double>(timeMs)});
  }
  return out;
}
} // namespace

// Preset files

bool Norvo::LoadPreset(int index)
{
  DiskPresetItem* item = mDiskPresetManager ? mDiskPresetManager->GetPresetItem(index) : nullptr;
  if (!item)
    return false;

  OperatorLinkOff linkOff(mOperatorLink);

  // Read and check everything before the first change, so that a rejected
  // file leaves the sound, the name and the index as they were.
  SynthPreset preset;
  if (!PresetJson::ReadFile(item->mPath.Get(), preset))
    return false;
  if (preset.plugin != PresetJson::kPluginName || preset.opEnvelopes.size() < 4 || preset.modEnvelopes.size() < 2)
    return false;
  const int n = std::min(static_cast<int>(preset.parameter.size()), static_cast<int>(kNumParams));
  for (int i = 0; i < n; ++i)
  {
    if (!std::isfinite(preset.parameter[static_cast<size_t>(i)].value))
      return false;
  }
  const WDL_String name(item->mName);
  const WDL_String category(item->mCategory);

  auto applyValue = [this](int paramIdx, double value) {
    GetParam(paramIdx)->Set(value); // rounds stepped values, clamps
    SendParameterValueFromDelegate(paramIdx, value, false);
    OnParamChange(paramIdx);
    OnParamChangeUI(paramIdx);
  };

  for (int i = n - 1; i >= 0; --i)
    applyValue(i, preset.parameter[static_cast<size_t>(i)].value);

  if (preset.version < kVersion1_1_0)
    applyValue(kParamVintageDAC, 0.0);
  if (preset.version < kVersion1_3_0)
  {
    for (int p : {kParamReverbReflection, kParamReverbPredelay, kParamReverbHFDamping, kParamReverbMix})
      applyValue(p, 0.0);
  }
  if (preset.version < kVersion1_4_0)
    applyValue(kParamTranspose, 0.0);

  // The six envelopes are built aside at the model's rate and swapped in as
  // one step, so that no note starts with some old and some new envelopes.
  const float modelRate = mGlobalParams->mSampleRate;
  const float rate = static_cast<float>(GetSampleRate());
  EnvelopeParameter envelopes[kNumEnvelopes] = {
    EnvelopeParameter(preset.opEnvelopes[0], modelRate),  EnvelopeParameter(preset.opEnvelopes[1], modelRate),
    EnvelopeParameter(preset.opEnvelopes[2], modelRate),  EnvelopeParameter(preset.opEnvelopes[3], modelRate),
    EnvelopeParameter(preset.modEnvelopes[0], modelRate), EnvelopeParameter(preset.modEnvelopes[1], modelRate),
  };
  envelopes[kEnvelopeMod1].SetSampleRate(rate);
  envelopes[kEnvelopeMod2].SetSampleRate(rate);
  mGlobalParams->SwapEnvelopes(envelopes); // the old ones go with the array, on this thread
  for (OpParams& op : mGlobalParams->mOp)
    op.mTableSizeDivSampleRate = 8192.f / rate;

  mPresetIndex = index;
  mPresetName = name;
  mPresetCategory = category;
  ModifyCurrentPreset(name.Get());

  UpdateDisplayPresetName();
  UpdateAllCustomControls();
  DirtyParametersFromUI();
  ClearReverbTail();
  return true;
}

void Norvo::SavePreset()
{
  if (!mSaveFileDialog)
    return; // no editor, no dialog
  EnsureFolder(mPresetsPath.Get());
  const FileDialogAnswer answer =
    mSaveFileDialog(PresetJson::kPresetExtension, mPresetsPath.Get(), mPresetName.Get());
  if (answer.noDialog)
  {
    ReportNoFileDialog("Save Preset");
    return;
  }
  const std::string path = SaveTarget(answer, PresetJson::kPresetExtension);
  if (path.empty())
    return; // cancelled
  if (const char* why = RefusedSaveName(path))
  {
    ReportSaveProblem("Save Preset", std::string(why) + "\nNothing was saved.");
    return;
  }
  const std::string stem = StemOf(path);

  SynthPreset preset;
  preset.plugin = PresetJson::kPluginName;
  preset.version = PresetJson::kVersion;
  preset.name = stem;
  preset.parameter.reserve(kNumParams);
  for (int i = 0; i < kNumParams; ++i)
  {
    const iplug::IParam* param = GetParam(i);
    // Once through the normalised form, as a host would store it.
    const double value = param->FromNormalized(param->ToNormalized(param->Value()));
    preset.parameter.push_back({i, param->GetName(), value});
  }
  {
    std::lock_guard<std::recursive_mutex> lock(mGlobalParams->mMutex);
    char envName[32];
    for (int e = 0; e < kNumOperators; ++e)
    {
      std::snprintf(envName, sizeof(envName), "Op Env %i", e + 1);
      preset.opEnvelopes.push_back(ToPresetEnvelope(mGlobalParams->mOp[e].mEnvelope, envName));
    }
    for (int e = 0; e < 2; ++e)
    {
      std::snprintf(envName, sizeof(envName), "Mod Env %i", e + 1);
      preset.modEnvelopes.push_back(ToPresetEnvelope(mGlobalParams->mModEnv[e], envName));
    }
  }

  // Only a written file changes the current name, category and index.
  std::string whyNot;
  if (!PresetJson::WriteFile(path, preset, &whyNot))
  {
    ReportSaveProblem("Save Preset", "The preset could not be written to '" + path + "'.\n" + whyNot);
    return;
  }

  mPresetName.Set(stem.c_str());
  SetPresetCategoryNameByPath(path.c_str());
  mDiskPresetManager->Init();
  // A file outside the tree is not listed; the index then becomes 0.
  mPresetIndex = mDiskPresetManager->GetPresetIndexByPath(WDL_String(path.c_str()));
  ModifyCurrentPreset(stem.c_str());
  if (EditorFeedback* pEditor = OpenEditorFeedback())
    pEditor->RebuildPresetMenu(mPresetIndex);
  UpdateDisplayPresetName();
}

void Norvo::SetPresetCategoryNameByPath(const char* path)
{
  DiskPresetItem::CategoryFromPath(path, mPresetCategory);
}

void Norvo::RescanPresets()
{
  std::string currentPath;
  if (const DiskPresetItem* item = mDiskPresetManager->GetPresetItem(mPresetIndex))
    currentPath = item->mPath.Get();
  mDiskPresetManager->Init();
  if (!currentPath.empty())
  {
    const int found = mDiskPresetManager->FindPresetIndexByPath(currentPath.c_str());
    if (found >= 0)
      mPresetIndex = found;
  }
}

// Envelope presets

bool Norvo::SaveEnvelopePreset(Envelope envelope)
{
  if (envelope < kEnvelopeOpA || envelope >= kNumEnvelopes || !mSaveFileDialog)
    return false;
  EnsureFolder(mEnvelopesPath.Get());
  const FileDialogAnswer answer = mSaveFileDialog(PresetJson::kEnvelopeExtension, mEnvelopesPath.Get(), "");
  if (answer.noDialog)
  {
    ReportNoFileDialog("Save Envelope");
    return false;
  }
  const std::string path = SaveTarget(answer, PresetJson::kEnvelopeExtension);
  if (path.empty())
    return false; // cancelled
  if (const char* why = RefusedSaveName(path))
  {
    ReportSaveProblem("Save Envelope", std::string(why) + "\nNothing was saved.");
    return false;
  }

  EnvelopePreset preset;
  preset.plugin = PresetJson::kPluginName;
  preset.version = PresetJson::kVersion;
  preset.name = StemOf(path);
  {
    std::lock_guard<std::recursive_mutex> lock(mGlobalParams->mMutex);
    preset.envelope = ToPresetEnvelope(*mGlobalParams->GetEnvelope(envelope), "");
  }
  std::string whyNot;
  if (PresetJson::WriteFile(path, preset, &whyNot))
    return true;
  ReportSaveProblem("Save Envelope", "The envelope could not be written to '" + path + "'.\n" + whyNot);
  return false;
}

void Norvo::ReportSaveProblem(const char* title, const std::string& text) const
{
  if (mShowMessage)
    mShowMessage(SysexImport::kMessageError, title, text.c_str());
}

void Norvo::ReportNoFileDialog(const char* title) const
{
  // A bundle copied to another machine may find neither program.
  if (mShowMessage)
    mShowMessage(SysexImport::kMessageError, title,
                 "No file dialog could be opened: Norvo asks for files with the program zenity or kdialog, "
                 "and neither was found.\nPlease install one of them (for example the package zenity).");
}

const EnvelopePresetList& Norvo::RescanEnvelopePresets()
{
  mEnvelopePresets.Scan(mEnvelopesPath.Get(), PresetJson::kEnvelopeExtension);
  return mEnvelopePresets;
}

void Norvo::InitializeEnvelopePresetMenu(iplug::igraphics::IPopupMenu* menu, int saveTag, int presetTag)
{
  if (!menu)
    return;
  menu->Clear(false); // the editor's menu function stays
  menu->SetPrefix(0);
  menu->SetChosenItemIdx(-1);
  menu->SetMultiCheck(false);
  menu->AddItem("Save current Envelope...", saveTag);
  menu->AddSeparator();
  for (const EnvelopePresetList::Entry& entry : RescanEnvelopePresets().Entries())
    menu->AddItem(entry.name.c_str(), presetTag);
}

void Norvo::LoadAndActivateEnvelopePreset(const char* name, Envelope envelope)
{
  if (envelope < kEnvelopeOpA || envelope >= kNumEnvelopes || !EnvelopePresetList::IsSafeName(name))
    return;
  const EnvelopePresetList::Entry* entry = mEnvelopePresets.Find(name);
  if (!entry)
    entry = RescanEnvelopePresets().Find(name);
  if (!entry)
    return;
  LoadAndActivateEnvelopePresetFile(entry->path, envelope);
}

void Norvo::LoadAndActivateEnvelopePresetFile(const std::string& path, Envelope envelope)
{
  if (envelope < kEnvelopeOpA || envelope >= kNumEnvelopes)
    return;
  EnvelopePreset preset;
  if (!PresetJson::ReadFile(path, preset))
    return;
  mGlobalParams->SetEnvelopeParams(envelope, preset.envelope);
  if (EditorFeedback* pEditor = OpenEditorFeedback())
    pEditor->RefitEnvelopeEditor(envelope);
}

// Init sound and random patch

void Norvo::ApplyInitSound()
{
  mOperatorLink = false;
  mGlobalParams->InitSound();
  for (int i = 0; i < kNumParams; ++i)
    GetParam(i)->Set(GetParam(i)->GetDefault());
  for (int i = 0; i < kNumParams; ++i)
  {
    OnParamChange(i);
    OnParamChangeUI(i);
  }
}

void Norvo::InitPreset()
{
  ApplyInitSound();
  ResetPatchControls(true);
  mPresetIndex = -1;
  mPresetName.Set("Init");
  mPresetCategory.Set("Init");
  UpdateDisplayPresetName();
  UpdateAllCustomControls();
  DirtyParametersFromUI();
}

void Norvo::RandomizePreset()
{
  RandomizePreset(PatchRandom::SystemSeed());
}

void Norvo::RandomizePreset(std::uint32_t seed)
{
  PatchRandom random(seed);
  ApplyInitSound();

  // The defaults queued above reach the engine first; the values below are
  // passed through OnParamChange after them so that the engine ends up with
  // the random patch, not with the defaults.
  auto report = [this](int paramIdx) {
    OnParamChange(paramIdx);
    OnParamChangeUI(paramIdx);
  };

  const int algorithm = PatchRandom::AlgorithmFromRand(std::rand());
  {
    std::lock_guard<std::recursive_mutex> lock(mGlobalParams->mMutex);
    mGlobalParams->SetAlgorithm(algorithm);
  }
  GetParam(kParamAlgorithm)->Set(algorithm);
  report(kParamAlgorithm);

  const int feedback = random.Uniform(0, 100);
  SendParameterValueFromUI(kParamFeedback, feedback / 100.0);

  for (int op = 0; op < kNumOperators; ++op)
  {
    const int waveform = random.Waveform();
    SendParameterValueFromUI(ParamsOfOperator(op).mWaveform, waveform / double(kNumOpWaveforms - 1));
  }

  for (int op = 1; op < kNumOperators; ++op)
  {
    const OperatorParamIds ids = ParamsOfOperator(op);
    if (!mGlobalParams->mAlgorithmCarriers[algorithm][op])
    {
      const int whole = random.Uniform(1, 8);
      const double ratio = whole + random.Unit() * 0.04 - 0.02;
      OpParams& o = mGlobalParams->mOp[op];
      o.mRatio = static_cast<float>(ratio);
      o.mDisplayPhaseInc = static_cast<float>((2.0 * ratio + 0.01 * o.mOffset) * 8192.0 / o.mDisplayPoints);
      GetParam(ids.mRatio)->Set(ratio);
      report(ids.mRatio);
    }
    const double level = random.Unit() * 65.0 + 35.0;
    SendParameterValueFromUI(ids.mLevel, level / 100.0);
  }

  {
    std::lock_guard<std::recursive_mutex> lock(mGlobalParams->mMutex);
    for (OpParams& op : mGlobalParams->mOp)
      RandomizeEnvelope(op.mEnvelope, random);
  }
  ResetPatchControls(false);

  mPresetName.Set("Random");
  mPresetCategory.Set("Init");
  UpdateDisplayPresetName();
  UpdateAllCustomControls();
  DirtyParametersFromUI();
}

void Norvo::RandomizeEnvelope(EnvelopeParameter& env, PatchRandom& random)
{
  if (env.NumStages() < 3)
    return; // InitSound leaves three stages; anything else is not ours to shape
  const float sampleRate = env.mSampleRate;
  const float factor = env.mRateFactor;
  // Keeps a stage's length within the bounds of its current direction.
  auto bound = [&](EnvelopeStageParameter* s, double samples) {
    s->SetLength(EnvelopeParameter::BoundLength(samples, EnvelopeParameter::MinLength(s->IsFalling(), factor),
                                                EnvelopeParameter::MaxLength(factor)));
  };

  EnvelopeStageParameter* s0 = env.GetStage(0);
  EnvelopeStageParameter* s1 = env.GetStage(1);
  EnvelopeStageParameter* s2 = env.GetStage(2);
  for (EnvelopeStageParameter* s : {s0, s2})
  {
    const float ms = static_cast<float>(random.Unit() * 800.0);
    bound(s, ms * sampleRate * 0.001f);
  }

  const float level1 = static_cast<float>(random.Unit());
  s0->SetLevels(s0->mStartLevel, level1);
  s1->SetLevels(level1, s1->mEndLevel);
  bound(s0, s0->mLength);
  bound(s1, s1->mLength);

  const float level2 = static_cast<float>(random.Unit());
  s1->SetLevels(s1->mStartLevel, level2);
  s2->SetLevels(level2, s2->mEndLevel);
  bound(s1, s1->mLength);
  bound(s2, s2->mLength);

  const int splits = random.Uniform(0, 3);
  for (int k = 0; k < splits; ++k)
  {
    const float level = static_cast<float>(random.Unit());
    const float halfMs = static_cast<float>(env.GetStage(1)->mLength) * 1000.f / sampleRate * 0.5f;
    env.SplitStage(1, level, halfMs);
    if (random.Unit() < 0.5)
      env.mLoop = true;
    else
      env.mSustain = random.Unit() < 0.5;
  }
}

void Norvo::ClearReverbTail()
{
  mDSP->mReverb.ClearLines();
}
