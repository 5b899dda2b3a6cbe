/*
 * Gives the plugin's 101 parameters their names, ranges, defaults, steps and display texts.
 * InitParameter creates the sound model first and then defines the parameters, leaving operators,
 * LFOs and modulation slots to one helper each. The helpers reach their parameters as a base index
 * plus a fixed offset, so they depend on the order of EParams. ApplyInitSound goes back to the
 * defaults set here, both for the Init sound and before a random patch.
 */
#include <cstdio>

#include "Norvo.h"
#include "ShapePowCurve.h"

using iplug::IParam;

namespace
{
const char* const kOperatorNames[kNumOperators] = {"Operator A", "Operator B", "Operator C", "Operator D"};

// Labels the whole percent steps of a mix parameter as dry/wet. It expects a range of 0 to 100,
// which its four callers set just before. A value of 30 reads "70/30", and 0 reads "100/0".
void AddDryWetTexts(IParam* param)
{
  for (int v = 0; v <= 100; ++v)
  {
    char text[16];
    std::snprintf(text, sizeof(text), "%i/%i", 100 - v, v);
    param->SetDisplayText(v, text);
  }
}

void InitOperator(Norvo& plug, int op)
{
  // For Operator C, op is 2 and base is 16, so base + 7 is 23, the index of kParamOpCLevel.
  const int base = op * kParamsPerOperator;
  const char* group = "Operator";
  char name[64];
  // Each call overwrites the one shared buffer and returns its address, so two calls within one
  // statement would yield the same text twice.
  auto named = [&](const char* what) {
    std::snprintf(name, sizeof(name), "%s %s", kOperatorNames[op], what);
    return name;
  };
  // The texts are variable arguments and carry no count: there must be kNumOpWaveforms of them,
  // 15, in the order of EOpWaveform. With one too few, InitEnum would read an argument that was
  // not passed.
  plug.GetParam(base + 0)->InitEnum(named("Waveform"), kWaveSine, kNumOpWaveforms, "WAVEFORM", 0, group, "Sine",
                                    "Saw", "Square", "Triangle", "TX W2", "TX W3", "TX W4", "TX W5", "TX W6",
                                    "TX W7", "TX W8", "TX W9", "TX W10", "TX W11", "TX W12");
  plug.GetParam(base + 1)->InitBool(named("Inverse Waveform"), false, "", 0, group);
  plug.GetParam(base + 2)->InitDouble(named("Ratio"), 1.0, 0.0, 32.0, 0.0001, "", 0, group);
  plug.GetParam(base + 3)->InitDouble(named("Offset"), 0.0, 0.0, 9999.0, 0.01, "Hz", 0, group);
  plug.GetParam(base + 4)->InitInt(named("Phase"), 0, 0, 180, "deg", 0, group);
  plug.GetParam(base + 5)->InitInt(named("Velocity > Frequency"), 0, -100, 100, "%", 0, group);
  plug.GetParam(base + 6)->InitInt(named("Velocity Sense"), 0, 0, 100, "", 0, group);
  // Only Operator A starts with a level. RandomizePreset draws levels for B to D, so A keeps this
  // 100 there.
  plug.GetParam(base + 7)->InitInt(named("Level"), op == 0 ? 100 : 0, 0, 100, "", 0, group);
}

void InitLfo(Norvo& plug, int lfo)
{
  const int base = lfo == 0 ? kParamLfo1Waveform : kParamLfo2Waveform;
  const char* lfoName = lfo == 0 ? "LFO 1" : "LFO 2";
  char name[64];
  auto named = [&](const char* what) {
    std::snprintf(name, sizeof(name), "%s %s", lfoName, what);
    return name;
  };
  plug.GetParam(base + 0)->InitEnum(named("Waveform"), kLfoSine, kNumLfoWaveforms, "WAVEFORM", 0, "", "Sine", "Saw",
                                    "Square", "Triangle", "S & H", "Perlin");
  plug.GetParam(base + 1)->InitFrequency(named("Rate"), 0.25, 0.01, 50.0, 0.01, 0, "LFO");
  // Has the same name as the rate in Hz above, so only the index tells the two apart. The default
  // is a position in the list: 10 is "1/8T" for LFO 1, 7 is "1/4T" for LFO 2.
  plug.GetParam(base + 2)->InitEnum(named("Rate"), lfo == 0 ? 10 : 7, 16, "", IParam::kFlagStepped, "", "8/1",
                                    "4/1", "2/1", "1/1", "1/2", "1/4D", "1/4", "1/4T", "1/8D", "1/8", "1/8T",
                                    "1/16D", "1/16", "1/16T", "1/32", "1/64");
  plug.GetParam(base + 3)->InitBool(named("Sync"), true, "", 0, lfoName);
  plug.GetParam(base + 4)->InitBool(named("Free"), false, "", 0, lfoName);
  // The cubic curve gives short delays more of the control's travel: the middle position is 0.125
  // * 5000 = 625 ms.
  plug.GetParam(base + 5)->InitDouble(named("Delay"), 0.0, 0.0, 5000.0, 1.0, "ms", 0, "LFO",
                                      IParam::ShapePowCurve(3.0));
}

// Takes slots 0 to 7, while the names count from 1. Slot 7 has base 51 + 21 = 72 and ends at 74,
// kParamMod8Amount.
void InitModSlot(Norvo& plug, int slot)
{
  const int base = kParamMod1Source + 3 * slot;
  char name[64];
  auto named = [&](const char* what) {
    std::snprintf(name, sizeof(name), "Mod %d %s", slot + 1, what);
    return name;
  };
  plug.GetParam(base + 0)->InitEnum(named("Source"), kModSrcNone, kNumModSources, "SOURCE", 0, "", "-",
                                    "Mod Env 1", "Mod Env 2", "LFO 1", "LFO 2", "Modwheel", "Aftertouch",
                                    "MPE Pressure", "MPE Timbre");
  plug.GetParam(base + 1)->InitEnum(named("Destination"), kModDstNone, kNumModDestinations, "DESTINATION", 0, "",
                                    "-", "Op A Level", "Op B Level", "Op C Level", "Op D Level", "Op A Phase",
                                    "Op B Phase", "Op C Phase", "Op D Phase", "Op D Feedback", "FM Amount",
                                    "Cutoff", "Resonance", "Global Pitch", "Op A Pitch", "Op B Pitch",
                                    "Op C Pitch", "Op D Pitch");
  // This is a different type from the IParam::ShapePowCurve used for the LFO delay. The range runs
  // through zero, and IParam's curve would put the middle position at -100 + 0.125 * 200 = -75.
  plug.GetParam(base + 2)->InitDouble(named("Amount"), 0.0, -100.0, 100.0, 0.1, "", 0, "Mod", ShapePowCurve(3.0));
}
} // namespace

