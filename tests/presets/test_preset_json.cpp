/*
 * Exercises the JSON writer and reader for presets: the exact text written, the documents accepted
 * or refused, and real files in a temporary directory. One set of helpers builds sample presets in
 * memory, another builds JSON text in which a test can replace a single part, and the parse
 * helpers feed such text to the reader through a string stream. The last test damages a valid
 * document at random and demands that parsing never throws and that the operator envelopes it
 * accepts stay in range.
 */
#include <random>
#include <sstream>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "TempDir.h"
#include "presets/PresetJson.h"

namespace
{
// The level comes in as a float and is widened, so 0.8f is stored as 0.800000011920929 and not as
// 0.8. The exact writer text and the round trip both depend on this.
SynthPresetEnvelope MakeEnvelope(const char* name, float level)
{
  SynthPresetEnvelope e;
  e.name = name;
  e.loop = false;
  e.sustain = true;
  e.sustainIndex = 2;
  e.stages = {{0.0, static_cast<double>(level), 300.0}};
  return e;
}

SynthPreset MakePreset()
{
  SynthPreset p;
  p.plugin = "Norvo";
  p.version = PresetJson::kVersion;
  p.name = "My Pad";
  p.parameter = {{0, "Operator A Waveform", 0.0}, {1, "Operator A Ratio", 1.5}};
  p.opEnvelopes = {MakeEnvelope("Op Env 1", 0.8f)};
  p.modEnvelopes = {MakeEnvelope("Mod Env 1", 1.0f)};
  return p;
}

bool ParseText(const std::string& text, SynthPreset& out)
{
  std::istringstream in(text);
  return PresetJson::Parse(in, out);
}

// The type of out selects which kind of document is expected, since PresetJson::Parse is
// overloaded in the same way.
bool ParseText(const std::string& text, EnvelopePreset& out)
{
  std::istringstream in(text);
  return PresetJson::Parse(in, out);
}

const char* const kStage = R"({"start": 0, "end": 1, "time": 10})";

// Builds an envelope without a "name" key. The stages text is inserted as it stands, so a caller
// can pass null, an empty list or an object in place of a list.
std::string Envelope(const std::string& stages = std::string("[") + kStage + "]")
{
  // Index 2 lies beyond the single default stage and such documents are still accepted, so the
  // reader does not tie sustainIndex to the length of the list.
  return R"({"sustain": true, "sustainIndex": 2, "loop": false, "stages": )" + stages + "}";
}

// opEnv becomes the first of four operator envelopes; the other three and both modulation
// envelopes are valid defaults. head goes directly after the opening brace, so unless it is empty
// it must end with a comma.
std::string PresetText(const std::string& parameter, const std::string& opEnv, const std::string& head = "")
{
  const std::string env = Envelope();
  return "{" + head + R"("plugin": "Norvo", "version": 66560, "name": "x", "parameter": )" + parameter +
         R"(, "opEnvelopes": [)" + opEnv + "," + env + "," + env + "," + env + R"(], "modEnvelopes": [)" + env + "," +
         env + "]}";
}
} // namespace

TEST(PresetJsonWriter, PresetLayoutIsExact)
{
  // Top-level keys keep a fixed order that is not alphabetical, while the keys of nested objects
  // are sorted. Whole numbers in floating-point fields keep their ".0", and nothing follows the
  // last brace. The literal 66560 pins kVersion, so a new version number has to be entered here
  // too.
  const std::string expected = R"({
  "plugin": "Norvo",
  "version": 66560,
  "name": "My Pad",
  "parameter": [
    {
      "index": 0,
      "name": "Operator A Waveform",
      "value": 0.0
    },
    {
      "index": 1,
      "name": "Operator A Ratio",
      "value": 1.5
    }
  ],
  "opEnvelopes": [
    {
      "loop": false,
      "name": "Op Env 1",
      "stages": [
        {
          "end": 0.800000011920929,
          "start": 0.0,
          "time": 300.0
        }
      ],
      "sustain": true,
      "sustainIndex": 2
    }
  ],
  "modEnvelopes": [
    {
      "loop": false,
      "name": "Mod Env 1",
      "stages": [
        {
          "end": 1.0,
          "start": 0.0,
          "time": 300.0
        }
      ],
      "sustain": true,
      "sustainIndex": 2
    }
  ]
})";
  EXPECT_EQ(PresetJson::Dump(PresetJson::ToJson(MakePreset())), expected);
}

