/*
 * Runs the plug-in's bank import from the file dialog to the files on disk and back through the
 * preset loader. The fixture replaces the dialog and the message box with recorders and works in a
 * temporary folder; a test writes a bank there, imports it, then inspects the message, the Presets
 * folder and, in some cases, the loaded parameters and envelopes. Make has to come before any
 * helper that touches the plug-in. The last test needs no plug-in instance and calls two static
 * path functions directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include "FileSizeLimit.h"
#include "Norvo.h"
#include "SysexTestBanks.h"
#include "TempDir.h"
#include "presets/DiskPresetManager.h"
#include "presets/PresetJson.h"
#include "sysex/SysexImport.h"

namespace fs = std::filesystem;
using namespace sysextest;

namespace
{
// Compared in full, line break included, for every kind of rejected input.
const char* const kNotRecognized = "The sysex file format was not recognized.\n"
                                   "Please provide a DX21, DX100, V50 or TX81z compatible sysex bank file.";

// One call of the message box as recorded by the fixture. The type stays -1 if nothing was shown.
struct Message
{
  int type = -1;
  std::string title;
  std::string text;
};

/** Every file and folder below root, as paths relative to it. */
std::set<std::string> Listing(const fs::path& root)
{
  // Sorted and free of duplicates, so a comparison with an expected set does not depend on the
  // order in which the file system lists entries.
  std::set<std::string> out;
  std::error_code ec;
  // A root that does not exist counts as empty. Tests can therefore check that nothing was written
  // without knowing whether the folder was made.
  if (!fs::exists(root, ec))
    return out;
  for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator(); ++it)
    out.insert(fs::relative(it->path(), root).string());
  return out;
}

