/*
 * Drives a whole Norvo instance through saving, loading, listing, randomizing and resetting
 * presets, against real files in a temporary folder. The fixture points the settings folder there,
 * replaces the file dialog and the message box with recorders, and writes preset files which the
 * plugin then scans and loads by index. Tests take a snapshot before an action and compare it
 * afterwards, so a refused load or a failed save shows up as a difference in values, envelopes,
 * name, category or index. Make() must come before the helpers that read parameters or rescan,
 * since they work on the instance it creates. A rescan can move indexes, so an index holds only
 * until the tree changes.
 */
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "FileSizeLimit.h"
#include "IPopupMenu.h"
#include "Norvo.h"
#include "TempDir.h"
#include "presets/DiskPresetManager.h"
#include "presets/PresetJson.h"
#include "support/Unprivileged.h"
#include "sysex/SysexImport.h"

namespace fs = std::filesystem;

namespace
{
/** Everything a preset load may change, to compare before and after. */
struct Snapshot
{
  // Holds the plain, not normalized, value of parameter i at position i, for all kNumParams.
  std::vector<double> values;
  std::vector<SynthPresetEnvelope> envelopes; // lengths in samples in "time"
  std::string name;
  std::string category;
  int index = 0;
};

// Copies the engine's envelope into the preset struct without any conversion. Stage times are
// therefore sample counts here, while the same field means milliseconds in a preset file, so
// compare the result only with another raw envelope.
SynthPresetEnvelope RawEnvelope(const EnvelopeParameter& env)
{
  SynthPresetEnvelope e;
  e.loop = env.mLoop;
  e.sustain = env.mSustain;
  e.sustainIndex = env.mSustainIndex;
  for (int i = 0; i < env.NumStages(); ++i)
  {
    const EnvelopeStageParameter* s = env.GetStage(i);
    e.stages.push_back({s->mStartLevel, s->mEndLevel, static_cast<double>(s->mLength)});
  }
  return e;
}

// Levels, flags and the stage count must match exactly; only lengths get a tolerance, counted in
// samples. Pass 0 when nothing should have touched the envelope, and 1 after a trip through a
// file, where a length may lose a sample to rounding.
void ExpectSameEnvelope(const SynthPresetEnvelope& a, const SynthPresetEnvelope& b, int lengthTolerance,
                        const std::string& what)
{
  EXPECT_EQ(a.loop, b.loop) << what;
  EXPECT_EQ(a.sustain, b.sustain) << what;
  EXPECT_EQ(a.sustainIndex, b.sustainIndex) << what;
  // A different stage count ends this helper here, because the loop below would index past the end
  // of the shorter list. ASSERT leaves only the helper, and the calling test goes on.
  ASSERT_EQ(a.stages.size(), b.stages.size()) << what;
  for (size_t i = 0; i < a.stages.size(); ++i)
  {
    EXPECT_EQ(a.stages[i].start, b.stages[i].start) << what << " stage " << i;
    EXPECT_EQ(a.stages[i].end, b.stages[i].end) << what << " stage " << i;
    EXPECT_NEAR(a.stages[i].time, b.stages[i].time, lengthTolerance) << what << " stage " << i;
  }
}

// Owns the temporary folder and one plugin instance at a time. The dialog and message callbacks
// write into this object's fields, so a test sets mAnswer before a save and reads mAsked... and
// mMessages afterwards.
class NorvoPresets : public ::testing::Test
{
protected:
  // The variable has to be set before an instance exists, because the constructor already scans
  // the Presets folder and loads its first item.
  void SetUp() override
  {
    ::setenv("NORVO_SETTINGS_DIR", mDir.Path().c_str(), 1);
    mPresets = mDir.MakeDir("Presets");
    mEnvelopes = mDir.MakeDir("Envelopes");
  }
  void TearDown() override
  {
    // The instance goes first, while the settings variable, the folder and the fields its
    // callbacks refer to are all still there.
    mPlug.reset();
    ::unsetenv("NORVO_SETTINGS_DIR");
  }

  // Replaces the current instance, so references from an earlier call dangle afterwards. The new
  // instance scans the tree during construction, before the callbacks are set; messages raised in
  // the constructor are therefore not recorded.
  Norvo& Make()
  {
    mPlug = std::make_unique<Norvo>(iplug::InstanceInfo{});
    // Records what the plugin asked for and answers at once with mAnswer. An empty answer plays
    // the part of a cancelled dialog.
    mPlug->mSaveFileDialog = [this](const char* extension, const char* folder, const char* proposed) {
      mAskedExtension = extension;
      mAskedFolder = folder;
      mAskedName = proposed;
      return WDL_String(mAnswer.c_str());
    };
    mPlug->mShowMessage = [this](int type, const char* title, const char* text) {
      mMessages.push_back({type, title, text});
    };
    return *mPlug;
  }

  struct Message
  {
    int type;
    std::string title, text;
  };
  std::vector<Message> mMessages;

  // Reads parameters, envelopes and the preset's identity from the live instance. Needs Make()
  // first.
  Snapshot Take() const
  {
    Snapshot s;
    for (int i = 0; i < kNumParams; ++i)
      s.values.push_back(mPlug->GetParam(i)->Value());
    // Envelopes belong to the shared model, so they are read under its mutex. The lock stays until
    // the return, so the copies of one snapshot belong together.
    std::lock_guard<std::recursive_mutex> lock(mPlug->mGlobalParams->mMutex);
    for (int e = 0; e < kNumEnvelopes; ++e)
      s.envelopes.push_back(RawEnvelope(*mPlug->mGlobalParams->GetEnvelope(e)));
    s.name = mPlug->mPresetName.Get();
    s.category = mPlug->mPresetCategory.Get();
    s.index = mPlug->mPresetIndex;
    return s;
  }

  // Compares with tolerance 0 and exact doubles, because a refused action must not even write back
  // a rounded value.
  void ExpectUnchanged(const Snapshot& before, const std::string& what) const
  {
    const Snapshot now = Take();
    EXPECT_EQ(now.values, before.values) << what;
    for (int e = 0; e < kNumEnvelopes; ++e)
      ExpectSameEnvelope(now.envelopes[e], before.envelopes[e], 0, what);
    EXPECT_EQ(now.name, before.name) << what;
    EXPECT_EQ(now.category, before.category) << what;
    EXPECT_EQ(now.index, before.index) << what;
  }

  /** A complete file of this product with default values and default-like envelopes. */
  SynthPreset FilePreset(int version = PresetJson::kVersion) const
  {
    // Stage times are milliseconds here: 1000.0 becomes 44100 samples at 44.1 kHz and 48000 at 48
    // kHz. Four operator and two modulation envelopes are the counts a load accepts. Tests take
    // this valid file and spoil or change one part of it.
    SynthPreset p;
    p.plugin = "Norvo";
    p.version = version;
    p.name = "x";
    for (int i = 0; i < kNumParams; ++i)
      p.parameter.push_back({i, mPlug->GetParam(i)->GetName(), mPlug->GetParam(i)->GetDefault()});
    SynthPresetEnvelope env;
    env.sustain = true;
    env.sustainIndex = 1;
    env.stages = {{0.0, 1.0, 100.0}, {1.0, 0.25, 500.0}, {0.25, 0.0, 1000.0}};
    p.opEnvelopes.assign(4, env);
    p.modEnvelopes.assign(2, env);
    return p;
  }

