// Eight patches rendered with fixed seeds and compared with renders recorded
// from an earlier build (tests/engine/reference_render/). Rewrites of the
// engine may round differently but must stay within -100 dBFS error RMS and
// -80 dBFS per sample; the chaotic high-feedback patch, where rounding grows
// into audible differences, is compared by level and spectrum instead.
//
// To record anew (only on purpose: the files are the engine's accepted
// sound): NORVO_RECORD_REFERENCE=1 test_reference_render

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "BenchPatch.h"
#include "EngineHarness.h"
#include "dsp/RealFft.h"
#include "dsp/VoiceLaneGroup.h"

namespace
{
constexpr double kRate = 48000.;
constexpr int kBlock = 256;
constexpr int kFrames = 14400; // 0.3 s
constexpr uint32_t kSeed = 20240601u;
constexpr double kMaxErrorRms = 1e-5;  // -100 dBFS
constexpr double kMaxErrorPeak = 1e-4; // -80 dBFS

using Changes = std::vector<std::pair<int, double>>;

struct Note
{
  int key, velocity;
  double on, off; // seconds
};

struct Automation
{
  double time; // seconds, applied at the start of the block that holds it
  int param;
  double value;
};

struct Patch
{
  const char* name;
  Changes changes;
  bool chaotic; // compared by level and spectrum
  std::vector<Automation> automation = {};
  std::function<void(EngineHarness&)> setup = nullptr;
};

// Algorithm "1" with every operator at full level. Feedback 30, as in the
// benchmark's full but not its fm4 (50): from about 50 on, a change of
// operator D's level by one part in a million grows to -28 dBFS error within
// 0.3 s, so such a patch can only be compared by level and spectrum
// ("feedback" below); at 30 the same change stays near -80 dBFS.
Changes Fm4()
{
  return {{kParamAlgorithm, 0.}, {kParamOpBLevel, 100.}, {kParamOpCLevel, 100.}, {kParamOpDLevel, 100.},
          {kParamFeedback, 30.}};
}

Changes With(Changes base, const Changes& more)
{
  base.insert(base.end(), more.begin(), more.end());
  return base;
}

void AddSlot(Changes& c, int slot, int source, int destination, double amount)
{
  const ModSlotParamIds s = ParamsOfModSlot(slot);
  c.push_back({s.mSource, static_cast<double>(source)});
  c.push_back({s.mDestination, static_cast<double>(destination)});
  c.push_back({s.mAmount, amount});
}

// Between them the patches reach every part of the sound: all operators and
// routings, feedback, the ladder, state-variable and formant filters, the
// LFO shapes, the modulation envelopes and slots, glide, drift, mono mode,
// transpose and every effect.
std::vector<Patch> Patches()
{
  // The benchmark's own patch: every effect, the filter and all eight slots.
  const Changes full = FindBenchPatch("full")->mChanges;

  Changes feedback = With(Fm4(), {{kParamFeedback, 100.},
                                  {kParamAlgorithm, 7.},
                                  {kParamOpDWaveform, kWaveSaw},
                                  {kParamOpDInverse, 1.},
                                  {kParamOpDRatio, 3.},
                                  {kParamOpCRatio, 2.},
                                  {kParamOpBVelToFreq, 40.},
                                  {kParamOpBVelSense, 60.},
                                  {kParamMonophonic, 1.},
                                  {kParamGlideTime, 40.},
                                  {kParamLfo1Waveform, kLfoSampleHold},
                                  {kParamLfo1Sync, 0.},
                                  {kParamLfo1RateHz, 20.}});
  AddSlot(feedback, 0, kModSrcLfo1, kModDstOpDPitch, 30.);

  Changes formant = With(Fm4(), {{kParamFilterType, kFilterFormantA},
                                 {kParamFilterCutoff, 7000.},
                                 {kParamFilterResonance, 80.},
                                 {kParamFilterVelSense, 50.},
                                 {kParamLfo2Waveform, kLfoPerlin},
                                 {kParamLfo2Sync, 0.},
                                 {kParamLfo2RateHz, 8.},
                                 {kParamPitchDrift, 60.},
                                 {kParamGlideTime, 60.},
                                 {kParamOpAWaveform, kWaveTriangle}});
  AddSlot(formant, 0, kModSrcLfo2, kModDstCutoff, 60.);
  AddSlot(formant, 1, kModSrcModEnv1, kModDstResonance, -40.);
  AddSlot(formant, 2, kModSrcLfo2, kModDstOpBPhase, 25.);

  Changes fx = With(Fm4(), {{kParamChorusStage1, 1.},
                            {kParamChorusStage2, 1.},
                            {kParamChorusDepth, 80.},
                            {kParamChorusMix, 60.},
                            {kParamDistortionGain, 16.},
                            {kParamDistortionShape, 5.},
                            {kParamDistortionMaxVol, -12.},
                            {kParamDistortionMix, 70.},
                            {kParamDelaySync, 1.},
                            {kParamDelayTimeSync, 0.},
                            {kParamDelayFeedback, 60.},
                            {kParamDelayWidth, 50.},
                            {kParamDelayMix, 50.},
                            {kParamReverbReflection, 90.},
                            {kParamReverbPredelay, 30.},
                            {kParamReverbHFDamping, 60.},
                            {kParamReverbMix, 60.},
                            {kParamVintageDAC, 1.},
                            {kParamTranspose, 5.},
                            {kParamFilterType, kFilterBP12},
                            {kParamFilterCutoff, 3000.},
                            {kParamLfo1Free, 1.},
                            {kParamLfo1Delay, 50.},
                            {kParamOpCWaveform, kWaveSquare}});
  AddSlot(fx, 0, kModSrcLfo1, kModDstOpALevel, -30.);

  // Operators that fall silent, go unheard or come back while notes sound:
  // B starts at level 0, D's envelope runs out under held notes, the FM
  // amount drops to 0 and returns, the algorithm changes.
  Changes skips = With(Fm4(), {{kParamOpBLevel, 0.}});
  const std::vector<Automation> skipsAutomation = {{0.06, kParamOpBLevel, 100.},
                                                   {0.10, kParamFMAmount, 0.},
                                                   {0.13, kParamFMAmount, 100.},
                                                   {0.16, kParamAlgorithm, 15.},
                                                   {0.19, kParamAlgorithm, 3.}};
  auto shortD = [](EngineHarness& h) { h.SetEnvelope(kEnvelopeOpD, {{0., 1., 200.}, {1., 0., 5000.}}, -1); };
  // Operator D alone with its feedback, then C joins.
  Changes soloD = With(Fm4(), {{kParamAlgorithm, 15.}, {kParamOpALevel, 0.}, {kParamOpBLevel, 0.},
                               {kParamOpCLevel, 0.}, {kParamFeedback, 30.}});

  return {{"init", {}, false},
          {"fm4", Fm4(), false},
          {"full", full, false},
          {"feedback", feedback, true},
          {"formant", formant, false},
          {"fx", fx, false},
          {"skips", skips, false, skipsAutomation, shortD},
          {"soloD", soloD, false, {{0.1, kParamOpCLevel, 100.}}}};
}

void PrintTo(const Patch& patch, std::ostream* os) { *os << patch.name; }

// Chords that start apart, a late short note, and releases before the end.
const Note kNotes[] = {{48, 100, 0.0, 0.18}, {55, 80, 0.03, 0.2}, {64, 127, 0.06, 0.16}, {72, 60, 0.12, 0.22}};

struct Render
{
  std::vector<float> L, R;
};

Render RenderPatch(const Changes& changes, const std::vector<Automation>& automation = {},
                   const std::function<void(EngineHarness&)>& setup = nullptr,
                   const std::vector<Note>& notes = {std::begin(kNotes), std::end(kNotes)})
{
  EngineHarness h(kRate, kBlock);
  h.mDSP->SetRandomSeed(kSeed);
  if (setup)
    setup(h);
  for (const auto& [index, value] : changes)
    h.Set(index, value);
  h.Render(kBlock); // the changes are applied and the levels start to move

  struct Event
  {
    int frame, status, key, velocity;
  };
  std::vector<Event> events;
  for (const Note& n : notes)
  {
    events.push_back({static_cast<int>(n.on * kRate), 0x90, n.key, n.velocity});
    events.push_back({static_cast<int>(n.off * kRate), 0x80, n.key, 0});
  }
  h.Clear();
  for (int start = 0; start < kFrames; start += kBlock)
  {
    for (const Automation& a : automation)
    {
      const int frame = static_cast<int>(a.time * kRate);
      if (frame >= start && frame < start + kBlock)
        h.Set(a.param, a.value);
    }
    for (const Event& e : events)
      if (e.frame >= start && e.frame < start + kBlock)
        h.Midi(e.status, e.key, e.velocity, e.frame - start);
    h.Render(std::min(kBlock, kFrames - start));
  }
  Render r;
  r.L.assign(h.L.begin(), h.L.end());
  r.R.assign(h.R.begin(), h.R.end());
  return r;
}

std::string ReferencePath(const char* name) { return std::string(NORVO_REFERENCE_DIR) + "/" + name + ".f32"; }

// File: "NRF1", channels and frames as little-endian uint32, then the
// channels' samples one after the other as little-endian float32. A render
// whose channels are equal is stored once.
void Write(const std::string& path, const Render& r)
{
  const bool mono = r.L == r.R;
  std::ofstream out(path, std::ios::binary);
  const uint32_t header[2] = {mono ? 1u : 2u, static_cast<uint32_t>(r.L.size())};
  out.write("NRF1", 4);
  out.write(reinterpret_cast<const char*>(header), sizeof(header));
  out.write(reinterpret_cast<const char*>(r.L.data()), static_cast<std::streamsize>(r.L.size() * sizeof(float)));
  if (!mono)
    out.write(reinterpret_cast<const char*>(r.R.data()), static_cast<std::streamsize>(r.R.size() * sizeof(float)));
  ASSERT_TRUE(out.good()) << path;
}

bool Read(const std::string& path, Render& r)
{
  std::ifstream in(path, std::ios::binary);
  char magic[4] = {};
  uint32_t header[2] = {};
  in.read(magic, 4);
  in.read(reinterpret_cast<char*>(header), sizeof(header));
  if (!in || std::memcmp(magic, "NRF1", 4) != 0 || header[0] < 1 || header[0] > 2 || header[1] > (1u << 24))
    return false;
  r.L.resize(header[1]);
  in.read(reinterpret_cast<char*>(r.L.data()), static_cast<std::streamsize>(r.L.size() * sizeof(float)));
  r.R = r.L;
  if (header[0] == 2)
    in.read(reinterpret_cast<char*>(r.R.data()), static_cast<std::streamsize>(r.R.size() * sizeof(float)));
  return static_cast<bool>(in);
}

struct Error
{
  double rms = 0., peak = 0.;
};

Error Compare(const Render& a, const Render& b)
{
  Error e;
  double sum = 0.;
  size_t n = 0;
  for (const auto& [x, y] : {std::pair{&a.L, &b.L}, std::pair{&a.R, &b.R}})
  {
    for (size_t i = 0; i < x->size(); ++i)
    {
      const double d = static_cast<double>((*x)[i]) - static_cast<double>((*y)[i]);
      sum += d * d;
      e.peak = std::max(e.peak, std::isfinite(d) ? std::fabs(d) : INFINITY);
      ++n;
    }
  }
  e.rms = n ? std::sqrt(sum / static_cast<double>(n)) : 0.;
  return e;
}

double Db(double v) { return 20. * std::log10(std::max(v, 1e-30)); }

// Level and spectrum of a channel: RMS in windows, and the average power of
// Hann-windowed frames in third-octave bands from 50 Hz.
struct Profile
{
  std::vector<double> windowDb;
  std::vector<double> bandDb;
};

Profile Measure(const std::vector<float>& x)
{
  constexpr int kWindow = 2400; // 50 ms
  constexpr int kFft = 2048;
  Profile p;
  for (size_t from = 0; from + kWindow <= x.size(); from += kWindow)
  {
    double e = 0.;
    for (size_t i = from; i < from + kWindow; ++i)
      e += static_cast<double>(x[i]) * x[i];
    p.windowDb.push_back(10. * std::log10(std::max(e / kWindow, 1e-30)));
  }

  std::vector<double> power(kFft / 2 + 1, 0.);
  std::vector<double> re(kFft), im(kFft);
  for (size_t from = 0; from + kFft <= x.size(); from += kFft / 2)
  {
    for (int i = 0; i < kFft; ++i)
    {
      const double w = 0.5 - 0.5 * std::cos(2. * M_PI * i / kFft);
      re[static_cast<size_t>(i)] = x[from + static_cast<size_t>(i)] * w;
      im[static_cast<size_t>(i)] = 0.;
    }
    Fft(kFft, re.data(), im.data());
    for (int k = 0; k <= kFft / 2; ++k)
      power[static_cast<size_t>(k)] += re[static_cast<size_t>(k)] * re[static_cast<size_t>(k)] +
                                       im[static_cast<size_t>(k)] * im[static_cast<size_t>(k)];
  }
  for (double lo = 50.; lo < 20000.; lo *= std::pow(2., 1. / 3.))
  {
    const double hi = lo * std::pow(2., 1. / 3.);
    double e = 0.;
    for (int k = 1; k <= kFft / 2; ++k)
    {
      const double f = k * kRate / kFft;
      if (f >= lo && f < hi)
        e += power[static_cast<size_t>(k)];
    }
    p.bandDb.push_back(10. * std::log10(std::max(e, 1e-30)));
  }
  return p;
}

// Windows and bands within 60 dB of the loudest must agree within these.
constexpr double kLevelToleranceDb = 1.5;
constexpr double kBandToleranceDb = 4.;
constexpr double kFloorDb = 60.;

// Empty when a and b sound alike by level and spectrum, else what differs.
std::string CompareByLevelAndSpectrum(const Render& a, const Render& b)
{
  std::string failures;
  auto check = [&](const std::vector<double>& x, const std::vector<double>& y, double tolerance,
                   const char* what) {
    const double loudest = *std::max_element(y.begin(), y.end());
    for (size_t i = 0; i < x.size() && i < y.size(); ++i)
    {
      if (std::max(x[i], y[i]) < loudest - kFloorDb)
        continue;
      if (!(std::fabs(x[i] - y[i]) <= tolerance))
        failures += std::string(what) + " " + std::to_string(i) + ": " + std::to_string(x[i]) + " dB vs " +
                    std::to_string(y[i]) + " dB\n";
    }
  };
  for (const auto& [x, y] : {std::pair{&a.L, &b.L}, std::pair{&a.R, &b.R}})
  {
    const Profile px = Measure(*x), py = Measure(*y);
    check(px.windowDb, py.windowDb, kLevelToleranceDb, "window");
    check(px.bandDb, py.bandDb, kBandToleranceDb, "band");
  }
  return failures;
}

bool Recording()
{
  const char* v = std::getenv("NORVO_RECORD_REFERENCE");
  return v && *v && std::strcmp(v, "0") != 0;
}

class ReferenceRender : public testing::TestWithParam<Patch>
{
};

TEST_P(ReferenceRender, MatchesTheRecordedRender)
{
  const Patch& patch = GetParam();
  const Render now = RenderPatch(patch.changes, patch.automation, patch.setup);
  for (const std::vector<float>* c : {&now.L, &now.R})
    for (float s : *c)
      ASSERT_TRUE(std::isfinite(s));
  const std::string path = ReferencePath(patch.name);
  if (Recording())
  {
    Write(path, now);
    GTEST_SKIP() << "recorded " << path;
  }

  Render reference;
  ASSERT_TRUE(Read(path, reference)) << "missing or damaged: " << path;
  ASSERT_EQ(reference.L.size(), now.L.size());
  // A silent render would pass any comparison against a silent reference.
  EXPECT_GT(Rms(std::vector<double>(reference.L.begin(), reference.L.end()), 0, kFrames), 1e-3);

  if (patch.chaotic)
  {
    EXPECT_EQ(CompareByLevelAndSpectrum(now, reference), "");
    return;
  }
  const Error e = Compare(now, reference);
  EXPECT_LE(e.rms, kMaxErrorRms) << Db(e.rms) << " dBFS error RMS";
  EXPECT_LE(e.peak, kMaxErrorPeak) << Db(e.peak) << " dBFS largest error";
}

INSTANTIATE_TEST_SUITE_P(Patches, ReferenceRender, testing::ValuesIn(Patches()),
                         [](const testing::TestParamInfo<Patch>& info) { return std::string(info.param.name); });

Patch FindPatch(const char* name)
{
  for (const Patch& p : Patches())
    if (std::strcmp(p.name, name) == 0)
      return p;
  return {};
}

// The chaotic patch's comparison must pass what rounding does and fail
// what a fault does: a level a millionth off passes, a patch changed in
// a small but audible way does not.
TEST(ReferenceRenderChaotic, LevelAndSpectrumTellRoundingFromFaults)
{
  const Patch patch = FindPatch("feedback");
  const Render base = RenderPatch(patch.changes);

  const Render rounded = RenderPatch(With(patch.changes, {{kParamOpDLevel, 99.9999}}));
  // The premise: sample by sample the renders part far beyond the tolerance.
  EXPECT_GT(Compare(rounded, base).peak, kMaxErrorPeak);
  EXPECT_EQ(CompareByLevelAndSpectrum(rounded, base), "");

  const std::pair<const char*, Changes> faults[] = {
    {"no feedback", {{kParamFeedback, 0.}}},
    {"operator C an octave up", {{kParamOpCRatio, 4.}}},
    {"operator A at half level", {{kParamOpALevel, 50.}}},
    {"filter at 2 kHz", {{kParamFilterCutoff, 2000.}}},
  };
  for (const auto& [what, change] : faults)
    EXPECT_NE(CompareByLevelAndSpectrum(RenderPatch(With(patch.changes, change)), base), "") << what;
}
} // namespace

