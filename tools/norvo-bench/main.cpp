// norvo-bench: what the engine costs. Renders NorvoDSP directly with held
// notes for the named patches and prints CPU seconds per second of audio, the
// real-time factor and voices per core, the cost of making an instance and of
// an idle one, and (--instructions, through callgrind) instructions per
// voice-sample; each beside its target.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BenchPatch.h"
#include "BenchSession.h"
#include "CallgrindRun.h"
#include "Norvo.h"
#include "VoiceAllocator.h"
#include "dsp/PerlinOsc.h"
#include "dsp/SimpleOsc.h"
#include "dsp/VoiceLaneGroup.h"
#include "dsp/WaveTableOsc.h"
#include "model/EnvelopeParameter.h"

namespace
{
// The command line once parsed. After ParseArguments succeeds, mPatches holds at least one name,
// and each of them is known to FindBenchPatch, so callers dereference the lookup without a check.
struct Arguments
{
  RenderOptions mRender;
  // Lets --instructions shorten the default length without overriding a length the user asked for.
  bool mSecondsGiven = false;
  std::vector<std::string> mPatches;
  // Read by RunInstructions; the other modes use mRender.mVoices, which holds the last count
  // given.
  std::vector<int> mVoiceCounts; // every --voices given, in order
  bool mInstructions = false;
  bool mRenderOnly = false; // one patch, no printout: the run callgrind counts
  int mLanes = VoiceLaneGroup::kMaxLanes; // voices per register at most
};

// Targets on the machine class the project is measured on.
constexpr int kTargetVoices = 16;
// At 768000 voice-samples per second of audio (16 x 48000) this allows about 19.5 ns for each.
constexpr double kFullCpuTarget = 0.015; // CPU s per s of audio, 16 voices, 48 kHz
// Instructions per voice-sample at 16 voices, fixed seeds.
double InstructionsTarget(const std::string& patch)
{
  if (patch == "init")
    return 60.;
  if (patch == "fm4")
    return 120.;
  if (patch == "full")
    return 170.;
  // Zero stands for no target; RunInstructions then prints the figure without a verdict.
  return 0.;
}
// More voices may cost at most this much more per voice-sample than 16 do:
// the cost grows linearly, with room for the larger working set.
constexpr double kVoiceGrowthTarget = 1.05;
// The timed and the set-up run are subtracted from each other, so both need the same random
// sequence; a seed from the clock would add noise to the difference.
constexpr uint32_t kDefaultInstructionSeed = 1;
// With the full patch exactly at its own target, this leaves 0.00015 CPU s per s of audio for an
// idle instance.
constexpr double kIdleShareTarget = 0.01;        // of the full 16-voice cost
constexpr double kFirstInstanceMsTarget = 50.;
constexpr double kSecondInstanceMsTarget = 5.;
constexpr double kTablesBytesTarget = 5. * 1024. * 1024.;

void PrintUsage()
{
  std::printf(
    "usage: norvo-bench [options]\n"
    "  --patch NAME      init, fm4 or full (repeatable; default all three)\n"
    "  --voices N        notes held, spread over three octaves or more (default 16, at most 64;\n"
    "                    more than 16 are rendered by an engine of that size); with\n"
    "                    --instructions repeatable, default 16 and 64\n"
    "  --seed S          seed of the engine's random generators (drift, sample and hold,\n"
    "                    reverb noise), so that renders repeat exactly; default: from the\n"
    "                    clock, or 1 with --instructions\n"
    "  --seconds T       audio per timed run (default 5; 1 with --instructions)\n"
    "  --repeats R       timed runs per patch, the fastest counts (default 3)\n"
    "  --rate HZ         sample rate (default 48000)\n"
    "  --block N         block size (default 64)\n"
    "  --velocity V      note velocity (default 100)\n"
    "  --instructions    run each patch under valgrind --tool=callgrind for T and for 0\n"
    "                    seconds and print instructions per voice-sample\n"
    "  --lanes N         voices side by side at most: 8 (default) lets the machine choose\n"
    "                    (8 with AVX2, else 4), 4 the SSE2 kernel, 1 one voice at a time\n"
    "  --render-only     make the instances and render the first patch, print nothing\n"
    "                    (what --instructions counts; usable by hand under callgrind)\n");
}

// Fills a from the command line and returns false after an error, which main turns into exit code
// 2. Defaults that depend on other options are settled after the loop, so the order of the options
// does not matter to them.
bool ParseArguments(int argc, char** argv, Arguments& a)
{
  for (int i = 1; i < argc; ++i)
  {
    const std::string arg = argv[i];
    // Steps i onto the option's value, so the loop does not read that value as an option. Returns
    // null, with the message already printed, when the command line ends first.
    auto value = [&](const char* what) -> const char* {
      if (i + 1 >= argc)
      {
        std::fprintf(stderr, "norvo-bench: %s needs a value\n", what);
        return nullptr;
      }
      return argv[++i];
    };
    auto number = [&](const char* what, double& out, double lo, double hi) {
      const char* text = value(what);
      if (!text)
        return false;
      char* end = nullptr;
      const double v = std::strtod(text, &end);
      // Rejects empty text, trailing characters and values out of range. The range test is negated
      // so that NaN, which strtod accepts, fails it too. Options stored as integers are truncated
      // afterwards: --voices 16.9 gives 16.
      if (end == text || *end != '\0' || !(v >= lo && v <= hi))
      {
        std::fprintf(stderr, "norvo-bench: %s must be a number from %g to %g\n", what, lo, hi);
        return false;
      }
      out = v;
      return true;
    };
    double v = 0.;
    if (arg == "--help" || arg == "-h")
    {
      // Leaves at once with success; arguments after --help are not looked at.
      PrintUsage();
      std::exit(0);
    }
    else if (arg == "--patch")
    {
      const char* name = value("--patch");
      if (!name)
        return false;
      // Checked here so that the later lookups by name cannot come back null.
      if (!FindBenchPatch(name))
      {
        std::fprintf(stderr, "norvo-bench: unknown patch '%s' (init, fm4, full)\n", name);
        return false;
      }
      a.mPatches.push_back(name);
    }
    else if (arg == "--voices" && number("--voices", v, 0, iplug::VoiceAllocator::kMaxVoices))
    {
      a.mRender.mVoices = static_cast<int>(v);
      a.mVoiceCounts.push_back(a.mRender.mVoices);
    }
    else if (arg == "--seed" && number("--seed", v, 0, 4294967295.))
      a.mRender.mSeed = static_cast<uint32_t>(v);
    else if (arg == "--lanes" && number("--lanes", v, 1, VoiceLaneGroup::kMaxLanes))
      a.mLanes = static_cast<int>(v);
    else if (arg == "--seconds" && number("--seconds", v, 0, 3600))
    {
      a.mRender.mSeconds = v;
      a.mSecondsGiven = true;
    }
    else if (arg == "--repeats" && number("--repeats", v, 1, 100))
      a.mRender.mRepeats = static_cast<int>(v);
    else if (arg == "--rate" && number("--rate", v, 8000, 384000))
      a.mRender.mSampleRate = v;
    else if (arg == "--block" && number("--block", v, 1, 8192))
      a.mRender.mBlockSize = static_cast<int>(v);
    else if (arg == "--velocity" && number("--velocity", v, 1, 127))
      a.mRender.mVelocity = static_cast<int>(v);
    else if (arg == "--instructions")
      a.mInstructions = true;
    else if (arg == "--render-only")
      a.mRenderOnly = true;
    else
    {
      // A numeric option whose value was refused also falls through to here, because its condition
      // includes the call to number. Those options are listed so that their own message is not
      // followed by "unknown option" and the usage text. A new numeric option has to be added to
      // this list as well.
      if (arg.rfind("--", 0) != 0 || (arg != "--voices" && arg != "--seconds" && arg != "--repeats" &&
                                      arg != "--rate" && arg != "--block" && arg != "--velocity" &&
                                      arg != "--seed" && arg != "--lanes"))
      {
        std::fprintf(stderr, "norvo-bench: unknown option '%s'\n", arg.c_str());
        PrintUsage();
      }
      return false;
    }
  }
  if (a.mPatches.empty())
    for (const BenchPatch& p : BenchPatches())
      a.mPatches.push_back(p.mName);
  // Decided after the loop, so that --seconds counts wherever it stands relative to
  // --instructions.
  if (a.mInstructions && !a.mSecondsGiven)
    a.mRender.mSeconds = 1.;
  if (a.mInstructions && !a.mRender.mSeed)
    a.mRender.mSeed = kDefaultInstructionSeed;
  if (a.mInstructions && a.mVoiceCounts.empty())
    a.mVoiceCounts = {kTargetVoices, 64};
  return true;
}

// A label for the printout. A MISS does not change the exit code, which reports failed runs and
// output that is not finite.
const char* Verdict(bool pass)
{
  return pass ? "PASS" : "MISS";
}

// Tables every process builds once: operator wave tables, LFO shapes, noise
// and envelope curves.
size_t SharedTableBytes()
{
  return WaveTableOsc::PublishedMemoryBytes() + sizeof(SimpleOsc::mWaveTables) + sizeof(PerlinOsc::mSamples) +
         sizeof(PerlinOsc::p_) + sizeof(EnvelopeStageParameter::PowTableRising) +
         sizeof(EnvelopeStageParameter::PowTableFalling);
}

// The command line for one child run under callgrind. It repeats each setting that shapes the
// render, so the child does the work described by the parent's heading; a new render option needs
// a line here too.
std::vector<std::string> ChildArguments(const Arguments& a, const std::string& patch, int voices, double seconds)
{
  char buf[64];
  std::vector<std::string> args = {"--render-only", "--patch", patch};
  auto add = [&](const char* name, double v) {
    // 17 significant digits bring a double back unchanged through strtod, so the rate and the seed
    // reach the child exactly.
    std::snprintf(buf, sizeof(buf), "%.17g", v);
    args.push_back(name);
    args.push_back(buf);
  };
  add("--seconds", seconds);
  add("--voices", voices);
  if (a.mRender.mSeed)
    add("--seed", *a.mRender.mSeed);
  add("--rate", a.mRender.mSampleRate);
  add("--block", a.mRender.mBlockSize);
  add("--velocity", a.mRender.mVelocity);
  // One timed run, since callgrind counts the whole process and further repeats would be added to
  // the total.
  add("--repeats", 1);
  add("--lanes", a.mLanes);
  return args;
}

// Counts each patch twice per voice count, once with the timed audio and once with 0 s. Both
// children make the same instances, warm up and check the output alike, so the difference is the
// timed render. Returns 1 if a count was unusable or a run failed, after going through the rest.
int RunInstructions(const Arguments& a)
{
  const std::string self = SelfPath();
  const RenderOptions& o = a.mRender;
  std::printf("Instructions under callgrind: %.0f Hz, block %d, %.3g s (minus a 0 s run), seed %u\n",
              o.mSampleRate, o.mBlockSize, o.mSeconds, static_cast<unsigned>(o.mSeed.value_or(0)));
  bool ok = true;
  // Per patch, the figure at 16 voices, which larger counts are compared with.
  std::map<std::string, double> atTarget;
  for (const int voices : a.mVoiceCounts)
  {
    std::printf("%d voices\n", voices);
    // The parser lets 0 through because the normal mode can render without notes, but a cost per
    // voice has no meaning then.
    if (voices < 1)
    {
      std::printf("  needs at least one voice\n");
      ok = false;
      continue;
    }
    for (const std::string& name : a.mPatches)
    {
      const auto timed = CallgrindInstructions(self, ChildArguments(a, name, voices, o.mSeconds));
      const auto setup = CallgrindInstructions(self, ChildArguments(a, name, voices, 0.));
      if (!timed || !setup)
      {
        std::printf("  %-5s  callgrind run failed (is valgrind installed?)\n", name.c_str());
        ok = false;
        continue;
      }
      // The rendered length is whole blocks, as the child renders it.
      const long blocks = std::lround(o.mSeconds * o.mSampleRate / o.mBlockSize);
      // For 1 s at 48 kHz with blocks of 64 and 16 voices: 750 x 64 x 16 = 768000. At 170
      // instructions each, the two runs differ by about 130.6 million.
      const double voiceSamples = static_cast<double>(blocks) * o.mBlockSize * voices;
      const double perVoiceSample =
        voiceSamples > 0 ? (static_cast<double>(*timed) - static_cast<double>(*setup)) / voiceSamples : 0.;
      std::printf("  %-5s  %8.1f instructions per voice-sample  (%llu - %llu set-up)", name.c_str(),
                  perVoiceSample, *timed, *setup);
      const double target = InstructionsTarget(name);
      // The absolute targets hold at 16 voices. Other counts are judged by growth against the
      // stored figure, so they get a verdict only if 16 came earlier in the list: --voices 64
      // --voices 16 prints none for 64.
      if (voices == kTargetVoices)
      {
        atTarget[name] = perVoiceSample;
        if (target > 0.)
          std::printf("   target <= %.0f: %s", target, Verdict(perVoiceSample <= target));
      }
      else if (atTarget.count(name) && atTarget[name] > 0.)
      {
        // With 160 at 16 voices and 166.4 at 64, growth is 1.04 and passes.
        const double growth = perVoiceSample / atTarget[name];
        std::printf("   %.3f x the %d-voice figure, target <= %.2f: %s", growth, kTargetVoices,
                    kVoiceGrowthTarget, Verdict(growth <= kVoiceGrowthTarget));
      }
      std::printf("\n");
    }
  }
  return ok ? 0 : 1;
}
} // namespace

