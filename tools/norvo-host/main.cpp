// norvo-host: a headless host for .vst3 bundles, for tests and quick checks.
//
//   norvo-host info BUNDLE [--all]
//   norvo-host render BUNDLE --out FILE.wav [--rate HZ] [--block N] [--length SECONDS]
//              [--note PITCH:START:DURATION[:VELOCITY[:CHANNEL]]]... [--midi FILE.mid]
//              [--state FILE | --preset FILE.vstpreset] [--param ID=NORMALIZED]... [--double]
//   norvo-host state BUNDLE save FILE | load FILE | roundtrip
//   norvo-host editor BUNDLE [--scale F] [--audio] [--cycles N] [STEP]...  (EditorCommand.cpp)
//
// A state FILE is the component state as the plug-in writes it, or a .vstpreset file
// (recognised by its content; written when the name ends in ".vstpreset").

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "EditorHost.h"
#include "HostPlugin.h"
#include "MidiFile.h"
#include "PresetFile.h"
#include "WavFile.h"

using namespace norvohost;
using namespace vst3;

namespace {

// Returns 2 so that callers can pass it straight on as the exit code for a bad command line.
int Usage()
{
  std::fprintf(stderr,
               "usage: norvo-host info BUNDLE [--all]\n"
               "       norvo-host render BUNDLE --out FILE.wav [--rate HZ] [--block N] [--length SECONDS]\n"
               "                  [--note PITCH:START:DURATION[:VELOCITY[:CHANNEL]]]... [--midi FILE.mid]\n"
               "                  [--state FILE | --preset FILE.vstpreset] [--param ID=NORMALIZED]... [--double]\n"
               "       norvo-host state BUNDLE save FILE | load FILE | roundtrip\n"
               "       norvo-host editor BUNDLE [--scale F] [--audio] [--cycles N] [STEP]...\n");
  return 2;
}

// An existing but empty file counts as success and leaves bytes empty; callers that need content
// must check for it.
bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes)
{
  std::ifstream f(path, std::ios::binary);
  if (!f)
    return false;
  bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return true;
}

// If the file cannot be opened, the stream is already in a failed state, the write does nothing
// and the result is false.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(f);
}

// Joins the names of the set bits with commas, so automate and bypass together give
// "automate,bypass". Flags with none of the listed bits give "-", which keeps the table column
// filled.
std::string FlagsText(int32 flags)
{
  std::string s;
  auto add = [&](int32 bit, const char* name) {
    if (flags & bit)
      s += s.empty() ? name : std::string(",") + name;
  };
  add(ParameterInfo::kCanAutomate, "automate");
  add(ParameterInfo::kIsReadOnly, "readonly");
  add(ParameterInfo::kIsList, "list");
  add(ParameterInfo::kIsHidden, "hidden");
  add(ParameterInfo::kIsBypass, "bypass");
  add(ParameterInfo::kIsProgramChange, "program");
  return s.empty() ? "-" : s;
}