std::string ReadText(const fs::path& path)
{
  // Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty
  // string, which then fails the comparison or the parse that follows.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/** The test bank: voice 1 carries the worked cases, the others names worth a look. */
std::vector<Voice> TestVoices()
{
  // The vector has its final size from the start, so the reference v stays valid while the other
  // voices are filled in.
  std::vector<Voice> voices(32);
  Voice& v = voices[0];
  v.SetName("E.PIANO 1");
  // Record 0 is operator D: ratio from coarse 2 and fine 12.
  v.ops[0].coarse = 2;
  v.ops[0].fine = 12;
  v.ops[0].outputLevel = 50;
  v.ops[0].attack = 25;
  // Rates 10 and 24 with level 7 give operator D a first decay of about 60 ms and then a slide to
  // silence, so its envelope does not sustain.
  v.ops[0].decay1 = 10;
  v.ops[0].decay2 = 24;
  v.ops[0].release = 8;
  v.ops[0].decay1Level = 7;
  // Record 3 is operator A: fixed at 5 x 4 + 192 = 212 Hz.
  v.ops[3].fixed = true;
  v.ops[3].fixedRange = 2;
  v.ops[3].coarse = 13;
  v.ops[3].fine = 5;
  v.ops[3].outputLevel = 99;
  v.ops[3].keyVelSens = 7;
  v.ops[3].attack = 31;
  v.ops[3].decay1 = 10;
  v.ops[3].decay2 = 0;
  v.ops[3].release = 15;
  v.ops[3].decay1Level = 15;
  v.ops[1].waveform = 2; // operator B: "TX W3"
  v.ops[1].detune = 0;
  v.ops[1].coarse = 8;
  v.ops[2].ampModEnable = true; // operator C
  v.algorithm = 7;
  v.feedback = 7;
  v.lfoWave = 2;
  v.lfoSpeed = 50;
  // 33 of 99 is a third of the 5000 ms range, about 1667 ms.
  v.lfoDelay = 33;
  v.lfoSync = true;
  v.pitchModDepth = 50;
  v.pitchModSens = 7;
  v.ampModDepth = 99;
  v.ampModSens = 3;
  v.transpose = 22; // -2
  v.pitchBendRange = 12;
  v.mono = true;
  v.portamento = 99;

  voices[1].SetName("  BASS 1  ");
  voices[2].SetName("A/B\\C:D");
  // Copied as raw bytes because SetName takes a string, and a string made from this literal would
  // end at the first NUL.
  std::memcpy(voices[3].name.data(), "PAD\0\0\0\0\0\0\0", 10);
  // Ten bytes again: each one outside ASCII and the 0x7F become an underscore, the trailing blanks
  // go, and "_T_ _" remains.
  std::memcpy(voices[4].name.data(), "\xC9T\xC9 \x7F     ", 10);
  // voices[5] keeps ten blanks: the file name keeps only its number
  voices[6].SetName("../../x");
  voices[7].SetName("E.PIANO 1"); // the same name as voice 1: the number tells them apart
  for (int i = 8; i < 32; ++i)
  {
    // Gives voice 9 the name "VOICE 9", so that file number and name agree in the tests that build
    // file names.
    voices[i].SetName("VOICE " + std::to_string(i + 1));
    voices[i].algorithm = static_cast<uint8_t>(i % 8); // voices 9-16 hold algorithms 0-7
  }
  return voices;
}

// Entry i belongs to voice i + 1 of TestVoices, so the two must be changed together. "06 .preset"
// keeps the blank between the number and the empty name.
const char* const kTestFileNames[8] = {"01 E.PIANO 1.preset", "02 BASS 1.preset",  "03 A_B_C_D.preset",
                                       "04 PAD.preset",       "05 _T_ _.preset",   "06 .preset",
                                       "07 .._.._x.preset",   "08 E.PIANO 1.preset"};

// Owns the temporary folders, the plug-in and everything that the dialog and message hooks record.
class SysexImportTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The settings folder is named in the environment here, before a test can construct the
    // plug-in with Make. Banks lie beside it, so that a listing of the Presets folder shows
    // nothing but what the import wrote.
    mRoot = mTemp.Path();
    mSettings = mRoot / "settings";
    mBanks = mRoot / "banks";
    fs::create_directories(mSettings);
    fs::create_directories(mBanks);
    ::setenv("NORVO_SETTINGS_DIR", mSettings.c_str(), 1);
  }
  void TearDown() override
  {
    // The plug-in goes first, while its settings folder, the environment variable and the fixture
    // members captured by its hooks still exist.
    mPlug.reset();
    ::unsetenv("NORVO_SETTINGS_DIR");
  }

  // Builds a plug-in and hooks it up to this fixture. A second call would replace the first
  // instance and invalidate references to it.
  Norvo& Make()
  {
    mPlug = std::make_unique<Norvo>(iplug::InstanceInfo{});
    // Stands in for the file dialog: notes what was asked for and returns mAnswer at once. An
    // empty answer is a cancelled dialog.
    mPlug->mOpenFileDialog = [this](const char* extension, const char* folder, const char* proposed) {
      mAskedExtension = extension;
      mAskedFolder = folder;
      mAskedName = proposed;
      ++mDialogs;
      return WDL_String(mAnswer.c_str());
    };
    mPlug->mShowMessage = [this](int type, const char* title, const char* text) {
      mMessages.push_back({type, title, text});
    };
    return *mPlug;
  }

  // Read from the plug-in at each call, so it needs Make first and follows a test that changes
  // mPresetsPath.
  fs::path Presets() const { return fs::path(mPlug->mPresetsPath.Get()); }

  // Writes a bank outside the Presets folder and returns its path; an earlier file of that name is
  // replaced.
  std::string PutBank(const std::string& name, const Bytes& bytes)
  {
    const std::string path = (mBanks / name).string();
    WriteFile(path, bytes);
    return path;
  }

  /** Chooses `path` in the dialog and runs the import; returns the one message shown. */
  Message Import(const std::string& path)
  {
    // Messages of an earlier import are dropped first, so the count below covers this run alone.
    mAnswer = path;
    mMessages.clear();
    mPlug->ImportSysex();
    // A non-fatal check, so the function goes on to its return; the empty Message there avoids
    // calling back() on an empty list.
    EXPECT_EQ(mMessages.size(), 1u);
    return mMessages.empty() ? Message{} : mMessages.back();
  }

  /** Loads the imported file through the preset tree. */
  void Load(const fs::path& file)
  {
    // The file must be in the preset tree already, so this also shows that the import rescanned
    // it. A failed assertion leaves this helper but not the calling test.
    const int index = mPlug->mDiskPresetManager->FindPresetIndexByPath(file.c_str());
    ASSERT_GE(index, 0) << file;
    ASSERT_TRUE(mPlug->LoadPreset(index)) << file;
  }

  double Value(int param) const { return mPlug->GetParam(param)->Value(); }
  /** The value a file entry of `raw` loads as. */
  double Loaded(int param, double raw) const { return mPlug->GetParam(param)->Constrain(raw); }

  // Declared first and so destroyed last, after the members that may still refer to paths inside
  // it.
  TempDir mTemp;
  fs::path mRoot, mSettings, mBanks;
  std::unique_ptr<Norvo> mPlug;
  std::string mAnswer;
  std::string mAskedExtension, mAskedFolder, mAskedName;
  // Counts over the whole test; Import does not reset it.
  int mDialogs = 0;
  std::vector<Message> mMessages;
};
} // namespace

