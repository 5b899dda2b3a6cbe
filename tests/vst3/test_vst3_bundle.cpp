// The probe instrument's bundle, loaded with dlopen through its entry points as a host
// loads it, and the norvo-host tool run on it.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <string>

#include "HostPlugin.h"
#include "MidiFile.h"
#include "PresetFile.h"
#include "WavFile.h"

using namespace vst3;
using namespace norvohost;

namespace {

constexpr ParamID kSteps = 4;  // the probe's int parameter 0..10
constexpr ParamID kMode = 2;   // its three-item list
constexpr ParamID kCutoff = 1; // set by controller 71

// Packs the three MIDI bytes into 24 bits and divides by 2^24, as the probe does in its left
// channel. For 0x90, 60, 90 that is 9452634 / 16777216, about 0.563. A 24-bit integer fits a
// float's significand, so the tests can compare with exact equality.
double MidiMark(int status, int d1, int d2) { return double((status << 16) | (d1 << 8) | d2) / 16777216.0; }

class Bundle : public ::testing::Test {
protected:
  void SetUp() override
  {
    std::string error;
    ASSERT_TRUE(module.Load(NORVO_PROBE_BUNDLE, error)) << error;
  }
  HostModule module;
};

} // namespace

TEST_F(Bundle, LoadsThroughItsEntryPointsAndDescribesItsClass)
{
  ASSERT_NE(module.Factory3(), nullptr);
  PFactoryInfo fi{};
  ASSERT_EQ(module.Factory()->getFactoryInfo(&fi), kResultOk);
  EXPECT_STREQ(fi.vendor, "Tests");
  EXPECT_EQ(fi.flags, PFactoryInfo::kUnicode);
  ASSERT_EQ(module.Factory()->countClasses(), 1);
  PClassInfo2 ci{};
  ASSERT_EQ(module.Factory2()->getClassInfo2(0, &ci), kResultOk);
  EXPECT_EQ(UidToString(ci.cid), "11111111222222225465737450726F62");
  EXPECT_STREQ(ci.category, "Audio Module Class");
  EXPECT_STREQ(ci.name, "NorvoProbe");
  EXPECT_STREQ(ci.subCategories, "Instrument|Synth");
  EXPECT_STREQ(ci.sdkVersion, "VST 3.6.13");

  HostPlugin plug;
  std::string error;
  ASSERT_TRUE(plug.Create(module, error)) << error;
  // Component and edit controller are one object here, so there is no second class in the factory,
  // which matches the class count of 1 above.
  EXPECT_TRUE(plug.SingleComponent());
  EXPECT_NE(plug.MidiMapping(), nullptr);
  EXPECT_EQ(plug.Params().size(), 9u); // eight and the bypass; the MIDI ones are hidden
}

TEST(BundleModule, SharesOneFactoryAndBalancesEntryAndExit)
{
  const std::string so = HostModule::BinaryInBundle(NORVO_PROBE_BUNDLE);
  void* h = dlopen(so.c_str(), RTLD_LAZY | RTLD_LOCAL);
  ASSERT_NE(h, nullptr) << dlerror();
  auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(h, "ModuleEntry"));
  auto exit = reinterpret_cast<bool (*)()>(dlsym(h, "ModuleExit"));
  auto get = reinterpret_cast<IPluginFactory* (*)()>(dlsym(h, "GetPluginFactory"));
  ASSERT_TRUE(entry && exit && get);
  EXPECT_EQ(dlsym(h, "MakePlug"), nullptr); // nothing else is exported
  // Entries are counted: two entries need two exits, and an exit beyond them returns false. The
  // factory references are released in between, while the module still counts as entered.
  EXPECT_TRUE(entry(h));
  EXPECT_TRUE(entry(h));
  IPluginFactory* a = get();
  IPluginFactory* b = get();
  EXPECT_EQ(a, b);
  EXPECT_EQ(b->release(), 1u);
  EXPECT_EQ(a->release(), 0u);
  EXPECT_TRUE(exit());
  EXPECT_TRUE(exit());
  EXPECT_FALSE(exit()); // one more than entered
  dlclose(h);
}