// Prints the factory and its classes first, since these need no instance, and then creates one for
// the buses and parameters. If creation fails, the class list is already out and the result is 1.
int Info(HostModule& module, bool all)
{
  IPluginFactory* factory = module.Factory();
  PFactoryInfo fi{};
  factory->getFactoryInfo(&fi);
  std::printf("Factory\n  vendor: %s\n  url: %s\n  email: %s\n  flags: %d\n", fi.vendor, fi.url, fi.email, fi.flags);
  std::printf("  interfaces: IPluginFactory%s%s\n", module.Factory2() ? " IPluginFactory2" : "",
              module.Factory3() ? " IPluginFactory3" : "");
  for (int32 i = 0; i < factory->countClasses(); ++i)
  {
    PClassInfo2 ci{};
    if (!module.Factory2() || module.Factory2()->getClassInfo2(i, &ci) != kResultOk)
    {
      PClassInfo c1{};
      factory->getClassInfo(i, &c1);
      // PClassInfo has the same leading fields as PClassInfo2 (class id, cardinality, category,
      // name), so its bytes can be copied over the front. The fields that only the newer struct
      // has stay zero and print as empty strings.
      std::memcpy(&ci, &c1, sizeof(c1));
    }
    std::printf("Class %d\n  cid: %s\n  category: %s\n  name: %s\n  cardinality: 0x%X\n  class flags: %u\n"
                "  sub categories: %s\n  vendor: %s\n  version: %s\n  sdk version: %s\n",
                i, UidToString(ci.cid).c_str(), ci.category, ci.name, unsigned(ci.cardinality), ci.classFlags,
                ci.subCategories, ci.vendor, ci.version, ci.sdkVersion);
  }

  HostPlugin plug;
  std::string error;
  if (!plug.Create(module, error))
  {
    std::fprintf(stderr, "norvo-host: %s\n", error.c_str());
    return 1;
  }
  std::printf("Instance\n  form: %s\n", plug.SingleComponent() ? "single component" : "component and controller");
  std::printf("Buses\n");
  // Both name tables are indexed by the enum values, so their order must follow kAudio, kEvent and
  // kInput, kOutput.
  const char* mediaNames[] = {"audio", "event"};
  const char* dirNames[] = {"input", "output"};
  for (MediaType type : {kAudio, kEvent})
    for (BusDirection dir : {kInput, kOutput})
      for (int32 b = 0; b < plug.Component()->getBusCount(type, dir); ++b)
      {
        BusInfo bi{};
        plug.Component()->getBusInfo(type, dir, b, bi);
        std::printf("  %s %s %d: \"%s\" channels %d type %d flags %u\n", mediaNames[type], dirNames[dir], b,
                    ToUTF8(bi.name).c_str(), bi.channelCount, bi.busType, bi.flags);
      }
  std::printf("  sample sizes: 32%s\n", plug.Processor()->canProcessSampleSize(kSample64) == kResultTrue ? " 64" : "");

  const auto params = plug.Params(all);
  std::printf("Parameters: %zu shown of %d\n", params.size(), plug.Controller()->getParameterCount());
  std::printf("%10s | %-28s | %-12s | %-6s | %5s | %-14s | %-14s | %-14s | %s\n", "id", "title", "short", "units",
              "steps", "min", "max", "default", "flags");
  for (const auto& p : params)
  {
    const std::string title = ToUTF8(p.title), shortTitle = ToUTF8(p.shortTitle), units = ToUTF8(p.units);
    // The min and max columns are the texts for the normalized values 0 and 1, so they appear in
    // the parameter's own units.
    std::printf("%10u | %-28s | %-12s | %-6s | %5d | %-14s | %-14s | %-14s | %s\n", p.id, title.c_str(),
                shortTitle.c_str(), units.c_str(), p.stepCount, plug.ParamText(p.id, 0.0).c_str(),
                plug.ParamText(p.id, 1.0).c_str(), plug.ParamText(p.id, p.defaultNormalizedValue).c_str(),
                FlagsText(p.flags).c_str());
  }
  return 0;
}

// The length test must come first, because s.size() - n would wrap around for a string shorter
// than the suffix. The comparison is case-sensitive.
bool EndsWith(const std::string& s, const char* suffix)
{
  const size_t n = std::strlen(suffix);
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// Restores a raw component state or a .vstpreset file into plug.
bool RestoreFile(HostPlugin& plug, const std::string& path, std::string& error)
{
  std::vector<uint8_t> bytes;
  if (!ReadFile(path, bytes))
  {
    error = "cannot read " + path;
    return false;
  }
  PresetFile preset;
  std::string presetError;
  // The content decides the format, not the file name, so --state and --preset can share this
  // path. A file that does not begin with "VST3" goes to the plug-in as it is.
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), "VST3", 4) == 0)
  {
    if (!ReadPresetBytes(bytes, preset, presetError))
    {
      error = path + ": " + presetError;
      return false;
    }
    // Checked before anything is loaded, so a preset of another class leaves the instance
    // untouched. This is a plain string comparison, so both ids must be spelled the same way,
    // including letter case.
    if (preset.classId != plug.ClassId())
    {
      error = path + " is a preset of another class (" + preset.classId + ")";
      return false;
    }
    if (plug.LoadState(preset.component) != kResultOk)
    {
      error = "the plug-in refused the state in " + path;
      return false;
    }
    // The controller state follows the component state, and its result does not affect the
    // outcome: the restore counts as done once the component has accepted its part.
    plug.LoadControllerState(preset.controller);
    return true;
  }
  if (plug.LoadState(bytes) != kResultOk)
  {
    error = "the plug-in refused the state in " + path;
    return false;
  }
  return true;
}

// start and duration are in seconds.
struct Note {
  int pitch;
  double start, duration;
  int velocity, channel;
};

