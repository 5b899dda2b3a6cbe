// The real Norvo.vst3 as a host meets it: the module's entry points, factory and class, instances made through the
// factory, their parameters, processing and state.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "HostModule.h"
#include "HostPlugin.h"
#include "TempDir.h"
#include "model/ParamTable.h"

using namespace vst3;
using namespace norvohost;

namespace {

// The system graphics libraries the bundle links make one-time allocations that
// live until process exit; keeping the module mapped across the tests' unloads
// keeps those libraries (and their allocations) in place.
void KeepModuleMapped()
{
  // The static makes this a single dlopen per process, however many tests call it, and the handle
  // is never closed. RTLD_NODELETE also keeps the mapping when the tests' own loads are closed, so
  // the module's static data lives on from one test to the next.
  static void* handle = dlopen(HostModule::BinaryInBundle(NORVO_BUNDLE).c_str(), RTLD_NOW | RTLD_NODELETE);
  ASSERT_NE(handle, nullptr) << dlerror();
}

// The plug-in keeps its settings and presets in a folder of its own: a fresh one per test.
class NorvoBundle : public ::testing::Test {
protected:
  void SetUp() override
  {
    KeepModuleMapped();
    // Set before Load so that the variable is in place whenever the module or an instance looks it
    // up. setenv copies both strings, so the temporary path may die with this statement.
    setenv("NORVO_SETTINGS_DIR", (mRoot / "Norvo").c_str(), 1);
    std::string error;
    ASSERT_TRUE(module.Load(NORVO_BUNDLE, error)) << error;
  }

  void TearDown() override
  {
    // The HostPlugin locals of a test body are already destroyed when TearDown runs, so the module
    // is unloaded after the instances made from it.
    module.Unload();
    unsetenv("NORVO_SETTINGS_DIR");
  }

  void Create(HostPlugin& plug)
  {
    std::string error;
    // ASSERT needs a void function, which is why the instance comes back through the reference. A
    // failure here returns from this helper only and marks the test as failed.
    ASSERT_TRUE(plug.Create(module, error)) << error;
  }

  // Declared before the module, so it is destroyed after it: the settings folder outlasts the
  // library that was pointed at it.
  TempDir mRoot;
  HostModule module;
};

} // namespace

TEST_F(NorvoBundle, DescribesTheFactoryAndItsOneInstrumentClass)
{
  PFactoryInfo fi{};
  ASSERT_EQ(module.Factory()->getFactoryInfo(&fi), kResultOk);
  EXPECT_STREQ(fi.vendor, "Tallowerk");
  EXPECT_EQ(fi.flags, 16);
  ASSERT_EQ(module.Factory()->countClasses(), 1);
  ASSERT_NE(module.Factory2(), nullptr);
  PClassInfo2 ci{};
  ASSERT_EQ(module.Factory2()->getClassInfo2(0, &ci), kResultOk);
  // The class id is what hosts store in their projects to find the plug-in again, so a changed id
  // would cut existing projects off from it. The 32 hex digits are the 16 bytes of the id.
  EXPECT_EQ(UidToString(ci.cid), "F2AEE70D00DE4F4E546C776B4B67724F");
  EXPECT_EQ(ci.cardinality, 0x7FFFFFFF);
  EXPECT_STREQ(ci.category, "Audio Module Class");
  EXPECT_STREQ(ci.name, "Norvo");
  EXPECT_EQ(ci.classFlags, 2u);
  EXPECT_STREQ(ci.subCategories, "Instrument|Synth");
  EXPECT_STREQ(ci.vendor, "");
  EXPECT_STREQ(ci.version, "v1.4.0");
  EXPECT_STREQ(ci.sdkVersion, "VST 3.6.13");
}