TEST(PresetJsonWriter, EnvelopePresetKeysAreSorted)
{
  EnvelopePreset p;
  p.plugin = "Norvo";
  p.version = PresetJson::kVersion;
  p.name = "Pluck";
  // This name is absent from the expected text: an envelope preset carries its name at the top
  // level only.
  p.envelope = MakeEnvelope("ignored", 0.5f);
  const std::string expected = R"({
  "envelope": {
    "loop": false,
    "stages": [
      {
        "end": 0.5,
        "start": 0.0,
        "time": 300.0
      }
    ],
    "sustain": true,
    "sustainIndex": 2
  },
  "name": "Pluck",
  "plugin": "Norvo",
  "version": 66560
})";
  EXPECT_EQ(PresetJson::Dump(PresetJson::ToJson(p)), expected);
}

TEST(PresetJsonWriter, NonAsciiIsKeptAndInvalidUtf8NeverThrows)
{
  SynthPreset p = MakePreset();
  // The literal is split before "e" because a hex escape takes in every hex digit that follows,
  // and \x9fe would be a single escape too large for a char.
  p.name = "Gr\xc3\xbc\xc3\x9f" "e";
  EXPECT_NE(PresetJson::Dump(PresetJson::ToJson(p)).find("\"name\": \"Gr\xc3\xbc\xc3\x9f" "e\""), std::string::npos);

  // The bytes 0xFF and 0xFE never occur in valid UTF-8. Only the four characters before them are
  // compared afterwards, which leaves the form of the replacement open.
  p.name = "bad \xff\xfe name";
  std::string text;
  ASSERT_NO_THROW(text = PresetJson::Dump(PresetJson::ToJson(p)));
  SynthPreset back;
  ASSERT_TRUE(ParseText(text, back)); // the replacement is valid UTF-8
  EXPECT_EQ(back.name.substr(0, 4), "bad ");
}

TEST(PresetJsonReader, RoundTripKeepsEveryField)
{
  const SynthPreset p = MakePreset();
  SynthPreset back;
  ASSERT_TRUE(ParseText(PresetJson::Dump(PresetJson::ToJson(p)), back));
  EXPECT_EQ(back.plugin, p.plugin);
  EXPECT_EQ(back.version, p.version);
  EXPECT_EQ(back.name, p.name);
  ASSERT_EQ(back.parameter.size(), 2u);
  EXPECT_EQ(back.parameter[1].index, 1);
  EXPECT_EQ(back.parameter[1].name, "Operator A Ratio");
  EXPECT_EQ(back.parameter[1].value, 1.5);
  ASSERT_EQ(back.opEnvelopes.size(), 1u);
  const auto& e = back.opEnvelopes[0];
  EXPECT_TRUE(e.sustain);
  EXPECT_FALSE(e.loop);
  EXPECT_EQ(e.sustainIndex, 2);
  ASSERT_EQ(e.stages.size(), 1u);
  // Exact equality holds because the writer prints enough digits to restore the same double.
  EXPECT_EQ(e.stages[0].end, static_cast<double>(0.8f));
  EXPECT_EQ(e.stages[0].time, 300.0);
  EXPECT_TRUE(e.name.empty()); // never read from a file
}

