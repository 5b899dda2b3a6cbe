/*
 * Builds complete plug-in instances on a fixture that supplies the settings folder, and checks
 * what they expose to a host and to the editor. Presets have to be on disk before construction,
 * because the starting preset is chosen there. Oscillator tables and their instance counters are
 * static and shared by the whole process, so those tests compare against counts taken at their
 * start. The parameter tests check the instance twice, once against literal values written here
 * and once against the program's own definition table.
 */
#include <atomic>
#include <fstream>
#include <cmath>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "NorvoTestSupport.h"
#include "dsp/NorvoDSP.h"
#include "dsp/SimpleOsc.h"
#include "dsp/WaveTableOsc.h"
#include "dsp/Waveform.h"
#include "model/ParamTable.h"
#include "presets/PresetJson.h"

using iplug::IParam;

using NorvoInstance = SettingsFolderTest;

TEST_F(NorvoInstance, Configuration)
{
  auto plug = MakeInstance();
  // The bundle test sees 102 parameters in the host for the same plug-in, because the bypass is
  // added to these 101.
  EXPECT_EQ(plug->NParams(), 101);
  EXPECT_EQ(plug->NPresets(), 1);
  EXPECT_STREQ(plug->GetChannelIOStr(), "0-2");
  EXPECT_EQ(plug->MaxNChannels(false), 0);
  EXPECT_EQ(plug->MaxNChannels(true), 2);
  EXPECT_STREQ(plug->GetPluginName(), "Norvo");
  EXPECT_STREQ(plug->GetProductName(), "Norvo");
  EXPECT_STREQ(plug->GetMfrName(), "Tallowerk");
  // The version is packed as major, minor and patch, with 8 bits each for the last two: 1.4.0
  // gives 0x10400.
  EXPECT_EQ(plug->GetPluginVersion(), 0x10400);
  WDL_String version;
  plug->GetPluginVersionStr(version);
  EXPECT_STREQ(version.Get(), "v1.4.0");
  // This identifier and the manufacturer code below also form the last eight bytes of the class ID
  // in the bundle test. VST3 hosts find a plug-in by its class ID, so changing either one cuts
  // saved projects off from it.
  EXPECT_EQ(plug->GetUniqueID(), 0x4B67724F);
  EXPECT_EQ(plug->GetMfrID(), ('T' << 24) | ('l' << 16) | ('w' << 8) | 'k');
  EXPECT_EQ(plug->GetLatency(), 0);
  EXPECT_TRUE(plug->DoesMIDIIn());
  EXPECT_TRUE(plug->DoesMIDIOut());
  EXPECT_TRUE(plug->DoesMPE());
  EXPECT_TRUE(plug->DoesStateChunks());
  EXPECT_TRUE(plug->IsInstrument());
  EXPECT_TRUE(plug->HasUI());
  // The editor may scale from a third to three times its 1011 by 718 design size: 1011 / 3 = 337
  // and 1011 * 3 = 3033, while 718 / 3 is cut to 239 and 718 * 3 = 2154.
  EXPECT_EQ(plug->GetMinEditorWidth(), 337);
  EXPECT_EQ(plug->GetMaxEditorWidth(), 3033);
  EXPECT_EQ(plug->GetMinEditorHeight(), 239);
  EXPECT_EQ(plug->GetMaxEditorHeight(), 2154);
  EXPECT_FALSE(plug->GetHostResize());
  const iplug::Config config = Norvo::MakeConfig();
  EXPECT_EQ(config.plugWidth, 1011);
  EXPECT_EQ(config.plugHeight, 718);
}

