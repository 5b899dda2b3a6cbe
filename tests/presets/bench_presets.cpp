// Costs of the preset paths a musician waits for: scanning a large tree,
// parsing a preset file, and a whole preset load.

#include <cstdlib>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>

#include "Norvo.h"
#include "TempDir.h"
#include "presets/DiskPresetManager.h"
#include "presets/PresetJson.h"

namespace
{
// Holds one entry per parameter index and fills both envelope lists, so the dump and the parse
// work on a complete preset. The values 0.5 * i, such as 1.5 for index 3, are not fitted to
// parameter ranges; BM_LoadPreset overwrites them.
SynthPreset FullPreset()
{
  SynthPreset p;
  p.plugin = "Norvo";
  p.version = PresetJson::kVersion;
  p.name = "Bench";
  for (int i = 0; i < kNumParams; ++i)
    p.parameter.push_back({i, "Parameter name", 0.5 * i});
  SynthPresetEnvelope env;
  env.sustain = true;
  env.sustainIndex = 2;
  // The stages join up: the second number of one is the first of the next (1.0, then
  // 0.8000000119), and the last one returns to 0.
  env.stages = {{0.0, 1.0, 2.2675737}, {1.0, 0.8000000119, 300.0}, {0.8000000119, 0.0, 4.5351474}};
  p.opEnvelopes.assign(4, env);
  p.modEnvelopes.assign(2, env);
  return p;
}

void BM_ScanTree(benchmark::State& state)
{
  TempDir dir;
  const int folders = 40;
  // Integer division: 400 gives 10 files per folder and 4000 gives 100. A remainder is dropped, so
  // the item count below uses the product and not the argument.
  const int perFolder = static_cast<int>(state.range(0)) / folders;
  for (int f = 0; f < folders; ++f)
    for (int i = 0; i < perFolder; ++i)
      dir.Write("Bank " + std::to_string(f) + "/" + std::to_string(i) + " Voice.preset", "{}");
  iplug::igraphics::DiskPresetManager manager(dir.Path().c_str(), "preset", false);
  for (auto _ : state)
  {
    manager.Init();
    benchmark::DoNotOptimize(manager.NumPresetItems());
  }
  state.SetItemsProcessed(state.iterations() * folders * perFolder);
}
BENCHMARK(BM_ScanTree)->Arg(400)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_ParsePreset(benchmark::State& state)
{
  const std::string text = PresetJson::Dump(PresetJson::ToJson(FullPreset()));
  for (auto _ : state)
  {
    // A stream that has been read stays at its end, so every pass needs a new one.
    std::istringstream in(text);
    SynthPreset p;
    benchmark::DoNotOptimize(PresetJson::Parse(in, p));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParsePreset)->Unit(benchmark::kMicrosecond);

void BM_LoadPreset(benchmark::State& state)
{
  TempDir dir;
  ::setenv("NORVO_SETTINGS_DIR", dir.Path().c_str(), 1);
  dir.MakeDir("Presets");
  Norvo plug(iplug::InstanceInfo{});
  SynthPreset p = FullPreset();
  for (int i = 0; i < kNumParams; ++i)
    p.parameter[static_cast<size_t>(i)].value = plug.GetParam(i)->GetDefault();
  // Written after the plug-in was constructed, so the rescan has to come between this and
  // LoadPreset(0).
  PresetJson::WriteFile(dir / "Presets/Bench.preset", p);
  plug.RescanPresets();
  plug.ResetProcessing(44100.0, 64);
  iplug::sample left[64], right[64];
  iplug::sample* outputs[2] = {left, right};
  for (auto _ : state)
  {
    benchmark::DoNotOptimize(plug.LoadPreset(0));
    plug.ProcessBuffers(outputs, 2, 64); // drains the queued changes
  }
  ::unsetenv("NORVO_SETTINGS_DIR");
}
BENCHMARK(BM_LoadPreset)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