TEST(PresetJsonReader, FollowsTheLibraryConversionRules)
{
  SynthPreset p;
  // Integer fields: numbers toward zero, booleans as 0 or 1; lists from objects
  // in key order; unknown keys ignored; an envelope without "name" is fine.
  const std::string env = Envelope(std::string(R"({"b": {"start": 0.5, "end": 0, "time": 1}, "a": )") + kStage + "}");
  // Both objects list their keys in reverse, "z" before "a" and "b" before "a", so a reader that
  // kept the file order would fail the checks below.
  ASSERT_TRUE(ParseText(PresetText(R"({"z": {"index": -7.9, "name": "n", "value": 3}, "a": {"index": true, "name": "m", "value": 2.5, "extra": 1}})",
                                   env, R"("unknown": [1, 2], )"),
                        p));
  ASSERT_EQ(p.parameter.size(), 2u);
  EXPECT_EQ(p.parameter[0].index, 1); // key "a" first
  EXPECT_EQ(p.parameter[0].value, 2.5);
  EXPECT_EQ(p.parameter[1].index, -7);
  EXPECT_EQ(p.parameter[1].value, 3.0);
  ASSERT_EQ(p.opEnvelopes.size(), 4u);
  ASSERT_EQ(p.opEnvelopes[0].stages.size(), 2u);
  EXPECT_EQ(p.opEnvelopes[0].stages[0].end, 1.0);   // "a"
  EXPECT_EQ(p.opEnvelopes[0].stages[1].start, 0.5); // "b"

  // "parameter": null is an empty list.
  ASSERT_TRUE(ParseText(PresetText("null", Envelope()), p));
  // p still held two parameters from the parse before, so this also shows that a successful parse
  // replaces the old list and does not append to it.
  EXPECT_TRUE(p.parameter.empty());
}

TEST(PresetJsonReader, ClampsLevelsAndTimes)
{
  SynthPreset p;
  // Finite numbers outside the range are moved to the nearest limit and not refused: -0.5 becomes
  // 0, 7 becomes 1, and 1e300 becomes the longest stage time. By contrast, 1e400 does not fit in a
  // double and is rejected in the next test.
  ASSERT_TRUE(ParseText(PresetText("[]", Envelope(R"([{"start": -0.5, "end": 7, "time": -3}, {"start": 0, "end": 1, "time": 1e300}])")), p));
  const auto& s = p.opEnvelopes[0].stages;
  EXPECT_EQ(s[0].start, 0.0);
  EXPECT_EQ(s[0].end, 1.0);
  EXPECT_EQ(s[0].time, 0.0);
  EXPECT_EQ(s[1].time, PresetJson::kMaxStageTimeMs);
}