// sscanf leaves fields it does not reach at their defaults, so "60:0:0.5" gives velocity 100 on
// channel 0. Pitch, start and duration are required, hence the minimum of three. %lf also accepts
// "inf", which passes the >= 0 tests, so isfinite is needed to keep it out of the frame
// arithmetic.
bool ParseNote(const char* text, Note& n)
{
  n = {60, 0.0, 1.0, 100, 0};
  const int got = std::sscanf(text, "%d:%lf:%lf:%d:%d", &n.pitch, &n.start, &n.duration, &n.velocity, &n.channel);
  return got >= 3 && n.pitch >= 0 && n.pitch < 128 && n.start >= 0 && n.duration >= 0 && std::isfinite(n.start) &&
         std::isfinite(n.duration) && n.velocity >= 0 &&
         n.velocity < 128 && n.channel >= 0 && n.channel < 16;
}

// Hands one MIDI message to the plug-in as a host does: notes and poly pressure as
// events, controllers, channel pressure and pitch bend through the MIDI mapping.
void QueueMidi(HostPlugin& plug, const TimedMidi& m, int offset)
{
  const int ch = m.status & 0x0F;
  const int kind = m.status & 0xF0;
  // MIDI treats a note-on with velocity 0 as a note-off, so that case falls through to the next
  // branch.
  if (kind == 0x90 && m.data2 > 0)
    plug.InputEvents().Add(EventList::NoteOn(offset, ch, m.data1, m.data2 / 127.f));
  else if (kind == 0x80 || kind == 0x90)
    plug.InputEvents().Add(EventList::NoteOff(offset, ch, m.data1, m.data2 / 127.f));
  else if (kind == 0xA0)
    plug.InputEvents().Add(EventList::PolyPressure(offset, ch, m.data1, m.data2 / 127.f));
  else if ((kind == 0xB0 || kind == 0xD0 || kind == 0xE0) && plug.MidiMapping())
  {
    const CtrlNumber ctrl = kind == 0xB0 ? CtrlNumber(m.data1) : kind == 0xD0 ? CtrlNumber(kAfterTouch)
                                                                                : CtrlNumber(kPitchBend);
    // Scales to the normalized range 0 to 1. Channel pressure carries its value in the first data
    // byte; pitch bend joins two 7-bit halves, so the centre position (data2 64, data1 0) is 8192
    // / 16383, just above 0.5.
    const double value = kind == 0xB0   ? m.data2 / 127.0
                         : kind == 0xD0 ? m.data1 / 127.0
                                        : ((m.data2 << 7) | m.data1) / 16383.0;
    ParamID id = 0;
    // A controller the plug-in has not assigned to a parameter is dropped without an error.
    if (plug.MidiMapping()->getMidiControllerAssignment(0, int16(ch), ctrl, id) == kResultTrue)
      plug.InputChanges().Add(id, offset, value);
  }
}