  /** Writes the file into the tree, rescans and returns its index. */
  int Put(const std::string& relative, const SynthPreset& preset)
  {
    // Creates the folders on the way, so a relative path such as "Pads/Soft.preset" works without
    // preparation.
    const std::string path = mPresets + "/" + relative;
    fs::create_directories(fs::path(path).parent_path());
    EXPECT_TRUE(PresetJson::WriteFile(path, preset));
    return Rescan(path);
  }
  // Writes the text as it is, which allows files that PresetJson itself would not produce.
  int PutText(const std::string& relative, const std::string& text)
  {
    return Rescan(mDir.Write("Presets/" + relative, text));
  }
  // Looks the file up by its full path after the scan, since its position depends on what else is
  // in the tree.
  int Rescan(const std::string& path)
  {
    mPlug->RescanPresets();
    return mPlug->mDiskPresetManager->FindPresetIndexByPath(path.c_str());
  }

  /** Moves every parameter away from its default, and every envelope from its shape. */
  void ChangeEverything()
  {
    for (int i = 0; i < kNumParams; ++i)
    {
      iplug::IParam* p = mPlug->GetParam(i);
      ASSERT_NE(p, nullptr);
      // Spreads the normalized values so that neighbours differ: parameter 0 gets 0.31, parameter
      // 1 gets 0.447, and parameter 6 gets 1.132, wrapped to 0.132. A load that mixed up positions
      // would then show.
      const double frac = std::fmod(0.31 + 0.137 * i, 1.0);
      p->Set(p->FromNormalized(frac));
      // A stepped or two-state parameter can land on its default; the mirrored value gives it a
      // second chance to move away.
      if (p->Value() == p->GetDefault())
        p->Set(p->FromNormalized(1.0 - frac));
      // Set() changes only the parameter object; this call hands the change to the plugin. It runs
      // before the mutex below is taken.
      mPlug->OnParamChange(i);
    }
    std::lock_guard<std::recursive_mutex> lock(mPlug->mGlobalParams->mMutex);
    for (int e = 0; e < kNumEnvelopes; ++e)
    {
      EnvelopeParameter* env = mPlug->mGlobalParams->GetEnvelope(e);
      // The split adds a stage, so even the stage count differs from the default. The level and
      // the flags depend on e, which lets a test notice swapped envelopes.
      env->SplitStage(1, 0.3f + 0.1f * e, 120.f);
      env->GetStage(0)->SetLevels(0.f, 0.8f);
      env->GetStage(1)->SetLevels(0.8f, 0.3f + 0.1f * e);
      env->mLoop = (e % 2) == 0;
      env->mSustain = (e % 3) != 0;
      env->mSustainIndex = 1 + e % 3;
    }
  }

  TempDir mDir;
  std::string mPresets;
  std::string mEnvelopes;
  std::unique_ptr<Norvo> mPlug;
  std::string mAnswer;
  std::string mAskedExtension, mAskedFolder, mAskedName;
};
} // namespace

TEST_F(NorvoPresets, SavedPresetLoadsBackWithEveryValueAndEnvelope)
{
  Norvo& plug = Make();
  ChangeEverything();
  const Snapshot saved = Take();

  mAnswer = mPresets + "/Pads/My Pad"; // no extension: it is added
  fs::create_directories(mPresets + "/Pads");
  plug.SavePreset();
  EXPECT_EQ(mAskedExtension, "preset");
  EXPECT_EQ(mAskedFolder, mPresets);
  // The proposed name is that of the current sound. The tree was empty when the instance started,
  // so this is still "Init".
  EXPECT_EQ(mAskedName, "Init");
  const std::string file = mPresets + "/Pads/My Pad.preset";
  ASSERT_TRUE(fs::exists(file));
  EXPECT_STREQ(plug.mPresetName.Get(), "My Pad");
  EXPECT_STREQ(plug.mPresetCategory.Get(), "Pads");
  EXPECT_EQ(plug.mPresetIndex, plug.mDiskPresetManager->FindPresetIndexByPath(file.c_str()));
  EXPECT_STREQ(plug.GetPresetName(), "My Pad");

  // Going back to the defaults first makes sure that the values compared below came from the file
  // and not from the state before the save.
  plug.InitPreset();
  ASSERT_TRUE(plug.LoadPreset(plug.mDiskPresetManager->FindPresetIndexByPath(file.c_str())));
  const Snapshot loaded = Take();
  for (int i = 0; i < kNumParams; ++i)
  {
    const iplug::IParam* p = plug.GetParam(i);
    // The tolerance grows with the parameter's range, as the rounding error of a large value does:
    // a range of 100 allows about 1e-7.
    EXPECT_NEAR(loaded.values[i], saved.values[i], 1e-9 * (p->GetRange() + 1.0)) << p->GetName();
  }
  // Times travel as single-precision milliseconds and are truncated to samples.
  for (int e = 0; e < kNumEnvelopes; ++e)
    ExpectSameEnvelope(loaded.envelopes[e], saved.envelopes[e], 1, "envelope " + std::to_string(e));
  EXPECT_EQ(loaded.name, "My Pad");
  EXPECT_EQ(loaded.category, "Pads");
}

TEST_F(NorvoPresets, SavedFileHasTheExactLayout)
{
  Norvo& plug = Make();
  mAnswer = mPresets + "/Layout.preset";
  plug.SavePreset();
  const std::string text = TempDir::Read(mAnswer);
  ASSERT_FALSE(text.empty());
  // The file ends with the closing brace, without a line break after it.
  EXPECT_EQ(text.back(), '}');
  // Fixes the two-space indent, the order of the first keys and the version number, 66560 for
  // 1.4.0.
  EXPECT_NE(text.find("\n  \"plugin\": \"Norvo\",\n  \"version\": 66560,\n  \"name\": \"Layout\",\n"), std::string::npos);
  // 13230 samples at 44100 Hz are 0.3 seconds, written as 300.0 milliseconds.
  EXPECT_NE(text.find("\"time\": 300.0"), std::string::npos); // the default 13230-sample stage

  // The ordered type keeps the keys as they stand in the file. The default nlohmann type would
  // sort them, and the order checks below would prove nothing.
  const auto j = nlohmann::ordered_json::parse(text);
  std::vector<std::string> keys;
  for (const auto& [key, value] : j.items())
    keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"plugin", "version", "name", "parameter", "opEnvelopes", "modEnvelopes"}));
  ASSERT_EQ(j["parameter"].size(), static_cast<size_t>(kNumParams));
  for (int i = 0; i < kNumParams; ++i)
  {
    const auto& entry = j["parameter"][i];
    std::vector<std::string> entryKeys;
    for (const auto& [key, value] : entry.items())
      entryKeys.push_back(key);
    EXPECT_EQ(entryKeys, (std::vector<std::string>{"index", "name", "value"}));
    EXPECT_TRUE(entry["index"].is_number_integer());
    EXPECT_EQ(entry["index"].get<int>(), i);
    EXPECT_EQ(entry["name"].get<std::string>(), plug.GetParam(i)->GetName());
    // Whole values must keep their decimal point too, as in 100.0, so that the type of the field
    // does not depend on the sound.
    EXPECT_TRUE(entry["value"].is_number_float()) << i;
  }
  ASSERT_EQ(j["opEnvelopes"].size(), 4u);
  ASSERT_EQ(j["modEnvelopes"].size(), 2u);
  EXPECT_EQ(j["opEnvelopes"][3]["name"], "Op Env 4");
  EXPECT_EQ(j["modEnvelopes"][1]["name"], "Mod Env 2");
  const auto& env = j["opEnvelopes"][0];
  std::vector<std::string> envKeys;
  for (const auto& [key, value] : env.items())
    envKeys.push_back(key);
  // Unlike the top level and the parameter entries, the keys inside envelopes and stages are in
  // alphabetical order.
  EXPECT_EQ(envKeys, (std::vector<std::string>{"loop", "name", "stages", "sustain", "sustainIndex"}));
  EXPECT_TRUE(env["sustainIndex"].is_number_integer());
  std::vector<std::string> stageKeys;
  for (const auto& [key, value] : env["stages"][0].items())
    stageKeys.push_back(key);
  EXPECT_EQ(stageKeys, (std::vector<std::string>{"end", "start", "time"}));
  EXPECT_TRUE(env["stages"][0]["start"].is_number_float());
}