// Covers names and places: which files appear, how the tree lists them, and which name each preset
// takes when loaded.
TEST_F(SysexImportTest, BankBecomesAFolderOfPresetFilesNamedAfterTheVoices)
{
  Norvo& plug = Make();
  // Channel 3 instead of 0: the low four bits of that byte may hold any channel.
  const std::string bank = PutBank("My Bank.syx", MakeBank(TestVoices(), 0x03));
  const Message m = Import(bank);

  EXPECT_EQ(mAskedExtension, "syx");
  EXPECT_EQ(mAskedFolder, plug.mPresetsPath.Get());
  EXPECT_EQ(mAskedName, "");
  EXPECT_EQ(m.type, SysexImport::kMessageInfo);
  EXPECT_EQ(m.title, "Sysex Import");
  EXPECT_EQ(m.text, "The sysex file has been imported: 32 presets written.\n"
                    "The imported presets can be found in the 'My Bank' folder in the preset browser.");

  std::set<std::string> expected;
  for (const char* name : kTestFileNames)
    expected.insert(std::string("My Bank/") + name);
  for (int i = 8; i < 32; ++i)
  {
    char name[64];
    std::snprintf(name, sizeof(name), "My Bank/%02d VOICE %d.preset", i + 1, i + 1);
    expected.insert(name);
  }
  // The listing holds folders as well as files, so the bank's own folder belongs to the expected
  // set.
  expected.insert("My Bank");
  EXPECT_EQ(Listing(Presets()), expected) << "nothing else, no temporary file, nothing outside the folder";
  // The folder with the source bank must be left as it was.
  EXPECT_EQ(Listing(mBanks), std::set<std::string>{"My Bank.syx"});

  // The tree lists them in bank order under the bank's folder.
  iplug::igraphics::DiskPresetManager& tree = *plug.mDiskPresetManager;
  ASSERT_EQ(tree.NumPresetItems(), 32);
  for (int i = 0; i < 32; ++i)
  {
    const iplug::igraphics::DiskPresetItem* item = tree.GetPresetItem(i);
    const fs::path path(item->mPath.Get());
    EXPECT_EQ(path.parent_path(), Presets() / "My Bank");
    if (i < 8)
      EXPECT_EQ(path.filename(), kTestFileNames[i]);
    else
      EXPECT_EQ(path.filename().string().substr(0, 3), (i < 9 ? "0" : "") + std::to_string(i + 1) + " ");
    EXPECT_STREQ(item->mCategory.Get(), "My Bank");
  }

  // Every file loads; the preset takes the file's name.
  for (int i = 0; i < 32; ++i)
  {
    ASSERT_TRUE(plug.LoadPreset(i)) << i;
    // The loaded name includes the number, as in "01 E.PIANO 1", whereas the "name" inside the
    // file is "E.PIANO 1".
    EXPECT_EQ(fs::path(tree.GetPresetItem(i)->mPath.Get()).stem().string(), plug.mPresetName.Get());
    EXPECT_STREQ(plug.mPresetCategory.Get(), "My Bank");
  }

  // The file's "name" is the clean voice name; the raw bytes never reach the file.
  const auto j = nlohmann::json::parse(ReadText(Presets() / "My Bank" / "05 _T_ _.preset"));
  EXPECT_EQ(j["name"], "_T_ _");
  EXPECT_EQ(nlohmann::json::parse(ReadText(Presets() / "My Bank" / "06 .preset"))["name"], "");
}