// Parses the options, merges notes and MIDI file into one time-ordered list, then runs the plug-in
// block by block and writes the collected output. Returns 2 for bad arguments and 1 when loading,
// processing or writing fails. An option that lacks its value matches no branch and ends in the
// usage text.
int Render(HostModule& module, int argc, char** argv)
{
  std::string outPath, midiPath, statePath;
  double rate = 44100.0, length = -1.0;
  int block = 512;
  bool use64 = false;
  std::vector<Note> notes;
  std::vector<std::pair<ParamID, double>> params;
  for (int i = 0; i < argc; ++i)
  {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--out" && hasValue) outPath = argv[++i];
    else if (a == "--rate" && hasValue) rate = std::atof(argv[++i]);
    else if (a == "--block" && hasValue) block = std::atoi(argv[++i]);
    else if (a == "--length" && hasValue) length = std::atof(argv[++i]);
    else if (a == "--midi" && hasValue) midiPath = argv[++i];
    else if ((a == "--state" || a == "--preset") && hasValue) statePath = argv[++i];
    else if (a == "--double") use64 = true;
    else if (a == "--note" && hasValue)
    {
      Note n;
      if (!ParseNote(argv[++i], n))
      {
        std::fprintf(stderr, "norvo-host: bad note '%s'\n", argv[i]);
        return 2;
      }
      notes.push_back(n);
    }
    else if (a == "--param" && hasValue)
    {
      unsigned id = 0;
      double v = 0;
      // The range test is written as a negated "inside", so NaN is rejected as well.
      if (std::sscanf(argv[++i], "%u=%lf", &id, &v) != 2 || !(v >= 0.0 && v <= 1.0))
      {
        std::fprintf(stderr, "norvo-host: bad parameter '%s'\n", argv[i]);
        return 2;
      }
      params.emplace_back(ParamID(id), v);
    }
    else
      return Usage();
  }
  // atof and atoi give 0 for text that is not a number, and these limits then turn it away.
  if (outPath.empty() || !(rate >= 1.0 && rate <= 4e6) || block < 1 || block > 65536)
    return Usage();

  std::vector<TimedMidi> midi;
  std::string error;
  if (!midiPath.empty() && !ReadMidiFile(midiPath, midi, error))
  {
    std::fprintf(stderr, "norvo-host: %s\n", error.c_str());
    return 1;
  }
  for (const auto& n : notes)
  {
    // A requested velocity of 0 is raised to 1, because QueueMidi would otherwise read the message
    // as a note-off.
    midi.push_back({n.start, uint8_t(0x90 | n.channel), uint8_t(n.pitch), uint8_t(std::max(1, n.velocity))});
    midi.push_back({n.start + n.duration, uint8_t(0x80 | n.channel), uint8_t(n.pitch), 0});
  }
  // Stability matters for equal times: a note of zero duration keeps its on before its off, and
  // for notes listed in playing order, the off of one stays ahead of the on of a repeat that
  // starts at the same moment.
  std::stable_sort(midi.begin(), midi.end(), [](const TimedMidi& a, const TimedMidi& b) { return a.seconds < b.seconds; });
  // Without a length, the render runs one second past the last message: a single note from 0 to
  // 0.5 s gives 1.5 s, or 66150 frames at 44100 Hz.
  if (length < 0)
    length = (midi.empty() ? 0.0 : midi.back().seconds) + 1.0;
  // The WAV file's 32-bit sizes hold this many stereo float frames.
  constexpr double kMaxFrames = double(UINT32_MAX / 8 - 64);
  // The limit is 536870847 frames of 8 bytes, 4294966776 bytes in all, which leaves room below
  // 2^32 for the header bytes counted in the RIFF size. It also bounds the allocation of the
  // output vector.
  if (!(length * rate <= kMaxFrames))
  {
    std::fprintf(stderr, "norvo-host: the render is longer than a WAV file holds\n");
    return 2;
  }

  HostPlugin plug;
  // The order is create, restore, start, so the state is in place before processing begins.
  // Evaluation stops at the first failure, and error holds that step's reason.
  if (!plug.Create(module, error) || (!statePath.empty() && !RestoreFile(plug, statePath, error)) ||
      !plug.Start(rate, block, use64 ? kSample64 : kSample32, error))
  {
    std::fprintf(stderr, "norvo-host: %s\n", error.c_str());
    return 1;
  }
  plug.SetTransport(120.0, true);
  for (const auto& [id, v] : params)
  {
    // Each value goes to the controller and, as a point at offset 0, to the processor's input for
    // the first block. As this follows the restore, --param overrides the loaded state.
    plug.Controller()->setParamNormalized(id, v);
    plug.InputChanges().Add(id, 0, v);
  }

  const int64_t total = int64_t(std::llround(length * rate));
  std::vector<float> out;
  out.reserve(size_t(total) * 2);
  size_t next = 0;
  for (int64_t pos = 0; pos < total; pos += block)
  {
    // The last block is shortened to the frames that remain.
    const int n = int(std::min<int64_t>(block, total - pos));
    // The list is sorted, so next only moves forward and each message is queued once, in the block
    // that contains its frame. At 44100 Hz with blocks of 512, a message at 0.02 s falls on frame
    // 882 and is queued in the second block at offset 370. Messages at or beyond the end of the
    // render are not sent.
    while (next < midi.size() && int64_t(std::llround(midi[next].seconds * rate)) < pos + n)
    {
      // Rounds the same way as the loop condition, so both agree on the block; the max keeps the
      // offset from going negative.
      const int64_t at = std::max<int64_t>(pos, std::llround(midi[next].seconds * rate));
      QueueMidi(plug, midi[next], int(at - pos));
      ++next;
    }
    if (plug.Process(n) != kResultOk)
    {
      std::fprintf(stderr, "norvo-host: process failed at sample %lld\n", static_cast<long long>(pos));
      return 1;
    }
    for (int i = 0; i < n; ++i)
    {
      out.push_back(float(plug.Out(0, i)));
      out.push_back(float(plug.Out(1, i)));
    }
  }
  plug.Stop();
  // The header stores whole hertz, so a fractional rate is rounded there, while the render itself
  // used the exact value.
  if (!WriteWavFile(outPath, out, 2, int(std::lround(rate))))
  {
    std::fprintf(stderr, "norvo-host: cannot write %s\n", outPath.c_str());
    return 1;
  }
  double peak = 0.0;
  for (float v : out)
    peak = std::max(peak, double(std::fabs(v)));
  std::printf("rendered %lld frames at %g Hz, peak %.6f\n", static_cast<long long>(total), rate, peak);
  return 0;
}

