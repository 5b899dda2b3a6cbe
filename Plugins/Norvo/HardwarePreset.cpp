/*
 * Turns one hardware voice into the JSON text of a preset file. GetPresetJson drives the
 * conversion: it asks GetParamJson for one entry per parameter index, then appends four operator
 * envelopes computed from the voice's rates and levels and two fixed modulation envelopes.
 * GetParamJson splits the index range into operator settings, modulation slots and single
 * parameters, so the index constants, the name table and the value cases must stay in step. The
 * methods only read the voice and keep no state between calls, so they may run in any order.
 */
#include "HardwarePreset.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

namespace
{
using ordered_json = nlohmann::ordered_json;

constexpr int kNumParams = 101;
constexpr int kParamsPerOperator = 8;
// Each slot takes three consecutive indices, so the eight slots fill 51 to 74 and the chorus
// starts at 75.
constexpr int kFirstModSlot = 51;
constexpr int kNumModSlots = 8;
// 66560 is 0x10400, the same number MakeConfig sets as vendorVersion.
constexpr int kPresetVersion = 66560; // 1.4.0

// Parameter values the conversion writes into the modulation slots.
constexpr double kModSrcLfo1 = 3.0;
constexpr double kModDstGlobalPitch = 13.0;
constexpr double kModDstOpALevel = 1.0; // operators B-D follow

/** The name written for parameter `index` (a few are shorter than the
 *  parameter's display name; the loader goes by position only). */
std::string ParamName(int index)
{
  if (index < 4 * kParamsPerOperator)
  {
    // The order must match the cases of OperatorParamValue. Index 10, for example, is operator 10
    // / 8 = 1 with suffix 10 % 8 = 2, giving "Operator B Ratio".
    static const char* const kOpSuffix[kParamsPerOperator] = {
      "Waveform", "Inverse", "Ratio", "Offset", "Phase", "Velocity > Frequency", "Velocity Sense", "Level"};
    std::string name = "Operator ";
    name += static_cast<char>('A' + index / kParamsPerOperator);
    name += ' ';
    name += kOpSuffix[index % kParamsPerOperator];
    return name;
  }
  if (index >= kFirstModSlot && index < kFirstModSlot + 3 * kNumModSlots)
  {
    static const char* const kModSuffix[3] = {"Source", "Destination", "Amount"};
    const int rel = index - kFirstModSlot;
    return "Mod " + std::to_string(rel / 3 + 1) + " " + kModSuffix[rel % 3];
  }
  switch (index)
  {
    case 32: return "FM Algorithm";
    case 33: return "Feedback (Operator D)";
    case 34: return "FM Amount";
    case 35: return "Filter Type";
    case 36: return "Filter Cutoff";
    case 37: return "Filter Resonance";
    case 38: return "Filter Velocity Sensitivity";
    case 39: return "LFO 1 Waveform";
    case 40: return "LFO 1 Rate";
    case 41: return "LFO 1 Rate";
    case 42: return "LFO 1 Sync";
    case 43: return "LFO 1 Free";
    case 44: return "LFO 1 Delay";
    case 45: return "LFO 2 Waveform";
    case 46: return "LFO 2 Rate";
    case 47: return "LFO 2 Rate";
    case 48: return "LFO 2 Sync";
    case 49: return "LFO 2 Free";
    case 50: return "LFO 2 Delay";
    case 75: return "Chorus Stage I";
    case 76: return "Chorus Stage II";
    case 77: return "Chorus Mod Depth";
    case 78: return "Chorus Mix";
    case 79: return "Distortion Gain";
    case 80: return "Distortion Shape";
    case 81: return "Distortion Max Vol";
    case 82: return "Distortion Mix";
    case 83: return "Delay Sync";
    case 84: return "Delay Time";
    case 85: return "Delay Time";
    case 86: return "Delay Feedback";
    case 87: return "Delay Ping-Pong Width";
    case 88: return "Delay Mix";
    case 89: return "Pitchbend Range";
    case 90: return "Glide";
    case 91: return "Gain";
    case 92: return "MPE";
    case 93: return "Pitch Drift";
    case 94: return "Monophonic Mode";
    case 95: return "Vintage DAC Emulation";
    case 96: return "Reverb Reflection";
    case 97: return "Reverb Predelay";
    case 98: return "Reverb HF Damping";
    case 99: return "Reverb Mix";
    case 100: return "Transpose";
    default: return {};
  }
}

// A fixed operator moves its frequency into the offset (case 3) and leaves only the detune in the
// ratio (case 2).
double OperatorParamValue(const HardwareOperator& op, int param)
{
  switch (param)
  {
    case 0: // hardware waveforms 2-8 are the plug-in's waveforms 4-10
      // The stored value counts from 0, so 1 becomes 4 and 7 becomes 10; the results 1 to 3 do not
      // occur for stored values 0 to 7.
      return op.mWaveform == 0 ? 0.0 : op.mWaveform + 3.0;
    case 2:
    {
      // Detune 3 is the centre and matches neither branch, so it adds nothing. Steps are 0.0005 of
      // ratio: detune 0 adds -0.0015 and 7 adds 0.002.
      static const double kDetuneBelowCentre[3] = {-0.0015, -0.001, -0.0005};
      double detune = 0.0;
      if (op.mDetune >= 0 && op.mDetune < 3)
        detune = kDetuneBelowCentre[op.mDetune];
      else if (op.mDetune > 3)
        detune = (op.mDetune - 3) * 0.0005;
      return (op.mFixed ? 0.0 : op.mRatio) + detune;
    }
    case 3: return op.mFixed ? op.mFixedFrequency : 0.0;
    case 6: return op.mKeyVelocitySens / 7.0 * 100.0;
    // The exponent below 1 lifts the middle of the range: 99 gives 100, while 50 gives about 54.1
    // instead of 50.5.
    case 7: return std::pow((op.mOutputLevel / 99.0 * 100.0) * 0.01, 0.9) * 100.0;
    default: return 0.0; // inverse, phase, velocity to frequency
  }
}

// Envelope time of a hardware rate, in milliseconds.
double RateTime(int rate)
{
  const int r = std::clamp(rate, 0, 31);
  // Two rate steps halve the time. Rate 31 gives 0.6 ms and rate 0 about 27.8 s, which Stage cuts
  // to its limit.
  return 0.6 * std::pow(2.0, (62.0 - 2.0 * r) / 4.0);
}

// The 16 release rates are spread over the same curve: release rate r lasts as long as RateTime(2r
// + 1), so 7 gives 153.6 ms, like rate 15. Each step halves the time.
double ReleaseRateTime(int rate)
{
  const int r = std::clamp(rate, 0, 15);
  return 0.6 * std::pow(2.0, (62.0 - (4.0 * r + 2.0)) / 4.0);
}

double Decibels(double level)
{
  // The lower bound is -96 dB. It keeps log10 away from zero, so a level of 0 yields a finite
  // value.
  return 20.0 * std::log10(std::clamp(level, 1.584893192461114e-5, 1.0));
}

ordered_json Stage(double start, double end, double time)
{
  ordered_json stage;
  stage["start"] = start;
  stage["end"] = end;
  // The limit comes after the callers have scaled the time, so a slow rate over a small drop in
  // level can still end up below it.
  stage["time"] = std::min(5000.0, time);
  return stage;
}

ordered_json OpEnvelopeJson(const HardwareOperator& op, int number)
{
  // Each decay takes the part of the full rate time that its drop in level
  // spans of the 96 dB range.
  const bool hold = op.mDecay2Rate == 0;
  const double l = std::clamp(op.mDecay1Level, 0, 15) / 15.0;
  // With hold the second decay starts and ends at l, which makes its level span and its time zero.
  const double e = hold ? l : 0.0;
  // The release is scaled by the level it falls from. Held at level 3 of 15, about -14 dB, it
  // takes 82 / 96 of the full time. A held level of 0 uses 1 instead, since -96 + 96 would shrink
  // the release to nothing.
  const double r = (hold && l > 0.0) ? l : 1.0;

  ordered_json env;
  env["name"] = "Op Env " + std::to_string(number);
  env["sustain"] = hold;
  env["sustainIndex"] = 3;
  env["loop"] = false;
  ordered_json stages = ordered_json::array();
  stages.push_back(Stage(0.0, 1.0, RateTime(op.mAttackRate)));
  // Level 15 needs no drop and gives 0 ms. Level 3 drops 14 of 96 dB, so rate 20 with its 27.2 ms
  // takes about 4 ms.
  stages.push_back(Stage(1.0, l, RateTime(op.mDecay1Rate) * std::min(1.0, std::abs(Decibels(l)) / 96.0)));
  stages.push_back(
    Stage(l, e, RateTime(op.mDecay2Rate) * std::min(1.0, std::abs(Decibels(l) - Decibels(e)) / 96.0)));
  stages.push_back(Stage(e, 0.0, ReleaseRateTime(op.mReleaseRate) * std::min(1.0, std::abs(Decibels(r) + 96.0) / 96.0)));
  env["stages"] = std::move(stages);
  return env;
}

// Nothing of the voice goes in here: the level jumps to 1, stays there and falls within 40 ms.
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
  // Padding zeros must go before the replacement below, which would turn them into "_"; zeros
  // inside the name do become "_". Blanks are trimmed last, so "A/B " followed by zeros ends as
  // "A_B".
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
  char prefix[16];
  // Voice 7 named "Bass" gives "07 Bass.preset"; an empty name still leaves a usable "07 .preset".
  std::snprintf(prefix, sizeof(prefix), "%02d ", number);
  return prefix + GetCleanName() + ".preset";
}