// Follows voice 1 from its bytes to the live parameters and envelopes. The tables hold what the
// conversion should write; each is passed through the model's own limits before the comparison.
TEST_F(SysexImportTest, ImportedVoiceLoadsWithTheConvertedValues)
{
  Norvo& plug = Make();
  Import(PutBank("My Bank.syx", MakeBank(TestVoices())));
  Load(Presets() / "My Bank" / "01 E.PIANO 1.preset");

  // About 13.7 Hz: the speed curve tops out at 50 Hz for speed 99.
  const double lfoRate = std::pow(50.0 / 99.0, 1.9) * 50.0;
  const std::pair<int, double> expected[] = {
    {kParamOpARatio, 0.0},   {kParamOpAOffset, 212.0}, {kParamOpALevel, 100.0}, {kParamOpAVelSense, 100.0},
    {kParamOpAWaveform, 0.0},
    {kParamOpBWaveform, 5.0}, {kParamOpBRatio, 2.0 - 0.0015},
    {kParamOpDRatio, 1.47},  {kParamOpDOffset, 0.0},
    {kParamOpDLevel, std::pow(50.0 / 99.0, 0.9) * 100.0}, // 54.05 on an integer parameter
    {kParamAlgorithm, 15.0}, {kParamFeedback, 100.0}, {kParamFMAmount, 100.0}, {kParamFilterCutoff, 20000.0},
    {kParamLfo1Waveform, 3.0}, {kParamLfo1RateHz, lfoRate}, {kParamLfo1Free, 1.0},
    {kParamLfo1Delay, 33.0 / 99.0 * 5000.0},
    {kParamMod1Source, 3.0}, {kParamMod1Destination, 13.0}, {kParamMod1Amount, 7.0},
    {kParamMod2Source, 0.0},                                                              // operator A: no AM
    {kParamMod4Source, 3.0}, {kParamMod4Destination, 3.0}, {kParamMod4Amount, 50.0},      // operator C
    {kParamPitchBendRange, 12.0}, {kParamGlideTime, 500.0}, {kParamMonophonic, 1.0}, {kParamTranspose, -2.0},
    {kParamDelaySync, 1.0}, {kParamDistortionMaxVol, -40.0},
  };
  for (const auto& [param, raw] : expected)
    EXPECT_NEAR(Value(param), Loaded(param, raw), 1e-9) << plug.GetParam(param)->GetName();
  // Checked as a literal too, since Loaded would hide a parameter whose step had changed: the
  // level must arrive rounded to 54.
  EXPECT_EQ(Value(kParamOpDLevel), 54.0);

  // Envelopes: operator A holds at full level; operator D decays to silence.
  const double sr = plug.GetSampleRate();
  // Full-range times in ms for a decay rate and for a release rate; T(31) and TR(15) are both 0.6.
  const auto T = [](int r) { return 0.6 * std::pow(2.0, (62.0 - 2.0 * r) / 4.0); };
  const auto TR = [](int r) { return 0.6 * std::pow(2.0, (62.0 - (4.0 * r + 2.0)) / 4.0); };
  const double l = 7.0 / 15.0;
  // About -6.6 dB. The first decay covers that part of the 96 dB range and the second decay the
  // remaining 89.4 dB.
  const double dbL = 20.0 * std::log10(l);
  struct Stage
  {
    double start, end, ms;
  };
  const Stage opA[4] = {{0, 1, T(31)}, {1, 1, 0}, {1, 1, 0}, {1, 0, TR(15)}};
  const Stage opD[4] = {
    {0, 1, T(25)}, {1, l, T(10) * -dbL / 96.0}, {l, 0, T(24) * (dbL + 96.0) / 96.0}, {0, 0, TR(8)}};
  // Held to the end of the test, because the references and stage pointers below read the
  // plug-in's shared envelopes directly.
  std::lock_guard<std::recursive_mutex> lock(plug.mGlobalParams->mMutex);
  const EnvelopeParameter& envA = *plug.mGlobalParams->GetEnvelope(kEnvelopeOpA);
  const EnvelopeParameter& envD = *plug.mGlobalParams->GetEnvelope(kEnvelopeOpD);
  EXPECT_TRUE(envA.mSustain);
  EXPECT_FALSE(envD.mSustain);
  EXPECT_EQ(envA.mSustainIndex, 3);
  ASSERT_EQ(envA.NumStages(), 4);
  ASSERT_EQ(envD.NumStages(), 4);
  // The model keeps its own bounds on stage lengths (a shortest rise and fall).
  const auto samples = [sr](const Stage& st) {
    // Converts ms to samples and then applies the model's bounds. The shortest length depends on
    // the direction; a flat stage counts as not falling.
    return EnvelopeParameter::BoundLength(st.ms * sr / 1000.0, EnvelopeParameter::MinLength(st.start > st.end, 1.f),
                                          EnvelopeParameter::MaxLength(1.f));
  };
  for (int s = 0; s < 4; ++s)
  {
    EXPECT_NEAR(envA.GetStage(s)->mStartLevel, opA[s].start, 1e-6) << s;
    EXPECT_NEAR(envA.GetStage(s)->mEndLevel, opA[s].end, 1e-6) << s;
    // One sample of tolerance leaves room for rounding a length to whole samples.
    EXPECT_NEAR(envA.GetStage(s)->mLength, samples(opA[s]), 1.0) << s;
    EXPECT_NEAR(envD.GetStage(s)->mStartLevel, opD[s].start, 1e-6) << s;
    EXPECT_NEAR(envD.GetStage(s)->mEndLevel, opD[s].end, 1e-6) << s;
    EXPECT_NEAR(envD.GetStage(s)->mLength, samples(opD[s]), 1.0) << s;
  }
  // The first decay of operator D is long enough to be kept as converted.
  EXPECT_NEAR(envD.GetStage(1)->mLength, opD[1].ms * sr / 1000.0, 1.0);
}