TEST(PresetJsonReader, RejectsMalformedDocuments)
{
  const std::string good = PresetText("[]", Envelope());
  std::string stages65 = "[";
  for (int i = 0; i < 65; ++i)
    stages65 += std::string(i ? "," : "") + kStage;
  stages65 += "]";
  std::string stages64 = "[";
  for (int i = 0; i < 64; ++i)
    stages64 += std::string(i ? "," : "") + kStage;
  stages64 += "]";

  SynthPreset p;
  // The unaltered text must parse first, otherwise the refusals below could stem from a mistake in
  // the shared text. The list of 64 stages marks the upper limit, as 65 are refused.
  ASSERT_TRUE(ParseText(good, p));
  ASSERT_TRUE(ParseText(PresetText("[]", Envelope(stages64)), p));

  // Conversions allowed elsewhere stop here: a boolean may stand for an index but not for a value
  // or a level, and null is an empty list for "parameter" but not for "stages". Version 3000000000
  // is refused because an int32 ends at 2147483647.
  const struct
  {
    const char* what;
    std::string text;
  } cases[] = {
    {"empty", ""},
    {"truncated", good.substr(0, good.size() / 2)},
    {"not an object", "[1, 2]"},
    {"trailing garbage", good + "x"},
    {"comment", "/* c */" + good},
    {"missing plugin", R"({"version": 1})"},
    {"plugin not a string", R"({"plugin": 5, "version": 1, "name": "x", "parameter": [], "opEnvelopes": [], "modEnvelopes": []})"},
    {"version a string", R"({"plugin": "Norvo", "version": "1", "name": "x", "parameter": [], "opEnvelopes": [], "modEnvelopes": []})"},
    {"version beyond int32", R"({"plugin": "Norvo", "version": 3000000000, "name": "x", "parameter": [], "opEnvelopes": [], "modEnvelopes": []})"},
    {"version huge float", R"({"plugin": "Norvo", "version": 1e300, "name": "x", "parameter": [], "opEnvelopes": [], "modEnvelopes": []})"},
    {"number overflow", PresetText(R"([{"index": 0, "name": "n", "value": 1e400}])", Envelope())},
    {"missing envelopes", R"({"plugin": "Norvo", "version": 1, "name": "x", "parameter": [], "opEnvelopes": []})"},
    {"parameter a number", PresetText("5", Envelope())},
    {"parameter element not an object", PresetText("[1]", Envelope())},
    {"value a boolean", PresetText(R"([{"index": 0, "name": "n", "value": true}])", Envelope())},
    {"value a string", PresetText(R"([{"index": 0, "name": "n", "value": "1"}])", Envelope())},
    {"index missing", PresetText(R"([{"name": "n", "value": 1}])", Envelope())},
    {"name a number", PresetText(R"([{"index": 0, "name": 1, "value": 1}])", Envelope())},
    {"loop missing", PresetText("[]", R"({"sustain": true, "sustainIndex": 2, "stages": []})")},
    {"sustain a number", PresetText("[]", R"({"sustain": 1, "sustainIndex": 2, "loop": false, "stages": [{"start": 0, "end": 1, "time": 1}]})")},
    {"sustainIndex beyond int32", PresetText("[]", R"({"sustain": true, "sustainIndex": -1e20, "loop": false, "stages": [{"start": 0, "end": 1, "time": 1}]})")},
    {"stages missing", PresetText("[]", R"({"sustain": true, "sustainIndex": 2, "loop": false})")},
    {"no stages", PresetText("[]", Envelope("[]"))},
    {"stages null", PresetText("[]", Envelope("null"))},
    {"65 stages", PresetText("[]", Envelope(stages65))},
    {"stage time missing", PresetText("[]", Envelope(R"([{"start": 0, "end": 1}])"))},
    {"stage level boolean", PresetText("[]", Envelope(R"([{"start": false, "end": 1, "time": 1}])"))},
    {"bad UTF-8", PresetText("[]", Envelope(), "\"n\xff\": 1, ")},
  };
  for (const auto& c : cases)
  {
    // Each case starts from a fresh sample whose name and two parameters must survive. Many of the
    // texts carry the name "x" and an empty parameter list, so a reader that filled its output
    // before the whole document was accepted would be caught.
    SynthPreset untouched = MakePreset();
    // Starting with true makes a parse that throws, and so never assigns ok, fail the next check
    // as well.
    bool ok = true;
    EXPECT_NO_THROW(ok = ParseText(c.text, untouched)) << c.what;
    EXPECT_FALSE(ok) << c.what;
    EXPECT_EQ(untouched.name, "My Pad") << c.what;
    EXPECT_EQ(untouched.parameter.size(), 2u) << c.what;
  }
}

TEST(PresetJsonReader, EnvelopePresetIgnoresPluginAndNeedsItsKeys)
{
  EnvelopePreset p;
  ASSERT_TRUE(ParseText(R"({"plugin": "Other", "version": 1, "name": "Pluck", "envelope": )" + Envelope() + "}", p));
  EXPECT_EQ(p.plugin, "Other");
  EXPECT_EQ(p.envelope.stages.size(), 1u);
  // The three refusals are for a missing "stages", a missing top-level "name" and an empty stage
  // list. The name is required here although the envelope inside needs none.
  EXPECT_FALSE(ParseText(R"({"plugin": "Norvo", "version": 1, "name": "Pluck", "envelope": {"sustain": true, "sustainIndex": 2, "loop": false}})", p));
  EXPECT_FALSE(ParseText(R"({"plugin": "Norvo", "version": 1, "envelope": )" + Envelope() + "}", p));
  EXPECT_FALSE(ParseText(R"({"plugin": "Norvo", "version": 1, "name": "x", "envelope": )" + Envelope("[]") + "}", p));
}

