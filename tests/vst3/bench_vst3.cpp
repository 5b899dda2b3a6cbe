// Cost of the VST3 layer per block: the probe instrument (which does next to nothing)
// shows the wrapper's own overhead; the Norvo bundle the whole plug-in as a host sees it.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "HostPlugin.h"
#include "ProbePlug.h"

using namespace vst3;
using namespace norvohost;

namespace {

// Runs the probe without a bundle or module loader. The constructor takes the plug-in up to the
// active state and the destructor undoes the steps in reverse, so a benchmark merely has to keep
// the object alive.
struct InProcess {
  HostApplication app;
  ProbePlug* plug = static_cast<ProbePlug*>(MakePlug(iplug::InstanceInfo{}));
  ParameterChanges in, out;
  EventList events, outEvents;
  std::vector<float> buf[2];

  InProcess(int sampleSize, int block)
  {
    plug->initialize(static_cast<IHostApplication*>(&app));
    ProcessSetup setup{kRealtime, sampleSize, block, 48000.0};
    plug->setupProcessing(setup);
    plug->setActive(1);
    // Twice the block length in floats is as many bytes as one block of doubles, so the same
    // storage serves both sample sizes: 512 frames need 4096 bytes at 64 bit.
    buf[0].assign(size_t(block) * 2, 0.f);
    buf[1].assign(size_t(block) * 2, 0.f);
  }
  ~InProcess()
  {
    plug->setActive(0);
    plug->terminate();
    static_cast<IAudioProcessor*>(plug)->release();
  }
};

void BM_WrapperBlock(benchmark::State& state)
{
  const int block = int(state.range(0));
  const int nEvents = int(state.range(1));
  const int sampleSize = int(state.range(2));
  InProcess h(sampleSize, block);
  float* ch32[2] = {h.buf[0].data(), h.buf[1].data()};
  double* ch64[2] = {reinterpret_cast<double*>(h.buf[0].data()), reinterpret_cast<double*>(h.buf[1].data())};
  for (auto _ : state)
  {
    // Refilling the queues is kept out of the measurement. The probe's logs are emptied as well,
    // because a full log skips its append and later iterations would then do less work.
    state.PauseTiming();
    h.in.Clear();
    h.events.Clear();
    h.out.Clear();
    h.outEvents.Clear();
    h.plug->mParamEvents.clear();
    h.plug->mMidi.clear();
    h.plug->mOrder.clear();
    h.plug->mBlockSizes.clear();
    for (int i = 0; i < nEvents; ++i)
    {
      // Dividing by nEvents + 1 spreads the events in rising order and keeps them inside the
      // block: with 16 events in 512 frames, offsets run from 0 through 30 up to 451.
      h.events.Add(EventList::NoteOn(i * block / (nEvents + 1), 0, 60 + i % 12, 0.8f));
      h.in.Add(ProbePlug::kCutoff, i * block / (nEvents + 1), (i % 10) / 10.0);
    }
    state.ResumeTiming();
    AudioBusBuffers bus{};
    bus.numChannels = 2;
    if (sampleSize == kSample64)
      bus.channelBuffers64 = ch64;
    else
      bus.channelBuffers32 = ch32;
    ProcessData data{};
    data.symbolicSampleSize = sampleSize;
    data.numSamples = block;
    data.numOutputs = 1;
    data.outputs = &bus;
    data.inputParameterChanges = &h.in;
    data.outputParameterChanges = &h.out;
    data.inputEvents = &h.events;
    data.outputEvents = &h.outEvents;
    benchmark::DoNotOptimize(h.plug->process(data));
  }
  // Items are sample frames, so items per second divided by 48000 tells how many times faster than
  // real time the block runs.
  state.SetItemsProcessed(state.iterations() * block);
}
BENCHMARK(BM_WrapperBlock)
  ->ArgNames({"block", "events", "64bit"})
  ->Args({64, 0, 0})
  ->Args({512, 0, 0})
  ->Args({512, 16, 0})
  ->Args({512, 16, 1})
  ->Args({4096, 64, 0});

#ifdef NORVO_BUNDLE
void BM_NorvoBundleBlock(benchmark::State& state)
{
  setenv("NORVO_SETTINGS_DIR", "/tmp/norvo-bench-settings", 1);
  HostModule module;
  HostPlugin plug;
  std::string error;
  // Each step needs the one before it, and the chain stops at the first failure, whose text is
  // then reported.
  if (!module.Load(NORVO_BUNDLE, error) || !plug.Create(module, error) || !plug.Start(48000.0, 512, kSample32, error))
  {
    state.SkipWithError(error.c_str());
    return;
  }
  // Four held notes.
  for (int i = 0; i < 4; ++i)
    plug.InputEvents().Add(EventList::NoteOn(0, 0, 48 + 7 * i, 0.8f));
  // The notes are queued once and never released, so they start in the first block and later
  // iterations measure the blocks that follow.
  for (auto _ : state)
    benchmark::DoNotOptimize(plug.Process(512));
  state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_NorvoBundleBlock);
#endif

} // namespace

BENCHMARK_MAIN();
