/*
 * Gives every parameter a fixed number and converts between that number and a pair of unit
 * (operator, LFO or slot) and field. EParams lays the repeated units out as consecutive blocks of
 * equal size; each field enum supplies the offsets inside a block, and its closing entry the block
 * size. OperatorParam, LfoParam and ModSlotParam compute an index, the ParamsOf functions bundle
 * one unit's indices, and the ParamOf functions split an index again once the matching Is...Param
 * test holds. Everything is constexpr, so the static_asserts stop the build when layout and
 * arithmetic disagree.
 */
#pragma once

// Parameter indices and the value lists of the enumerated parameters. Values
// travel in each parameter's own units (percent 0..100, ms, Hz, dB, degrees,
// semitones, enumerator values); the engine's setter converts them once.
// Names, ranges and defaults: ParamTable.h.

constexpr int kNumOperators = 4;
constexpr int kNumLfos = 2;
constexpr int kNumModSlots = 8;

// The parameters of one operator, one LFO and one modulation slot, in the
// order of their blocks of indices.
enum EOpParam
{
  // Offsets are added to the block's first index, so this order must match the order of the
  // kParamOpA... entries, and the first must stay 0.
  kOpParamWaveform = 0,
  kOpParamInverse,
  kOpParamRatio,
  kOpParamOffset,
  kOpParamPhase,
  kOpParamVelToFreq,
  kOpParamVelSense,
  kOpParamLevel,
  kParamsPerOperator
};

enum ELfoParam
{
  kLfoParamWaveform = 0,
  kLfoParamRateHz,
  kLfoParamRateSync,
  kLfoParamSync,
  kLfoParamFree,
  kLfoParamDelay,
  kParamsPerLfo
};

enum EModSlotParam
{
  kModSlotParamSource = 0,
  kModSlotParamDestination,
  kModSlotParamAmount,
  kParamsPerModSlot
};

// Preset entries are assigned by position alone (SynthPreset.h), so inserting or moving an entry
// can change which parameter a stored value reaches. A field added to one operator, LFO or slot
// has to be added to all of its siblings and to the field enum, or the block arithmetic below
// breaks.
enum EParams
{
  kParamOpAWaveform = 0,
  kParamOpAInverse,
  kParamOpARatio,
  kParamOpAOffset,
  kParamOpAPhase,
  kParamOpAVelToFreq,
  kParamOpAVelSense,
  kParamOpALevel,
  kParamOpBWaveform,
  kParamOpBInverse,
  kParamOpBRatio,
  kParamOpBOffset,
  kParamOpBPhase,
  kParamOpBVelToFreq,
  kParamOpBVelSense,
  kParamOpBLevel,
  kParamOpCWaveform,
  kParamOpCInverse,
  kParamOpCRatio,
  kParamOpCOffset,
  kParamOpCPhase,
  kParamOpCVelToFreq,
  kParamOpCVelSense,
  kParamOpCLevel,
  kParamOpDWaveform,
  kParamOpDInverse,
  kParamOpDRatio,
  kParamOpDOffset,
  kParamOpDPhase,
  kParamOpDVelToFreq,
  kParamOpDVelSense,
  kParamOpDLevel,
  // The single parameters 32 to 38 separate the operator block (0 to 31) from the LFO block (39 to
  // 50); the slots follow directly at 51.
  kParamAlgorithm,
  kParamFeedback,
  kParamFMAmount,
  kParamFilterType,
  kParamFilterCutoff,
  kParamFilterResonance,
  kParamFilterVelSense,
  kParamLfo1Waveform,
  kParamLfo1RateHz,
  kParamLfo1RateSync,
  kParamLfo1Sync,
  kParamLfo1Free,
  kParamLfo1Delay,
  kParamLfo2Waveform,
  kParamLfo2RateHz,
  kParamLfo2RateSync,
  kParamLfo2Sync,
  kParamLfo2Free,
  kParamLfo2Delay,
  kParamMod1Source,
  kParamMod1Destination,
  kParamMod1Amount,
  kParamMod2Source,
  kParamMod2Destination,
  kParamMod2Amount,
  kParamMod3Source,
  kParamMod3Destination,
  kParamMod3Amount,
  kParamMod4Source,
  kParamMod4Destination,
  kParamMod4Amount,
  kParamMod5Source,
  kParamMod5Destination,
  kParamMod5Amount,
  kParamMod6Source,
  kParamMod6Destination,
  kParamMod6Amount,
  kParamMod7Source,
  kParamMod7Destination,
  kParamMod7Amount,
  kParamMod8Source,
  kParamMod8Destination,
  kParamMod8Amount,
  kParamChorusStage1,
  kParamChorusStage2,
  kParamChorusDepth,
  kParamChorusMix,
  kParamDistortionGain,
  kParamDistortionShape,
  kParamDistortionMaxVol,
  kParamDistortionMix,
  kParamDelaySync,
  kParamDelayTimeMs,
  kParamDelayTimeSync,
  kParamDelayFeedback,
  kParamDelayWidth,
  kParamDelayMix,
  kParamPitchBendRange,
  kParamGlideTime,
  kParamGain,
  kParamMPE,
  kParamPitchDrift,
  kParamMonophonic,
  kParamVintageDAC,
  kParamReverbReflection,
  kParamReverbPredelay,
  kParamReverbHFDamping,
  kParamReverbMix,
  kParamTranspose,
  kNumParams
};

