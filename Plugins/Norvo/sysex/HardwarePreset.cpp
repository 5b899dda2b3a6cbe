/*
 * Converts a hardware voice, held as raw bank values, into the text of a preset file.
 * GetPresetJson drives the work: it asks GetParamJson for one entry per parameter index, then adds
 * four operator envelopes computed from rates and levels and two fixed modulation envelopes.
 * GetParamJson picks the formula by the block that the index lies in and takes the entry's name
 * from ParamName. The methods only read the voice, so they can be called in any order once it is
 * filled in.
 */
#include "sysex/HardwarePreset.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

#include "model/Params.h"

namespace
{
using ordered_json = nlohmann::ordered_json;

constexpr int kPresetVersion = 66560; // 1.4.0

/** The name written for parameter `index` (a few are shorter than the
 *  parameter's display name; the loader goes by position only). */
std::string ParamName(int index)
{
  if (IsOperatorParam(index))
  {
    // The order of these suffixes must follow the field numbers from OperatorParamOf: unit 1,
    // field 2 gives "Operator B Ratio".
    static const char* const kOpSuffix[kParamsPerOperator] = {
      "Waveform", "Inverse", "Ratio", "Offset", "Phase", "Velocity > Frequency", "Velocity Sense", "Level"};
    std::string name = "Operator ";
    name += static_cast<char>('A' + OperatorParamOf(index).mUnit);
    name += ' ';
    name += kOpSuffix[OperatorParamOf(index).mField];
    return name;
  }
  if (IsModSlotParam(index))
  {
    static const char* const kModSuffix[kParamsPerModSlot] = {"Source", "Destination", "Amount"};
    const ParamInBlock slot = ModSlotParamOf(index);
    return "Mod " + std::to_string(slot.mUnit + 1) + " " + kModSuffix[slot.mField];
  }
  switch (index)
  {
    case kParamAlgorithm: return "FM Algorithm";
    case kParamFeedback: return "Feedback (Operator D)";
    case kParamFMAmount: return "FM Amount";
    case kParamFilterType: return "Filter Type";
    case kParamFilterCutoff: return "Filter Cutoff";
    case kParamFilterResonance: return "Filter Resonance";
    case kParamFilterVelSense: return "Filter Velocity Sensitivity";
    case kParamLfo1Waveform: return "LFO 1 Waveform";
    case kParamLfo1RateHz: return "LFO 1 Rate";
    case kParamLfo1RateSync: return "LFO 1 Rate";
    case kParamLfo1Sync: return "LFO 1 Sync";
    case kParamLfo1Free: return "LFO 1 Free";
    case kParamLfo1Delay: return "LFO 1 Delay";
    case kParamLfo2Waveform: return "LFO 2 Waveform";
    case kParamLfo2RateHz: return "LFO 2 Rate";
    case kParamLfo2RateSync: return "LFO 2 Rate";
    case kParamLfo2Sync: return "LFO 2 Sync";
    case kParamLfo2Free: return "LFO 2 Free";
    case kParamLfo2Delay: return "LFO 2 Delay";
    case kParamChorusStage1: return "Chorus Stage I";
    case kParamChorusStage2: return "Chorus Stage II";
    case kParamChorusDepth: return "Chorus Mod Depth";
    case kParamChorusMix: return "Chorus Mix";
    case kParamDistortionGain: return "Distortion Gain";
    case kParamDistortionShape: return "Distortion Shape";
    case kParamDistortionMaxVol: return "Distortion Max Vol";
    case kParamDistortionMix: return "Distortion Mix";
    case kParamDelaySync: return "Delay Sync";
    case kParamDelayTimeMs: return "Delay Time";
    case kParamDelayTimeSync: return "Delay Time";
    case kParamDelayFeedback: return "Delay Feedback";
    case kParamDelayWidth: return "Delay Ping-Pong Width";
    case kParamDelayMix: return "Delay Mix";
    case kParamPitchBendRange: return "Pitchbend Range";
    case kParamGlideTime: return "Glide";
    case kParamGain: return "Gain";
    case kParamMPE: return "MPE";
    case kParamPitchDrift: return "Pitch Drift";
    case kParamMonophonic: return "Monophonic Mode";
    case kParamVintageDAC: return "Vintage DAC Emulation";
    case kParamReverbReflection: return "Reverb Reflection";
    case kParamReverbPredelay: return "Reverb Predelay";
    case kParamReverbHFDamping: return "Reverb HF Damping";
    case kParamReverbMix: return "Reverb Mix";
    case kParamTranspose: return "Transpose";
    default: return {};
  }
}

double OperatorParamValue(const HardwareOperator& op, int param)
{
  switch (param)
  {
    case kOpParamWaveform: // hardware waveforms 2-8 are the plug-in's waveforms 4-10
      // Stored waveforms count from 0, so hardware waveform 2 is stored as 1 and becomes 4; stored
      // 0 stays 0.
      return op.mWaveform == 0 ? 0.0 : op.mWaveform + 3.0;
    case kOpParamRatio:
    {
      // Detune 3 is the centre, and each step away from it moves the ratio by 0.0005: ratio 2.0
      // becomes 2.001 with detune 5 and 1.9985 with detune 0. A fixed operator keeps only the
      // detune here and gets its frequency through the offset.
      static const double kDetuneBelowCentre[3] = {-0.0015, -0.001, -0.0005};
      double detune = 0.0;
      if (op.mDetune >= 0 && op.mDetune < 3)
        detune = kDetuneBelowCentre[op.mDetune];
      else if (op.mDetune > 3)
        detune = (op.mDetune - 3) * 0.0005;
      return (op.mFixed ? 0.0 : op.mRatio) + detune;
    }
    case kOpParamOffset: return op.mFixed ? op.mFixedFrequency : 0.0;
    case kOpParamVelSense: return op.mKeyVelocitySens / 7.0 * 100.0;
    // The exponent 0.9 lifts the middle: 99 gives 100, and 50 gives about 54.1 instead of 50.5.
    // The level must not be negative, as pow() would then return NaN.
    case kOpParamLevel: return std::pow((op.mOutputLevel / 99.0 * 100.0) * 0.01, 0.9) * 100.0;
    default: return 0.0; // inverse, phase, velocity to frequency
  }
}

// Envelope time of a hardware rate, in milliseconds.
double RateTime(int rate)
{
  const int r = std::clamp(rate, 0, 31);
  // Two rate steps halve the time: rate 31 gives 0.6 ms, rate 29 gives 1.2 ms, and rate 0 about
  // 27800 ms, which Stage() cuts to 5000.
  return 0.6 * std::pow(2.0, (62.0 - 2.0 * r) / 4.0);
}

double ReleaseRateTime(int rate)
{
  const int r = std::clamp(rate, 0, 15);
  // Equals RateTime(2 * rate + 1), which spreads the 16 release rates over the 32-step scale: 15
  // gives 0.6 ms, and each step down doubles it.
  return 0.6 * std::pow(2.0, (62.0 - (4.0 * r + 2.0)) / 4.0);
}

double Decibels(double level)
{
  // The lower bound is -96 dB, so a level of 0 gives a finite value instead of minus infinity.
  return 20.0 * std::log10(std::clamp(level, 1.584893192461114e-5, 1.0));
}

ordered_json Stage(double start, double end, double time)
{
  ordered_json stage;
  stage["start"] = start;
  stage["end"] = end;
  stage["time"] = std::min(5000.0, time);
  return stage;
}

ordered_json OpEnvelopeJson(const HardwareOperator& op, int number)
{
  // Each decay takes the part of the full rate time that its drop in level
  // spans of the 96 dB range.
  const bool hold = op.mDecay2Rate == 0;
  // l is the level after the first decay, e the level after the second, and r the level from which
  // the release time is measured. With a decay 2 rate of 0, e equals l and the second decay takes
  // no time. With any other rate e is 0 and r is 1.0, which leaves the release time unscaled.
  const double l = std::clamp(op.mDecay1Level, 0, 15) / 15.0;
  const double e = hold ? l : 0.0;
  const double r = (hold && l > 0.0) ? l : 1.0;

  ordered_json env;
  env["name"] = "Op Env " + std::to_string(number);
  env["sustain"] = hold;
  env["sustainIndex"] = 3;
  env["loop"] = false;
  ordered_json stages = ordered_json::array();
  stages.push_back(Stage(0.0, 1.0, RateTime(op.mAttackRate)));
  // Decay 1 rate 15 takes 153.6 ms for the full range; level 7 of 15 is about -6.6 dB, so the
  // stage gets 6.6/96 of that, about 10.6 ms.
  stages.push_back(Stage(1.0, l, RateTime(op.mDecay1Rate) * std::min(1.0, std::abs(Decibels(l)) / 96.0)));
  stages.push_back(
    Stage(l, e, RateTime(op.mDecay2Rate) * std::min(1.0, std::abs(Decibels(l) - Decibels(e)) / 96.0)));
  stages.push_back(Stage(e, 0.0, ReleaseRateTime(op.mReleaseRate) * std::min(1.0, std::abs(Decibels(r) + 96.0) / 96.0)));
  env["stages"] = std::move(stages);
  return env;
}

// Takes nothing from the voice: rise at once, stay at full level, fall in 40 ms. Index 2 is the
// last stage, as index 3 is in the operator envelopes.
ordered_json ModEnvelopeJson(int number)
{
  ordered_json env;
  env["name"] = "Mod Env " + std::to_string(number);
  env["sustain"] = true;
  env["sustainIndex"] = 2;
  env["loop"] = false;
  ordered_json stages = ordered_json::array();
  stages.push_back(Stage(0.0, 1.0, 0.0));
  stages.push_back(Stage(1.0, 1.0, 500.0));
  stages.push_back(Stage(1.0, 0.0, 40.0));
  env["stages"] = std::move(stages);
  return env;
}
} // namespace