TEST_F(NorvoInstance, StartsWithTheInitPresetWhenThePresetFolderIsMissingOrEmpty)
{
  // The first pass has no preset folder at all; the second has one whose sole category is empty.
  // Both must end in the same state.
  for (bool makePresetFolder : {false, true})
  {
    if (makePresetFolder)
      std::filesystem::create_directories(mSettingsDir / "Presets" / "Empty category");
    auto plug = MakeInstance();
    EXPECT_STREQ(plug->mPresetName.Get(), "Init");
    EXPECT_STREQ(plug->mPresetCategory.Get(), "");
    // Index 0 is also what a real first preset gets, so the name and the empty category are what
    // identify the built-in sound.
    EXPECT_EQ(plug->mPresetIndex, 0);
    EXPECT_STREQ(plug->GetPresetName(), "Init");
    EXPECT_FALSE(plug->mStateRestored);
    EXPECT_FALSE(plug->mOperatorLink);
    ASSERT_NE(plug->mDSP, nullptr);
    ASSERT_NE(plug->mGlobalParams, nullptr);
    ASSERT_NE(plug->mDiskPresetManager, nullptr);
    // The DSP and the plug-in must hold the same model object, or edits made on one side would
    // never be heard on the other.
    EXPECT_EQ(plug->mDSP->mGlobalParams, plug->mGlobalParams);
    EXPECT_EQ(plug->mGlobalParams->mOp[0].mLevel, 1.f);
    EXPECT_EQ(plug->mGlobalParams->mOp[1].mLevel, 0.f);
    for (int e = 0; e < kNumEnvelopes; ++e)
      EXPECT_EQ(plug->mGlobalParams->GetEnvelope(e)->NumStages(), 3);
    // Compared exactly, without a tolerance: the starting sound must leave each parameter at its
    // default.
    for (int i = 0; i < kNumParams; ++i)
      EXPECT_EQ(plug->GetParam(i)->Value(), plug->GetParam(i)->GetDefault()) << i;
    // The preset slot holds the Init state.
    iplug::IByteChunk state;
    plug->SerializeState(state);
    ASSERT_NE(plug->GetPresetChunk(), nullptr);
    EXPECT_TRUE(plug->GetPresetChunk()->IsEqual(state));
  }
}

TEST_F(NorvoInstance, EnvelopeCurveTablesAreBuiltOncePerProcess)
{
  auto first = MakeInstance();
  EXPECT_TRUE(EnvelopeStageParameter::mInit);
  // Rising ends at 1 in entry 128000 and falling starts at 1 in entry 0, so an unfilled table
  // fails at one of these points.
  EXPECT_EQ(EnvelopeStageParameter::PowTableRising[128000], 1.f);
  EXPECT_EQ(EnvelopeStageParameter::PowTableFalling[0], 1.f);

  // A later instance finds the tables built and leaves them alone.
  const float kept = EnvelopeStageParameter::PowTableRising[5];
  // The planted value would be overwritten if the second construction filled the tables again.
  EnvelopeStageParameter::PowTableRising[5] = 42.f;
  auto second = MakeInstance();
  EXPECT_EQ(EnvelopeStageParameter::PowTableRising[5], 42.f);
  // The table outlives this test, so the true value has to go back before other tests use it.
  EnvelopeStageParameter::PowTableRising[5] = kept;
}

TEST_F(NorvoInstance, InstancesCountAndReleaseTheSharedTables)
{
  // Other instances may be alive in the process, so the counters are compared with these starting
  // values and not with zero.
  const int waveBefore = WaveTableOsc::mNumInstances;
  const int lfoBefore = SimpleOsc::mNumInstances;
  {
    auto a = MakeInstance();
    // Read after the first instance exists, because that one may have had to build the tables
    // itself.
    const int builds = WaveTableOsc::BuildCount();
    auto b = MakeInstance();
    EXPECT_EQ(WaveTableOsc::BuildCount(), builds); // the second instance shares the tables
    EXPECT_EQ(WaveTableOsc::mNumInstances, waveBefore + 2);
    EXPECT_EQ(SimpleOsc::mNumInstances, lfoBefore + 2);
    EXPECT_TRUE(WaveTableOsc::mInit);
  }
  EXPECT_EQ(WaveTableOsc::mNumInstances, waveBefore);
  EXPECT_EQ(SimpleOsc::mNumInstances, lfoBefore);
  // The tables go away with the last instance, which can be observed only if none was alive before
  // the test. A new instance must then build them again.
  if (waveBefore == 0)
  {
    EXPECT_FALSE(WaveTableOsc::mInit);
    auto again = MakeInstance();
    EXPECT_TRUE(WaveTableOsc::mInit);
  }
}