// The asserts pin the total and the ends of the blocks. The order of fields inside a block is not
// fully covered and must be kept in step by hand.
static_assert(kNumParams == 101);
static_assert(kParamOpDLevel == kNumOperators * kParamsPerOperator - 1);
static_assert(kParamLfo2Delay == kParamLfo1Waveform + kNumLfos * kParamsPerLfo - 1);
static_assert(kParamMod8Amount == kParamMod1Source + kNumModSlots * kParamsPerModSlot - 1);
static_assert(kParamMod8Amount == 74 && kParamTranspose == 100);

/** The parameter indices of one operator (0-3 for A-D), by field. */
struct OperatorParamIds
{
  int mWaveform, mInverse, mRatio, mOffset, mPhase, mVelToFreq, mVelSense, mLevel;
};

/** The parameter indices of one LFO (0 or 1), by field. */
struct LfoParamIds
{
  int mWaveform, mRateHz, mRateSync, mSync, mFree, mDelay;
};

/** The parameter indices of one modulation slot (0-7), by field. */
struct ModSlotParamIds
{
  int mSource, mDestination, mAmount;
};

// The unit number is not range-checked: op 1 with kOpParamRatio gives 0 + 1 * 8 + 2 = 10,
// kParamOpBRatio, but op 4 would run on into kParamAlgorithm at 32.
constexpr int OperatorParam(int op, EOpParam field)
{
  return kParamOpAWaveform + op * kParamsPerOperator + field;
}
constexpr int LfoParam(int lfo, ELfoParam field) { return kParamLfo1Waveform + lfo * kParamsPerLfo + field; }
constexpr int ModSlotParam(int slot, EModSlotParam field)
{
  return kParamMod1Source + slot * kParamsPerModSlot + field;
}

constexpr OperatorParamIds ParamsOfOperator(int op)
{
  // The braces fill the struct by position and every member is an int, so two swapped entries
  // would still compile. Keep this order equal to the declaration in OperatorParamIds.
  return {OperatorParam(op, kOpParamWaveform), OperatorParam(op, kOpParamInverse),
          OperatorParam(op, kOpParamRatio),    OperatorParam(op, kOpParamOffset),
          OperatorParam(op, kOpParamPhase),    OperatorParam(op, kOpParamVelToFreq),
          OperatorParam(op, kOpParamVelSense), OperatorParam(op, kOpParamLevel)};
}
constexpr LfoParamIds ParamsOfLfo(int lfo)
{
  return {LfoParam(lfo, kLfoParamWaveform), LfoParam(lfo, kLfoParamRateHz), LfoParam(lfo, kLfoParamRateSync),
          LfoParam(lfo, kLfoParamSync),     LfoParam(lfo, kLfoParamFree),   LfoParam(lfo, kLfoParamDelay)};
}
constexpr ModSlotParamIds ParamsOfModSlot(int slot)
{
  return {ModSlotParam(slot, kModSlotParamSource), ModSlotParam(slot, kModSlotParamDestination),
          ModSlotParam(slot, kModSlotParamAmount)};
}

/** Where a parameter index sits inside a block of repeated parameters: the
 *  operator, LFO or slot number and the field within it. */
struct ParamInBlock
{
  int mUnit;
  int mField;
};