TEST(PresetJsonFiles, WriteAndReadBackAndRefuseWhatIsNoPresetFile)
{
  TempDir dir;
  const std::string path = dir / "My Pad.preset";
  ASSERT_TRUE(PresetJson::WriteFile(path, MakePreset()));
  const std::string text = TempDir::Read(path);
  EXPECT_EQ(text.back(), '}');
  SynthPreset back;
  ASSERT_TRUE(PresetJson::ReadFile(path, back));
  EXPECT_EQ(back.name, "My Pad");

  // A valid document padded past 4 MB is not read; one just below is.
  const std::string valid = PresetText("[]", Envelope());
  // The padding brings the file to one byte over kMaxFileSize, and the next one to exactly
  // kMaxFileSize, which is still accepted. Trailing blanks are legal JSON, so size alone decides.
  dir.Write("big.preset", valid + std::string(PresetJson::kMaxFileSize - valid.size() + 1, ' '));
  dir.Write("fits.preset", valid + std::string(PresetJson::kMaxFileSize - valid.size(), ' '));
  EXPECT_FALSE(PresetJson::ReadFile(dir / "big.preset", back));
  EXPECT_TRUE(PresetJson::ReadFile(dir / "fits.preset", back));

  EXPECT_FALSE(PresetJson::ReadFile(dir / "missing.preset", back));
  EXPECT_FALSE(PresetJson::ReadFile(dir.MakeDir("folder.preset"), back));
  EXPECT_FALSE(PresetJson::ReadFile("", back));
  // A plain open of a FIFO for reading waits until some process opens it for writing, and none
  // does here, so a reader without a guard would hang the test.
  ASSERT_EQ(::mkfifo((dir / "fifo.preset").c_str(), 0600), 0);
  EXPECT_FALSE(PresetJson::ReadFile(dir / "fifo.preset", back)); // must not block

  EnvelopePreset env;
  // The file has "plugin", "version" and "name" like an envelope preset, but no "envelope".
  EXPECT_FALSE(PresetJson::ReadFile(path, env)); // a preset is no envelope preset
  EXPECT_FALSE(PresetJson::WriteFile(dir / "missing/x.preset", MakePreset()));
}

TEST(PresetJsonReader, MutatedFilesNeverThrow)
{
  const std::string valid = PresetJson::Dump(PresetJson::ToJson(MakePreset()));
  // The standard fixes the output of mt19937 for a given seed, and the code reduces it with %
  // instead of a library distribution, so the same edits occur on every platform and a failing
  // round can be repeated.
  std::mt19937 rng(20261221);
  // JSON punctuation, number characters, letters from true, false and null, and two bytes that are
  // invalid UTF-8 on their own. The draws below use sizeof minus 1 to leave out the terminating
  // zero.
  const char alphabet[] = "{}[]\":,.-+eE0123456789 \ntfnaul\\\xff\x80";
  int accepted = 0;
  for (int round = 0; round < 3000; ++round)
  {
    std::string text = valid;
    const int edits = 1 + static_cast<int>(rng() % 4);
    // A cut at position 0 or an erase can empty the text; the loop must then stop, because rng() %
    // 0 is undefined.
    for (int e = 0; e < edits && !text.empty(); ++e)
    {
      const size_t at = rng() % text.size();
      switch (rng() % 4)
      {
      case 0: text[at] = alphabet[rng() % (sizeof(alphabet) - 1)]; break;
      case 1: text.erase(at, 1 + rng() % 8); break;
      case 2: text.insert(at, 1, alphabet[rng() % (sizeof(alphabet) - 1)]); break;
      default: text.resize(at); break;
      }
    }
    SynthPreset p;
    EnvelopePreset e;
    bool ok = false;
    ASSERT_NO_THROW(ok = ParseText(text, p)) << text;
    // Only the absence of an exception counts here, so the result is dropped.
    ASSERT_NO_THROW(ParseText(text, e));
    if (ok)
    {
      ++accepted;
      for (const auto& env : p.opEnvelopes)
      {
        ASSERT_FALSE(env.stages.empty());
        for (const auto& s : env.stages)
        {
          ASSERT_TRUE(s.start >= 0.0 && s.start <= 1.0);
          ASSERT_TRUE(s.end >= 0.0 && s.end <= 1.0);
          ASSERT_TRUE(s.time >= 0.0 && s.time <= PresetJson::kMaxStageTimeMs);
        }
      }
    }
  }
  // Without an accepted document the range checks above would never have run, and the test would
  // pass without proving them.
  EXPECT_GT(accepted, 0); // some edits (blanks, digits) leave a valid file
}