TEST_F(NorvoInstance, ConcurrentConstructionAndDestructionKeepTheCountsRight)
{
  const int waveBefore = WaveTableOsc::mNumInstances;
  const int lfoBefore = SimpleOsc::mNumInstances;
  std::atomic<int> made{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
  {
    // Each thread builds and destroys three instances with no lock of its own, so the shared
    // counters and tables have to be guarded inside construction and destruction. The threads
    // touch nothing else in common but the atomic counter.
    threads.emplace_back([&made] {
      for (int i = 0; i < 3; ++i)
      {
        Norvo* plug = MakeNorvo(iplug::InstanceInfo{});
        if (plug)
          ++made;
        // Deleting null does nothing, so a failed construction shows up as a total below 12 and
        // not as a crash.
        delete plug;
      }
    });
  }
  // All threads must have finished before the counters are read, since an instance still alive
  // would raise them.
  for (std::thread& t : threads)
    t.join();
  EXPECT_EQ(made, 12);
  EXPECT_EQ(WaveTableOsc::mNumInstances, waveBefore);
  EXPECT_EQ(SimpleOsc::mNumInstances, lfoBefore);
}

TEST_F(NorvoInstance, ATableSetStillReadAtARateChangeIsFreedOnTheMainThreadLater)
{
  auto plug = MakeInstance();
  plug->ResetProcessing(44100.0, 64);
  {
    // The pin lives until the end of this scope. While it is held, the set replaced by the rate
    // change must be retired and not freed, or the reader would be left with dangling tables.
    WaveTablePin reader; // a block of another instance, still reading the 44.1 kHz set
    plug->ResetProcessing(48000.0, 64);
    EXPECT_GE(WaveTableOsc::RetiredCount(), 1);
  }
  // The rate does not change this time, yet the call must still collect what was retired, as the
  // reader is gone.
  plug->ResetProcessing(48000.0, 64); // the activation that follows the set-up
  EXPECT_EQ(WaveTableOsc::RetiredCount(), 0);

  {
    // Here the pin ends without another reset on this instance, so the retired set has to wait for
    // the next construction to collect it.
    WaveTablePin reader;
    plug->ResetProcessing(96000.0, 64);
  }
  auto other = MakeInstance(); // instances coming and going collect too
  EXPECT_EQ(WaveTableOsc::RetiredCount(), 0);
  other.reset();
  EXPECT_EQ(WaveTableOsc::RetiredCount(), 0);
}

TEST_F(NorvoInstance, ProcessBlockRendersFiniteOutput)
{
  auto plug = MakeInstance();
  plug->ResetProcessing(48000.0, 64);
  std::vector<double> left(64, 0.5), right(64, -0.5);
  double* outputs[2] = {left.data(), right.data()};
  iplug::IMidiMsg note;
  // Note 60 at velocity 100 with offset 0 starts on the first sample. It is handed over before the
  // buffers are processed, so the block below has a voice to render.
  note.MakeNoteOnMsg(60, 100, 0);
  plug->ProcessMidiMsgFromHost(note);
  plug->ProcessBuffers(outputs, 2, 64);
  for (int i = 0; i < 64; ++i)
  {
    EXPECT_TRUE(std::isfinite(left[i]));
    EXPECT_TRUE(std::isfinite(right[i]));
  }
}

// ---- Parameter table -----------------------------------------------------------------------------

namespace
{
// One expected definition in plain literals. Minimum, maximum, default and step are in the
// parameter's own units, not normalized.
struct ParamCase
{
  int idx;
  const char* name;
  IParam::EParamType type;
  double min, max, defaultValue, step;
  const char* label;
  const char* group;
};

// A sample of the parameters, written independently of the definition table so that an accidental
// change there shows up here. For enumerations the maximum is the last index: 0 to 10 means eleven
// filter types. These defaults are not those of a bare model, which starts with a cutoff of 18000
// where the parameter says 20000.
const ParamCase kParamCases[] = {
  {kParamOpAWaveform, "Operator A Waveform", IParam::kTypeEnum, 0, 14, 0, 1, "WAVEFORM", "Operator"},
  {kParamOpBInverse, "Operator B Inverse Waveform", IParam::kTypeBool, 0, 1, 0, 1, "", "Operator"},
  {kParamOpCRatio, "Operator C Ratio", IParam::kTypeDouble, 0, 32, 1, 0.0001, "", "Operator"},
  {kParamOpDOffset, "Operator D Offset", IParam::kTypeDouble, 0, 9999, 0, 0.01, "Hz", "Operator"},
  {kParamOpAPhase, "Operator A Phase", IParam::kTypeInt, 0, 180, 0, 1, "deg", "Operator"},
  {kParamOpBVelToFreq, "Operator B Velocity > Frequency", IParam::kTypeInt, -100, 100, 0, 1, "%", "Operator"},
  {kParamOpCVelSense, "Operator C Velocity Sense", IParam::kTypeInt, 0, 100, 0, 1, "", "Operator"},
  {kParamOpALevel, "Operator A Level", IParam::kTypeInt, 0, 100, 100, 1, "", "Operator"},
  {kParamOpDLevel, "Operator D Level", IParam::kTypeInt, 0, 100, 0, 1, "", "Operator"},
  {kParamAlgorithm, "FM Algorithm", IParam::kTypeEnum, 0, 15, 0, 1, "ALGORITHM", "Algorithm"},
  {kParamFeedback, "Feedback (Operator D)", IParam::kTypeInt, 0, 100, 0, 1, "", "Algorithm"},
  {kParamFMAmount, "FM Amount", IParam::kTypeInt, 0, 100, 100, 1, "", "Algorithm"},
  {kParamFilterType, "Filter Type", IParam::kTypeEnum, 0, 10, 0, 1, "", "Filter"},
  {kParamFilterCutoff, "Filter Cutoff", IParam::kTypeDouble, 30, 20000, 20000, 1, "Hz", "Filter"},
  {kParamFilterResonance, "Filter Resonance", IParam::kTypeDouble, 0, 100, 0, 1, "", ""},
  {kParamFilterVelSense, "Filter Velocity Sensitivity", IParam::kTypeInt, 0, 100, 0, 1, "", ""},
  {kParamLfo1Waveform, "LFO 1 Waveform", IParam::kTypeEnum, 0, 5, 0, 1, "WAVEFORM", ""},
  {kParamLfo1RateHz, "LFO 1 Rate", IParam::kTypeDouble, 0.01, 50, 0.25, 0.01, "Hz", "LFO"},
  {kParamLfo1RateSync, "LFO 1 Rate", IParam::kTypeEnum, 0, 15, 10, 1, "", ""},
  {kParamLfo2RateSync, "LFO 2 Rate", IParam::kTypeEnum, 0, 15, 7, 1, "", ""},
  {kParamLfo1Sync, "LFO 1 Sync", IParam::kTypeBool, 0, 1, 1, 1, "", "LFO 1"},
  {kParamLfo2Free, "LFO 2 Free", IParam::kTypeBool, 0, 1, 0, 1, "", "LFO 2"},
  {kParamLfo2Delay, "LFO 2 Delay", IParam::kTypeDouble, 0, 5000, 0, 1, "ms", "LFO"},
  {kParamMod1Source, "Mod 1 Source", IParam::kTypeEnum, 0, 8, 0, 1, "SOURCE", ""},
  {kParamMod5Destination, "Mod 5 Destination", IParam::kTypeEnum, 0, 17, 0, 1, "DESTINATION", ""},
  {kParamMod8Amount, "Mod 8 Amount", IParam::kTypeDouble, -100, 100, 0, 0.1, "", "Mod"},
  {kParamChorusStage1, "Chorus Stage I", IParam::kTypeBool, 0, 1, 0, 1, "", "Chorus"},
  {kParamChorusStage2, "Chorus Stage II", IParam::kTypeBool, 0, 1, 0, 1, "", "Chorus"},
  {kParamChorusDepth, "Chorus Mod Depth", IParam::kTypeInt, 0, 100, 50, 1, "", ""},
  {kParamChorusMix, "Chorus Mix Dry/Wet", IParam::kTypeInt, 0, 100, 0, 1, "", ""},
  {kParamDistortionGain, "Distortion Gain", IParam::kTypeDouble, 0, 24, 0, 0.5, "dB", ""},
  {kParamDistortionShape, "Distortion Shape", IParam::kTypeDouble, 0, 10, 0, 0.1, "", ""},
  {kParamDistortionMaxVol, "Distortion Max Vol", IParam::kTypeDouble, -40, 0, -40, 0.1, "dB", ""},
  {kParamDistortionMix, "Distortion Mix Dry/Wet", IParam::kTypeInt, 0, 100, 0, 1, "", ""},
  {kParamDelaySync, "Delay Sync", IParam::kTypeBool, 0, 1, 1, 1, "", "Delay"},
  {kParamDelayTimeMs, "Delay Time", IParam::kTypeDouble, 5, 2000, 200, 1, "ms", ""},
  {kParamDelayTimeSync, "Delay Time", IParam::kTypeEnum, 0, 13, 5, 1, "", ""},
  {kParamDelayFeedback, "Delay Feedback", IParam::kTypeInt, 0, 100, 30, 1, "", ""},
  {kParamDelayWidth, "Delay Ping-Pong Width", IParam::kTypeDouble, 0, 100, 0, 1, "", ""},
  {kParamDelayMix, "Delay Mix Dry/Wet", IParam::kTypeInt, 0, 100, 0, 1, "", ""},
  {kParamPitchBendRange, "Pitchbend Range", IParam::kTypeInt, 0, 12, 2, 1, "semitones", ""},
  {kParamGlideTime, "Note Glide Time", IParam::kTypeDouble, 0, 500, 0, 1, "ms", ""},
  {kParamGain, "Gain", IParam::kTypeDouble, -70, 24, 0, 0.5, "dB", ""},
  {kParamMPE, "MPE", IParam::kTypeBool, 0, 1, 0, 1, "", "MPE"},
  {kParamPitchDrift, "Pitch Drift", IParam::kTypeInt, 0, 100, 0, 1, "", ""},
  {kParamMonophonic, "Monophonic Mode", IParam::kTypeBool, 0, 1, 0, 1, "", "Output"},
  {kParamVintageDAC, "Vintage DAC Emulation", IParam::kTypeBool, 0, 1, 0, 1, "", "Output"},
  {kParamReverbReflection, "Reverb Reflection", IParam::kTypeInt, 0, 100, 50, 1, "", ""},
  {kParamReverbPredelay, "Reverb Predelay", IParam::kTypeInt, 0, 200, 0, 1, "ms", ""},
  {kParamReverbHFDamping, "Reverb HF Damping", IParam::kTypeInt, 0, 100, 30, 1, "", ""},
  {kParamReverbMix, "Reverb Mix Dry/Wet", IParam::kTypeInt, 0, 100, 0, 1, "", ""},
  {kParamTranspose, "Transpose", IParam::kTypeInt, -24, 24, 0, 1, "semitones", ""},
};
} // namespace

TEST_F(NorvoInstance, ParameterDefinitions)
{
  auto plug = MakeInstance();
  for (const ParamCase& c : kParamCases)
  {
    const IParam* p = plug->GetParam(c.idx);
    ASSERT_NE(p, nullptr) << c.idx;
    EXPECT_STREQ(p->GetName(), c.name) << c.idx;
    EXPECT_EQ(p->Type(), c.type) << c.name;
    EXPECT_DOUBLE_EQ(p->GetMin(), c.min) << c.name;
    EXPECT_DOUBLE_EQ(p->GetMax(), c.max) << c.name;
    EXPECT_DOUBLE_EQ(p->GetDefault(), c.defaultValue) << c.name;
    EXPECT_DOUBLE_EQ(p->GetStep(), c.step) << c.name;
    EXPECT_STREQ(p->GetLabel(), c.label) << c.name;
    EXPECT_STREQ(p->GetGroup(), c.group) << c.name;
  }
  // Texts are mostly read at the last index, where a missing or extra entry in a list would show.
  EXPECT_STREQ(plug->GetParam(kParamOpAWaveform)->GetDisplayText(14.0), "TX W12");
  EXPECT_STREQ(plug->GetParam(kParamOpBInverse)->GetDisplayText(1.0), "On");
  EXPECT_STREQ(plug->GetParam(kParamAlgorithm)->GetDisplayText(0.0), "1");
  // Algorithms are numbered from 1 on screen but from 0 in the value, so 15 reads "16".
  EXPECT_STREQ(plug->GetParam(kParamAlgorithm)->GetDisplayText(15.0), "16");
  EXPECT_STREQ(plug->GetParam(kParamFilterType)->GetDisplayText(10.0), "Formant U");
  EXPECT_STREQ(plug->GetParam(kParamLfo2Waveform)->GetDisplayText(4.0), "S & H");
  // The LFO and delay divisions are separate lists, and their indices cannot be exchanged: "1/8T"
  // is 10 here but 5 for the delay.
  EXPECT_STREQ(plug->GetParam(kParamLfo1RateSync)->GetDisplayText(10.0), "1/8T");
  EXPECT_STREQ(plug->GetParam(kParamLfo2RateSync)->GetDisplayText(7.0), "1/4T");
  EXPECT_STREQ(plug->GetParam(kParamDelayTimeSync)->GetDisplayText(5.0), "1/8T");
  EXPECT_STREQ(plug->GetParam(kParamDelayTimeSync)->GetDisplayText(13.0), "2/1");
  EXPECT_STREQ(plug->GetParam(kParamMod3Source)->GetDisplayText(8.0), "MPE Timbre");
  EXPECT_STREQ(plug->GetParam(kParamMod3Destination)->GetDisplayText(17.0), "Op D Pitch");
  EXPECT_TRUE(plug->GetParam(kParamLfo1RateSync)->GetStepped());
  EXPECT_TRUE(plug->GetParam(kParamDelayTimeSync)->GetStepped());
}

// Holds the layout by which a parameter's index can be computed as 8 * operator + offset. Operator
// C's offset, for example, is 8 * 2 + 3 = 19. Inserting a parameter inside one block would shift
// the later ones.
TEST_F(NorvoInstance, OperatorBlocksRepeatEveryEightIndices)
{
  auto plug = MakeInstance();
  const char* letters[] = {"A", "B", "C", "D"};
  const char* suffixes[] = {"Waveform", "Inverse Waveform", "Ratio", "Offset", "Phase", "Velocity > Frequency",
                            "Velocity Sense", "Level"};
  for (int op = 0; op < 4; ++op)
  {
    for (int k = 0; k < 8; ++k)
    {
      const IParam* p = plug->GetParam(8 * op + k);
      const std::string name = std::string("Operator ") + letters[op] + " " + suffixes[k];
      EXPECT_EQ(name, p->GetName());
      // The level is the exception: operator A starts at 100 and the others at 0, so that one
      // operator sounds by default.
      if (k != 7)
      {
        EXPECT_EQ(p->GetDefault(), plug->GetParam(k)->GetDefault()) << name;
      }
      EXPECT_EQ(p->GetMax(), plug->GetParam(k)->GetMax()) << name;
    }
  }
}

TEST_F(NorvoInstance, LfosDifferOnlyInNamesGroupsAndDefaultDivision)
{
  auto plug = MakeInstance();
  for (int k = 0; k < 6; ++k)
  {
    const IParam* a = plug->GetParam(kParamLfo1Waveform + k);
    const IParam* b = plug->GetParam(kParamLfo2Waveform + k);
    std::string nameA = a->GetName(), nameB = b->GetName();
    // The first five characters are "LFO 1" or "LFO 2"; overwriting them with a common prefix
    // leaves the rest of the names to compare.
    nameA.replace(0, 5, "LFO x");
    nameB.replace(0, 5, "LFO x");
    EXPECT_EQ(nameA, nameB);
    EXPECT_EQ(a->GetMin(), b->GetMin());
    EXPECT_EQ(a->GetMax(), b->GetMax());
    EXPECT_EQ(a->GetStep(), b->GetStep());
    EXPECT_EQ(a->GetFlags(), b->GetFlags());
    EXPECT_EQ(a->DisplayType(), b->DisplayType());
    // Offset 2 is the tempo division, which defaults to 10 for the first LFO and 7 for the second.
    if (k != 2)
    {
      EXPECT_EQ(a->GetDefault(), b->GetDefault()) << k;
    }
  }
}

// Checks both directions: the MPE switch must refuse automation and the other hundred parameters
// must allow it.
TEST_F(NorvoInstance, OnlyMPECannotBeAutomated)
{
  auto plug = MakeInstance();
  for (int i = 0; i < kNumParams; ++i)
    EXPECT_EQ(plug->GetParam(i)->GetCanAutomate(), i != kParamMPE) << i;
}

TEST_F(NorvoInstance, ShapesOfAmountsCutoffAndDelay)
{
  auto plug = MakeInstance();
  const IParam* amount = plug->GetParam(kParamMod2Amount);
  EXPECT_EQ(amount->DisplayType(), IParam::kDisplayExp);
  EXPECT_DOUBLE_EQ(amount->FromNormalized(0.5), 0.0);
  EXPECT_DOUBLE_EQ(amount->FromNormalized(0.0), -100.0);
  EXPECT_DOUBLE_EQ(amount->FromNormalized(1.0), 100.0);
  // The curve is cubic on both sides of the centre. At 0.75 the position is halfway from centre to
  // maximum, and 0.5 cubed is 0.125, which gives 12.5 of 100. At 0.25 the same distance gives
  // -12.5.
  EXPECT_NEAR(amount->FromNormalized(0.75), 12.5, 1e-9);
  EXPECT_NEAR(amount->FromNormalized(0.25), -12.5, 1e-9);
  EXPECT_DOUBLE_EQ(amount->ToNormalized(-100.0), 0.0);
  EXPECT_DOUBLE_EQ(amount->ToNormalized(100.0), 1.0);
  EXPECT_NEAR(amount->ToNormalized(12.5), 0.75, 1e-9);
  // An amount of zero must sit exactly in the middle, or an untouched modulation slot would not
  // rest at the centre of its control.
  EXPECT_DOUBLE_EQ(amount->GetDefault(true), 0.5);

  const IParam* cutoff = plug->GetParam(kParamFilterCutoff);
  EXPECT_DOUBLE_EQ(cutoff->GetDefault(true), 1.0);
  // The cutoff is cubic from its minimum: halfway gives 30 + 0.125 * 19970 = 2526.25 Hz. The
  // tolerance of 1 covers rounding to the 1 Hz step.
  EXPECT_NEAR(cutoff->FromNormalized(0.5), 30.0 + 0.125 * (20000.0 - 30.0), 1.0);

  const IParam* rate = plug->GetParam(kParamLfo1RateHz);
  // The rate is logarithmic, so the midpoint is the geometric mean of the limits: the square root
  // of 0.01 * 50 is about 0.707 Hz.
  EXPECT_NEAR(rate->FromNormalized(0.5), std::sqrt(0.01 * 50.0), 0.01);
}

TEST_F(NorvoInstance, MixParametersShowDryWetTexts)
{
  auto plug = MakeInstance();
  for (int idx : {kParamChorusMix, kParamDistortionMix, kParamDelayMix, kParamReverbMix})
  {
    const IParam* p = plug->GetParam(idx);
    // Whole percentages from 0 to 100 inclusive make 101 texts, with the dry share first: 30 reads
    // "70/30".
    EXPECT_EQ(p->NDisplayTexts(), 101);
    EXPECT_STREQ(p->GetDisplayText(0.0), "100/0");
    EXPECT_STREQ(p->GetDisplayText(30.0), "70/30");
    EXPECT_STREQ(p->GetDisplayText(100.0), "0/100");
    // A set drops duplicates, so its size reaches 101 only if no two mix values share a text.
    std::set<std::string> texts;
    for (int v = 0; v <= 100; ++v)
      texts.insert(p->GetDisplayText(v));
    EXPECT_EQ(texts.size(), 101u);
  }
}

// The instance's parameters carry everything the table gives, texts included.
TEST_F(NorvoInstance, EveryParameterIsDefinedAsTheTableSays)
{
  auto plug = MakeInstance();
  for (int i = 0; i < kNumParams; ++i)
  {
    const ParamDef& d = GetParamDef(i);
    const IParam* p = plug->GetParam(i);
    SCOPED_TRACE(d.mName);
    // The table must be ordered by parameter index, since lookups by position and the stored index
    // have to agree.
    EXPECT_EQ(d.mIndex, i);
    EXPECT_EQ(d.mName, p->GetName());
    // Kinds other than enumeration, switch and integer all become doubles, the frequency kind
    // among them.
    EXPECT_EQ(p->Type(), d.mKind == EParamKind::kEnum   ? IParam::kTypeEnum
                         : d.mKind == EParamKind::kBool ? IParam::kTypeBool
                         : d.mKind == EParamKind::kInt  ? IParam::kTypeInt
                                                        : IParam::kTypeDouble);
    EXPECT_EQ(p->GetMin(), d.mMin);
    EXPECT_EQ(p->GetMax(), d.mMax);
    EXPECT_EQ(p->GetDefault(), d.mDefault);
    EXPECT_EQ(p->GetStep(), d.mStep);
    EXPECT_STREQ(p->GetLabel(), d.mLabel);
    EXPECT_STREQ(p->GetGroup(), d.mGroup);
    // The framework adds "stepped" to every enumerated, switch and integer parameter.
    EXPECT_EQ(p->GetFlags() | IParam::kFlagStepped, d.mFlags | IParam::kFlagStepped);
    // The comparison above masks the stepped flag on both sides, so a parameter that the table
    // marks as stepped is checked separately here.
    if (d.mFlags & IParam::kFlagStepped)
    {
      EXPECT_TRUE(p->GetStepped());
    }
    // A frequency parameter has a curved display even when its table shape says linear, so its
    // kind has to be tested as well.
    const bool linear = d.mShape == EParamShape::kLinear && d.mKind != EParamKind::kFrequency;
    EXPECT_EQ(p->DisplayType() == IParam::kDisplayLinear, linear);
    if (d.mDryWetTexts)
    {
      ASSERT_EQ(p->NDisplayTexts(), 101);
      for (int v = 0; v <= 100; ++v)
        EXPECT_EQ(DryWetText(v), p->GetDisplayText(v));
    }
    else if (d.mKind != EParamKind::kBool)
    {
      // Parameters without texts pass through here too: both counts are then zero and the loop
      // does not run. Switches are left out because their texts are not compared with the table.
      ASSERT_EQ(p->NDisplayTexts(), static_cast<int>(d.mTexts.size()));
      for (size_t v = 0; v < d.mTexts.size(); ++v)
        EXPECT_STREQ(p->GetDisplayText(static_cast<double>(v)), d.mTexts[v]);
    }
  }
}

TEST_F(NorvoInstance, WaveformPreviewFollowsTheModelOnBulkRefresh)
{
  auto plug = MakeInstance();
  ASSERT_NE(plug->mWaveformPreview, nullptr);
  ASSERT_EQ(plug->mWaveformPreview->GetNumPoints(), 408);
  // The points are copied because the pointer leads to the preview's own data, which the refresh
  // may change.
  const std::vector<double> before(plug->mWaveformPreview->GetPoints(), plug->mWaveformPreview->GetPoints() + 408);
  // The model is edited directly, without going through a parameter, so the preview can learn of
  // the new waveform only from the refresh below.
  plug->mGlobalParams->mOp[0].mWaveform = kWaveSquare;
  plug->mGlobalParams->mOp[0].mWaveTableIdx = kWaveSquare;
  plug->UpdateAllCustomControls();
  const double* after = plug->mWaveformPreview->GetPoints();
  int differing = 0;
  // Counts the points that moved by more than rounding noise; over 100 of the 408 must differ for
  // the picture to have really changed.
  for (int i = 0; i < 408; ++i)
    differing += std::fabs(after[i] - before[i]) > 1e-6;
  EXPECT_GT(differing, 100);
}

namespace
{
// Builds a complete preset with values that differ from the defaults, so a test can tell whether
// the file was applied. The name inside is deliberately not the file's name: the instance is
// expected to show the latter.
SynthPreset MakePresetFile(double ratioB, double level)
{
  SynthPreset preset;
  preset.plugin = "Norvo";
  preset.version = PresetJson::kVersion;
  preset.name = "ignored";
  // Entries are added in index order, which lets the lines below reach a parameter by its index.
  // Those not set afterwards stay at 0.
  for (int i = 0; i < kNumParams; ++i)
    preset.parameter.push_back({i, "", 0.0});
  preset.parameter[kParamOpBRatio].value = ratioB;
  preset.parameter[kParamOpALevel].value = level;
  preset.parameter[kParamFMAmount].value = 55.0;
  SynthPresetEnvelope env;
  env.sustain = true;
  env.sustainIndex = 1;
  // Four stages set a loaded envelope apart from the default three. Each stage holds a start
  // level, an end level and a time in milliseconds, and starts at the level where the one before
  // it ended.
  env.stages = {{0.0, 1.0, 10.0}, {1.0, 0.5, 20.0}, {0.5, 0.0, 30.0}, {0.0, 0.0, 40.0}};
  preset.opEnvelopes.assign(4, env);
  preset.modEnvelopes.assign(2, env);
  return preset;
}
} // namespace

TEST_F(NorvoInstance, StartsWithTheFirstPresetOfTheTree)
{
  const std::filesystem::path presets = mSettingsDir / "Presets";
  // The preset inside the category has to come before the one lying directly in the preset folder,
  // and its folder's name becomes the category.
  std::filesystem::create_directories(presets / "Bass");
  ASSERT_TRUE(PresetJson::WriteFile((presets / "Bass" / "Alpha.preset").string(), MakePresetFile(3.5, 80.0)));
  ASSERT_TRUE(PresetJson::WriteFile((presets / "Zeta.preset").string(), MakePresetFile(1.0, 10.0)));

  auto plug = MakeInstance();
  EXPECT_EQ(plug->mPresetIndex, 0);
  EXPECT_STREQ(plug->mPresetName.Get(), "Alpha");
  EXPECT_STREQ(plug->mPresetCategory.Get(), "Bass");
  // 3.5, 80 and 55 are none of the defaults (1, 100 and 100), so they can only have come from the
  // file.
  EXPECT_EQ(plug->GetParam(kParamOpBRatio)->Value(), 3.5);
  EXPECT_EQ(plug->GetParam(kParamOpALevel)->Value(), 80.0);
  EXPECT_EQ(plug->GetParam(kParamFMAmount)->Value(), 55.0);
  for (int e = 0; e < kNumEnvelopes; ++e)
    EXPECT_EQ(plug->mGlobalParams->GetEnvelope(e)->NumStages(), 4);
}

TEST_F(NorvoInstance, FallsBackToInitWhenTheFirstPresetIsRejected)
{
  const std::filesystem::path presets = mSettingsDir / "Presets";
  std::filesystem::create_directories(presets);
  // The temporary stream closes at the end of this statement, so the whole text is on disk before
  // the instance reads the folder.
  std::ofstream(presets / "Broken.preset") << "{ not json";
  // This file is well formed but names another plug-in. Its ratio of 2 and level of 50 differ from
  // the defaults, so the final loop would notice if any of it were applied.
  SynthPreset other = MakePresetFile(2.0, 50.0);
  other.plugin = "Another Product";
  ASSERT_TRUE(PresetJson::WriteFile((presets / "Foreign.preset").string(), other));

  auto plug = MakeInstance();
  EXPECT_STREQ(plug->mPresetName.Get(), "Init");
  EXPECT_EQ(plug->mPresetIndex, 0);
  EXPECT_STREQ(plug->GetPresetName(), "Init");
  for (int i = 0; i < kNumParams; ++i)
    EXPECT_EQ(plug->GetParam(i)->Value(), plug->GetParam(i)->GetDefault()) << i;
}