TEST_F(Bundle, ProcessesAtEveryRateBothSampleSizesAndRandomBlockSizes)
{
  std::mt19937 rng(11);
  for (int sampleSize : {kSample32, kSample64})
    for (double rate : {22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0})
    {
      SCOPED_TRACE(testing::Message() << rate << " Hz, " << (sampleSize == kSample64 ? 64 : 32) << " bit");
      HostPlugin plug;
      std::string error;
      ASSERT_TRUE(plug.Create(module, error)) << error;
      ASSERT_TRUE(plug.Start(rate, 4096, sampleSize, error)) << error;
      ASSERT_EQ(plug.Process(0), kResultOk);
      for (int block = 0; block < 30; ++block)
      {
        // Sizes run from 0 to the announced maximum of 4096. Zero is handled apart because no
        // offset can be drawn from an empty block.
        const int n = int(rng() % 4097);
        if (n == 0)
        {
          ASSERT_EQ(plug.Process(0), kResultOk);
          continue;
        }
        // A note and a change of "Steps" at random offsets, a controller at the last sample.
        const int noteAt = int(rng() % unsigned(n));
        const int paramAt = int(rng() % unsigned(n));
        const int pitch = 20 + int(rng() % 100);
        plug.InputEvents().Add(EventList::NoteOn(noteAt, 3, pitch, 1.0f));
        // The value is one of the eleven exact positions of a 0..10 parameter, such as 0.7 for 7,
        // so rounding to whole steps does not move it and it can be read back within 1e-12.
        const double steps = int(rng() % 11) / 10.0;
        plug.InputChanges().Add(kSteps, paramAt, steps);
        ParamID cc = 0;
        ASSERT_EQ(plug.MidiMapping()->getMidiControllerAssignment(0, 0, 11, cc), kResultTrue);
        plug.InputChanges().Add(cc, n - 1, 1.0);
        ASSERT_EQ(plug.Process(n), kResultOk);

        // When the note falls on the last sample it shares that sample with the controller's mark,
        // so neither mark is checked there.
        if (noteAt != n - 1)
        {
          // Channel 3 gives status 0x93 and velocity 1.0 becomes 127. Converting to float loses
          // nothing, so the same check serves both sample sizes.
          EXPECT_EQ(plug.Out(0, noteAt), float(MidiMark(0x93, pitch, 127)));
          EXPECT_EQ(plug.Out(0, n - 1), float(MidiMark(0xB0, 11, 127)));
        }
        // The right channel marks parameter changes with (index + 1) / 256, here 5 / 256. Adding
        // one keeps index 0 distinguishable from silence.
        EXPECT_EQ(plug.Out(1, paramAt), (kSteps + 1) / 256.0);
        EXPECT_NEAR(plug.Controller()->getParamNormalized(kSteps), steps, 1e-12);
        // The echo of the note comes back at its offset.
        bool echoed = false;
        // The echo has to be searched for, as the controller sent in the same block may put events
        // of its own into the list.
        for (const auto& e : plug.OutputEvents().Events())
          echoed |= e.type == Event::kNoteOnEvent && e.sampleOffset == noteAt && e.noteOn.pitch == pitch;
        EXPECT_TRUE(echoed);
        for (int i = 0; i < n; ++i)
          ASSERT_TRUE(std::isfinite(plug.Out(0, i)) && std::isfinite(plug.Out(1, i)));
      }
    }
}