TEST(NorvoBundleModule, GivesOutOneFactory)
{
  KeepModuleMapped();
  const std::string so = HostModule::BinaryInBundle(NORVO_BUNDLE);
  // This test works on the bare handle, without HostModule, so that no other holder of the factory
  // disturbs the reference counts checked below.
  void* h = dlopen(so.c_str(), RTLD_LAZY | RTLD_LOCAL);
  ASSERT_NE(h, nullptr) << dlerror();
  auto get = reinterpret_cast<IPluginFactory* (*)()>(dlsym(h, "GetPluginFactory"));
  ASSERT_NE(get, nullptr);
  EXPECT_EQ(dlsym(h, "MakePlug"), nullptr);
  IPluginFactory* a = get();
  IPluginFactory* b = get();
  EXPECT_EQ(a, b);
  // Each call to the entry point hands out one reference to the same object: two calls make two,
  // and release returns what is left, 1 and then 0. Both must be given back before dlclose.
  EXPECT_EQ(b->release(), 1u);
  EXPECT_EQ(a->release(), 0u);
  dlclose(h);
}

TEST_F(NorvoBundle, ShowsItsParametersAllAutomatableButMPE)
{
  HostPlugin plug;
  Create(plug);
  const auto params = plug.Params();
  // The plug-in's own parameters come first, with id equal to index, and the bypass is the one
  // extra at the end. The loop below relies on that order, as does the check of params.back().
  ASSERT_EQ(params.size(), size_t(kNumParams + 1));
  for (int i = 0; i < kNumParams; ++i)
  {
    const auto& p = params[size_t(i)];
    SCOPED_TRACE(ToUTF8(p.title));
    EXPECT_EQ(p.id, ParamID(i));
    EXPECT_FALSE(ToUTF8(p.title).empty());
    EXPECT_EQ(bool(p.flags & ParameterInfo::kCanAutomate), p.id != ParamID(kParamMPE));
    EXPECT_GE(p.defaultNormalizedValue, 0.0);
    EXPECT_LE(p.defaultNormalizedValue, 1.0);
    // As the parameter table defines it.
    const ParamDef& def = GetParamDef(i);
    EXPECT_EQ(ToUTF8(p.title), def.mName);
    EXPECT_EQ(ToUTF8(p.units), def.mLabel);
    // The ends of the normalized range must land on the table's limits whatever curve a parameter
    // has. The default goes through the curve and back, hence the small tolerance for it.
    EXPECT_DOUBLE_EQ(plug.Controller()->normalizedParamToPlain(p.id, 0.0), def.mMin);
    EXPECT_DOUBLE_EQ(plug.Controller()->normalizedParamToPlain(p.id, 1.0), def.mMax);
    EXPECT_NEAR(plug.Controller()->normalizedParamToPlain(p.id, p.defaultNormalizedValue), def.mDefault, 1e-9);
    // Every value's text reads back as the same value.
    for (double n : {0.0, p.defaultNormalizedValue, 1.0})
    {
      const std::string text = plug.ParamText(p.id, n);
      ASSERT_FALSE(text.empty());
      String128 wide;
      CopyToUTF16(wide, text.c_str(), 128);
      ParamValue back = -1;
      ASSERT_EQ(plug.Controller()->getParamValueByString(p.id, wide, back), kResultOk) << text;
      // The texts are compared, not the normalized values: a text is rounded for display, so the
      // value read back may differ slightly from n but must print the same.
      EXPECT_EQ(plug.ParamText(p.id, back), text);
    }
  }
  EXPECT_TRUE(params.back().flags & ParameterInfo::kIsBypass);
  EXPECT_EQ(ToUTF8(params[kParamTranspose].units), "semitones");
  EXPECT_EQ(plug.Controller()->normalizedParamToPlain(kParamTranspose, 1.0), 24.0);
}