// Voices 9 to 16 hold hardware algorithms 0 to 7, so file number 9 + alg carries algorithm alg.
// The first seven keep their number and 7 becomes 15.
TEST_F(SysexImportTest, EveryAlgorithmLoads)
{
  Make();
  Import(PutBank("My Bank.syx", MakeBank(TestVoices())));
  const double expected[8] = {0, 1, 2, 3, 4, 5, 6, 15};
  for (int alg = 0; alg < 8; ++alg)
  {
    char name[64];
    std::snprintf(name, sizeof(name), "%02d VOICE %d.preset", 9 + alg, 9 + alg);
    Load(Presets() / "My Bank" / name);
    EXPECT_EQ(Value(kParamAlgorithm), expected[alg]) << "hardware algorithm " << alg;
  }
}

// A large bank has four blocks of 32 voices, of which the first 25 each are taken: 4 x 25 = 100.
// File 26 is therefore the first voice of the second block.
TEST_F(SysexImportTest, LargeBankGivesOneHundredFilesNumberedFrom01To100)
{
  Make();
  std::array<std::vector<Voice>, 4> blocks;
  for (int b = 0; b < 4; ++b)
  {
    blocks[b].resize(32);
    // Block and position go into the name, so that a voice taken from the wrong place shows up in
    // the file name.
    for (int v = 0; v < 32; ++v)
      blocks[b][v].SetName("V" + std::to_string(b) + "-" + std::to_string(v));
  }
  // 0x0F is the highest channel that the header accepts.
  const Message m = Import(PutBank("Big.syx", MakeLargeBank(blocks, 0x0F)));
  EXPECT_EQ(m.type, SysexImport::kMessageInfo);
  EXPECT_NE(m.text.find("100 presets written"), std::string::npos) << m.text;
  const std::set<std::string> files = Listing(Presets() / "Big");
  EXPECT_EQ(files.size(), 100u);
  EXPECT_TRUE(files.count("01 V0-0.preset"));
  EXPECT_TRUE(files.count("25 V0-24.preset"));
  EXPECT_TRUE(files.count("26 V1-0.preset"));
  EXPECT_TRUE(files.count("100 V3-24.preset"));
  EXPECT_EQ(mPlug->mDiskPresetManager->NumPresetItems(), 100);
  Load(Presets() / "Big" / "100 V3-24.preset");
}

// Each input breaks one condition, and all of them must give the same message and leave the
// Presets folder empty.
TEST_F(SysexImportTest, RejectedFilesWriteNothingAndSayWhy)
{
  Make();
  Bytes channel = MakeBank({});
  // The first value beyond the sixteen channels 0x00 to 0x0F.
  channel[2] = 0x10;
  Bytes header = MakeBank({});
  header[1] = 0x41;
  // Seven extra bytes before a valid dump: the right content, but 4111 bytes instead of 4104.
  Bytes wrapped(7, 0xF0);
  const Bytes bank = MakeBank({});
  wrapped.insert(wrapped.end(), bank.begin(), bank.end());
  fs::create_directories(mBanks / "folder.syx");
  // Opening a pipe for reading normally blocks until a writer appears, and none ever does here. If
  // the import opened it that way, this test would hang instead of failing.
  ASSERT_EQ(::mkfifo((mBanks / "fifo.syx").c_str(), 0644), 0);

  const std::string cases[] = {
    PutBank("short.syx", Bytes(bank.begin(), bank.end() - 1)),
    PutBank("wrapped.syx", wrapped),
    PutBank("header.syx", header),
    PutBank("channel.syx", channel),
    PutBank("empty.syx", {}),
    (mBanks / "folder.syx").string(),
    (mBanks / "fifo.syx").string(),
    (mBanks / "missing.syx").string(),
  };
  for (const std::string& path : cases)
  {
    const Message m = Import(path);
    EXPECT_EQ(m.type, SysexImport::kMessageError) << path;
    EXPECT_EQ(m.title, "Sysex Import") << path;
    EXPECT_EQ(m.text, kNotRecognized) << path;
    // Checked after every case, so that a stray file is blamed on the input that caused it.
    EXPECT_TRUE(Listing(Presets()).empty()) << path;
  }
}