TEST_F(Bundle, StateSavedByOneInstanceRestoresIntoAnother)
{
  std::string error;
  HostPlugin a, b;
  ASSERT_TRUE(a.Create(module, error) && b.Create(module, error)) << error;
  ASSERT_TRUE(a.Start(48000.0, 256, kSample32, error)) << error;
  a.InputChanges().Add(kSteps, 0, 0.7);
  a.InputChanges().Add(kMode, 0, 1.0);
  ParamID cc71 = 0;
  a.MidiMapping()->getMidiControllerAssignment(0, 0, 71, cc71);
  a.InputChanges().Add(cc71, 5, 64 / 127.0); // the plug-in sets "Cutoff" itself
  ASSERT_EQ(a.Process(64), kResultOk);
  // Nobody sent a change of Cutoff to this instance; it can be in the output only because the
  // plug-in set it from controller 71.
  ASSERT_NE(a.OutputChanges().Find(kCutoff), nullptr);
  const auto state = a.SaveState();
  ASSERT_FALSE(state.empty());

  ASSERT_EQ(b.LoadState(state), kResultOk);
  for (ParamID id : {kSteps, kMode, kCutoff})
    EXPECT_DOUBLE_EQ(b.Controller()->getParamNormalized(id), a.Controller()->getParamNormalized(id)) << id;
  EXPECT_EQ(b.SaveState(), state);
  // After a load the plug-in asks the host to read the parameter values again; without that flag a
  // host would go on showing the old ones.
  EXPECT_TRUE(b.Handler().RestartFlags() & kParamValuesChanged);
}

TEST_F(Bundle, GarbageStateFailsCleanly)
{
  std::string error;
  HostPlugin plug;
  ASSERT_TRUE(plug.Create(module, error)) << error;
  const auto good = plug.SaveState();
  std::mt19937 rng(5);
  for (size_t len : {size_t(0), size_t(1), size_t(7), good.size() - 5, size_t(4096)})
  {
    std::vector<uint8_t> junk(len);
    for (auto& c : junk)
      c = uint8_t(rng());
    const tresult r = plug.LoadState(junk);
    // The state ends with a 4-byte bypass flag that may be missing, so only lengths that cut into
    // the values must be refused. The size - 5 case is one byte short of them; the 4096 random
    // bytes may load, and then only the range check below applies.
    if (len < good.size() - 4)
    {
      EXPECT_EQ(r, kResultFalse) << len;
    }
  }
  // Still a working instance with values in range.
  for (ParamID id = 0; id < 8; ++id)
  {
    const double v = plug.Controller()->getParamNormalized(id);
    EXPECT_TRUE(v >= 0.0 && v <= 1.0) << id;
  }
  ASSERT_TRUE(plug.Start(44100.0, 512, kSample32, error)) << error;
  EXPECT_EQ(plug.Process(512), kResultOk);
  EXPECT_EQ(plug.LoadState(good), kResultOk);
  EXPECT_EQ(plug.SaveState(), good);
}

namespace {

// Runs the tool through the shell with both output streams joined and returns its exit code, or -1
// if it could not be started or was ended by a signal. The output is read to its end before
// pclose, so the tool cannot stall on a full pipe.
int RunTool(const std::string& args, std::string* output = nullptr)
{
  const std::string cmd = std::string(NORVO_HOST_TOOL) + " " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p)
    return -1;
  std::string out;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof(buf), p))
    out.append(buf, n);
  const int status = pclose(p);
  if (output)
    *output = out;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(HostTool, InfoListsFactoryClassBusesAndParameters)
{
  std::string out;
  ASSERT_EQ(RunTool(std::string("info ") + NORVO_PROBE_BUNDLE, &out), 0) << out;
  // The 2089 parameters are the probe's eight, the bypass, and 130 MIDI ones for each of 16
  // channels; only the first nine are visible.
  for (const char* expected : {"vendor: Tests", "category: Audio Module Class", "name: NorvoProbe",
                               "sub categories: Instrument|Synth", "cid: 11111111222222225465737450726F62",
                               "form: single component", "audio output 0: \"Output\" channels 2",
                               "event input 0: \"MIDI Input\" channels 16", "Parameters: 9 shown of 2089",
                               "| Cutoff ", "| 20.0 ", "| 20000.0 ", "| Band "})
    EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;
  EXPECT_NE(RunTool("info /nonexistent.vst3", &out), 0);
  EXPECT_NE(RunTool("bogus", &out), 0);
}