TEST_F(NorvoBundle, ProcessesAtEveryRateBothSampleSizesAndRandomBlockSizes)
{
  // A fixed seed gives the same block sizes and offsets on every run, so a failure can be
  // repeated.
  std::mt19937 rng(21);
  for (int sampleSize : {kSample32, kSample64})
    for (double rate : {22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 1234.5678, 384000.0, 1234567.8})
    {
      SCOPED_TRACE(testing::Message() << rate << " Hz, " << (sampleSize == kSample64 ? 64 : 32) << " bit");
      HostPlugin plug;
      Create(plug);
      std::string error;
      ASSERT_TRUE(plug.Start(rate, 2048, sampleSize, error)) << error;
      ASSERT_EQ(plug.Process(0), kResultOk);
      for (int block = 0; block < 40; ++block)
      {
        // Blocks 3, 10, 17, 24, 31 and 38 are forced to be empty; the others take 0 to 2048
        // samples, up to the maximum given to Start. The n > 0 tests below keep the modulo for the
        // offsets from dividing by zero.
        const int n = block % 7 == 3 ? 0 : int(rng() % 2049);
        if (n > 0 && block % 4 == 0)
          plug.InputEvents().Add(EventList::NoteOn(int(rng() % unsigned(n)), 0, 48 + block, 0.8f));
        // The note-off at block b is for key 46 + b, the one started two blocks earlier: block 6
        // releases key 52 from block 4. Since blocks 10 and 38 are empty, keys 56 and 84 are never
        // released, so held notes are covered too.
        if (n > 0 && block % 4 == 2)
          plug.InputEvents().Add(EventList::NoteOff(int(rng() % unsigned(n)), 0, 46 + block));
        // This has no test for n, so block 31 carries a parameter change with no samples. The
        // values alternate between 0.1 and 0.6.
        if (block % 5 == 1)
          plug.InputChanges().Add(kParamFilterResonance, 0, (block % 10) / 10.0);
        ASSERT_EQ(plug.Process(n), kResultOk);
        for (int i = 0; i < n; ++i)
          ASSERT_TRUE(std::isfinite(plug.Out(0, i)) && std::isfinite(plug.Out(1, i))) << i;
      }
      plug.Stop();
    }
}

TEST_F(NorvoBundle, ControllerSeventyOneReachesTheHostAsAnOutputChange)
{
  HostPlugin plug;
  Create(plug);
  std::string error;
  ASSERT_TRUE(plug.Start(48000.0, 512, kSample32, error)) << error;
  ParamID cc71 = 0;
  // VST3 has no input event for controllers: the host asks which parameter stands for the
  // controller on that bus and channel, then sends its value as a change of that parameter.
  ASSERT_EQ(plug.MidiMapping()->getMidiControllerAssignment(0, 0, 71, cc71), kResultTrue);
  plug.InputChanges().Add(cc71, 10, 1.0);
  ASSERT_EQ(plug.Process(512), kResultOk);
  // The search is for the resonance, not for the id that was sent: the plug-in turned the
  // controller into a change of its own parameter and must report that one.
  ParamValueQueue* q = plug.OutputChanges().Find(kParamFilterResonance);
  ASSERT_NE(q, nullptr);
  EXPECT_DOUBLE_EQ(q->Points().back().value, 1.0);
  EXPECT_DOUBLE_EQ(plug.Controller()->getParamNormalized(kParamFilterResonance), 1.0);
}