TEST_F(NorvoPresets, LoadAppliesValuesByPositionRoundedAndClamped)
{
  Norvo& plug = Make();
  SynthPreset p = FilePreset();
  p.parameter[kParamOpAPhase].value = 2.5;             // stepped by 1: 3
  p.parameter[kParamFeedback].value = 1000.0;          // beyond the maximum
  p.parameter[kParamFilterCutoff].value = -5.0;        // below the minimum
  p.parameter[kParamOpARatio].index = 7;               // the position decides
  p.parameter[kParamOpARatio].value = 2.0;
  p.parameter[kParamAlgorithm].value = 9.0;
  const int index = Put("Values.preset", p);
  // The rate is set before the load, because stage times become sample counts with the model's
  // rate at that moment.
  plug.ResetProcessing(48000.0, 64);
  ASSERT_TRUE(plug.LoadPreset(index));
  // The engine takes the values at the next block.
  iplug::sample left[64], right[64];
  iplug::sample* outputs[2] = {left, right};
  plug.ProcessBuffers(outputs, 2, 64);
  EXPECT_EQ(plug.mGlobalParams->mAlgorithm, 9);
  EXPECT_FLOAT_EQ(plug.mGlobalParams->mOp[0].mRatio, 2.f);
  EXPECT_FLOAT_EQ(plug.mGlobalParams->mOp[0].mTableSizeDivSampleRate, 8192.f / 48000.f);
  // Reads back what became of the odd values: 2.5 is rounded up to 3, 1000 stops at the maximum of
  // 100, and -5 stops at the minimum of 30. The ratio arrives although its entry carries index 7.
  EXPECT_EQ(plug.GetParam(kParamOpAPhase)->Value(), 3.0);
  EXPECT_EQ(plug.GetParam(kParamFeedback)->Value(), 100.0);
  EXPECT_EQ(plug.GetParam(kParamFilterCutoff)->Value(), 30.0);
  EXPECT_EQ(plug.GetParam(kParamOpARatio)->Value(), 2.0);
  EXPECT_EQ(plug.GetParam(kParamOpALevel)->Value(), 100.0);
  EXPECT_EQ(plug.mPresetIndex, index);
  EXPECT_STREQ(plug.mPresetName.Get(), "Values");
  EXPECT_STREQ(plug.mPresetCategory.Get(), ""); // directly in the Presets folder

  // The envelopes come from the file, at the model's rate.
  const EnvelopeParameter* env = plug.mGlobalParams->GetEnvelope(kEnvelopeMod2);
  ASSERT_EQ(env->NumStages(), 3);
  // 1000 ms at 48 kHz. With the 44.1 kHz rate left in place this would be 44100.
  EXPECT_EQ(env->GetStage(2)->mLength, 48000);
  EXPECT_FLOAT_EQ(env->mSampleRate, 48000.f);
  EXPECT_FLOAT_EQ(env->mRateFactor, 48000.f / 44100.f);
  EXPECT_FLOAT_EQ(env->GetStage(1)->mEndLevel, 0.25f);
  EXPECT_EQ(env->mSustainIndex, 1);
}

TEST_F(NorvoPresets, ShortFilesAndOlderVersions)
{
  Norvo& plug = Make();
  // A "kept" flag means that the version does not force the parameter to 0. The value then comes
  // from the file, or stays as it was when the file is too short to hold it.
  struct Case
  {
    int version;
    int entries;
    bool dacKept, reverbKept, transposeKept;
  };
  // Versions pack major, minor and patch as major * 65536 + minor * 256 + patch, so 1.4.0 is 65536
  // + 4 * 256 = 66560. 66559 sits one below and checks the edge of the comparison.
  const Case cases[] = {
    {66560, 101, true, true, true},  // 1.4.0
    {66559, 101, true, true, false}, // before 1.4.0
    {66304, 101, true, true, false}, // 1.3.0
    {66048, 101, true, false, false}, // 1.2.0
    {65792, 101, true, false, false}, // 1.1.0
    {65536, 101, false, false, false}, // 1.0.0
    {66560, 95, true, true, true},    // 95..100 not in the file
  };
  // Numbers the files, because version 66560 occurs twice and would otherwise reuse one file name.
  int n = 0;
  for (const Case& c : cases)
  {
    SynthPreset p = FilePreset(c.version);
    p.parameter[kParamVintageDAC].value = 1.0;
    for (int i = kParamReverbReflection; i <= kParamReverbMix; ++i)
      p.parameter[i].value = 40.0;
    p.parameter[kParamTranspose].value = 5.0;
    p.parameter[kParamGain].value = -6.0;
    // With 95 entries, the last one in the file is position 94; positions 95 to 100 are cut off.
    p.parameter.resize(static_cast<size_t>(c.entries));
    const int index = Put("v" + std::to_string(n++) + ".preset", p);

    // Values the file does not hold stay as they were.
    for (int i = 95; i < kNumParams; ++i)
      plug.GetParam(i)->Set(i == kParamVintageDAC ? 1.0 : 7.0);
    plug.GetParam(kParamGain)->Set(0.0);
    ASSERT_TRUE(plug.LoadPreset(index)) << c.version;
    const std::string what = std::to_string(c.version) + "/" + std::to_string(c.entries);
    // 40 is the file's reverb value and 7 the one set just before the load, so the result tells
    // which source won. For 66048 with 101 entries the DAC stays 1, while reverb and transpose
    // become 0.
    const double kept = c.entries == kNumParams ? 40.0 : 7.0;
    EXPECT_EQ(plug.GetParam(kParamGain)->Value(), -6.0) << what;
    EXPECT_EQ(plug.GetParam(kParamVintageDAC)->Value(), c.dacKept ? 1.0 : 0.0) << what;
    for (int i = kParamReverbReflection; i <= kParamReverbMix; ++i)
      EXPECT_EQ(plug.GetParam(i)->Value(), c.reverbKept ? kept : 0.0) << what << " " << i;
    EXPECT_EQ(plug.GetParam(kParamTranspose)->Value(), c.transposeKept ? (c.entries == kNumParams ? 5.0 : 7.0) : 0.0)
      << what;
  }

  // "parameter": null loads the envelopes and keeps every value.
  SynthPreset p = FilePreset();
  p.parameter.clear();
  plug.GetParam(kParamGain)->Set(3.0);
  const std::string path = mPresets + "/NoParams.preset";
  std::string text = PresetJson::Dump(PresetJson::ToJson(p));
  // Swaps the 15 characters of the empty list for null, which the preset struct cannot express.
  text.replace(text.find("\"parameter\": []"), 15, "\"parameter\": null");
  const int index = PutText("NoParams.preset", text);
  ASSERT_TRUE(plug.LoadPreset(index));
  EXPECT_EQ(plug.GetParam(kParamGain)->Value(), 3.0);
  EXPECT_EQ(plug.mGlobalParams->GetEnvelope(kEnvelopeOpA)->GetStage(2)->mLength, 44100);
}

