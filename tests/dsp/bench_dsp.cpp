// Per-sample cost of the engine's building blocks, and the table build time.

#include <benchmark/benchmark.h>

#include <mutex>
#include <vector>

#include "dsp/Lfo.h"
#include "dsp/ModMatrix.h"
#include "dsp/MultistageEnvelope.h"
#include "dsp/VoiceFilter.h"
#include "dsp/WaveTableOsc.h"
#include "dsp/Waveform.h"
#include "model/GlobalParams.h"

namespace
{
// Four operators modulating each other, as a voice runs them per sample.
void BM_FourOperators(benchmark::State& state)
{
  // Built ahead of the timed loop so the table build is not measured, and declared before the
  // oscillators that get its address so that it outlives them.
  const WaveTableSet set(48000);
  WaveTableOsc osc[4];
  for (int k = 0; k < 4; ++k)
    osc[k].Prepare(&set, k, 440.f * (k + 1), 8192.f * 440.f * (k + 1) / 48000.f);
  float fm[4] = {};
  for (auto _ : state)
  {
    float out[4];
    for (int k = 0; k < 4; ++k)
      out[k] = osc[k].Process(fm[k]);
    // The feedback is written after all four have run, so each operator is modulated by samples of
    // the previous pass; the last one modulates itself through out[3].
    fm[0] = 16384.f * out[1] * 0.3f;
    fm[1] = 16384.f * out[2] * 0.3f;
    fm[2] = 16384.f * out[3] * 0.3f;
    fm[3] = 3000.f * out[3] * 0.3f;
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_FourOperators);

void BM_EnvelopeStep(benchmark::State& state)
{
  EnvelopeStageParameter::BuildCurveTables();
  EnvelopeParameter params;
  params.GetStage(0)->mLength = 1 << 30; // stays in the curved attack
  // Written by hand next to mLength, so the two must agree; 2^30 is a power of two, which makes
  // the reciprocal exact in float.
  params.GetStage(0)->mInvLength = 1.f / (1 << 30);
  MultistageEnvelope<float> env;
  env.Start(&params, 1.f);
  for (auto _ : state)
    benchmark::DoNotOptimize(env.FastProcess());
}
BENCHMARK(BM_EnvelopeStep);

void BM_LfoStep(benchmark::State& state)
{
  SimpleOsc::InitWaveforms();
  PerlinOsc::Init();
  LfoParams params;
  // range(0) is the value given to Arg() at registration, so each waveform gets a result of its
  // own.
  params.mWaveform = params.mWaveformIdx = static_cast<int>(state.range(0));
  params.mRate = 3.0;
  Lfo lfo(&params);
  lfo.UpdateRate();
  for (auto _ : state)
    benchmark::DoNotOptimize(lfo.GetOutput());
}
BENCHMARK(BM_LfoStep)->Arg(kLfoSine)->Arg(kLfoSampleHold)->Arg(kLfoPerlin);

void BM_FilterStep(benchmark::State& state)
{
  const int type = static_cast<int>(state.range(0));
  VoiceFilter f;
  f.SetSampleRate(48000.0);
  f.SetType(type);
  f.SetResonance(50.0);
  f.UpdateCoefficients(type, 2000.0, 0.f, 0.f);
  float x = 0.1f;
  for (auto _ : state)
  {
    // The input alternates between -0.1 and 0.1, so the filter is never timed on silence or a
    // constant.
    x = -x;
    benchmark::DoNotOptimize(f.Process(x));
  }
}
BENCHMARK(BM_FilterStep)->Arg(3)->Arg(4)->Arg(6);

void BM_FilterChunkUpdate(benchmark::State& state)
{
  const int type = static_cast<int>(state.range(0));
  VoiceFilter f;
  f.SetSampleRate(48000.0);
  f.SetType(type);
  float mod = 0.f;
  for (auto _ : state)
  {
    // Climbs in steps of 0.01 until it has passed 0.5, then restarts at 0, so successive updates
    // never get the same modulation.
    mod = mod > 0.5f ? 0.f : mod + 0.01f;
    f.UpdateCoefficients(type, 2000.0, mod, 0.f);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FilterChunkUpdate)->Arg(3)->Arg(6);

void BM_ModMatrixChunk(benchmark::State& state)
{
  GlobalParams params;
  ModMatrix<float> matrix(&params);
  for (int k = 0; k < 8; ++k)
  {
    // Slots 0 to 7 take sources 1 to 8 and the odd destinations 1 to 15, so no two slots share
    // either.
    matrix.SetSlotSource(k, 1 + k);
    matrix.SetSlotDestination(k, 1 + 2 * k);
    matrix.SetSlotAmount(k, 50.0);
  }
  for (auto _ : state)
  {
    matrix.mSources[0] += 0.001f;
    matrix.ProcessTargets();
    benchmark::DoNotOptimize(matrix.mTargets);
  }
}
BENCHMARK(BM_ModMatrixChunk);

void BM_BuildWaveTables(benchmark::State& state)
{
  for (auto _ : state)
  {
    // The set is constructed and destroyed within the pass, so the time covers both.
    WaveTableSet set(static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(set.Table(1, 0));
  }
}
BENCHMARK(BM_BuildWaveTables)->Arg(48000)->Arg(192000)->Unit(benchmark::kMillisecond);

void BM_WaveformRender(benchmark::State& state)
{
  // Acquire and release stay outside the timed loop, which measures Update() alone.
  WaveTableOsc::AcquireInstance();
  GlobalParams params;
  for (int k = 0; k < 4; ++k)
    params.mOp[k].mLevel = 1.f;
  params.mFMAmount = 0.5;
  Waveform preview(&params, 408);
  for (auto _ : state)
    preview.Update();
  WaveTableOsc::ReleaseInstance();
}
BENCHMARK(BM_WaveformRender)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