// Voices rendered side by side give what each voice gives alone, bit for bit,
// whatever the lanes per group: one at a time, four (SSE2) and eight (AVX2,
// where the machine has it). Twenty notes over sixteen voices fill groups
// partly and wholly, steal voices and end them apart.
TEST(ReferenceRenderLanes, EveryLaneWidthRendersTheSameSamples)
{
  std::vector<Note> notes;
  for (int i = 0; i < 20; ++i)
    notes.push_back({36 + 3 * i, 40 + 4 * i, 0.004 * i, 0.1 + 0.009 * i});
  struct Restore
  {
    ~Restore() { SetVoiceLaneLimit(VoiceLaneGroup::kMaxLanes); }
  } restore;
  for (const char* name : {"init", "fm4", "full", "formant", "fx", "skips", "soloD"})
  {
    const Patch patch = FindPatch(name);
    SetVoiceLaneLimit(1);
    ASSERT_EQ(VoiceLaneWidth(), 1);
    const Render alone = RenderPatch(patch.changes, patch.automation, patch.setup, notes);
    EXPECT_GT(Rms(std::vector<double>(alone.L.begin(), alone.L.end()), 0, kFrames), 1e-3) << name;
    for (int limit : {4, 8})
    {
      SetVoiceLaneLimit(limit);
      const Render side = RenderPatch(patch.changes, patch.automation, patch.setup, notes);
      EXPECT_TRUE(side.L == alone.L && side.R == alone.R)
        << name << " at " << VoiceLaneWidth() << " lanes: " << Db(Compare(side, alone).peak) << " dBFS largest error";
    }
  }
}