TEST_F(NorvoPresets, OperatorLinkStaysAsItWasAndOperatorsLoadIndependently)
{
  Norvo& plug = Make();
  SynthPreset p = FilePreset();
  p.parameter[kParamOpALevel].value = 50.0;
  p.parameter[kParamOpBLevel].value = 20.0;
  p.parameter[kParamOpCLevel].value = 0.0;
  const int good = Put("Link.preset", p);
  p.plugin = "Other";
  const int bad = Put("Other.preset", p);

  // The three levels differ on purpose: if the link spread one operator's value during the load,
  // they could not all come out as 50, 20 and 0.
  plug.mOperatorLink = true;
  ASSERT_TRUE(plug.LoadPreset(good));
  EXPECT_TRUE(plug.mOperatorLink);
  EXPECT_EQ(plug.GetParam(kParamOpALevel)->Value(), 50.0);
  EXPECT_EQ(plug.GetParam(kParamOpBLevel)->Value(), 20.0);
  EXPECT_EQ(plug.GetParam(kParamOpCLevel)->Value(), 0.0);
  // A refused load must leave the flag as well, whichever state it was in; both states are tried.
  EXPECT_FALSE(plug.LoadPreset(bad));
  EXPECT_TRUE(plug.mOperatorLink);
  plug.mOperatorLink = false;
  EXPECT_FALSE(plug.LoadPreset(bad));
  EXPECT_FALSE(plug.mOperatorLink);
}

TEST_F(NorvoPresets, MalformedFilesChangeNothing)
{
  Norvo& plug = Make();
  const std::string good = PresetJson::Dump(PresetJson::ToJson(FilePreset()));
  // Changes the first match only. A text that is not found fails the test, since otherwise a new
  // file layout would quietly turn the case into a valid file.
  auto replaced = [&good](const std::string& from, const std::string& to) {
    std::string t = good;
    const size_t at = t.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? t : t.replace(at, from.size(), to);
  };
  SynthPreset threeOps = FilePreset();
  threeOps.opEnvelopes.resize(3);
  SynthPreset oneMod = FilePreset();
  oneMod.modEnvelopes.resize(1);
  SynthPreset noStages = FilePreset();
  noStages.modEnvelopes[1].stages.clear();
  SynthPreset manyStages = FilePreset();
  // The stages are valid one by one; it is their number, 65, that must be refused.
  manyStages.opEnvelopes[2].stages.assign(65, {0.0, 1.0, 1.0});

  // Apart from the empty and the non-JSON text, each case spoils one thing in a file that would
  // load. 4294967296 is 2^32 and would turn into 0 if cut to 32 bits. The "too large" text is
  // still valid JSON, as blanks may follow the object, so only its size can refuse it.
  const std::pair<const char*, std::string> cases[] = {
    {"other product", replaced("\"plugin\": \"Norvo\"", "\"plugin\": \"norvo\"")},
    {"three operator envelopes", PresetJson::Dump(PresetJson::ToJson(threeOps))},
    {"one modulation envelope", PresetJson::Dump(PresetJson::ToJson(oneMod))},
    {"no stages", PresetJson::Dump(PresetJson::ToJson(noStages))},
    {"65 stages", PresetJson::Dump(PresetJson::ToJson(manyStages))},
    {"truncated", good.substr(0, good.size() - 40)},
    {"empty", ""},
    {"not JSON", "Norvo preset"},
    {"value a string", replaced("\"value\": 0.0", "\"value\": \"0\"")},
    {"version a string", replaced("\"version\": 66560", "\"version\": \"66560\"")},
    {"version beyond int32", replaced("\"version\": 66560", "\"version\": 4294967296")},
    {"number overflow", replaced("\"value\": 0.0", "\"value\": 1e999")},
    {"sustainIndex huge", replaced("\"sustainIndex\": 1", "\"sustainIndex\": 1e30")},
    {"loop missing", replaced("\"loop\": false,", "")},
    {"stages not a list", replaced("\"stages\": [", "\"stages\": 3, \"x\": [")},
    {"bad UTF-8", replaced("\"name\": \"x\"", "\"name\": \"x\xc3\x28\"")},
    {"too large", good + std::string(PresetJson::kMaxFileSize, ' ')},
  };
  // The files hold the default gain, so a load that applied some values before it found the fault
  // would show here.
  plug.GetParam(kParamGain)->Set(-12.0);
  for (const auto& [what, text] : cases)
  {
    const int index = PutText(std::string("Bad ") + what + ".preset", text);
    // Listing goes by file name and not by content, so a broken file still gets an index and is
    // refused only by the load.
    ASSERT_GE(index, 0) << what;
    // Taken after the file is written, because the rescan in PutText may itself move the current
    // index.
    const Snapshot before = Take();
    bool loaded = true;
    EXPECT_NO_THROW(loaded = plug.LoadPreset(index)) << what;
    EXPECT_FALSE(loaded) << what;
    ExpectUnchanged(before, what);
  }

  // Outside the list, and a listed file that vanished before the load.
  const Snapshot before = Take();
  // Both neighbours of the valid range: -1, and the item count, which is one past the last index.
  EXPECT_FALSE(plug.LoadPreset(-1));
  EXPECT_FALSE(plug.LoadPreset(plug.mDiskPresetManager->NumPresetItems()));
  const int gone = PutText("Gone.preset", good);
  fs::remove(mPresets + "/Gone.preset");
  EXPECT_FALSE(plug.LoadPreset(gone));
  ExpectUnchanged(before, "missing file");
}

