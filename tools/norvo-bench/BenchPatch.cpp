#include "BenchPatch.h"

#include "model/Params.h"

namespace
{
std::vector<std::pair<int, double>> Fm4Changes(double feedback)
{
  // Algorithm "1": every operator sounds and modulates the next.
  return {{kParamAlgorithm, 0.},   {kParamOpBLevel, 100.}, {kParamOpCLevel, 100.},
          {kParamOpDLevel, 100.},  {kParamFeedback, feedback}};
}

std::vector<std::pair<int, double>> FullChanges()
{
  // Feedback 30, not fm4's 50: from about 50 on, a change of operator D's
  // level by one part in a million grows to -28 dBFS error within 0.3 s, and
  // the reference renders compare this patch sample by sample.
  std::vector<std::pair<int, double>> c = Fm4Changes(30.);
  const std::pair<int, double> more[] = {
    {kParamFilterType, kFilterLP24},
    {kParamFilterCutoff, 2000.},
    {kParamFilterResonance, 60.},
    {kParamLfo1Sync, 0.},
    {kParamLfo1RateHz, 3.},
    {kParamLfo2Sync, 0.},
    {kParamLfo2RateHz, 5.},
    {kParamChorusStage1, 1.},
    {kParamChorusStage2, 1.},
    {kParamChorusMix, 50.},
    {kParamDistortionGain, 12.},
    {kParamDistortionShape, 2.},
    {kParamDistortionMaxVol, -6.},
    {kParamDistortionMix, 50.},
    {kParamDelaySync, 0.},
    {kParamDelayTimeMs, 40.},
    {kParamDelayFeedback, 40.},
    {kParamDelayWidth, 100.},
    {kParamDelayMix, 30.},
    {kParamReverbMix, 30.},
    {kParamVintageDAC, 1.},
  };
  c.insert(c.end(), std::begin(more), std::end(more));

  // All eight slots, each with its own source and destination pair.
  const int slots[kNumModSlots][3] = {
    {kModSrcLfo1, kModDstCutoff, 50},
    {kModSrcLfo2, kModDstGlobalPitch, 5},
    {kModSrcModEnv1, kModDstFMAmount, 30},
    {kModSrcModEnv2, kModDstOpBLevel, 40},
    {kModSrcModWheel, kModDstOpCPhase, 20},
    {kModSrcAftertouch, kModDstResonance, 20},
    {kModSrcLfo1, kModDstOpDFeedback, 20},
    {kModSrcLfo2, kModDstOpAPitch, 10},
  };
  for (int s = 0; s < kNumModSlots; ++s)
  {
    const ModSlotParamIds slot = ParamsOfModSlot(s);
    c.push_back({slot.mSource, slots[s][0]});
    c.push_back({slot.mDestination, slots[s][1]});
    c.push_back({slot.mAmount, slots[s][2]});
  }
  return c;
}
} // namespace

const std::vector<BenchPatch>& BenchPatches()
{
  static const std::vector<BenchPatch> patches = {
    {"init", "the Init sound", {}},
    {"fm4", "algorithm 1, operators B-D at level 100, feedback 50", Fm4Changes(50.)},
    {"full", "fm4 at feedback 30 + 24 dB low-pass with resonance, cutoff from LFO 1, eight modulation slots, "
             "chorus I+II, distortion, ping-pong delay (free, 40 ms), reverb, converter emulation",
     FullChanges()},
  };
  return patches;
}

const BenchPatch* FindBenchPatch(const std::string& name)
{
  // Iterates by reference: the returned address must be that of the table entry, not of a loop
  // copy. The match is exact, including case.
  for (const BenchPatch& p : BenchPatches())
  {
    if (p.mName == name)
      return &p;
  }
  return nullptr;
}