// Both ends are inclusive and rely on the block being contiguous; an unrelated parameter placed
// between them would be taken for an operator field.
constexpr bool IsOperatorParam(int idx) { return idx >= kParamOpAWaveform && idx <= kParamOpDLevel; }
constexpr bool IsLfoParam(int idx) { return idx >= kParamLfo1Waveform && idx <= kParamLfo2Delay; }
constexpr bool IsModSlotParam(int idx) { return idx >= kParamMod1Source && idx <= kParamMod8Amount; }

/** For an index of which Is...Param holds. */
constexpr ParamInBlock OperatorParamOf(int idx)
{
  // The quotient is the operator and the remainder the field: index 19 gives 19 / 8 = 2 and 19 % 8
  // = 3, the offset of operator C.
  return {(idx - kParamOpAWaveform) / kParamsPerOperator, (idx - kParamOpAWaveform) % kParamsPerOperator};
}
constexpr ParamInBlock LfoParamOf(int idx)
{
  // The block's start is subtracted first: index 47 becomes 8, so unit 1 and field 2,
  // kParamLfo2RateSync. Index 38 would yield unit 0 and field -1, which is why the range test has
  // to come first.
  return {(idx - kParamLfo1Waveform) / kParamsPerLfo, (idx - kParamLfo1Waveform) % kParamsPerLfo};
}
constexpr ParamInBlock ModSlotParamOf(int idx)
{
  // Index 60 becomes 9, so slot 3 and field 0, which is kParamMod4Source: slots count from 0 here
  // but from 1 in the names.
  return {(idx - kParamMod1Source) / kParamsPerModSlot, (idx - kParamMod1Source) % kParamsPerModSlot};
}

// Spot checks with the highest unit of each kind, where an error in block size or start would
// show.
static_assert(ParamsOfOperator(3).mLevel == kParamOpDLevel && ParamsOfOperator(1).mRatio == kParamOpBRatio);
static_assert(ParamsOfLfo(1).mDelay == kParamLfo2Delay && ParamsOfModSlot(7).mSource == kParamMod8Source);

// These enumerators are the parameter's value itself, so reordering them changes what a stored
// number selects. The closing kNum... entry equals the number of values, here 15, only while the
// values run from 0 without gaps.
enum EOpWaveform
{
  kWaveSine = 0,
  kWaveSaw,
  kWaveSquare,
  kWaveTriangle,
  kWaveTxW2,
  kWaveTxW3,
  kWaveTxW4,
  kWaveTxW5,
  kWaveTxW6,
  kWaveTxW7,
  kWaveTxW8,
  kWaveTxW9,
  kWaveTxW10,
  kWaveTxW11,
  kWaveTxW12,
  kNumOpWaveforms
};

enum EFilterType
{
  kFilterLP6 = 0,
  kFilterLP12,
  kFilterLP18,
  kFilterLP24,
  kFilterHP12,
  kFilterBP12,
  kFilterFormantA,
  kFilterFormantE,
  kFilterFormantI,
  kFilterFormantO,
  kFilterFormantU,
  kNumFilterTypes
};

enum ELfoWaveform
{
  kLfoSine = 0,
  kLfoSaw,
  kLfoSquare,
  kLfoTriangle,
  kLfoSampleHold,
  kLfoPerlin,
  kNumLfoWaveforms
};

// 0 means "no source" for a modulation slot.
enum EModSource
{
  // Being 0, this is also what a zero-initialised slot holds.
  kModSrcNone = 0,
  kModSrcModEnv1,
  kModSrcModEnv2,
  kModSrcLfo1,
  kModSrcLfo2,
  kModSrcModWheel,
  kModSrcAftertouch,
  kModSrcMPEPressure,
  kModSrcMPETimbre,
  kNumModSources
};

// 0 means "no destination" for a modulation slot.
enum EModDestination
{
  kModDstNone = 0,
  // Each per-operator group runs from A to D without gaps, so a target's distance from the group's
  // first entry equals the operator number 0 to 3.
  kModDstOpALevel,
  kModDstOpBLevel,
  kModDstOpCLevel,
  kModDstOpDLevel,
  kModDstOpAPhase,
  kModDstOpBPhase,
  kModDstOpCPhase,
  kModDstOpDPhase,
  kModDstOpDFeedback,
  kModDstFMAmount,
  kModDstCutoff,
  kModDstResonance,
  kModDstGlobalPitch,
  kModDstOpAPitch,
  kModDstOpBPitch,
  kModDstOpCPitch,
  kModDstOpDPitch,
  kNumModDestinations
};