TEST_F(NorvoPresets, FailedOrCancelledSaveChangesNothing)
{
  Norvo& plug = Make();
  const int index = Put("Keep.preset", FilePreset());
  ASSERT_TRUE(plug.LoadPreset(index));
  // The sound now differs from Keep.preset, so a save that got through would change the file's
  // text.
  ChangeEverything();
  const std::string keep = mPresets + "/Keep.preset";
  const std::string oldText = TempDir::Read(keep);

  // The disk is full.
  mAnswer = keep;
  {
    // 64 bytes are far less than a preset needs, so the write fails part of the way. The inner
    // block lifts the limit before the checks run.
    FileSizeLimit limit(64);
    plug.SavePreset();
  }
  // The old file must survive a write that broke off, so a save may not empty the target before
  // the new content is complete.
  EXPECT_EQ(TempDir::Read(keep), oldText);
  EXPECT_STREQ(plug.mPresetName.Get(), "Keep");
  EXPECT_EQ(plug.mPresetIndex, index);
  EXPECT_STREQ(plug.GetPresetName(), "Keep");
  // The user learns that nothing was saved, and where it was tried.
  ASSERT_EQ(mMessages.size(), 1u);
  EXPECT_EQ(mMessages[0].type, SysexImport::kMessageError);
  EXPECT_EQ(mMessages[0].title, "Save Preset");
  EXPECT_NE(mMessages[0].text.find(keep), std::string::npos) << mMessages[0].text;

  // A folder that does not exist, a folder in the way, a folder for an answer
  // and a cancelled dialog.
  for (const std::string& answer :
       {mPresets + "/missing/New.preset", mDir.MakeDir("Presets/Dir.preset"), mPresets + "/", std::string()})
  {
    mAnswer = answer;
    mMessages.clear();
    plug.SavePreset();
    EXPECT_EQ(mMessages.size(), answer.empty() || answer.back() == '/' ? 0u : 1u) << answer; // cancelling is no failure
    EXPECT_STREQ(plug.mPresetName.Get(), "Keep") << answer;
    EXPECT_STREQ(plug.mPresetCategory.Get(), "") << answer;
    EXPECT_EQ(plug.mPresetIndex, index) << answer;
  }
  // Nothing but the one file and the folder in the way: no temporaries left.
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(mPresets))
    ++entries;
  EXPECT_EQ(entries, 2u);

  // A read-only folder.
  const std::string locked = mDir.MakeDir("Presets/Locked");
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  test_support::GiveToCheckUser(mDir.Path());
  mAnswer = locked + "/New.preset";
  // Permission bits do not stop root, so the save runs as an ordinary user. The outcome comes back
  // as one bool, which the test checks outside.
  EXPECT_TRUE(test_support::RunUnprivileged([&] {
    mMessages.clear();
    plug.SavePreset();
    return mMessages.size() == 1 && !fs::exists(mAnswer) && std::string(plug.mPresetName.Get()) == "Keep";
  }));
  fs::permissions(locked, fs::perms::owner_all);

  // Without a dialog (no editor) nothing happens.
  plug.mSaveFileDialog = nullptr;
  plug.SavePreset();
  EXPECT_EQ(TempDir::Read(keep), oldText);
}

TEST_F(NorvoPresets, SaveFailuresNameTheCauseTheSystemGaveAndThePath)
{
  Norvo& plug = Make();
  const std::string locked = mDir.MakeDir("Presets/Locked");
  const std::string taken = mDir.MakeDir("Presets/Taken.preset");
  const std::string takenEnvelope = mDir.MakeDir("Envelopes/Taken.envelope");
  struct Case
  {
    const char* what;
    std::string answer;
    std::string cause;
    bool asUser; // permissions bind only a user other than root
  };
  const Case cases[] = {
    {"read-only folder", locked + "/New.preset",
     "The folder '" + locked + "' is read-only: there is no permission to write in it.", true},
    {"no such folder", mPresets + "/missing/New.preset", "The folder '" + mPresets + "/missing' does not exist.", false},
    {"a folder in the way", taken, "A folder is in the way: '" + taken + "' is a folder, not a file.", false},
    {"envelope, a folder in the way", takenEnvelope,
     "A folder is in the way: '" + takenEnvelope + "' is a folder, not a file.", false},
  };
  // Read and search rights without the right to write: the folder can still be examined, but no
  // file can be created in it.
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  test_support::GiveToCheckUser(mDir.Path());
  for (const Case& c : cases)
  {
    const bool envelope = c.answer.find(".envelope") != std::string::npos;
    // The message has two lines: what could not be written and where, then the cause. The whole
    // text is compared, so a change in wording has to be made here too.
    const std::string expected = std::string(envelope ? "The envelope" : "The preset") +
                                 " could not be written to '" + c.answer + "'.\n" + c.cause;
    auto check = [&] {
      mAnswer = c.answer;
      mMessages.clear();
      if (envelope)
        EXPECT_FALSE(plug.SaveEnvelopePreset(kEnvelopeOpB));
      else
        plug.SavePreset();
      const bool shown = mMessages.size() == 1 && mMessages[0].type == SysexImport::kMessageError &&
                         mMessages[0].title == (envelope ? "Save Envelope" : "Save Preset") &&
                         mMessages[0].text == expected;
      // Prints the message actually received, because the returned bool alone would not tell what
      // was wrong with it.
      if (!shown)
        ADD_FAILURE() << c.what << ": " << (mMessages.empty() ? "no message" : mMessages[0].text);
      return shown;
    };
    if (c.asUser)
      EXPECT_TRUE(test_support::RunUnprivileged(check)) << c.what;
    else
      EXPECT_TRUE(check()) << c.what;
  }
  fs::permissions(locked, fs::perms::owner_all);

  // Past the largest file the process may write, as a full disk stops it halfway.
  mAnswer = mPresets + "/Big.preset";
  mMessages.clear();
  {
    FileSizeLimit limit(64);
    plug.SavePreset();
  }
  ASSERT_EQ(mMessages.size(), 1u);
  EXPECT_EQ(mMessages[0].text, "The preset could not be written to '" + mAnswer + "'.\nThe file '" + mAnswer +
                                 "' would be larger than the system allows.");
}

TEST_F(NorvoPresets, NamesThatCannotBeKeptWholeAreRefusedWithAMessage)
{
  Norvo& plug = Make();
  const int index = Put("Keep.preset", FilePreset());
  ASSERT_TRUE(plug.LoadPreset(index));
  // Covers control characters, names that begin with a dot, and "." or ".." as a path part. Such
  // an answer is refused as a whole rather than tidied up: "sub/../x.preset" must not end up as
  // "x.preset".
  const std::string answers[] = {
    mPresets + "/Two\nLines.preset", mPresets + "/Tab\there.preset", mPresets + "/.hidden.preset",
    mPresets + "/.preset",            mPresets + "/sub/../x.preset",  mPresets + "/./x.preset",
    mPresets + "/../x.preset",
  };
  for (const std::string& answer : answers)
  {
    mAnswer = answer;
    mMessages.clear();
    plug.SavePreset();
    // ASSERT, because the next line reads the first message and the list may be empty.
    ASSERT_EQ(mMessages.size(), 1u) << answer;
    EXPECT_EQ(mMessages[0].type, SysexImport::kMessageError);
    EXPECT_STREQ(plug.mPresetName.Get(), "Keep") << answer;
    EXPECT_EQ(plug.mPresetIndex, index) << answer;

    mMessages.clear();
    // The same answers go through the envelope save, which has to apply the same rule and reports
    // failure by its return value as well.
    EXPECT_FALSE(plug.SaveEnvelopePreset(kEnvelopeOpA)) << answer;
    ASSERT_EQ(mMessages.size(), 1u) << answer;
    EXPECT_EQ(mMessages[0].title, "Save Envelope");
  }
  // Nothing was written anywhere: the one preset file, the empty envelope folder.
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::recursive_directory_iterator(mDir.Path()))
    ++entries;
  EXPECT_EQ(entries, 4u); // Presets, Presets/Keep.preset, Envelopes, settings.ini

  // A name with dots inside is fine.
  mAnswer = mPresets + "/v1.2 Bass.preset";
  mMessages.clear();
  plug.SavePreset();
  EXPECT_TRUE(mMessages.empty());
  // Only the extension at the end is removed. Cutting at the first dot would leave "v1".
  EXPECT_STREQ(plug.mPresetName.Get(), "v1.2 Bass");
}