void Norvo::InitParameter()
{
  // Loading, saving and the Init sound use mGlobalParams without a null check, so this must run
  // before them. A second run would replace the model and the sound in it.
  mGlobalParams = new GlobalParams();

  for (int op = 0; op < kNumOperators; ++op)
    InitOperator(*this, op);

  GetParam(kParamAlgorithm)->InitEnum("FM Algorithm", 0, GlobalParams::kNumAlgorithms, "ALGORITHM", 0, "Algorithm",
                                      "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14",
                                      "15", "16");
  GetParam(kParamFeedback)->InitInt("Feedback (Operator D)", 0, 0, 100, "", 0, "Algorithm");
  GetParam(kParamFMAmount)->InitInt("FM Amount", 100, 0, 100, "", 0, "Algorithm");
  GetParam(kParamFilterType)->InitEnum("Filter Type", kFilterLP6, kNumFilterTypes, "", 0, "Filter",
                                       "Lowpass 6 db/Oct", "Lowpass 12 db/Oct", "Lowpass 18 db/Oct",
                                       "Lowpass 24 db/Oct", "Highpass 12 db/Oct", "Bandpass 12 db/Oct", "Formant A",
                                       "Formant E", "Formant I", "Formant O", "Formant U");
  GetParam(kParamFilterCutoff)->InitDouble("Filter Cutoff", 20000.0, 30.0, 20000.0, 1.0, "Hz", 0, "Filter",
                                           IParam::ShapePowCurve(3.0));
  GetParam(kParamFilterResonance)->InitDouble("Filter Resonance", 0.0, 0.0, 100.0, 1.0);
  GetParam(kParamFilterVelSense)->InitInt("Filter Velocity Sensitivity", 0, 0, 100);

  InitLfo(*this, 0);
  InitLfo(*this, 1);
  for (int slot = 0; slot < 8; ++slot)
    InitModSlot(*this, slot);

  GetParam(kParamChorusStage1)->InitBool("Chorus Stage I", false, "", 0, "Chorus");
  GetParam(kParamChorusStage2)->InitBool("Chorus Stage II", false, "", 0, "Chorus");
  GetParam(kParamChorusDepth)->InitInt("Chorus Mod Depth", 50, 0, 100);
  GetParam(kParamChorusMix)->InitInt("Chorus Mix Dry/Wet", 0, 0, 100);
  AddDryWetTexts(GetParam(kParamChorusMix));
  GetParam(kParamDistortionGain)->InitGain("Distortion Gain", 0.0, 0.0, 24.0, 0.5);
  GetParam(kParamDistortionShape)->InitDouble("Distortion Shape", 0.0, 0.0, 10.0, 0.1);
  GetParam(kParamDistortionMaxVol)->InitGain("Distortion Max Vol", -40.0, -40.0, 0.0, 0.1);
  GetParam(kParamDistortionMix)->InitInt("Distortion Mix Dry/Wet", 0, 0, 100);
  AddDryWetTexts(GetParam(kParamDistortionMix));
  GetParam(kParamDelaySync)->InitBool("Delay Sync", true, "", 0, "Delay");
  // The tempo-synced time is defined before the free time.
  GetParam(kParamDelayTimeSync)->InitEnum("Delay Time", 5, 14, "", IParam::kFlagStepped, "", "1/64", "1/32",
                                          "1/16T", "1/16", "1/16D", "1/8T", "1/8", "1/8D", "1/4T", "1/4", "1/4D",
                                          "1/2", "1/1", "2/1");
  // Shares its name with the synced time. The two are defined in the reverse of their index order,
  // which has no effect because each is addressed by index.
  GetParam(kParamDelayTimeMs)->InitDouble("Delay Time", 200.0, 5.0, 2000.0, 1.0, "ms");
  GetParam(kParamDelayFeedback)->InitInt("Delay Feedback", 30, 0, 100);
  GetParam(kParamDelayWidth)->InitDouble("Delay Ping-Pong Width", 0.0, 0.0, 100.0, 1.0);
  GetParam(kParamDelayMix)->InitInt("Delay Mix Dry/Wet", 0, 0, 100);
  AddDryWetTexts(GetParam(kParamDelayMix));
  GetParam(kParamPitchBendRange)->InitInt("Pitchbend Range", 2, 0, 12, "semitones");
  GetParam(kParamGlideTime)->InitMilliseconds("Note Glide Time", 0.0, 0.0, 500.0);
  GetParam(kParamGain)->InitGain("Gain", 0.0, -70.0, 24.0, 0.5);
  // The flag keeps the host from automating this, but SavePreset and LoadPreset treat it like the
  // other parameters.
  GetParam(kParamMPE)->InitBool("MPE", false, "", IParam::kFlagCannotAutomate, "MPE");
  GetParam(kParamPitchDrift)->InitInt("Pitch Drift", 0, 0, 100);
  GetParam(kParamMonophonic)->InitBool("Monophonic Mode", false, "", 0, "Output");
  GetParam(kParamVintageDAC)->InitBool("Vintage DAC Emulation", false, "", 0, "Output");
  // LoadPreset sets the four reverb parameters to 0 for files below kVersion1_3_0, so these
  // defaults of 50 and 30 do not reach the sounds of such files.
  GetParam(kParamReverbReflection)->InitInt("Reverb Reflection", 50, 0, 100);
  GetParam(kParamReverbPredelay)->InitInt("Reverb Predelay", 0, 0, 200, "ms");
  GetParam(kParamReverbHFDamping)->InitInt("Reverb HF Damping", 30, 0, 100);
  GetParam(kParamReverbMix)->InitInt("Reverb Mix Dry/Wet", 0, 0, 100);
  AddDryWetTexts(GetParam(kParamReverbMix));
  GetParam(kParamTranspose)->InitInt("Transpose", 0, -24, 24, "semitones");
}