nlohmann::ordered_json HardwarePreset::GetParamJson(int index) const
{
  ordered_json entry;
  entry["index"] = index;
  if (index < 0 || index >= kNumParams)
    return entry;

  // Parameters without a case below keep this 0, among them the second LFO and the reverb.
  double value = 0.0;
  if (index < 4 * kParamsPerOperator)
  {
    value = OperatorParamValue(mOperators[index / kParamsPerOperator], index % kParamsPerOperator);
  }
  else if (index >= kFirstModSlot + 3 && index < kFirstModSlot + 15)
  {
    // Slots 2-5: amplitude modulation of operators A-D by LFO 1.
    const int op = (index - kFirstModSlot - 3) / 3;
    // When any condition fails, source, destination and amount all stay 0, leaving the slot empty.
    const bool on = mOperators[op].mAmpModEnable && mAmpModDepth >= 1 && mAmpModSens >= 1;
    if (on)
    {
      switch ((index - kFirstModSlot) % 3)
      {
        case 0: value = kModSrcLfo1; break;
        case 1: value = kModDstOpALevel + op; break;
        // Full sensitivity 3 with depth 99 gives 50; sensitivity 2 gives about 33.3.
        default: value = mAmpModSens * (mAmpModDepth / 99.0) / 3.0 * 50.0; break;
      }
    }
  }
  else
  {
    const bool pitchMod = mPitchModSens >= 1 && mPitchModDepth >= 1;
    switch (index)
    {
      // Algorithms 0 to 6 keep their number; 7 becomes 15.
      case 32: value = mAlgorithm > 6 ? 15.0 : mAlgorithm; break;
      case 33: value = mFeedback / 7.0 * 100.0; break;
      case 34: value = 100.0; break;
      case 36: value = 20000.0; break;
      case 39: value = mLfoWave + 1.0; break;
      // The curve gives fine steps at the slow end: speed 99 yields 50, speed 50 only about 13.7.
      case 40: value = std::pow(mLfoSpeed / 99.0, 1.9) * 50.0; break;
      case 43: value = mLfoSync ? 1.0 : 0.0; break;
      case 44: value = mLfoDelay / 99.0 * 5000.0; break;
      case 51: value = pitchMod ? kModSrcLfo1 : 0.0; break;
      case 52: value = pitchMod ? kModDstGlobalPitch : 0.0; break;
      // The largest sensitivity 7 with a depth of 99 gives 13.86.
      case 53: value = pitchMod ? mPitchModSens * mPitchModDepth * 0.02 : 0.0; break;
      case 81: value = -40.0; break;
      case 83: value = 1.0; break;
      case 89: value = mPitchBendRange; break;
      case 90: value = mPortamentoTime / 99.0 * 500.0; break;
      case 94: value = mMono ? 1.0 : 0.0; break;
      case 100: value = mTranspose; break;
      default: break;
    }
  }
  entry["name"] = ParamName(index);
  entry["value"] = value;
  return entry;
}

std::string HardwarePreset::GetPresetJson(int numParams) const
{
  // A standard exception while building or dumping ends as an empty string, so callers must take
  // empty text as failure.
  try
  {
    ordered_json preset;
    preset["plugin"] = "Norvo";
    preset["version"] = kPresetVersion;
    preset["name"] = GetCleanName();
    ordered_json params = ordered_json::array();
    // The position in the array equals the index. A count above 101 appends entries holding only
    // "index", and a count of 0 or less leaves the array empty.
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
    return {};
  }
}
