// Costs of the plug-in shell: making an instance, the state chunk both ways,
// and the routing of MIDI and linked parameter changes on the audio thread.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "Norvo.h"
#include "TempDir.h"

namespace
{
// mDir is declared after the constructor but, as a member, it is built before the constructor body
// runs, so the path exists when setenv reads it.
struct SettingsFolder
{
  SettingsFolder() { setenv("NORVO_SETTINGS_DIR", (mDir / "Norvo").c_str(), 1); }
  TempDir mDir;
};

SettingsFolder& Folder()
{
  // Built on the first call and kept until exit, so the benchmarks share one folder. Each calls
  // Folder() before it makes a Norvo, so the variable is set by then.
  static SettingsFolder folder;
  return folder;
}

void BM_MakeInstance(benchmark::State& state)
{
  Folder();
  // This instance outlives the loop, so the number of live instances never falls to zero between
  // passes.
  auto keepTables = std::make_unique<Norvo>(iplug::InstanceInfo{});
  for (auto _ : state)
  {
    // Destroyed at the end of the pass, so the time covers construction and destruction.
    Norvo plug{iplug::InstanceInfo{}};
    benchmark::DoNotOptimize(&plug);
  }
}
BENCHMARK(BM_MakeInstance)->Unit(benchmark::kMillisecond);

void BM_SerializeState(benchmark::State& state)
{
  Folder();
  Norvo plug{iplug::InstanceInfo{}};
  for (auto _ : state)
  {
    iplug::IByteChunk chunk;
    plug.SerializeState(chunk);
    benchmark::DoNotOptimize(chunk.GetData());
  }
}
BENCHMARK(BM_SerializeState)->Unit(benchmark::kMicrosecond);

void BM_UnserializeState(benchmark::State& state)
{
  Folder();
  Norvo plug{iplug::InstanceInfo{}};
  iplug::IByteChunk chunk;
  plug.SerializeState(chunk);
  for (auto _ : state)
    benchmark::DoNotOptimize(plug.UnserializeState(chunk, 0));
}
BENCHMARK(BM_UnserializeState)->Unit(benchmark::kMicrosecond);

void BM_ProcessMidiMsg(benchmark::State& state)
{
  Folder();
  Norvo plug{iplug::InstanceInfo{}};
  plug.ResetProcessing(48000.0, 512);
  const iplug::IMidiMsg messages[] = {iplug::IMidiMsg(0, 0xB0, 1, 64), iplug::IMidiMsg(0, 0xD0, 30, 0),
                                      iplug::IMidiMsg(0, 0xE0, 0, 64), iplug::IMidiMsg(0, 0xB0, 71, 90)};
  int i = 0;
  for (auto _ : state)
  {
    plug.ProcessMidiMsg(messages[i++ & 3]);
    // True after 256, 512, ... messages. The clean-up keeps output and queues from piling up and
    // runs with the clock stopped.
    if ((i & 255) == 0)
    {
      state.PauseTiming();
      plug.GetMidiOutput().Clear();
      plug.OnIdleTick();
      double l[1], r[1];
      double* outs[2] = {l, r};
      plug.ProcessBuffers(outs, 2, 1); // drains the synthesizer's queue
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_ProcessMidiMsg);

void BM_LinkedParamChange(benchmark::State& state)
{
  Folder();
  Norvo plug{iplug::InstanceInfo{}};
  plug.mOperatorLink = true;
  double v = 1.0;
  for (auto _ : state)
  {
    plug.GetParam(kParamOpBRatio)->Set(v);
    plug.OnParamChange(kParamOpBRatio);
    // Steps 1.0, 1.5, ... 30.0 and then back to 1.0, so consecutive passes set different values.
    v = v < 30.0 ? v + 0.5 : 1.0;
  }
}
BENCHMARK(BM_LinkedParamChange);
} // namespace

BENCHMARK_MAIN();
