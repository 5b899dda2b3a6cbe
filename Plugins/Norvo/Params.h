/*
 * Fixes the numbers by which the plugin addresses its parameters and list values. The order of
 * EParams is also part of the preset format: SavePreset writes one entry per index and LoadPreset
 * applies entry i to parameter i, so moving an index would change what existing files mean. The
 * value enums are tied by position to the texts in Params.cpp, and their numbers are saved as
 * well.
 */
#pragma once

// Parameter indices and the value lists of the enumerated parameters. Values
// travel in each parameter's own units (percent 0..100, ms, Hz, dB, degrees,
// semitones, enumerator values); the engine's setter converts them once.

constexpr int kNumOperators = 4;
// RandomizePreset adds an Operator A index to a multiple of this, so the four operator blocks must
// list the same parameters in the same order.
constexpr int kParamsPerOperator = 8; // operator n's parameter k is 8 * n + k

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
  kParamAlgorithm,
  kParamFeedback,
  kParamFMAmount,
  kParamFilterType,
  kParamFilterCutoff,
  kParamFilterResonance,
  kParamFilterVelSense,
  // InitLfo counts offsets 0 to 5 from here and from kParamLfo2Waveform, so both blocks must keep
  // this order.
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
  // A new parameter belongs after this one. A file with fewer entries leaves the remaining
  // parameters at their current values, unless LoadPreset sets them by version as it does for this
  // one.
  kParamTranspose,
  kNumParams
};

static_assert(kNumParams == 101);
static_assert(kParamOpDLevel == kNumOperators * kParamsPerOperator - 1);
// Eight slots of three fill 51 to 74; a shift in the middle of the list fails here even if the
// total stays 101.
static_assert(kParamMod8Amount == 74 && kParamTranspose == 100);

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
  // RandomizePreset normalises a waveform by dividing by 14.0, which is this count less one, so a
  // longer list needs a new divisor there.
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
  // Levels, phases and pitches each run from operator A to D without gaps: level is 1 + op, phase
  // 5 + op and pitch 14 + op.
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