// Runs one of three modes: the callgrind parent, the silent child it counts, or the full report.
// Exit code 2 means bad arguments; 1 means output that was not finite or, with --instructions, a
// failed count.
int main(int argc, char** argv)
{
  Arguments a;
  if (!ParseArguments(argc, argv, a))
    return 2;
  // Set before an instance exists, so that it covers each engine made below. The callgrind parent
  // renders nothing itself and passes the limit on through --lanes.
  SetVoiceLaneLimit(a.mLanes);
  if (a.mInstructions)
    return RunInstructions(a);

  // Declared before the instances, so they are destroyed before the session removes their settings
  // folder.
  BenchSession session;
  std::unique_ptr<Norvo> first, second;

  if (a.mRenderOnly)
  {
    session.MakeInstance(first); // holds the shared tables, as in a timed run
    const RenderResult r = session.Render(*FindBenchPatch(a.mPatches.front()), a.mRender);
    return r.mFinite ? 0 : 1;
  }

  const RenderOptions& o = a.mRender;
  std::printf("norvo-bench: %d voices (keys", o.mVoices);
  for (int k : BenchSession::HeldKeys(o.mVoices))
    std::printf(" %d", k);
  std::printf("), velocity %d, %.0f Hz, block %d, %.3g s x %d runs (fastest counts)\n\n", o.mVelocity,
              o.mSampleRate, o.mBlockSize, o.mSeconds, o.mRepeats);

  // The first instance also pays for what the process shares; the second, made while the first is
  // alive, shows the cost of one more.
  const InstanceCost firstCost = session.MakeInstance(first);
  const InstanceCost secondCost = session.MakeInstance(second);
  // Read once both instances exist, so that wave tables published while making them are counted.
  const size_t tables = SharedTableBytes();
  std::printf("Instances\n");
  std::printf("  first   %7.2f ms CPU (%7.2f ms wall), heap %+8.2f MB   target <= %.0f ms: %s\n", firstCost.mCpuMs,
              firstCost.mWallMs, firstCost.mHeapBytes / 1048576., kFirstInstanceMsTarget,
              Verdict(firstCost.mCpuMs <= kFirstInstanceMsTarget));
  std::printf("  second  %7.2f ms CPU (%7.2f ms wall), heap %+8.2f MB   target <= %.0f ms: %s\n", secondCost.mCpuMs,
              secondCost.mWallMs, secondCost.mHeapBytes / 1048576., kSecondInstanceMsTarget,
              Verdict(secondCost.mCpuMs <= kSecondInstanceMsTarget));
  std::printf("  process-wide tables %.2f MB (wave tables %.2f MB; first minus second instance heap %.2f MB)"
              "   target <= 5 MB: %s\n\n",
              tables / 1048576., WaveTableOsc::PublishedMemoryBytes() / 1048576.,
              (firstCost.mHeapBytes - secondCost.mHeapBytes) / 1048576., Verdict(tables <= kTablesBytesTarget));
  // first stays alive through the renders below, so the shared tables need not be built again for
  // each.
  second.reset();

  std::printf("Patches\n");
  std::map<std::string, RenderResult> results;
  for (const std::string& name : a.mPatches)
  {
    const BenchPatch& patch = *FindBenchPatch(name);
    const RenderResult r = session.Render(patch, o);
    results[name] = r;
    // Zero when no audio was timed, as with --seconds 0; the divisions below test for it. For
    // example, 0.06 CPU s over 5 s is 0.012, about 83 x real time and, with 16 voices, 1333 voices
    // per core.
    const double perSecond = r.mAudioSeconds > 0 ? r.mCpuSeconds / r.mAudioSeconds : 0.;
    std::printf("  %-5s %.5f CPU s per s of audio, %7.1f x real time, %6.0f voices per core"
                " (%d busy, peak %.3f%s)",
                name.c_str(), perSecond, perSecond > 0 ? 1. / perSecond : 0.,
                perSecond > 0 ? o.mVoices / perSecond : 0., r.mBusyVoices, r.mPeak,
                r.mFinite ? "" : ", NOT FINITE");
    // The target was set for 16 voices at 48 kHz, so other settings print n/a rather than a
    // misleading verdict.
    if (name == "full")
      std::printf("   target <= %.3f at 16 voices, 48 kHz: %s", kFullCpuTarget,
                  (o.mVoices == kTargetVoices && o.mSampleRate == 48000.) ? Verdict(perSecond <= kFullCpuTarget)
                                                                          : "n/a");
    std::printf("\n");
  }
  for (const std::string& name : a.mPatches)
    std::printf("         %-5s = %s\n", name.c_str(), FindBenchPatch(name)->mDescription.c_str());

  RenderOptions idle = o;
  // HeldKeys returns no keys for 0, so the engine runs with no note queued. The other options stay
  // as they were, which keeps the two costs comparable.
  idle.mVoices = 0;
  const RenderResult idleResult = session.Render(*FindBenchPatch("init"), idle);
  const double idlePerSecond = idleResult.mAudioSeconds > 0 ? idleResult.mCpuSeconds / idleResult.mAudioSeconds : 0.;
  std::printf("\nIdle instance (Init sound, no notes)\n  %.6f CPU s per s of audio", idlePerSecond);
  const auto full = results.find("full");
  // The share needs a timed render of full, which is absent when --patch left it out or the length
  // was zero.
  if (full != results.end() && full->second.mAudioSeconds > 0)
  {
    const double fullPerSecond = full->second.mCpuSeconds / full->second.mAudioSeconds;
    // For example, 0.0001 idle against 0.0125 for full is 0.008, printed as 0.80 % and within the
    // target.
    const double share = fullPerSecond > 0 ? idlePerSecond / fullPerSecond : 0.;
    std::printf(" = %.2f %% of full", share * 100.);
    if (o.mVoices == kTargetVoices)
      std::printf("   target <= 1 %% of full at 16 voices: %s", Verdict(share <= kIdleShareTarget));
  }
  std::printf("\n\nInstructions per voice-sample: norvo-bench --instructions (runs valgrind --tool=callgrind)\n");

  // One bad sample in the idle render or in a patch's stored result makes the exit code 1, so a
  // script notices broken output without reading the text.
  bool finite = idleResult.mFinite;
  for (const auto& [name, r] : results)
    finite = finite && r.mFinite;
  return finite ? 0 : 1;
}