TEST_F(NorvoBundle, NotesFloodingTheBlockOfThePedalsReleaseLeaveNothingHanging)
{
  // Notes played and let go under the pedal; then, in one block, more events than a block holds:
  // 3000 note-ons, the pedal up on every channel (controllers reach the plug-in ahead of notes)
  // and the note-off of every key of every channel.
  constexpr double kRate = 44100.0;
  constexpr int kBlock = 512;
  HostPlugin plug;
  Create(plug);
  std::string error;
  ASSERT_TRUE(plug.Start(kRate, kBlock, kSample32, error)) << error;
  ParamID pedal[16];
  for (int ch = 0; ch < 16; ++ch)
    ASSERT_EQ(plug.MidiMapping()->getMidiControllerAssignment(0, int16(ch), 64, pedal[ch]), kResultTrue);

  std::mt19937 rng(23);
  // 44100 / 512 gives block 86, which starts at sample 44032, so releaseAt is 68 and the pedal
  // goes up at sample 44100, exactly one second in.
  const int floodBlock = int(kRate) / kBlock; // holds 1 s
  const int releaseAt = int(kRate) - floodBlock * kBlock;
  double peakHeld = 0.0, peakAfter = 0.0;
  for (int block = 0; block * kBlock < int(2.0 * kRate); ++block)
  {
    if (block == 0)
    {
      plug.InputChanges().Add(pedal[0], 0, 1.0);
      for (int k = 0; k < 16; ++k)
        plug.InputEvents().Add(EventList::NoteOn(100, 0, 48 + k, 0.8f));
    }
    // From sample 20480 on no key is down, so what still sounds is held by the pedal on channel 0
    // alone.
    if (block == 40)
      for (int k = 0; k < 16; ++k)
        plug.InputEvents().Add(EventList::NoteOff(0, 0, 48 + k));
    if (block == floodBlock)
    {
      // The note-ons fall on sample 67, one before the release. With the 2048 note-offs below, the
      // block carries 5048 events, and losing a note-off among them would leave a note sounding.
      for (int i = 0; i < 3000; ++i)
        plug.InputEvents().Add(
          EventList::NoteOn(releaseAt - 1, int(rng() % 16), int(rng() % 128), float(1 + rng() % 127) / 127.f));
      for (int ch = 0; ch < 16; ++ch)
        plug.InputChanges().Add(pedal[ch], releaseAt, 0.0);
      for (int ch = 0; ch < 16; ++ch)
        for (int key = 0; key < 128; ++key)
          plug.InputEvents().Add(EventList::NoteOff(releaseAt, ch, key));
    }
    ASSERT_EQ(plug.Process(kBlock), kResultOk);
    for (int i = 0; i < kBlock; ++i)
    {
      const double v = std::max(std::fabs(plug.Out(0, i)), std::fabs(plug.Out(1, i)));
      // Only blocks 41 to 85 count here, after the key releases and before the flood. The second
      // peak starts at 1.5 s, which gives the released notes half a second to fade.
      if (block > 40 && block < floodBlock)
        peakHeld = std::max(peakHeld, v);
      if ((block * kBlock + i) >= int(1.5 * kRate))
        peakAfter = std::max(peakAfter, v);
    }
  }
  EXPECT_GT(peakHeld, 0.01) << "the pedal holds the notes";
  EXPECT_LT(peakAfter, 1e-3) << "-60 dBFS";
}

TEST_F(NorvoBundle, EchoesEveryNoteOffOfAPanicWithMPE)
{
  HostPlugin plug;
  Create(plug);
  std::string error;
  ASSERT_TRUE(plug.Start(48000.0, 512, kSample32, error)) << error;
  plug.InputChanges().Add(kParamMPE, 0, 1.0);
  // A block of its own lets the MPE switch take effect before the first note arrives.
  ASSERT_EQ(plug.Process(512), kResultOk);
  for (int ch = 1; ch <= 8; ++ch)
    plug.InputEvents().Add(EventList::NoteOn(ch, ch, 60 + ch, 0.8f));
  ASSERT_EQ(plug.Process(512), kResultOk);
  ASSERT_EQ(plug.OutputEvents().Events().size(), 8u);

  for (int ch = 0; ch < 16; ++ch)
    for (int key = 0; key < 128; ++key)
      plug.InputEvents().Add(EventList::NoteOff(0, ch, key));
  ASSERT_EQ(plug.Process(512), kResultOk);
  // Keys stay below 128, so each channel and key pair has its own number. A set drops repeats, so
  // reaching 2048 entries proves that no pair is missing.
  std::set<int> offs; // channel x 128 + key
  for (const Event& e : plug.OutputEvents().Events())
    if (e.type == Event::kNoteOffEvent)
      offs.insert(e.noteOff.channel * 128 + e.noteOff.pitch);
  EXPECT_EQ(offs.size(), 16u * 128u);
  for (int ch = 1; ch <= 8; ++ch)
    EXPECT_EQ(offs.count(ch * 128 + 60 + ch), 1u) << "held note on channel " << ch + 1;
}