TEST_F(NorvoPresets, SaveOutsideTheTreeGivesIndexZero)
{
  Norvo& plug = Make();
  Put("A.preset", FilePreset());
  Put("B.preset", FilePreset());
  // Starts from index 1, so that the 0 after the save is a real change and not the old value.
  ASSERT_TRUE(plug.LoadPreset(1));
  mAnswer = mDir.MakeDir("Elsewhere") + "/Outside.preset";
  plug.SavePreset();
  EXPECT_TRUE(fs::exists(mAnswer));
  EXPECT_STREQ(plug.mPresetName.Get(), "Outside");
  EXPECT_STREQ(plug.mPresetCategory.Get(), "Elsewhere");
  EXPECT_EQ(plug.mPresetIndex, 0);

  // Saved directly into the Presets folder: the category is the folder's name until a load.
  mAnswer = mPresets + "/My Pad.preset";
  plug.SavePreset();
  EXPECT_STREQ(plug.mPresetCategory.Get(), "Presets");
  // The list is now A, B, My Pad, so the saved file is found at position 2.
  EXPECT_EQ(plug.mPresetIndex, 2);
  ASSERT_TRUE(plug.LoadPreset(2));
  EXPECT_STREQ(plug.mPresetCategory.Get(), "");

  // A file name that is not UTF-8 still gives a readable file.
  mAnswer = mPresets + "/Bad \xff name.preset";
  // The byte 0xff cannot occur in UTF-8, and nlohmann's dump throws on such a string by default.
  // The name therefore has to be made valid before it is written.
  EXPECT_NO_THROW(plug.SavePreset());
  ASSERT_TRUE(fs::exists(mAnswer));
  SynthPreset back;
  EXPECT_TRUE(PresetJson::ReadFile(mAnswer, back));
  EXPECT_TRUE(plug.LoadPreset(plug.mPresetIndex));
}

TEST_F(NorvoPresets, RescanFindsTheCurrentPresetAgainByPath)
{
  Norvo& plug = Make();
  Put("Lead.preset", FilePreset());
  const int index = Put("Pads/Soft.preset", FilePreset());
  ASSERT_TRUE(plug.LoadPreset(index));
  // Folders are listed before loose files, so Soft in Pads comes ahead of Lead.
  EXPECT_EQ(index, 0);

  // New folders sort in front and move the file's index.
  Put("Imported/01 One.preset", FilePreset());
  Put("Imported/02 Two.preset", FilePreset());
  // Two files in Imported now precede Soft. The index followed the file from 0 to 2 without
  // another load.
  EXPECT_EQ(plug.mPresetIndex, 2);
  EXPECT_STREQ(plug.mDiskPresetManager->GetPresetItem(plug.mPresetIndex)->mName.Get(), "Soft");

  // A current file that is no longer listed is not taken as the first one.
  fs::remove(mPresets + "/Pads/Soft.preset");
  plug.RescanPresets();
  EXPECT_EQ(plug.mPresetIndex, 2);

  // The Init sound has no file; a rescan leaves it so.
  plug.InitPreset();
  plug.RescanPresets();
  EXPECT_EQ(plug.mPresetIndex, -1);
}

TEST_F(NorvoPresets, EnvelopePresetSaveListAndLoad)
{
  Norvo& plug = Make();
  {
    std::lock_guard<std::recursive_mutex> lock(plug.mGlobalParams->mMutex);
    EnvelopeParameter* b = plug.mGlobalParams->GetEnvelope(kEnvelopeOpB);
    // Gives operator B a shape of its own, so that the modulation envelope can match it below only
    // if the file was really loaded.
    b->SplitStage(0, 0.6f, 1.f);
    b->mLoop = true;
  }
  mAnswer = mEnvelopes + "/Pluck.envelope";
  ASSERT_TRUE(plug.SaveEnvelopePreset(kEnvelopeOpB));
  EXPECT_EQ(mAskedExtension, "envelope");
  EXPECT_EQ(mAskedFolder, mEnvelopes);
  EXPECT_EQ(mAskedName, "");

  const auto j = nlohmann::ordered_json::parse(TempDir::Read(mAnswer));
  std::vector<std::string> keys;
  for (const auto& [key, value] : j.items())
    keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"envelope", "name", "plugin", "version"}));
  EXPECT_EQ(j["name"], "Pluck");

  const auto& list = plug.RescanEnvelopePresets();
  ASSERT_EQ(list.Entries().size(), 1u);
  EXPECT_EQ(list.Entries()[0].name, "Pluck");

  plug.LoadAndActivateEnvelopePreset("Pluck", kEnvelopeMod2);
  const Snapshot s = Take();
  // One sample of tolerance, since the lengths went through milliseconds in the file.
  ExpectSameEnvelope(s.envelopes[kEnvelopeMod2], s.envelopes[kEnvelopeOpB], 1, "loaded envelope");
  EXPECT_TRUE(s.envelopes[kEnvelopeMod2].loop);

  // Another product's envelope loads; one without stages does not.
  mDir.Write("Envelopes/Foreign.envelope",
             R"({"plugin": "Other", "version": 1, "name": "F", "envelope": {"sustain": false, "sustainIndex": 0,)"
             R"( "loop": false, "stages": [{"start": 0.5, "end": 0.5, "time": 20}]}})");
  mDir.Write("Envelopes/NoStages.envelope",
             R"({"plugin": "Norvo", "version": 1, "name": "N", "envelope": {"sustain": false, "sustainIndex": 0, "loop": false}})");
  // The product name is not checked for a single envelope, unlike for a whole preset, where a
  // foreign name refuses the file.
  plug.LoadAndActivateEnvelopePreset("Foreign", kEnvelopeOpA);
  EXPECT_EQ(plug.mGlobalParams->GetEnvelope(kEnvelopeOpA)->NumStages(), 1);
  const Snapshot before = Take();
  plug.LoadAndActivateEnvelopePreset("NoStages", kEnvelopeOpA);
  ExpectUnchanged(before, "no stages");

  // Names that are not menu entries, and envelopes outside 0..5.
  mDir.Write("Outside.envelope", TempDir::Read(mAnswer));
  // Outside.envelope is a valid file one folder up, so "../Outside" would load if the name were
  // simply joined to the folder. The other names are a folder, nothing at all, or no entry of the
  // list.
  for (const char* name : {"../Outside", "..", ".", "", "Sub/Pluck", "Missing"})
  {
    plug.LoadAndActivateEnvelopePreset(name, kEnvelopeOpA);
    ExpectUnchanged(before, name);
  }
  plug.LoadAndActivateEnvelopePreset(nullptr, kEnvelopeOpA);
  // The six envelopes are numbered 0 to 5, so 6 and -1 are the nearest values outside.
  plug.LoadAndActivateEnvelopePreset("Pluck", static_cast<Envelope>(6));
  plug.LoadAndActivateEnvelopePreset("Pluck", static_cast<Envelope>(-1));
  ExpectUnchanged(before, "envelope out of range");
  EXPECT_FALSE(plug.SaveEnvelopePreset(static_cast<Envelope>(6)));
}

