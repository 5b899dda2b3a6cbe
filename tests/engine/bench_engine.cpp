// Engine throughput: 16 voices of four modulating operators, and the full
// patch with every effect, at 48 kHz in blocks of 512; the reverb and a chorus
// unit alone on the same blocks.

#include <benchmark/benchmark.h>

#include <cmath>

#include "EngineHarness.h"
#include "dsp/Chorus.h"
#include "dsp/Reverb.h"

namespace
{

// Keys run from 40 to 85 in steps of 3. No note-off follows, so the sixteen voices stay held
// through the whole measurement.
void SetUpVoices(EngineHarness& h)
{
  h.Set(kParamAlgorithm, 0); // D > C > B > A: every operator modulates
  for (int op = 0; op < 4; ++op)
    h.Set(ParamsOfOperator(op).mLevel, 100);
  h.Set(kParamFeedback, 50);
  for (int k = 0; k < 16; ++k)
    h.NoteOn(40 + 3 * k, 100);
}

// Puts the mixes above 0 and switches both chorus stages on, because an effect that is off or at
// mix 0 may be skipped and cost nothing. LFO 1 drives the cutoff so that the filter is modulated
// while it runs.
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
  // Parameter changes take effect at the start of a block, so this untimed block absorbs them and
  // the note starts, and the loop measures rendering alone.
  h.ProcessBlock(out, 512);
  for (auto _ : state)
  {
    h.ProcessBlock(out, 512);
    benchmark::DoNotOptimize(l.data());
  }
  // Seconds of CPU per second of audio is the inverse of this rate / 48000.
  state.counters["audio_s_per_s"] = benchmark::Counter(512. / 48000., benchmark::Counter::kIsIterationInvariantRate);
  // One iteration renders 512 frames of 16 voices and counts 8192; the library scales this by the
  // iterations and divides by the time. The 16 has to match the notes played in SetUpVoices.
  state.counters["voice_samples"] = benchmark::Counter(512. * 16., benchmark::Counter::kIsIterationInvariantRate);
}

// A decaying tone: the network and damping do full work at every sample.
std::vector<double> EffectInput(int n)
{
  std::vector<double> x(static_cast<size_t>(n));
  // The sine repeats about every 126 samples, and its amplitude falls from 0.5 to about 0.3 over
  // 512 samples.
  for (int i = 0; i < n; ++i)
    x[static_cast<size_t>(i)] = 0.5 * std::sin(i * 0.05) * std::exp(-i * 1e-3);
  return x;
}

void BM_ReverbAlone(benchmark::State& state)
{
  Reverb rv(1);
  rv.SetSampleRate(48000.);
  rv.SetReflection(60.);
  rv.SetPredelay(20.);
  rv.SetHfDamp(30.);
  rv.SetMix(30.);
  const std::vector<double> in = EffectInput(512);
  std::vector<double> l(512), r(512);
  for (auto _ : state)
  {
    // The reverb works in place, so the input is copied back first; otherwise an iteration would
    // process the output of the one before. The copies are part of the measured time.
    l = in;
    r = in;
    rv.ProcessBlock(l.data(), r.data(), 512);
    benchmark::DoNotOptimize(l.data());
    benchmark::DoNotOptimize(r.data());
  }
  state.counters["samples"] = benchmark::Counter(512., benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ChorusUnitAlone(benchmark::State& state)
{
  Chorus c(0.5, 1.0, 7., 48000.);
  c.SetDepth(0.55, 0.45);
  const std::vector<double> in = EffectInput(512);
  std::vector<double> wet(512);
  for (auto _ : state)
  {
    std::fill(wet.begin(), wet.end(), 0.);
    c.ProcessBlock(in.data(), wet.data(), 512);
    benchmark::DoNotOptimize(wet.data());
  }
  state.counters["samples"] = benchmark::Counter(512., benchmark::Counter::kIsIterationInvariantRate);
}

// The engine's two units, one after the other or side by side.
void ChorusUnits(benchmark::State& state, bool pair)
{
  Chorus one(0.5, 1.0, 7., 48000.), two(0.83, 0.0, 7., 48000.);
  one.SetDepth(0.55, 0.45);
  two.SetDepth(0.55, 0.45);
  const std::vector<double> in = EffectInput(512);
  std::vector<double> wet(512);
  for (auto _ : state)
  {
    // Cleared inside the timed loop for both variants, so the cost is the same and they can be
    // compared.
    std::fill(wet.begin(), wet.end(), 0.);
    if (pair)
      Chorus::ProcessPair(one, two, in.data(), wet.data(), 512);
    else
    {
      one.ProcessBlock(in.data(), wet.data(), 512);
      two.ProcessBlock(in.data(), wet.data(), 512);
    }
    benchmark::DoNotOptimize(wet.data());
  }
  // Counts 512 input samples although two units process them.
  state.counters["samples"] = benchmark::Counter(512., benchmark::Counter::kIsIterationInvariantRate);
}

// BENCHMARK registers a function that takes only the state, so these wrappers fix the flag.
void BM_ChorusTwoUnitsAlone(benchmark::State& state) { ChorusUnits(state, false); }
void BM_ChorusPairAlone(benchmark::State& state) { ChorusUnits(state, true); }

void BM_SixteenFmVoices(benchmark::State& state) { Run(state, false); }
void BM_FullPatchWithEffects(benchmark::State& state) { Run(state, true); }

} // namespace

BENCHMARK(BM_SixteenFmVoices);
BENCHMARK(BM_FullPatchWithEffects);
BENCHMARK(BM_ReverbAlone);
BENCHMARK(BM_ChorusUnitAlone);
BENCHMARK(BM_ChorusTwoUnitsAlone);
BENCHMARK(BM_ChorusPairAlone);
BENCHMARK_MAIN();