// Exit codes tell the outcomes apart: 0 for success, 1 for a failed operation, 2 for bad usage, 3
// for a state the plug-in or the preset check refused, and 4 when the state saved afterwards
// differs. The instance is created before the subcommand is looked at.
int State(HostModule& module, int argc, char** argv)
{
  if (argc < 1)
    return Usage();
  const std::string what = argv[0];
  std::string error;
  HostPlugin a;
  if (!a.Create(module, error))
  {
    std::fprintf(stderr, "norvo-host: %s\n", error.c_str());
    return 1;
  }
  if (what == "save" && argc == 2)
  {
    auto bytes = a.SaveState();
    // An empty state is left unwrapped, because a preset around it would no longer be empty and
    // would hide the failure from the next check.
    if (!bytes.empty() && EndsWith(argv[1], ".vstpreset"))
      bytes = WritePresetBytes({a.ClassId(), bytes, a.SaveControllerState()});
    if (bytes.empty() || !WriteFile(argv[1], bytes))
    {
      std::fprintf(stderr, "norvo-host: cannot save the state\n");
      return 1;
    }
    std::printf("saved %zu bytes\n", bytes.size());
    return 0;
  }
  if (what == "load" && argc == 2)
  {
    std::vector<uint8_t> bytes;
    if (!ReadFile(argv[1], bytes))
    {
      std::fprintf(stderr, "norvo-host: cannot read %s\n", argv[1]);
      return 1;
    }
    if (!RestoreFile(a, argv[1], error))
    {
      std::printf("refused: %s\n", error.c_str());
      return 3;
    }
    PresetFile preset;
    std::string ignored;
    // SaveState returns the bare component state, so a preset is reduced to its component part
    // before the comparison. The size printed for a preset is therefore that of this part, not of
    // the file.
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "VST3", 4) == 0 && ReadPresetBytes(bytes, preset, ignored))
      bytes = preset.component;
    const auto again = a.SaveState();
    std::printf("loaded %zu bytes; saved again %zu bytes, %s\n", bytes.size(), again.size(),
                again == bytes ? "identical" : "different");
    return again == bytes ? 0 : 4;
  }
  if (what == "roundtrip" && argc == 1)
  {
    const auto first = a.SaveState();
    HostPlugin b;
    // A fresh instance takes the state, so anything the first one holds but does not save shows up
    // as a difference.
    if (!b.Create(module, error) || b.LoadState(first) != kResultOk)
    {
      std::fprintf(stderr, "norvo-host: a second instance refused the state\n");
      return 1;
    }
    const auto second = b.SaveState();
    std::printf("state %zu bytes, round trip %s\n", first.size(), first == second ? "identical" : "different");
    return first == second ? 0 : 4;
  }
  return Usage();
}

} // namespace

int main(int argc, char** argv)
{
  if (argc < 3)
    return Usage();
  const std::string command = argv[1];
  HostModule module;
  std::string error;
  // The bundle is loaded before the command is examined, so an unknown command reaches the usage
  // text only with a bundle that loads.
  if (!module.Load(argv[2], error))
  {
    std::fprintf(stderr, "norvo-host: %s\n", error.c_str());
    return 1;
  }
  // Declared after module and therefore destroyed before it. The factory gets its address here,
  // ahead of any instance that a command creates.
  RunLoop loop;
  if (module.Factory3())
    module.Factory3()->setHostContext(&loop);

  int result;
  if (command == "info")
    result = Info(module, argc > 3 && std::strcmp(argv[3], "--all") == 0);
  else if (command == "render")
    result = Render(module, argc - 3, argv + 3);
  else if (command == "state")
    result = State(module, argc - 3, argv + 3);
  else if (command == "editor")
    result = EditorCommand(module, argc - 3, argv + 3);
  else
    result = Usage();
  // Takes the pointer back while loop still exists, so the factory is not left with the address of
  // a destroyed object. For this reason the commands store their result instead of returning
  // directly.
  if (module.Factory3())
    module.Factory3()->setHostContext(nullptr);
  return result;
}