TEST_F(NorvoPresets, EnvelopePresetSaveReportsWhetherAFileWasWritten)
{
  Norvo& plug = Make();
  mAnswer = "";
  EXPECT_FALSE(plug.SaveEnvelopePreset(kEnvelopeOpA));
  mAnswer = mEnvelopes + "/missing/X.envelope";
  EXPECT_FALSE(plug.SaveEnvelopePreset(kEnvelopeOpA));
  const std::string keep = mDir.Write("Envelopes/Keep.envelope", "old");
  mAnswer = keep;
  {
    // 16 bytes cannot hold an envelope file, so this write breaks off and the old three-letter
    // content has to remain.
    FileSizeLimit limit(16);
    EXPECT_FALSE(plug.SaveEnvelopePreset(kEnvelopeOpA));
  }
  EXPECT_EQ(TempDir::Read(keep), "old");
  mAnswer = mEnvelopes + "/Typed"; // the extension is added
  EXPECT_TRUE(plug.SaveEnvelopePreset(kEnvelopeMod1));
  EXPECT_TRUE(fs::exists(mEnvelopes + "/Typed.envelope"));

  // An envelope without a usable rate still gives a file that reads back.
  plug.mGlobalParams->GetEnvelope(kEnvelopeOpC)->mSampleRate = 0.f;
  mAnswer = mEnvelopes + "/NoRate.envelope";
  EXPECT_TRUE(plug.SaveEnvelopePreset(kEnvelopeOpC));
  EnvelopePreset back;
  EXPECT_TRUE(PresetJson::ReadFile(mAnswer, back));
}

TEST_F(NorvoPresets, InitPresetRestoresEveryDefault)
{
  Norvo& plug = Make();
  ChangeEverything();
  plug.mOperatorLink = true;
  plug.InitPreset();
  for (int i = 0; i < kNumParams; ++i)
    EXPECT_EQ(plug.GetParam(i)->Value(), plug.GetParam(i)->GetDefault()) << plug.GetParam(i)->GetName();
  EXPECT_EQ(plug.GetParam(kParamOpALevel)->Value(), 100.0);
  EXPECT_EQ(plug.GetParam(kParamOpBLevel)->Value(), 0.0);
  // Init switches the link off, while loading a preset leaves it alone.
  EXPECT_FALSE(plug.mOperatorLink);
  EXPECT_EQ(plug.mPresetIndex, -1);
  EXPECT_STREQ(plug.mPresetName.Get(), "Init");
  EXPECT_STREQ(plug.mPresetCategory.Get(), "Init");
  // A newly constructed envelope serves as the reference, so the test does not repeat the default
  // stages. The comparison is exact, as no file is involved.
  EnvelopeParameter fresh;
  const Snapshot s = Take();
  for (int e = 0; e < kNumEnvelopes; ++e)
    ExpectSameEnvelope(s.envelopes[e], RawEnvelope(fresh), 0, "envelope " + std::to_string(e));
}

TEST_F(NorvoPresets, RandomPatchProperties)
{
  Norvo& plug = Make();
  plug.ResetProcessing(44100.0, 64); // from now on the engine takes changes at block starts
  // A marker value: randomizing changes the name and the category but must leave the index, which
  // is checked at the end.
  plug.mPresetIndex = 3;
  std::srand(11);
  // Counts the operators that went through the modulator branch. Without it the test could pass
  // although that branch never ran.
  int ratiosChanged = 0;
  for (std::uint32_t seed = 1; seed <= 150; ++seed)
  {
    plug.RandomizePreset(seed);
    // The engine applies queued values at the next block; afterwards it must
    // hold the random patch, not the defaults queued before it.
    iplug::sample left[64], right[64];
    iplug::sample* outputs[2] = {left, right};
    plug.ProcessBuffers(outputs, 2, 64);

    const int a = static_cast<int>(plug.GetParam(kParamAlgorithm)->Value());
    ASSERT_GE(a, 0);
    ASSERT_LE(a, 14);
    EXPECT_EQ(plug.mGlobalParams->mAlgorithm, a);
    EXPECT_EQ(plug.GetParam(kParamOpARatio)->Value(), 1.0);
    EXPECT_EQ(plug.GetParam(kParamOpALevel)->Value(), 100.0);
    for (int op = 1; op < kNumOperators; ++op)
    {
      const double ratio = plug.GetParam(ParamsOfOperator(op).mRatio)->Value();
      const double level = plug.GetParam(ParamsOfOperator(op).mLevel)->Value();
      EXPECT_GE(level, 35.0);
      EXPECT_LE(level, 100.0);
      // Compares the engine's copy with the parameter. A default applied after the random value
      // would leave the two apart.
      EXPECT_FLOAT_EQ(plug.mGlobalParams->mOp[op].mRatio, static_cast<float>(ratio));
      if (plug.mGlobalParams->mAlgorithmCarriers[a][op])
      {
        EXPECT_EQ(ratio, 1.0) << "carrier " << op << " of " << a;
      }
      else
      {
        ++ratiosChanged;
        EXPECT_GE(ratio, 0.98);
        EXPECT_LE(ratio, 8.02);
        // A modulator's ratio is a whole number from 1 to 8, detuned by at most 0.02: 3.015 passes
        // with a distance of 0.015, while 2.5 fails.
        EXPECT_LE(std::fabs(ratio - std::round(ratio)), 0.02 + 1e-9);
      }
    }
    std::lock_guard<std::recursive_mutex> lock(plug.mGlobalParams->mMutex);
    for (int e = 0; e < kNumOperators; ++e)
    {
      const EnvelopeParameter& env = *plug.mGlobalParams->GetEnvelope(e);
      ASSERT_GE(env.NumStages(), 3);
      ASSERT_LE(env.NumStages(), 6);
      const EnvelopeStageParameter* first = env.GetStage(0);
      // The shortest length depends on the direction of the stage and on the sample rate. The
      // upper bound is 800 ms, or 35280 samples at 44.1 kHz.
      EXPECT_GE(first->mLength, EnvelopeParameter::MinLength(first->IsFalling(), env.mRateFactor));
      EXPECT_LE(first->mLength, static_cast<int>(800.f * env.mSampleRate * 0.001f));
      for (int i = 0; i < env.NumStages(); ++i)
      {
        const EnvelopeStageParameter* s = env.GetStage(i);
        // Span and inverse length are derived from the levels and the length. They have to be
        // updated together with them, or the stage would run with old figures.
        EXPECT_FLOAT_EQ(s->mLevelSpan, std::fabs(s->mStartLevel - s->mEndLevel));
        EXPECT_FLOAT_EQ(s->mInvLength, 1.f / static_cast<float>(s->mLength));
        if (i > 0)
        {
          // Each stage starts at the level where the one before ended, so the envelope has no
          // jumps between stages.
          EXPECT_EQ(s->mStartLevel, env.GetStage(i - 1)->mEndLevel);
        }
      }
    }
    for (int e = kEnvelopeMod1; e <= kEnvelopeMod2; ++e)
      EXPECT_EQ(plug.mGlobalParams->GetEnvelope(e)->NumStages(), 3);
  }
  EXPECT_GT(ratiosChanged, 0);
  EXPECT_STREQ(plug.mPresetName.Get(), "Random");
  EXPECT_STREQ(plug.mPresetCategory.Get(), "Init");
  EXPECT_EQ(plug.mPresetIndex, 3);
}