TEST_F(SysexImportTest, WrongChecksumIsImported)
{
  Make();
  Bytes bank = MakeBank(TestVoices());
  // Flipping bits is sure to change the checksum, whatever value the voices gave it.
  bank[4102] ^= 0x3F;
  // One of the two size bytes in the header; a wrong value there does not matter either, as the
  // file's length decides.
  bank[4] = 0x7F;
  EXPECT_EQ(Import(PutBank("sum.syx", bank)).type, SysexImport::kMessageInfo);
  EXPECT_EQ(Listing(Presets() / "sum").size(), 32u);
}

TEST_F(SysexImportTest, CancelledOrMissingDialogDoesNothing)
{
  Norvo& plug = Make();
  // Calls ImportSysex directly, because the Import helper expects exactly one message and here
  // there must be none.
  mAnswer = "";
  plug.ImportSysex();
  EXPECT_EQ(mDialogs, 1);
  // Without a dialog hook the import must return quietly instead of calling an empty function.
  plug.mOpenFileDialog = nullptr;
  plug.ImportSysex();
  EXPECT_TRUE(mMessages.empty());
  EXPECT_TRUE(Listing(Presets()).empty());
}

// A second import of the same bank overwrites its own 32 files, leaves a user's file in that
// folder alone and keeps the current preset selected.
TEST_F(SysexImportTest, ReimportReplacesSameNamedFilesAndKeepsOthers)
{
  Norvo& plug = Make();
  std::vector<Voice> voices = TestVoices();
  const std::string bank = PutBank("My Bank.syx", MakeBank(voices));
  Import(bank);
  const fs::path folder = Presets() / "My Bank";
  // Each temporary stream is closed at the end of its statement, so the content is on disk before
  // the next import.
  std::ofstream(folder / "my own.preset") << "keep me";
  std::ofstream(folder / "09 VOICE 9.preset") << "old";

  // The current preset keeps its place in the tree across the rescan.
  Load(folder / "10 VOICE 10.preset");
  // Copied into a string because the rescan may replace the tree's items.
  const std::string current = plug.mDiskPresetManager->GetPresetItem(plug.mPresetIndex)->mPath.Get();

  // Voice 9, whose file now holds "old". Feedback 1 of 7 must show up as 100/7, about 14.3, which
  // proves that the new bank was written.
  voices[8].feedback = 1;
  WriteFile(bank, MakeBank(voices));
  EXPECT_EQ(Import(bank).type, SysexImport::kMessageInfo);
  EXPECT_EQ(ReadText(folder / "my own.preset"), "keep me");
  const auto j = nlohmann::json::parse(ReadText(folder / "09 VOICE 9.preset"));
  EXPECT_NEAR(j["parameter"][kParamFeedback]["value"].get<double>(), 100.0 / 7.0, 1e-9);
  // The bank's 32 files and the user's own one.
  EXPECT_EQ(Listing(folder).size(), 33u);
  // Compares paths, since the additional file may shift the preset's index in the tree.
  EXPECT_EQ(plug.mDiskPresetManager->GetPresetItem(plug.mPresetIndex)->mPath.Get(), current);
  EXPECT_EQ(plug.mPresetName.Get(), std::string("10 VOICE 10"));
}

TEST_F(SysexImportTest, FolderNameComesFromTheFileNameAndStaysInsideThePresetsFolder)
{
  Make();
  // In the last name the literals are split before the digit 1, because a hex escape would
  // otherwise take that digit in as well.
  const std::pair<const char*, const char*> cases[] = {
    {".hidden.syx", "hidden"},
    {"..syx", "Sysex Import"},
    {" .. bank.syx", "bank"},
    {"a\\b.syx", "a_b"},
    {"100%s%n.syx", "100%s%n"}, // taken as text, never as a format
    {"Bad\xff\xfe.syx", "Bad\xEF\xBF\xBD\xEF\xBF\xBD"}, // malformed UTF-8 becomes U+FFFD
    {"Caf\xC3\xA9 \xE2\x80\x9C" "1\xE2\x80\x9D.syx", "Caf\xC3\xA9 \xE2\x80\x9C" "1\xE2\x80\x9D"},
  };
  for (const auto& [file, folder] : cases)
  {
    // The folders of earlier cases stay, so the loop after this one sees all of them together.
    const Message m = Import(PutBank(file, MakeBank({})));
    EXPECT_EQ(m.type, SysexImport::kMessageInfo) << file;
    EXPECT_NE(m.text.find(std::string("the '") + folder + "' folder"), std::string::npos) << m.text;
    EXPECT_EQ(Listing(Presets() / folder).size(), 32u) << file;
  }
  // Every folder lies directly inside the Presets folder.
  for (const std::string& entry : Listing(Presets()))
    EXPECT_TRUE(entry.find('/') == std::string::npos || fs::path(entry).parent_path().parent_path().empty()) << entry;

  // A bank chosen through a path with ".." still lands in the Presets folder.
  PutBank("My Bank.syx", MakeBank({}));
  // The same file reached by a detour; the folder name depends on the last path component alone.
  const Message m = Import((mBanks / ".." / "banks" / "My Bank.syx").string());
  EXPECT_EQ(m.type, SysexImport::kMessageInfo);
  EXPECT_EQ(Listing(Presets() / "My Bank").size(), 32u);
}

