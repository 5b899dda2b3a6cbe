/*
 * Checks the conversion of hardware voices to preset JSON, and the names made from voice names and
 * bank file names. Most tests fill a HardwarePreset by hand, ask it for one parameter or for the
 * whole JSON, and compare the result with literals or with figures worked out here by formula. The
 * last test starts from encoded bank bytes instead and sends them through SysexImport, which ties
 * the record order and the coarse and fine codes to parameter indices. The tests use no files and
 * share just the stateless helpers at the top, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "SysexTestBanks.h"
#include "sysex/HardwarePreset.h"
#include "sysex/SysexImport.h"

using ordered_json = nlohmann::ordered_json;

namespace
{
// Expected time in ms of a full 96 dB attack or decay at rate r; two rate steps halve it. T(31) =
// 0.6, T(25) = 0.6 x 2^3 = 4.8, and T(0) is about 27800, far above the 5000 ms cap.
double T(int r) { return 0.6 * std::pow(2.0, (62.0 - 2.0 * r) / 4.0); }
// The release has half as many rates, so r is first mapped to 4r + 2 on the scale that T reaches
// with 2r. TR(15) = 0.6 and TR(8) = 0.6 x 2^7 = 76.8 ms.
double TR(int r) { return 0.6 * std::pow(2.0, (62.0 - (4.0 * r + 2.0)) / 4.0); }
// Level in dB with a floor at -96 dB, so that level 0 gives a finite number and a decay to silence
// takes exactly 96/96 of the full time.
double DB(double x) { return 20.0 * std::log10(std::max(x, 1.584893192461114e-5)); }

// ordered_json keeps the keys in the order of the text, so comparing this list checks the order in
// the file as well as the set of keys.
std::vector<std::string> Keys(const ordered_json& object)
{
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it)
    keys.push_back(it.key());
  return keys;
}

// Parsing throws on malformed text, which fails the calling test.
ordered_json Parsed(const HardwarePreset& preset)
{
  return ordered_json::parse(preset.GetPresetJson(101));
}

// Reads one entry without building the whole preset. An index outside 0..100 has no "value" key,
// so at() throws for it.
double Value(const HardwarePreset& preset, int index)
{
  return preset.GetParamJson(index).at("value").get<double>();
}
} // namespace

TEST(HardwarePresetJson, FileLayout)
{
  HardwarePreset preset;
  preset.mName = "E.PIANO";
  const std::string text = preset.GetPresetJson(101);
  // The raw text is compared because parsing would drop the indentation. With start position 0,
  // rfind can match at the very beginning or not at all, so this is a prefix test.
  EXPECT_EQ(text.rfind("{\n  \"plugin\": \"Norvo\",\n  \"version\": 66560,\n  \"name\": \"E.PIANO\",\n", 0), 0u);
  // The text ends at the closing brace, with no newline after it.
  EXPECT_EQ(text.back(), '}');

  const ordered_json j = ordered_json::parse(text);
  EXPECT_EQ(Keys(j), (std::vector<std::string>{"plugin", "version", "name", "parameter", "opEnvelopes",
                                               "modEnvelopes"}));
  ASSERT_EQ(j["parameter"].size(), 101u);
  for (int i = 0; i < 101; ++i)
  {
    const ordered_json& p = j["parameter"][i];
    EXPECT_EQ(Keys(p), (std::vector<std::string>{"index", "name", "value"}));
    EXPECT_TRUE(p["index"].is_number_integer());
    EXPECT_EQ(p["index"].get<int>(), i);
    // The parser yields a float only if the number was written with a fraction or an exponent, so
    // a whole value must appear as 4.0 and not as 4.
    EXPECT_TRUE(p["value"].is_number_float()) << i;
  }
  EXPECT_NE(text.find("\"value\": 100.0"), std::string::npos);

  ASSERT_EQ(j["opEnvelopes"].size(), 4u);
  for (int op = 0; op < 4; ++op)
  {
    const ordered_json& e = j["opEnvelopes"][op];
    EXPECT_EQ(Keys(e), (std::vector<std::string>{"name", "sustain", "sustainIndex", "loop", "stages"}));
    EXPECT_EQ(e["name"], "Op Env " + std::to_string(op + 1));
    EXPECT_EQ(e["sustainIndex"], 3);
    EXPECT_EQ(e["loop"], false);
    ASSERT_EQ(e["stages"].size(), 4u);
    for (const auto& s : e["stages"])
      EXPECT_EQ(Keys(s), (std::vector<std::string>{"start", "end", "time"}));
  }
  // The modulation envelopes do not depend on the voice, so whole objects are compared, key order
  // included. Numbers compare by value here, so this would not tell 0 from 0.0.
  const ordered_json expectedMod = ordered_json::parse(R"({"name": "Mod Env 1", "sustain": true,
    "sustainIndex": 2, "loop": false, "stages": [{"start": 0.0, "end": 1.0, "time": 0.0},
    {"start": 1.0, "end": 1.0, "time": 500.0}, {"start": 1.0, "end": 0.0, "time": 40.0}]})");
  ASSERT_EQ(j["modEnvelopes"].size(), 2u);
  EXPECT_EQ(j["modEnvelopes"][0], expectedMod);
  ordered_json expectedMod2 = expectedMod;
  expectedMod2["name"] = "Mod Env 2";
  EXPECT_EQ(j["modEnvelopes"][1], expectedMod2);

  // The argument is the number of parameters to write, starting at index 0; a negative count
  // writes none.
  EXPECT_EQ(ordered_json::parse(preset.GetPresetJson(3))["parameter"].size(), 3u);
  EXPECT_EQ(ordered_json::parse(preset.GetPresetJson(-1))["parameter"].size(), 0u);
}

// Samples the index layout. Each operator takes eight entries (A from 0, B from 8, C from 16, D
// from 24), so B's level is 8 + 7 = 15. Each modulation slot takes three from 51 on, so slot 3's
// destination is 51 + 2 x 3 + 1 = 58.
TEST(HardwarePresetJson, ParameterNamesFollowTheImportTable)
{
  HardwarePreset preset;
  const std::pair<int, const char*> names[] = {
    {0, "Operator A Waveform"}, {1, "Operator A Inverse"}, {5, "Operator A Velocity > Frequency"},
    {15, "Operator B Level"}, {25, "Operator D Inverse"}, {31, "Operator D Level"},
    {32, "FM Algorithm"}, {33, "Feedback (Operator D)"}, {41, "LFO 1 Rate"}, {47, "LFO 2 Rate"},
    {51, "Mod 1 Source"}, {58, "Mod 3 Destination"}, {74, "Mod 8 Amount"}, {78, "Chorus Mix"},
    {82, "Distortion Mix"}, {85, "Delay Time"}, {88, "Delay Mix"}, {90, "Glide"}, {99, "Reverb Mix"},
    {100, "Transpose"}};
  for (const auto& [index, name] : names)
    EXPECT_EQ(preset.GetParamJson(index).at("name"), name) << index;
  // Indices just below, just above and far beyond the table give an object that holds the index
  // alone, without throwing.
  for (int index : {-1, 101, 1000})
    EXPECT_EQ(preset.GetParamJson(index), ordered_json({{"index", index}}));
}

TEST(HardwarePresetJson, ParameterValues)
{
  // In the preset, mOperators runs A to D, unlike the order of the records in a bank. Members not
  // named in the initialisers keep their defaults, such as operator C's waveform 0.
  HardwarePreset p;
  // Waveform 1 becomes 4 (any nonzero one moves up by 3), and detune 3 is the neutral middle, so
  // the ratio stays 1.47.
  p.mOperators[0] = {.mWaveform = 1, .mOutputLevel = 99, .mRatio = 1.47, .mKeyVelocitySens = 7, .mDetune = 3};
  // Each detune step away from 3 adds or takes 0.0005, so detune 0 gives 2.0 - 0.0015.
  p.mOperators[1] = {.mWaveform = 7, .mOutputLevel = 50, .mRatio = 2.0, .mAmpModEnable = true, .mDetune = 0};
  p.mOperators[2] = {.mOutputLevel = 0, .mFixed = true, .mFixedFrequency = 212.0, .mDetune = 7};
  // A level of 255 lies beyond the hardware's 99 and comes out at about 234; the conversion does
  // not clamp it.
  p.mOperators[3] = {.mOutputLevel = 255, .mRatio = 0.5, .mAmpModEnable = true, .mDetune = 2};
  p.mAlgorithm = 4;
  p.mFeedback = 7;
  p.mLfoWave = 2;
  p.mLfoSpeed = 99;
  p.mLfoDelay = 99;
  p.mLfoSync = true;
  p.mPitchModDepth = 50;
  p.mPitchModSens = 7;
  p.mAmpModDepth = 99;
  p.mAmpModSens = 3;
  p.mTranspose = -2;
  p.mPitchBendRange = 12;
  p.mMono = true;
  p.mPortamentoTime = 99;

  // Slot 1 (from 51) carries pitch modulation, slots 2 to 5 amplitude modulation of operators A to
  // D. A slot that is not in use has source, destination and amount all 0, as operators A and C
  // show.
  const std::pair<int, double> expected[] = {
    {0, 4}, {1, 0}, {2, 1.47}, {3, 0}, {4, 0}, {5, 0}, {6, 100}, {7, 100},
    {8, 10}, {10, 2.0 - 0.0015}, {14, 0}, {15, std::pow(50.0 / 99.0, 0.9) * 100.0},
    {16, 0}, {18, 0.002}, {19, 212}, {23, 0},                      // fixed: ratio is the detune only
    {24, 0}, {26, 0.5 - 0.0005}, {31, std::pow(255.0 / 99.0, 0.9) * 100.0}, // written as computed
    {32, 4}, {33, 100}, {34, 100}, {35, 0}, {36, 20000}, {37, 0}, {38, 0},
    {39, 3}, {40, 50}, {41, 0}, {42, 0}, {43, 1}, {44, 5000},
    {45, 0}, {46, 0}, {47, 0}, {48, 0}, {49, 0}, {50, 0},
    {51, 3}, {52, 13}, {53, 7.0},                                   // 7 x 50 x 0.02
    {54, 0}, {55, 0}, {56, 0},                                      // operator A: not enabled
    {57, 3}, {58, 2}, {59, 50},                                     // operator B: 3 x 1 / 3 x 50
    {60, 0}, {61, 0}, {62, 0},
    {63, 3}, {64, 4}, {65, 50},
    {66, 0}, {70, 0}, {74, 0}, {75, 0}, {79, 0}, {81, -40}, {82, 0}, {83, 1}, {84, 0}, {85, 0},
    {86, 0}, {88, 0}, {89, 12}, {90, 500}, {91, 0}, {92, 0}, {93, 0}, {94, 1}, {95, 0}, {96, 0},
    {97, 0}, {98, 0}, {99, 0}, {100, -2}};
  for (const auto& [index, value] : expected)
    EXPECT_NEAR(Value(p, index), value, 1e-12) << "parameter " << index;
  EXPECT_NEAR(Value(p, 15), 54.0, 0.1); // output level 50 gives about 54
}

// Each case changes a default preset in one respect and looks at one parameter, so a failure
// points at a single rule. Modulation cases leave out one factor at a time: a slot stays 0 unless
// depth and sensitivity are both nonzero, and for amplitude also the operator's enable flag.
TEST(HardwarePresetJson, ConditionalValues)
{
  struct Case
  {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*set)(HardwarePreset&);
    int index;
    double value;
  };
  const Case cases[] = {
    {"algorithm 0 kept", [](HardwarePreset& p) { p.mAlgorithm = 0; }, 32, 0},
    {"algorithm 6 kept", [](HardwarePreset& p) { p.mAlgorithm = 6; }, 32, 6},
    {"algorithm 7 is the last", [](HardwarePreset& p) { p.mAlgorithm = 7; }, 32, 15},
    {"LFO wave 0", [](HardwarePreset& p) { p.mLfoWave = 0; }, 39, 1},
    {"LFO wave 3", [](HardwarePreset& p) { p.mLfoWave = 3; }, 39, 4},
    {"LFO speed 0", [](HardwarePreset& p) { p.mLfoSpeed = 0; }, 40, 0},
    {"LFO speed 50", [](HardwarePreset& p) { p.mLfoSpeed = 50; }, 40, std::pow(50.0 / 99.0, 1.9) * 50.0},
    {"LFO not synced runs not free", [](HardwarePreset& p) { p.mLfoSync = false; }, 43, 0},
    {"pitch mod without sensitivity", [](HardwarePreset& p) { p.mPitchModDepth = 50; }, 51, 0},
    {"pitch mod without sensitivity: no amount", [](HardwarePreset& p) { p.mPitchModDepth = 50; }, 53, 0},
    {"pitch mod without depth", [](HardwarePreset& p) { p.mPitchModSens = 3; }, 52, 0},
    {"pitch mod 1 x 1", [](HardwarePreset& p) { p.mPitchModSens = 1; p.mPitchModDepth = 1; }, 53, 0.02},
    {"amp mod without depth",
     [](HardwarePreset& p) { p.mOperators[0].mAmpModEnable = true; p.mAmpModSens = 3; }, 54, 0},
    {"amp mod without sensitivity",
     [](HardwarePreset& p) { p.mOperators[0].mAmpModEnable = true; p.mAmpModDepth = 99; }, 55, 0},
    {"amp mod of operator A",
     [](HardwarePreset& p) { p.mOperators[0].mAmpModEnable = true; p.mAmpModDepth = 33; p.mAmpModSens = 1; },
     56, 1 * (33.0 / 99.0) / 3.0 * 50.0},
    {"amp mod destination of operator C",
     [](HardwarePreset& p) { p.mOperators[2].mAmpModEnable = true; p.mAmpModDepth = 1; p.mAmpModSens = 1; },
     61, 3},
    {"mono off", [](HardwarePreset& p) { p.mMono = false; }, 94, 0},
    {"detune 1", [](HardwarePreset& p) { p.mOperators[3].mRatio = 1; p.mOperators[3].mDetune = 1; }, 26, 0.999},
    {"detune 4", [](HardwarePreset& p) { p.mOperators[3].mRatio = 1; p.mOperators[3].mDetune = 4; }, 26, 1.0005},
    {"fixed operator's offset", [](HardwarePreset& p) { p.mOperators[1].mFixedFrequency = 30720; p.mOperators[1].mFixed = true; }, 11, 30720},
    {"not fixed: no offset", [](HardwarePreset& p) { p.mOperators[1].mFixedFrequency = 99; }, 11, 0},
    {"velocity sense 3", [](HardwarePreset& p) { p.mOperators[2].mKeyVelocitySens = 3; }, 22, 300.0 / 7.0},
  };
  for (const Case& c : cases)
  {
    HardwarePreset p;
    c.set(p);
    EXPECT_NEAR(Value(p, c.index), c.value, 1e-12) << c.what;
  }
}

// Runs the rates and the first-decay level through the four stages: attack, first decay, second
// decay, release. A decay's time is the full-range time scaled by the dB it covers: for level
// 7/15, about -6.6 dB, rate 20 gives 27.2 x 6.6 / 96, about 1.9 ms. The release from there covers
// the other 89.4 dB, so TR(8) = 76.8 becomes about 71.5 ms.
TEST(HardwarePresetJson, OperatorEnvelopes)
{
  struct Stage
  {
    double start, end, time;
  };
  struct Case
  {
    // Attack, first decay, second decay and release rate, then the first-decay level, in the order
    // of the rows below.
    int ar, d1r, d2r, rr, d1l;
    // True just where the second decay rate is 0: the level then holds until the key is released.
    bool sustain;
    Stage stages[4];
  };
  // First-decay levels run from 0 to 15, linear in amplitude.
  const double l7 = 7.0 / 15.0;
  const Case cases[] = {
    // D1L 15 and D2R 0 hold at full level and release from it.
    {31, 10, 0, 15, 15, true, {{0, 1, 0.6}, {1, 1, 0}, {1, 1, 0}, {1, 0, 0.6}}},
    {0, 10, 0, 0, 15, true, {{0, 1, 5000}, {1, 1, 0}, {1, 1, 0}, {1, 0, 5000}}}, // T(0), TR(0) above 5 s
    {25, 10, 0, 8, 0, true, {{0, 1, T(25)}, {1, 0, T(10)}, {0, 0, 0}, {0, 0, TR(8)}}},
    {25, 20, 0, 8, 7, true,
     {{0, 1, T(25)}, {1, l7, T(20) * std::abs(DB(l7)) / 96}, {l7, l7, 0}, {l7, 0, TR(8) * std::abs(DB(l7) + 96) / 96}}},
    // With D2R the level decays on to silence and the release stays at 0.
    {25, 20, 24, 8, 7, false,
     {{0, 1, T(25)}, {1, l7, T(20) * std::abs(DB(l7)) / 96}, {l7, 0, T(24) * std::abs(DB(l7) + 96) / 96},
      {0, 0, TR(8)}}},
    {31, 31, 31, 15, 15, false, {{0, 1, 0.6}, {1, 1, 0}, {1, 0, 0.6}, {0, 0, 0.6}}},
    // Out-of-range rates count as the fastest; a first-decay level above 15 as full level.
    {200, 99, 0, 99, 200, true, {{0, 1, 0.6}, {1, 1, 0}, {1, 1, 0}, {1, 0, 0.6}}},
    {31, 12, 40, 15, 16, false, {{0, 1, 0.6}, {1, 1, 0}, {1, 0, 0.6}, {0, 0, 0.6}}},
  };
  for (const Case& c : cases)
  {
    HardwarePreset p;
    // All four operators get the same settings, so the inner loop proves that each one is
    // converted alike.
    for (HardwareOperator& op : p.mOperators)
      op = {.mAttackRate = c.ar, .mDecay1Rate = c.d1r, .mDecay2Rate = c.d2r, .mReleaseRate = c.rr,
            .mDecay1Level = c.d1l};
    const ordered_json j = Parsed(p);
    for (int op = 0; op < 4; ++op)
    {
      const ordered_json& env = j["opEnvelopes"][op];
      SCOPED_TRACE("AR " + std::to_string(c.ar) + " D1R " + std::to_string(c.d1r) + " D2R " + std::to_string(c.d2r)
                   + " RR " + std::to_string(c.rr) + " D1L " + std::to_string(c.d1l) + " op " + std::to_string(op));
      EXPECT_EQ(env["sustain"], c.sustain);
      for (int s = 0; s < 4; ++s)
      {
        EXPECT_NEAR(env["stages"][s]["start"].get<double>(), c.stages[s].start, 1e-12) << "stage " << s;
        EXPECT_NEAR(env["stages"][s]["end"].get<double>(), c.stages[s].end, 1e-12) << "stage " << s;
        // Times reach 5000, so their tolerance is wider than that of the levels, which stay within
        // 0..1.
        EXPECT_NEAR(env["stages"][s]["time"].get<double>(), c.stages[s].time, 1e-9) << "stage " << s;
      }
    }
  }
}

// Cleaning works byte by byte. Trailing NULs and the blanks at both ends go, while any other byte
// outside printable ASCII, and each separator or colon, becomes one underscore. Hence the two-byte
// character in the seventh case gives two.
TEST(HardwarePresetNames, CleanNameAndFileName)
{
  struct Case
  {
    std::string raw;
    std::string clean;
  };
  // Names with a NUL inside need the explicit length, since a plain literal would stop at the
  // first NUL. In "BELL \0\0" the blank is uncovered once the NULs are gone, and goes too; a
  // leading NUL is kept as an underscore.
  const Case cases[] = {
    {"E.PIANO", "E.PIANO"},
    {"IN  SIDE", "IN  SIDE"},
    {"A/B\\C:D", "A_B_C_D"},
    {"../../etc", ".._.._etc"},
    {std::string("PAD\0\0\0\0\0\0\0", 10), "PAD"},
    {std::string("PA\0D", 4), "PA_D"},
    {"\xC3\xA9T\x7F\xFF", "__T__"},
    {"\x01 X \x1F", "_ X _"},
    {std::string("\0 BELL", 6), "_ BELL"},
    {std::string("BELL \0\0", 7), "BELL"},
    {"", ""},
    {std::string("\0\0\0", 3), ""},
  };
  for (const Case& c : cases)
  {
    HardwarePreset p;
    p.mName = c.raw;
    EXPECT_EQ(p.GetCleanName(), c.clean);
    // The number is padded to two digits, and 100 simply takes three.
    EXPECT_EQ(p.GetPresetFileName(7), "07 " + c.clean + ".preset");
    EXPECT_EQ(Parsed(p)["name"], c.clean);
    EXPECT_EQ(p.mName, c.raw) << "the raw name stays as read";
  }
  HardwarePreset p;
  p.mName = "BRASS";
  EXPECT_EQ(p.GetPresetFileName(1), "01 BRASS.preset");
  EXPECT_EQ(p.GetPresetFileName(32), "32 BRASS.preset");
  EXPECT_EQ(p.GetPresetFileName(100), "100 BRASS.preset");
}

// The directory part and the last extension are cut, then leading dots and blanks. A lone leading
// dot starts no extension, so ".syx" gives "syx", whereas "..syx" leaves a single dot, then
// nothing, and falls back to the default name. A trailing blank stays.
TEST(SysexBankFolderName, FromTheChosenFileName)
{
  const std::pair<const char*, const char*> cases[] = {
    {"/home/me/banks/My Bank.syx", "My Bank"},
    {"My Bank.syx", "My Bank"},
    {"/b/bank.v2.SYX", "bank.v2"},
    {"/b/noext", "noext"},
    {"/b/.hidden.syx", "hidden"},
    {"/b/.syx", "syx"},
    {"/b/..syx", "Sysex Import"},
    {"/b/....", "Sysex Import"},
    {"/b/ . bank.syx", "bank"},
    {"/b/a\\b\\c.syx", "a_b_c"},
    {"/b/../evil.syx", "evil"},
    {"/b/", "Sysex Import"},
    {"", "Sysex Import"},
    {"/b/bank .syx", "bank "},
  };
  for (const auto& [path, name] : cases)
    EXPECT_EQ(SysexImport::GetBankFolderName(path), name) << path;
}

// Carries encoded bytes through the reader and the conversion. Coarse 2 with fine 12 must give
// ratio 1.47, and range 2, coarse 13, fine 5 must give 212 Hz.
TEST(HardwarePresetJson, WorkedCasesFromBankBytes)
{
  using namespace sysextest;
  Voice v;
  v.ops[0].coarse = 2; // record 0 is operator D
  v.ops[0].fine = 12;
  v.ops[3].fixed = true; // record 3 is operator A
  v.ops[3].fixedRange = 2;
  v.ops[3].coarse = 13;
  v.ops[3].fine = 5;
  v.ops[3].detune = 3;
  v.ops[1].outputLevel = 0;
  v.ops[2].outputLevel = 99;
  v.ops[1].waveform = 3;
  v.algorithm = 7;
  const Bytes bank = MakeBank({v});
  std::vector<HardwarePreset> presets;
  SysexImport().ReadSysexData(presets, bank.data(), bank.size());
  // MakeBank fills the bank up with default voices, so one voice still yields 32. The assertion
  // also guards the access to presets[0] below.
  ASSERT_EQ(presets.size(), 32u);
  const HardwarePreset& p = presets[0];
  // A fixed operator's ratio holds just its detune offset, which is 0 at detune 3.
  EXPECT_NEAR(Value(p, 2), 0.0, 1e-12);
  EXPECT_NEAR(Value(p, 3), 212.0, 1e-12);
  EXPECT_NEAR(Value(p, 26), 1.47, 1e-12);
  EXPECT_NEAR(Value(p, 27), 0.0, 1e-12);
  // Index 7 within an operator's eight entries is its level, so B's is 8 + 7 and C's is 16 + 7.
  EXPECT_NEAR(Value(p, 8 + 7), 0.0, 1e-12); // record 1 is operator B
  EXPECT_NEAR(Value(p, 8), 6.0, 1e-12);
  EXPECT_NEAR(Value(p, 16 + 7), 100.0, 1e-12); // record 2 is operator C
  EXPECT_NEAR(Value(p, 32), 15.0, 1e-12);
}