TEST_F(NorvoBundle, StateSavedByOneInstanceRestoresIntoAnother)
{
  HostPlugin a, b;
  Create(a);
  Create(b);
  std::string error;
  ASSERT_TRUE(a.Start(44100.0, 256, kSample32, error)) << error;
  a.InputChanges().Add(kParamTranspose, 0, 0.75);
  a.InputChanges().Add(kParamFilterResonance, 0, 0.4);
  ASSERT_EQ(a.Process(256), kResultOk);
  const auto state = a.SaveState();
  // name, category, index, six envelopes, 101 values, bypass flag
  ASSERT_GT(state.size(), size_t(256 + 256 + 4 + 6 * 10 + kNumParams * 8 + 4));

  // Instance b is never started, so a state has to load without processing having been set up.
  ASSERT_EQ(b.LoadState(state), kResultOk);
  for (int i = 0; i < kNumParams; ++i)
    EXPECT_DOUBLE_EQ(b.Controller()->getParamNormalized(ParamID(i)), a.Controller()->getParamNormalized(ParamID(i)))
      << i;
  EXPECT_EQ(b.SaveState(), state);
}

TEST_F(NorvoBundle, StateTravelsBetweenInstances)
{
  HostPlugin source;
  std::string error;
  ASSERT_TRUE(source.Create(module, error)) << error;
  EXPECT_EQ(source.Params().size(), 102u); // 101 and the bypass
  ASSERT_TRUE(source.Start(48000.0, 256, kSample32, error)) << error;
  // Operator B's ratio, the algorithm and the gain, as host edits.
  source.InputChanges().Add(10, 0, 0.25);
  source.InputChanges().Add(32, 0, 0.4);
  source.InputChanges().Add(91, 0, 0.3);
  ASSERT_EQ(source.Process(256), kResultOk);
  const std::vector<uint8_t> state = source.SaveState();
  EXPECT_EQ(state.size(), 1604u);

  HostPlugin target;
  ASSERT_TRUE(target.Create(module, error)) << error;
  ASSERT_EQ(target.LoadState(state), kResultOk);
  for (ParamID id : {10u, 32u, 91u})
    EXPECT_DOUBLE_EQ(target.Controller()->getParamNormalized(id), source.Controller()->getParamNormalized(id)) << id;
  // Everything but the stage times, which pass through whole samples, comes back byte for byte.
  const std::vector<uint8_t> again = target.SaveState();
  ASSERT_EQ(again.size(), state.size());
  // The first 516 bytes are name, category and index (256 + 256 + 4), and the last 812 are 101
  // doubles and the flag. The 276 bytes between them hold the envelopes, whose times may shift by
  // rounding.
  EXPECT_TRUE(std::equal(state.begin(), state.begin() + 516, again.begin()));
  EXPECT_TRUE(std::equal(state.end() - 812, state.end(), again.end() - 812));

  // Garbage is refused without harm.
  std::vector<uint8_t> garbage(state.begin(), state.begin() + 700);
  HostPlugin third;
  ASSERT_TRUE(third.Create(module, error)) << error;
  EXPECT_NE(third.LoadState(garbage), kResultOk);
}