TEST_F(SysexImportTest, PresetsFolderIsMadeWhenMissing)
{
  Norvo& plug = Make();
  fs::remove_all(Presets());
  const Message m = Import(PutBank("My Bank.syx", MakeBank({})));
  EXPECT_EQ(m.type, SysexImport::kMessageInfo);
  EXPECT_EQ(Listing(Presets() / "My Bank").size(), 32u);
  EXPECT_EQ(plug.mDiskPresetManager->NumPresetItems(), 32);
}

// Goes through four reasons why the bank's folder cannot be made. Each obstacle but the last two
// is removed before the next, and the bank itself is valid throughout, so the message has to come
// from the folder step.
TEST_F(SysexImportTest, FolderThatCannotBeMadeShowsTheErrorAndWritesNothing)
{
  Norvo& plug = Make();
  const std::string bank = PutBank("My Bank.syx", MakeBank({}));
  fs::create_directories(Presets());
  const std::string target = (Presets() / "My Bank").string();

  // A file in the folder's place.
  std::ofstream(target) << "a file";
  Message m = Import(bank);
  EXPECT_EQ(m.type, SysexImport::kMessageError);
  EXPECT_EQ(m.title, "Sysex Import");
  EXPECT_EQ(m.text, "The folder '" + target + "' could not be created.");
  // The file that was in the way must survive unchanged.
  EXPECT_EQ(ReadText(target), "a file");
  fs::remove(target);

  // A link in the folder's place would lead out of the tree.
  const fs::path outside = mRoot / "outside";
  fs::create_directories(outside);
  // The link leads to an existing directory, so a check that simply followed it would accept it
  // and write there.
  fs::create_directory_symlink(outside, target);
  m = Import(bank);
  EXPECT_EQ(m.text, "The folder '" + target + "' could not be created.");
  EXPECT_TRUE(Listing(outside).empty());
  // Removes the link itself and not the directory it points to.
  fs::remove(target);

  // No Presets folder can be made (its parent is a file).
  const std::string presets = plug.mPresetsPath.Get();
  plug.mPresetsPath.Set((mRoot / "not a folder" / "Presets").c_str());
  std::ofstream(mRoot / "not a folder") << "x";
  m = Import(bank);
  EXPECT_EQ(m.text, "The folder '" + (mRoot / "not a folder" / "Presets").string() + "' could not be created.");

  // No Presets path at all: nothing is written anywhere, not even beside the process.
  const fs::path cwd = fs::current_path();
  fs::create_directories(mRoot / "cwd");
  // With an empty base path a relative "My Bank" would be created in the working directory, so the
  // process is moved to an empty folder where it would be noticed.
  fs::current_path(mRoot / "cwd");
  plug.mPresetsPath.Set("");
  m = Import(bank);
  // Restored before any check, so that later tests do not run inside a folder that is about to be
  // deleted.
  fs::current_path(cwd);
  EXPECT_EQ(m.type, SysexImport::kMessageError);
  EXPECT_EQ(m.text, "The folder 'My Bank' could not be created.");
  EXPECT_TRUE(Listing(mRoot / "cwd").empty());
  EXPECT_TRUE(Listing(presets).empty());
}