std::string HardwarePreset::GetCleanName() const
{
  std::string name = mName;
  // Trailing zero bytes must go first, or the loop below would turn them into underscores. A zero
  // byte inside the name does become "_".
  while (!name.empty() && name.back() == '\0')
    name.pop_back();
  for (char& c : name)
  {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x7F || c == '/' || c == '\\' || c == ':')
      c = '_';
  }
  const size_t first = name.find_first_not_of(' ');
  if (first == std::string::npos)
    return {};
  return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

std::string HardwarePreset::GetPresetFileName(int number) const
{
  // Pads to at least two digits: voice 3 named "EP" gives "03 EP.preset", voice 128 gives "128
  // EP.preset". Sixteen bytes hold any int with its blank.
  char prefix[16];
  std::snprintf(prefix, sizeof(prefix), "%02d ", number);
  return prefix + GetCleanName() + ".preset";
}

nlohmann::ordered_json HardwarePreset::GetParamJson(int index) const
{
  ordered_json entry;
  entry["index"] = index;
  if (index < 0 || index >= kNumParams)
    return entry;

  double value = 0.0;
  if (IsOperatorParam(index))
  {
    value = OperatorParamValue(mOperators[OperatorParamOf(index).mUnit], OperatorParamOf(index).mField);
  }
  else if (index >= kParamMod2Source && index <= kParamMod5Amount)
  {
    // Slots 2-5: amplitude modulation of operators A-D by LFO 1.
    const int op = ModSlotParamOf(index).mUnit - 1;
    // All three conditions must hold; otherwise source, destination and amount stay 0 together.
    const bool on = mOperators[op].mAmpModEnable && mAmpModDepth >= 1 && mAmpModSens >= 1;
    if (on)
    {
      switch (ModSlotParamOf(index).mField)
      {
        case kModSlotParamSource: value = kModSrcLfo1; break;
        // Relies on the level destinations of operators A to D being consecutive.
        case kModSlotParamDestination: value = kModDstOpALevel + op; break;
        // Sensitivity 3 with depth 99 gives 50, sensitivity 1 with the same depth about 16.7.
        default: value = mAmpModSens * (mAmpModDepth / 99.0) / 3.0 * 50.0; break;
      }
    }
  }
  else
  {
    const bool pitchMod = mPitchModSens >= 1 && mPitchModDepth >= 1;
    switch (index)
    {
      // Stored algorithm 7 maps to 15; 0 to 6 keep their number.
      case kParamAlgorithm: value = mAlgorithm > 6 ? 15.0 : mAlgorithm; break;
      case kParamFeedback: value = mFeedback / 7.0 * 100.0; break;
      case kParamFMAmount: value = 100.0; break;
      case kParamFilterCutoff: value = 20000.0; break;
      case kParamLfo1Waveform: value = mLfoWave + 1.0; break;
      // Speed 99 gives 50 Hz, speed 50 about 13.7 Hz.
      case kParamLfo1RateHz: value = std::pow(mLfoSpeed / 99.0, 1.9) * 50.0; break;
      case kParamLfo1Free: value = mLfoSync ? 1.0 : 0.0; break;
      case kParamLfo1Delay: value = mLfoDelay / 99.0 * 5000.0; break;
      case kParamMod1Source: value = pitchMod ? double(kModSrcLfo1) : 0.0; break;
      case kParamMod1Destination: value = pitchMod ? double(kModDstGlobalPitch) : 0.0; break;
      case kParamMod1Amount: value = pitchMod ? mPitchModSens * mPitchModDepth * 0.02 : 0.0; break;
      case kParamDistortionMaxVol: value = -40.0; break;
      case kParamDelaySync: value = 1.0; break;
      case kParamPitchBendRange: value = mPitchBendRange; break;
      case kParamGlideTime: value = mPortamentoTime / 99.0 * 500.0; break;
      case kParamMonophonic: value = mMono ? 1.0 : 0.0; break;
      case kParamTranspose: value = mTranspose; break;
      // Parameters without a case, such as those of LFO 2, chorus and reverb, are written as 0.
      default: break;
    }
  }
  entry["name"] = ParamName(index);
  entry["value"] = value;
  return entry;
}

std::string HardwarePreset::GetPresetJson(int numParams) const
{
  try
  {
    ordered_json preset;
    preset["plugin"] = "Norvo";
    preset["version"] = kPresetVersion;
    preset["name"] = GetCleanName();
    ordered_json params = ordered_json::array();
    // Keep numParams within kNumParams: an index beyond it gives an entry without name and value,
    // which the PresetParameter reader refuses.
    for (int i = 0; i < numParams; ++i)
      params.push_back(GetParamJson(i));
    preset["parameter"] = std::move(params);
    ordered_json opEnvelopes = ordered_json::array();
    for (int op = 0; op < kNumOperators; ++op)
      opEnvelopes.push_back(OpEnvelopeJson(mOperators[op], op + 1));
    preset["opEnvelopes"] = std::move(opEnvelopes);
    preset["modEnvelopes"] = ordered_json::array({ModEnvelopeJson(1), ModEnvelopeJson(2)});
    // The clean name is ASCII; replacing keeps any other string from throwing.
    return preset.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  catch (const std::exception&)
  {
    // Empty text marks failure; a finished preset is never empty.
    return {};
  }
}