TEST(HostTool, RendersNotesAndMidiFilesIntoAWavFile)
{
  // The process id in the name keeps test processes running side by side out of each other's
  // files.
  const auto dir = std::filesystem::temp_directory_path() / ("norvo-host-test-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string wav = (dir / "out.wav").string();
  const std::string mid = (dir / "in.mid").string();
  // 0.5 s at 120 BPM in the file; a command-line note at 0.25 s.
  ASSERT_TRUE(WriteMidiFile(mid, {{0.5, 0x91, 67, 100}, {0.75, 0x81, 67, 0}}));
  std::string out;
  ASSERT_EQ(RunTool(std::string("render ") + NORVO_PROBE_BUNDLE + " --out " + wav +
                      " --rate 48000 --block 300 --length 1 --note 60:0.25:0.1:90 --midi " + mid,
                    &out),
            0)
    << out;
  std::vector<float> samples;
  int channels = 0, rate = 0;
  ASSERT_TRUE(ReadWavFile(wav, samples, channels, rate));
  EXPECT_EQ(channels, 2);
  EXPECT_EQ(rate, 48000);
  ASSERT_EQ(samples.size(), 2u * 48000u);
  // Samples are interleaved, so the left sample of frame f is at 2 * f. The command-line note at
  // 0.25 s falls on frame 12000, the file's note-on at 0.5 s on 24000 and its note-off at 0.75 s
  // on 36000.
  EXPECT_EQ(samples[2 * 12000], float(MidiMark(0x90, 60, 90)));
  EXPECT_EQ(samples[2 * 24000], float(MidiMark(0x91, 67, 100)));
  EXPECT_EQ(samples[2 * 36000], float(MidiMark(0x81, 67, 0)));
  // Counts marks in the left channel only. The fourth is the end of the command-line note at 0.25
  // + 0.1 s, which is not checked by position; a fifth would mean an event was delivered twice.
  int marks = 0;
  for (size_t i = 0; i < samples.size(); i += 2)
    marks += samples[i] != 0.f;
  EXPECT_EQ(marks, 4); // two notes on, two off

  EXPECT_NE(RunTool(std::string("render ") + NORVO_PROBE_BUNDLE + " --out " + wav + " --note 999:0:1", &out), 0);
  // Lengths no WAV file holds are refused, not rendered as nothing.
  for (const char* args : {" --note 60:0:inf", " --note 60:1e300:1", " --length 1e300", " --length nan"})
    EXPECT_EQ(RunTool(std::string("render ") + NORVO_PROBE_BUNDLE + " --out " + wav + args, &out), 2) << args;
  std::filesystem::remove_all(dir);
}

TEST(HostTool, StateRoundTrips)
{
  const auto dir = std::filesystem::temp_directory_path() / ("norvo-state-test-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "state.bin").string();
  std::string out;
  EXPECT_EQ(RunTool(std::string("state ") + NORVO_PROBE_BUNDLE + " roundtrip", &out), 0) << out;
  ASSERT_EQ(RunTool(std::string("state ") + NORVO_PROBE_BUNDLE + " save " + file, &out), 0) << out;
  EXPECT_EQ(RunTool(std::string("state ") + NORVO_PROBE_BUNDLE + " load " + file, &out), 0) << out;
  EXPECT_NE(out.find("identical"), std::string::npos);
  // Ten bytes hold one whole value and a part of the second, so the load must fail, with exit code
  // 3 rather than the 2 that unusable render arguments give.
  std::filesystem::resize_file(file, 10);
  EXPECT_EQ(RunTool(std::string("state ") + NORVO_PROBE_BUNDLE + " load " + file, &out), 3) << out;

  // The same through a .vstpreset file, which render takes too.
  const std::string preset = (dir / "probe.vstpreset").string();
  ASSERT_EQ(RunTool(std::string("state ") + NORVO_PROBE_BUNDLE + " save " + preset, &out), 0) << out;
  EXPECT_EQ(RunTool(std::string("state ") + NORVO_PROBE_BUNDLE + " load " + preset, &out), 0) << out;
  EXPECT_NE(out.find("identical"), std::string::npos) << out;
  const std::string wav = (dir / "out.wav").string();
  EXPECT_EQ(RunTool(std::string("render ") + NORVO_PROBE_BUNDLE + " --out " + wav + " --length 0.1 --preset " + preset,
                    &out),
            0)
    << out;
  // Sixty bytes keep the 48-byte header but not the chunk list at the end of the file, so the
  // reader cannot find the state.
  std::filesystem::resize_file(preset, 60);
  EXPECT_EQ(RunTool(std::string("state ") + NORVO_PROBE_BUNDLE + " load " + preset, &out), 3) << out;
  std::filesystem::remove_all(dir);
}

TEST(PresetFile, RoundTripsAndRefusesBrokenFiles)
{
  const PresetFile in{"11111111222222225465737450726F62", {1, 2, 3, 4, 5}, {9}};
  const auto bytes = WritePresetBytes(in);
  // The file is a 48-byte header, the 5 component bytes, the controller's single byte, 8 bytes
  // that open the chunk list and two entries of 20 bytes: 102 in all.
  ASSERT_EQ(bytes.size(), 48u + 5 + 1 + 8 + 2 * 20);
  EXPECT_EQ(0, std::memcmp(bytes.data(), "VST3", 4));
  PresetFile out;
  std::string error;
  ASSERT_TRUE(ReadPresetBytes(bytes, out, error)) << error;
  EXPECT_EQ(out.classId, in.classId);
  EXPECT_EQ(out.component, in.component);
  EXPECT_EQ(out.controller, in.controller);

  // Every truncation, and a chunk pointing past the end, is refused without a crash.
  for (size_t len = 0; len < bytes.size(); ++len)
  {
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(len));
    EXPECT_FALSE(ReadPresetBytes(cut, out, error)) << len;
  }
  auto bad = bytes;
  const int64_t huge = int64_t(1) << 40;
  // The offset skips the header, the 6 data bytes and the list's opening 8, then 12 bytes of the
  // first entry, its id and its offset. The size at byte 74 becomes 2^40, far beyond the end of
  // the data.
  std::memcpy(bad.data() + 48 + 6 + 8 + 12, &huge, 8); // size of "Comp"
  EXPECT_FALSE(ReadPresetBytes(bad, out, error));
}

TEST(HostModuleLoad, RefusesWhatIsNoBundle)
{
  HostModule m;
  std::string error;
  EXPECT_FALSE(m.Load("/nonexistent/Thing.vst3", error));
  EXPECT_NE(error.find("no such bundle"), std::string::npos);
  // A shared object without the entry points.
  EXPECT_FALSE(m.Load("/lib/x86_64-linux-gnu/libm.so.6", error));
  // libm loads as a shared object but has no plug-in entry points, so this reaches a later check
  // than the missing path does. The module must come out of it without a factory.
  EXPECT_NE(error.find("entry points"), std::string::npos) << error;
  EXPECT_EQ(m.Factory(), nullptr);
  // A slash at the end of the path must not leave the name empty: the binary is named after the
  // bundle without its extension.
  EXPECT_EQ(HostModule::BinaryInBundle("/a/b/Name.vst3/"), "/a/b/Name.vst3/Contents/x86_64-linux/Name.so");
}

TEST(MemoryStream, SeeksAndWritesOnlyWithinWhatItCanHold)
{
  MemoryStream s;
  int32 n = 0;
  char data[4] = {1, 2, 3, 4};
  ASSERT_EQ(s.write(data, 4, &n), kResultOk);
  int64 pos = -1;
  // The position is 4, so adding the largest int64 would overflow; the next two calls aim far
  // below zero and at 4 - 5 = -1. The tell that follows proves that a refused seek leaves the
  // position alone.
  EXPECT_NE(s.seek(std::numeric_limits<int64>::max(), kIBSeekCur, &pos), kResultOk);
  EXPECT_NE(s.seek(std::numeric_limits<int64>::min(), kIBSeekEnd, &pos), kResultOk);
  EXPECT_NE(s.seek(-5, kIBSeekEnd, &pos), kResultOk);
  ASSERT_EQ(s.tell(&pos), kResultOk);
  EXPECT_EQ(pos, 4);
  // The furthest position it takes; a write there would exceed the limit.
  ASSERT_EQ(s.seek(int64(MemoryStream::kMaxSize), kIBSeekSet, &pos), kResultOk);
  // Seeking to the limit is allowed, but nothing can be written from there. The refused write must
  // not grow the data either, which stays at 4 bytes.
  EXPECT_EQ(s.write(data, 4, &n), kOutOfMemory);
  EXPECT_EQ(s.Data().size(), 4u);
  ASSERT_EQ(s.seek(0, kIBSeekSet, &pos), kResultOk);
  char back[8] = {};
  ASSERT_EQ(s.read(back, 8, &n), kResultOk);
  // Asking for 8 bytes when 4 remain is no error: the call succeeds and reports the short count
  // through n.
  EXPECT_EQ(n, 4);
  EXPECT_EQ(std::memcmp(back, data, 4), 0);
}

TEST(MidiFileRead, FollowsTheTempoMapAndRunningStatusAndRefusesBrokenFiles)
{
  // Format 1: tempo track (60 BPM from tick 0, 120 BPM from tick 96) and a note track with
  // running status; 96 ticks per quarter.
  const std::vector<uint8_t> bytes = {
    'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0, 96,
    'M', 'T', 'r', 'k', 0, 0, 0, 18,
    0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40,  // 1,000,000 us per quarter
    0x60, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,  // 500,000 us per quarter at tick 96
    0x00, 0xFF, 0x2F, 0x00,
    'M', 'T', 'r', 'k', 0, 0, 0, 16,
    0x00, 0x90, 60, 100,  // tick 0
    0x81, 0x40, 64, 90,   // tick 192 (running status)
    0x30, 0x80, 60, 0,    // tick 240
    0x00, 0xFF, 0x2F, 0x00,
  };
  std::vector<TimedMidi> out;
  std::string error;
  ASSERT_TRUE(ParseMidiFile(bytes, out, error)) << error;
  // Only the three note messages come out, not the tempo or end-of-track events. The delta 0x81
  // 0x40 means 1 * 128 + 64 = 192 ticks: 96 at one second per quarter and 96 at half a second. The
  // last event's 48 more ticks add 0.25 s.
  ASSERT_EQ(out.size(), 3u);
  EXPECT_DOUBLE_EQ(out[0].seconds, 0.0);
  EXPECT_DOUBLE_EQ(out[1].seconds, 1.0 + 0.5);  // a quarter at 60, then one at 120
  EXPECT_EQ(out[1].status, 0x90);
  EXPECT_EQ(out[1].data1, 64);
  EXPECT_DOUBLE_EQ(out[2].seconds, 1.5 + 0.25);
  EXPECT_EQ(out[2].status, 0x80);

  // The last 4 bytes are the end-of-track event. Stopping before size - 4 means that even the
  // longest cut, 59 bytes, lacks the final byte of the last note-off.
  for (size_t len = 0; len < bytes.size() - 4; ++len)
  {
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(len));
    EXPECT_FALSE(ParseMidiFile(cut, out, error)) << len;
  }
  auto noStatus = bytes;
  // The index passes the file header and the first track's header (22), its 18 bytes, the second
  // track's header (8) and one delta byte, landing on 49. The value 0x40 is a data byte, and there
  // is no earlier status for it to run on.
  noStatus[22 + 18 + 8 + 1] = 0x40; // the first event of the note track loses its status byte
  EXPECT_FALSE(ParseMidiFile(noStatus, out, error));
}
