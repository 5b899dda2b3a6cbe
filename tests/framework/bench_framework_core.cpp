// Costs of the core pieces that run on the audio thread.
#include <benchmark/benchmark.h>

#include "IMidiQueue.h"
#include "IParam.h"
#include "IPlugQueue.h"

using namespace iplug;

// Offsets rise from 0 to 252, so each message belongs at the back of the queue. The reversed
// benchmark is the counterpart.
static void BM_MidiQueueAddInOrder(benchmark::State& state)
{
  IMidiQueue q(1024);
  IMidiMsg m;
  for (auto _ : state)
  {
    for (int i = 0; i < 64; ++i)
    {
      m.MakeNoteOnMsg(60, 100, i * 4);
      q.Add(m);
    }
    // Clearing inside the timed loop keeps each pass starting empty. Without it, 64 adds a pass
    // would fill the 1024 places after 16 passes, and the rest would time a full queue.
    q.Clear();
  }
  state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_MidiQueueAddInOrder);

static void BM_MidiQueueAddReversed(benchmark::State& state)
{
  // Worst case: every message lands at the front.
  IMidiQueue q(1024);
  IMidiMsg m;
  for (auto _ : state)
  {
    for (int i = 64; i > 0; --i)
    {
      m.MakeNoteOnMsg(60, 100, i);
      q.Add(m);
    }
    q.Clear();
  }
  state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_MidiQueueAddReversed);

static void BM_ParamQueuePushPop(benchmark::State& state)
{
  IPlugQueue<IMidiMsg> q(1024);
  IMidiMsg m, out;
  for (auto _ : state)
  {
    q.Push(m);
    // Popping at once means the queue never holds more than one message, so Push cannot run into
    // the capacity.
    q.Pop(out);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_ParamQueuePushPop);

static void BM_ParamSetNormalizedPowCurve(benchmark::State& state)
{
  IParam p;
  p.InitDouble("Filter Cutoff", 20000.0, 30.0, 20000.0, 1.0, "Hz", 0, "", IParam::ShapePowCurve(3.0));
  double n = 0.0;
  for (auto _ : state)
  {
    n += 0.001;
    // Wrapping sweeps the whole normalized range instead of timing one clamped end.
    if (n > 1.0) n = 0.0;
    p.SetNormalized(n);
    benchmark::DoNotOptimize(p.Value());
  }
}
BENCHMARK(BM_ParamSetNormalizedPowCurve);

static void BM_ParamSetStepped(benchmark::State& state)
{
  IParam p;
  p.InitDouble("Mod Amount", 0.0, -100.0, 100.0, 0.1, "", IParam::kFlagStepped);
  double v = -100.0;
  for (auto _ : state)
  {
    // The increment is no multiple of the 0.1 step, so most values really need rounding.
    v += 0.0137;
    if (v > 100.0) v = -100.0;
    p.Set(v);
    benchmark::DoNotOptimize(p.Value());
  }
}
BENCHMARK(BM_ParamSetStepped);

BENCHMARK_MAIN();
