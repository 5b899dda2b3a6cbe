// Engine throughput: 16 voices of four modulating operators, and the full
// patch with every effect, at 48 kHz in blocks of 512.

#include <benchmark/benchmark.h>

#include "EngineHarness.h"

namespace
{

void SetUpVoices(EngineHarness& h)
{
  h.Set(kParamAlgorithm, 0); // D > C > B > A: every operator modulates
  for (int op = 0; op < 4; ++op)
    h.Set(ParamsOfOperator(op).mLevel, 100);
  h.Set(kParamFeedback, 50);
  for (int k = 0; k < 16; ++k)
    h.NoteOn(40 + 3 * k, 100);
}

void SetUpEffects(EngineHarness& h)
{
  h.Set(kParamChorusStage1, 1);
  h.Set(kParamChorusStage2, 1);
  h.Set(kParamChorusMix, 50);
  h.Set(kParamDistortionGain, 12);
  h.Set(kParamDistortionMix, 50);
  h.Set(kParamDelayMix, 30);
  h.Set(kParamDelayWidth, 50);
  h.Set(kParamReverbMix, 30);
  h.Set(kParamVintageDAC, 1);
  h.Set(kParamFilterType, kFilterLP24);
  h.Set(kParamFilterCutoff, 3000);
  h.Set(kParamFilterResonance, 50);
  h.Set(kParamMod1Source, kModSrcLfo1);
  h.Set(kParamMod1Destination, kModDstCutoff);
  h.Set(kParamMod1Amount, 30);
}

void Run(benchmark::State& state, bool effects)
{
  EngineHarness h(48000., 512);
  SetUpVoices(h);
  if (effects)
    SetUpEffects(h);
  std::vector<double> l(512), r(512);
  double* out[2] = {l.data(), r.data()};
  h.ProcessBlock(out, 512);
  for (auto _ : state)
  {
    h.ProcessBlock(out, 512);
    benchmark::DoNotOptimize(l.data());
  }
  // Seconds of CPU per second of audio is the inverse of this rate / 48000.
  state.counters["audio_s_per_s"] = benchmark::Counter(512. / 48000., benchmark::Counter::kIsIterationInvariantRate);
  state.counters["voice_samples"] = benchmark::Counter(512. * 16., benchmark::Counter::kIsIterationInvariantRate);
}

void BM_SixteenFmVoices(benchmark::State& state) { Run(state, false); }
void BM_FullPatchWithEffects(benchmark::State& state) { Run(state, true); }

} // namespace

BENCHMARK(BM_SixteenFmVoices);
BENCHMARK(BM_FullPatchWithEffects);
BENCHMARK_MAIN();