TEST_F(NorvoPresets, EnvelopeMenuListsTheSaveEntryASeparatorAndEachFile)
{
  Norvo& plug = Make();
  mDir.Write("Envelopes/Pluck.envelope", "{}");
  mDir.Write("Envelopes/Pad.envelope.bak", "{}");
  mDir.Write("Envelopes/Sub/Deep.envelope", "{}");

  // The menu starts with a prefix, multiple checks, an old item and a chosen index, so the test
  // can see that filling it resets these but keeps the function.
  iplug::igraphics::IPopupMenu menu("Envelope", 2, true);
  bool chosen = false;
  menu.SetFunction([&chosen](iplug::igraphics::IPopupMenu*) { chosen = true; });
  menu.AddItem("stale", 99);
  menu.SetChosenItemIdx(0);

  plug.InitializeEnvelopePresetMenu(&menu, 41, 47);
  ASSERT_EQ(menu.NItems(), 3);
  EXPECT_STREQ(menu.GetItemText(0), "Save current Envelope...");
  EXPECT_EQ(menu.GetItem(0)->GetTag(), 41);
  EXPECT_EQ(menu.GetItem(0)->GetFlags(), 0);
  EXPECT_TRUE(menu.GetItem(1)->GetIsSeparator());
  EXPECT_STREQ(menu.GetItemText(1), "");
  EXPECT_EQ(menu.GetItem(1)->GetTag(), -1);
  // The backup file and the file in the subfolder are left out: the extension has to match at the
  // end of the name, and subfolders are not searched.
  EXPECT_STREQ(menu.GetItemText(2), "Pluck");
  EXPECT_EQ(menu.GetItem(2)->GetTag(), 47);
  EXPECT_EQ(menu.GetPrefix(), 0);
  EXPECT_FALSE(menu.GetMultiCheck());
  EXPECT_EQ(menu.GetChosenItemIdx(), -1);
  ASSERT_TRUE(menu.GetFunction());
  menu.GetFunction()(&menu);
  EXPECT_TRUE(chosen);

  // Without an Envelopes folder only the first two entries remain.
  std::filesystem::remove_all(mEnvelopes);
  plug.InitializeEnvelopePresetMenu(&menu, 40, 46);
  EXPECT_EQ(menu.NItems(), 2);
  // A null menu must be accepted without a crash; there is nothing else to check.
  plug.InitializeEnvelopePresetMenu(nullptr, 40, 46);
}

TEST_F(NorvoPresets, LoadingAPresetSilencesTheReverbTail)
{
  Make();
  SynthPreset wet = FilePreset();
  wet.parameter[kParamReverbMix].value = 100.0;
  wet.parameter[kParamReverbReflection].value = 100.0;
  wet.parameter[kParamReverbHFDamping].value = 0.0;
  wet.opEnvelopes[0].sustainIndex = 2; // a short release: afterwards only the reverb sounds
  wet.opEnvelopes[0].stages[2].time = 5.0;
  const int index = Put("Wet.preset", wet);

  // Two instances play the same note into the same reverb; one then loads the
  // preset again, which must clear the tail the other keeps ringing.
  auto tailEnergy = [&](bool reload) {
    // Each call builds its own instance, so no sound from the first run reaches the second. The
    // index stays valid, because the new instance scans the same tree.
    Norvo& plug = Make();
    plug.ResetProcessing(44100.0, 64);
    EXPECT_TRUE(plug.LoadPreset(index));
    iplug::sample left[64], right[64];
    iplug::sample* outputs[2] = {left, right};
    iplug::IMidiMsg msg;
    msg.MakeNoteOnMsg(60, 127, 0);
    plug.ProcessMidiMsgFromHost(msg);
    // 100 blocks of 64 samples are 6400 samples, about 145 ms at 44.1 kHz, in which the note feeds
    // the reverb.
    for (int b = 0; b < 100; ++b)
      plug.ProcessBuffers(outputs, 2, 64);
    msg.MakeNoteOffMsg(60, 0);
    plug.ProcessMidiMsgFromHost(msg);
    // 20 blocks are 1280 samples, about 29 ms, against a release of 5 ms or some 220 samples. What
    // sounds after this is the reverb alone.
    for (int b = 0; b < 20; ++b) // the voice's release is over well within these
      plug.ProcessBuffers(outputs, 2, 64);
    if (reload)
    {
      EXPECT_TRUE(plug.LoadPreset(index));
    }
    // Sums the squares of both channels over 40 blocks, about 58 ms, starting after the optional
    // reload.
    double energy = 0.0;
    for (int b = 0; b < 40; ++b)
    {
      plug.ProcessBuffers(outputs, 2, 64);
      for (int i = 0; i < 64; ++i)
        energy += left[i] * left[i] + right[i] * right[i];
    }
    return energy;
  };
  const double ringing = tailEnergy(false);
  const double cleared = tailEnergy(true);
  // Makes sure there is a tail at all; if both runs were silent, the comparison below would say
  // nothing about clearing.
  EXPECT_GT(ringing, 1e-6);
  EXPECT_LT(cleared, ringing * 0.01) << ringing << " " << cleared;
}

TEST_F(NorvoPresets, StartUpLoadsTheFirstPresetOrFallsBackToInit)
{
  Make();
  SynthPreset first = FilePreset();
  first.parameter[kParamGain].value = -6.0;
  // The gain of -6 marks this file. It becomes item 0 because its folder is listed before the
  // loose file B.
  Put("A/First.preset", first);
  Put("B.preset", FilePreset());

  Norvo& plug = Make(); // a new instance scans the tree and loads item 0
  EXPECT_EQ(plug.GetParam(kParamGain)->Value(), -6.0);
  EXPECT_STREQ(plug.mPresetName.Get(), "First");
  EXPECT_STREQ(plug.mPresetCategory.Get(), "A");
  EXPECT_EQ(plug.mPresetIndex, 0);

  // Overwrites the file in place, so the broken one is still item 0 and start-up tries it.
  mDir.Write("Presets/A/First.preset", "{ broken");
  Norvo& fallback = Make();
  EXPECT_EQ(fallback.GetParam(kParamGain)->Value(), 0.0);
  EXPECT_STREQ(fallback.mPresetName.Get(), "Init");
  // The index stays 0 after the fallback, although the sound is Init. InitPreset() called by
  // itself gives -1.
  EXPECT_EQ(fallback.mPresetIndex, 0);
}
