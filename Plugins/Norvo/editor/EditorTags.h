#pragma once
// The tags by which code finds the editor's controls, and the tags of the menu items.

#include "model/EnvelopeParameter.h"

/** Control tags. Operator n's controls take the block 9 x n + 2 ... 9 x n + 10, in the order of
 *  that operator's parameters 8 x n + 0 ... 8 x n + 7, then the envelope editor. */
enum EControlTags
{
  kCtrlTagOperatorTabs = 1,
  kCtrlTagOpAWaveform = 2,
  kCtrlTagOpAInverse,
  kCtrlTagOpARatio,
  kCtrlTagOpAOffset,
  kCtrlTagOpAPhase,
  kCtrlTagOpAVelToFreq,
  kCtrlTagOpAVelSense,
  kCtrlTagOpALevel,
  kCtrlTagOpAEnvelope,
  kCtrlTagOpBWaveform = 11,
  kCtrlTagOpBInverse,
  kCtrlTagOpBRatio,
  kCtrlTagOpBOffset,
  kCtrlTagOpBPhase,
  kCtrlTagOpBVelToFreq,
  kCtrlTagOpBVelSense,
  kCtrlTagOpBLevel,
  kCtrlTagOpBEnvelope,
  kCtrlTagOpCWaveform = 20,
  kCtrlTagOpCInverse,
  kCtrlTagOpCRatio,
  kCtrlTagOpCOffset,
  kCtrlTagOpCPhase,
  kCtrlTagOpCVelToFreq,
  kCtrlTagOpCVelSense,
  kCtrlTagOpCLevel,
  kCtrlTagOpCEnvelope,
  kCtrlTagOpDWaveform = 29,
  kCtrlTagOpDInverse,
  kCtrlTagOpDRatio,
  kCtrlTagOpDOffset,
  kCtrlTagOpDPhase,
  kCtrlTagOpDVelToFreq,
  kCtrlTagOpDVelSense,
  kCtrlTagOpDLevel,
  kCtrlTagOpDEnvelope,
  kCtrlTagOperatorLink = 38,
  kCtrlTagAlgorithm = 39,
  kCtrlTagFeedback = 40,
  kCtrlTagFMAmount = 41,
  kCtrlTagFilterCutoff = 42,
  kCtrlTagFilterResonance = 43,
  kCtrlTagFilterVelSense = 44,
  kCtrlTagModEnvTabs = 46,
  kCtrlTagModEnv1 = 47,
  kCtrlTagModEnv2 = 48,
  kCtrlTagLfoTabs = 49,
  kCtrlTagLfo1Sync = 50,
  kCtrlTagLfo1Free = 51,
  kCtrlTagLfo1RateSync = 52,
  kCtrlTagLfo1RateHz = 53,
  kCtrlTagLfo1Delay = 54,
  kCtrlTagLfo2RateSync = 57,
  kCtrlTagLfo2RateHz = 58,
  kCtrlTagModMatrixPages = 60,
  kCtrlTagWaveformDisplay = 61,
  kCtrlTagDelayTimeMs = 62,
  kCtrlTagDelayTimeSync = 63,
  kCtrlTagPitchWheel = 64,
  kCtrlTagModWheel = 65,
  kCtrlTagKeyboard = 66,
  kCtrlTagTranspose = 67,
  kCtrlTagPitchBendRange = 68,
  kCtrlTagDelayReverbTabs = 69,
  kCtrlTagReverbReflection = 70,
  kCtrlTagPresetPrevious = 1001,
  kCtrlTagPresetName = 1002,
  kCtrlTagPresetNext = 1003,
};

constexpr int kCtrlTagsPerOperator = 9;

/** The tag of operator op's control k (2 waveform ... 10 envelope editor). */
constexpr int OperatorCtrlTag(int op, int k) { return kCtrlTagsPerOperator * op + k; }

/** The envelope editors' tags in Envelope order (operators A-D, modulation envelopes 1 and 2). */
constexpr int kEnvelopeCtrlTags[kNumEnvelopes] = {kCtrlTagOpAEnvelope, kCtrlTagOpBEnvelope, kCtrlTagOpCEnvelope,
                                                  kCtrlTagOpDEnvelope, kCtrlTagModEnv1,     kCtrlTagModEnv2};

/** Tags of the main menu's items; separators and the "UI Size" entry carry -1. */
enum EMainMenuTags
{
  kMenuInitPreset = 0,
  kMenuRandomizePreset = 1,
  kMenuImportSysex = 2,
  kMenuSavePreset = 4,
  kMenuToggleKeyboard = 8,
  kMenuUserManual = 9,
  kMenuUISize80 = 10,
  kMenuUISize90,
  kMenuUISize100,
  kMenuUISize110,
  kMenuUISize125,
  kMenuUISize150,
  kMenuUISize175,
  kMenuUISize200,
};

constexpr int kNumUISizes = kMenuUISize200 - kMenuUISize80 + 1;

/** Tags of the six envelope menus' items. The copy items carry 0 to 39; in envelope e's
 *  "Envelope Presets" submenu the save item carries kMenuSaveEnvelope + e and every preset
 *  item kMenuLoadEnvelope + e. */
enum EEnvelopeMenuTags
{
  kMenuCopyAToOpEnvB = 0,
  kMenuCopyAToOpEnvC,
  kMenuCopyAToOpEnvD,
  kMenuCopyAToModEnv1,
  kMenuCopyAToModEnv2,
  kMenuCopyAToAllOpEnvs,
  kMenuCopyAToAllModEnvs,
  kMenuCopyBToOpEnvA,
  kMenuCopyBToOpEnvC,
  kMenuCopyBToOpEnvD,
  kMenuCopyBToModEnv1,
  kMenuCopyBToModEnv2,
  kMenuCopyBToAllOpEnvs,
  kMenuCopyBToAllModEnvs,
  kMenuCopyCToOpEnvA,
  kMenuCopyCToOpEnvB,
  kMenuCopyCToOpEnvD,
  kMenuCopyCToModEnv1,
  kMenuCopyCToModEnv2,
  kMenuCopyCToAllOpEnvs,
  kMenuCopyCToAllModEnvs,
  kMenuCopyDToOpEnvA,
  kMenuCopyDToOpEnvB,
  kMenuCopyDToOpEnvC,
  kMenuCopyDToModEnv1,
  kMenuCopyDToModEnv2,
  kMenuCopyDToAllOpEnvs,
  kMenuCopyDToAllModEnvs,
  kMenuCopyMod1ToOpEnvA,
  kMenuCopyMod1ToOpEnvB,
  kMenuCopyMod1ToOpEnvC,
  kMenuCopyMod1ToOpEnvD,
  kMenuCopyMod1ToModEnv2,
  kMenuCopyMod1ToAllOpEnvs,
  kMenuCopyMod2ToOpEnvA,
  kMenuCopyMod2ToOpEnvB,
  kMenuCopyMod2ToOpEnvC,
  kMenuCopyMod2ToOpEnvD,
  kMenuCopyMod2ToModEnv1,
  kMenuCopyMod2ToAllOpEnvs,
  kMenuSaveEnvelope = 40,
  kMenuLoadEnvelope = 46,
};