// The number in the message has to come from successful writes and not from the size of the bank.
// Some failures make it a warning, and failure of all 32 files an error.
TEST_F(SysexImportTest, SuccessCountsOnlyTheFilesWritten)
{
  Make();
  const std::string bank = PutBank("My Bank.syx", MakeBank(TestVoices()));
  const fs::path folder = Presets() / "My Bank";
  // Folders in the place of two of the files make those two fail.
  fs::create_directories(folder / "02 BASS 1.preset");
  fs::create_directories(folder / "12 VOICE 12.preset");
  Message m = Import(bank);
  EXPECT_EQ(m.type, SysexImport::kMessageWarning);
  EXPECT_EQ(m.text, "The sysex file has been imported: 30 presets written.\n"
                    "2 of 32 presets could not be written.\n"
                    "The imported presets can be found in the 'My Bank' folder in the preset browser.");
  // Thirty files and the two folders in the way; failed writes leave no temporary file behind.
  EXPECT_EQ(Listing(folder).size(), 32u);
  fs::remove_all(folder);

  // A full disk: not one file written is an error, and no temporary is left.
  {
    // The inner block confines the limit to the import, so the checks after it run without it. A
    // preset with 101 parameters is far larger than 512 bytes, so every write fails.
    FileSizeLimit limit(512);
    m = Import(bank);
  }
  EXPECT_EQ(m.type, SysexImport::kMessageError);
  EXPECT_EQ(m.text, "The sysex file could not be imported.\n"
                    "None of its 32 presets could be written to the folder '" + folder.string() + "'.");
  EXPECT_TRUE(Listing(folder).empty());
}

TEST_F(SysexImportTest, MessageIsLimitedTo500BytesOnACharacterBoundary)
{
  Norvo& plug = Make();
  const std::string bank = PutBank("My Bank.syx", MakeBank({}));
  // A Presets folder that cannot be made, below a file, with a long path of
  // two-byte characters: the message names it in full but for the limit.
  std::ofstream(mRoot / "file") << "x";
  std::string presets = (mRoot / "file").string() + "/";
  // Two bytes per step until the path alone exceeds the message limit.
  while (presets.size() < 600)
    presets += "\xC3\xA9";
  plug.mPresetsPath.Set(presets.c_str());
  const Message m = Import(bank);
  const std::string full = "The folder '" + presets + "' could not be created.";
  EXPECT_EQ(m.type, SysexImport::kMessageError);
  // The cut may fall in the middle of a two-byte character. That character is then dropped whole,
  // leaving 499 bytes instead of 500.
  ASSERT_GE(m.text.size(), 499u);
  ASSERT_LE(m.text.size(), 500u);
  // What is shown must be an exact beginning of the full text.
  EXPECT_EQ(full.compare(0, m.text.size(), m.text), 0);
  // dump() throws on invalid UTF-8, which makes it a handy check for a character cut in half.
  EXPECT_NO_THROW((void)nlohmann::json(m.text).dump()) << "no UTF-8 sequence cut in two";
}

// The path is the Presets folder, one slash whether or not the base ends in one, and the cleaned
// file name. CreateFolder succeeds for a new folder or one that exists, and fails for a file in
// its place, a parent that does not exist, and an empty or null path.
TEST(SysexImportFolders, GetSysexImportFolderPathAndCreateFolder)
{
  EXPECT_STREQ(Norvo::GetSysexImportFolderPath("/p/Presets", "/x/y/My Bank.syx").Get(), "/p/Presets/My Bank");
  EXPECT_STREQ(Norvo::GetSysexImportFolderPath("/p/Presets/", "My Bank.syx").Get(), "/p/Presets/My Bank");
  EXPECT_STREQ(Norvo::GetSysexImportFolderPath("/p/Presets", "/x/.syx").Get(), "/p/Presets/syx");
  EXPECT_STREQ(Norvo::GetSysexImportFolderPath("/p/Presets", "/x/\xC0\xAF.syx").Get(), "/p/Presets/\xEF\xBF\xBD")
    << "an overlong slash is no folder separator";

  TempDir temp;
  const fs::path root = temp.Path();
  std::ofstream(root / "file") << "x";
  EXPECT_TRUE(Norvo::CreateFolder(root.c_str()));
  EXPECT_TRUE(Norvo::CreateFolder((root / "new").c_str()));
  EXPECT_TRUE(fs::is_directory(root / "new"));
  // The second call finds the folder already there, which counts as success; reimporting a bank
  // relies on that.
  EXPECT_TRUE(Norvo::CreateFolder((root / "new").c_str()));
  EXPECT_FALSE(Norvo::CreateFolder((root / "file").c_str()));
  EXPECT_FALSE(Norvo::CreateFolder((root / "a" / "b").c_str())) << "parents are not made";
  EXPECT_FALSE(Norvo::CreateFolder((root / "file" / "b").c_str()));
  EXPECT_FALSE(Norvo::CreateFolder(""));
  EXPECT_FALSE(Norvo::CreateFolder(nullptr));
}