TEST_F(NorvoBundle, GarbageStateFailsCleanly)
{
  HostPlugin plug;
  Create(plug);
  const auto good = plug.SaveState();
  ASSERT_FALSE(good.empty());
  std::mt19937 rng(8);
  // The lengths stop in different sections of the state. The last one, size - 9, ends inside the
  // final 8-byte value, because only the 4-byte flag follows it, so even that must be refused.
  for (size_t len : {size_t(0), size_t(3), size_t(300), size_t(600), good.size() / 2, good.size() - 9})
  {
    std::vector<uint8_t> junk(len);
    for (auto& c : junk)
      c = uint8_t(rng());
    EXPECT_EQ(plug.LoadState(junk), kResultFalse) << len;
  }
  // A good state cut short is refused too.
  auto cut = good;
  // Twelve bytes are the last value and the bypass flag, so this state ends cleanly between two
  // values and must still be refused.
  cut.resize(good.size() - 12);
  EXPECT_EQ(plug.LoadState(cut), kResultFalse);

  for (int i = 0; i < kNumParams; ++i)
  {
    const double v = plug.Controller()->getParamNormalized(ParamID(i));
    EXPECT_TRUE(v >= 0.0 && v <= 1.0) << i;
  }
  std::string error;
  ASSERT_TRUE(plug.Start(44100.0, 512, kSample64, error)) << error;
  plug.InputEvents().Add(EventList::NoteOn(0, 0, 60, 1.0f));
  EXPECT_EQ(plug.Process(512), kResultOk);
  EXPECT_EQ(plug.LoadState(good), kResultOk);
}

TEST_F(NorvoBundle, TheHostToolListsFactoryClassAndParameters)
{
  const std::string cmd = std::string(NORVO_HOST_TOOL) + " info " + NORVO_BUNDLE + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof(buf), p))
    out.append(buf, n);
  // pclose returns a wait status, not an exit code: WIFEXITED has to hold before WEXITSTATUS means
  // anything.
  const int status = pclose(p);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
  for (const char* expected :
       {"vendor: Tallowerk", "flags: 16", "cid: F2AEE70D00DE4F4E546C776B4B67724F", "category: Audio Module Class",
        "name: Norvo", "cardinality: 0x7FFFFFFF", "class flags: 2", "sub categories: Instrument|Synth",
        "version: v1.4.0", "sdk version: VST 3.6.13", "Parameters: 102 shown", "| Operator A Waveform ",
        "| Filter Cutoff ", "| Transpose ", "| semitones ", "| -24 ", "| Bypass "})
    EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;
}

TEST_F(NorvoBundle, SoundsTheNotesPitchAtBothSampleSizes)
{
  for (int sampleSize : {kSample32, kSample64})
  {
    HostPlugin plug;
    Create(plug);
    std::string error;
    ASSERT_TRUE(plug.Start(48000.0, 480, sampleSize, error)) << error;
    plug.InputEvents().Add(EventList::NoteOn(0, 0, 69, 0.8f)); // A4
    std::vector<double> left;
    for (int block = 0; block < 50; ++block)
    {
      ASSERT_EQ(plug.Process(480), kResultOk);
      for (int i = 0; i < 480; ++i)
        left.push_back(plug.Out(0, i));
    }
    double peak = 0.0;
    for (double v : left)
      peak = std::max(peak, std::fabs(v));
    // Silence would make each correlation sum zero and leave the first lag, 24, as the answer, so
    // it is ruled out here with a clearer message.
    ASSERT_GT(peak, 1e-3) << "silent";
    // Strongest autocorrelation lag over 50-2000 Hz, a quarter second in.
    const size_t start = 12000, n = 4096;
    int bestLag = 0;
    double best = -1e300;
    for (int lag = 24; lag <= 960; ++lag)
    {
      double acc = 0.0;
      for (size_t i = start; i < start + n; ++i)
        acc += left[i] * left[i + size_t(lag)];
      // With a strict comparison the shorter lag wins a tie, which favours one period over two
      // equal ones.
      if (acc > best)
      {
        best = acc;
        bestLag = lag;
      }
    }
    // 440 Hz has a period of 109.09 samples, so whole lags cannot hit it exactly: 109 gives 440.37
    // Hz. The 3 % margin accepts lags 106 to 112, while an octave error, near 218, fails.
    EXPECT_NEAR(48000.0 / bestLag, 440.0, 440.0 * 0.03) << (sampleSize == kSample64 ? "64" : "32") << " bit";
  }
}
