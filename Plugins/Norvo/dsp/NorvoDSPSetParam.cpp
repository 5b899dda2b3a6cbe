// NorvoDSP::SetParam: the one entry through which parameter values reach the
// sound. Values arrive in the parameter's own units (ParamTable.h) and are
// converted once here (ParamUnits.h), one function per family of parameters.

#include <algorithm>
#include <cmath>

#include "IMidiMsg.h"
#include "dsp/NorvoDSP.h"
#include "dsp/NorvoVoice.h"
#include "model/ParamUnits.h"
#include "model/Params.h"

// Runs on the caller's thread, but after the first Reset it only posts a command, so the model
// still holds the old value when this returns. ApplyParam then makes the change at the start of a
// later block.
template <typename T>
void NorvoDSP<T>::SetParam(int paramIdx, double value)
{
  // The upper bound matters beyond the switches: index kNumParams is the tempo's place in the
  // overflow table, so a parameter with that index would pass for a tempo. The finite check keeps
  // NaN and infinity away from the integer conversions below.
  if (paramIdx < 0 || paramIdx >= kNumParams || !std::isfinite(value))
    return;
  if (!mHasBeenReset.load(std::memory_order_acquire))
  {
    // Nothing renders yet: apply at once (the reset converts the rate-bound values).
    if (NeedsModelLock(paramIdx))
    {
      // The mutex is recursive, so a thread that already holds the model lock can call the setter
      // without blocking itself.
      std::lock_guard<std::recursive_mutex> lock(mGlobalParams->mMutex);
      ApplyParam(paramIdx, value);
    }
    else
      ApplyParam(paramIdx, value);
    return;
  }
  PostCommand(MakeCommand(paramIdx, value));
}

// True for the parameters whose cases call SetAlgorithm. A new case that calls it, or writes
// mOpOutput, has to be listed here too, or it would change the routing without the lock.
template <typename T>
bool NorvoDSP<T>::NeedsModelLock(int paramIdx) const
{
  // Changes of the routing and carrier gains.
  return (IsOperatorParam(paramIdx) && OperatorParamOf(paramIdx).mField == kOpParamInverse) ||
         paramIdx == kParamAlgorithm || paramIdx == kParamMonophonic;
}

// Expects the caller to hold the model lock whenever NeedsModelLock says so; nothing is locked
// from here down. The range tests rely on the order of the parameter enum: a parameter moved or
// inserted there can land in another family. What matches no range goes to ApplyPlayingParam,
// which ignores indices it doesn't know.
template <typename T>
void NorvoDSP<T>::ApplyParam(int paramIdx, double v)
{
  if (IsOperatorParam(paramIdx))
  {
    const ParamInBlock p = OperatorParamOf(paramIdx);
    ApplyOperatorParam(p.mUnit, p.mField, v);
  }
  else if (IsLfoParam(paramIdx))
  {
    const ParamInBlock p = LfoParamOf(paramIdx);
    ApplyLfoParam(p.mUnit, p.mField, v);
  }
  else if (IsModSlotParam(paramIdx))
  {
    const ParamInBlock p = ModSlotParamOf(paramIdx);
    ApplyModSlotParam(p.mUnit, p.mField, v);
  }
  else if (paramIdx >= kParamAlgorithm && paramIdx <= kParamFilterVelSense)
    ApplySoundParam(paramIdx, v);
  else if (paramIdx >= kParamDelaySync && paramIdx <= kParamDelayMix)
    ApplyDelayParam(paramIdx, v);
  else if ((paramIdx >= kParamChorusStage1 && paramIdx <= kParamDistortionMix) ||
           (paramIdx >= kParamReverbReflection && paramIdx <= kParamReverbMix))
    ApplyEffectParam(paramIdx, v);
  else
    ApplyPlayingParam(paramIdx, v);
}

// k must be 0 to 3. It is not checked here, and it indexes the model's operators, their outputs
// and the smoother's level channels alike.
template <typename T>
void NorvoDSP<T>::ApplyOperatorParam(int k, int field, double v)
{
  GlobalParams& gp = *mGlobalParams;
  OpParams& op = gp.mOp[k];
  switch (field)
  {
    case kOpParamWaveform:
      op.mWaveform = ToInt(v);
      op.mWaveTableIdx = ToInt(v);
      break;
    case kOpParamInverse:
      // Only the sign is stored here. SetAlgorithm is run again with the unchanged algorithm so
      // that the new sign is taken up.
      gp.mOpOutput[k].mPolarity = ToInt(v) == 0 ? 1.f : -1.f;
      gp.SetAlgorithm(gp.mAlgorithm);
      break;
    case kOpParamRatio:
    case kOpParamOffset:
      // Ratio and offset share the sum below, so a change of either one recomputes it with the
      // stored value of the other. With ratio 1 and offset 50 the preview spans 2 + 0.5 = 2.5
      // cycles, spread over mDisplayPoints steps; the lower bound of 1 prevents a division by
      // zero.
      if (field == kOpParamRatio)
        op.mRatio = static_cast<float>(v);
      else
        op.mOffset = static_cast<float>(v);
      // The preview shows two cycles of the ratio, the offset at 1/100 of its Hz.
      op.mDisplayPhaseInc = (2.f * op.mRatio + kPercentToUnitF * op.mOffset) *
                            static_cast<float>(WaveTableSet::kTableSize) /
                            static_cast<float>(std::max(1, static_cast<int>(op.mDisplayPoints)));
      break;
    case kOpParamPhase: op.mPhase = static_cast<float>(v) * kPhaseTableUnitsPerDegree; break;
    case kOpParamVelToFreq: op.mVelToFreq = static_cast<float>(v) * kVelToFreqSemitonesPerPercent; break;
    case kOpParamVelSense: op.mVelSense = static_cast<float>(v) * kPercentToUnitF; break;
    case kOpParamLevel:
      op.mLevel = OperatorLevelToGain(v);
      // Relies on the four level channels following each other in ESmoothedParam: k = 2 gives 1 +
      // 2 = 3, which is kSmoothOpCLevel.
      mParamsToSmooth[kSmoothOpALevel + k] = op.mLevel;
      break;
    default: break;
  }
}

template <typename T>
void NorvoDSP<T>::ApplySoundParam(int paramIdx, double v)
{
  GlobalParams& gp = *mGlobalParams;
  switch (paramIdx)
  {
    case kParamAlgorithm: gp.SetAlgorithm(ToInt(v)); break;
    case kParamFeedback: gp.mFeedback = PercentToUnit(v); break;
    case kParamFMAmount: gp.mFMAmount = PercentToUnit(v); break;
    case kParamFilterType:
    {
      const int type = ToInt(v);
      gp.mFilterType = type;
      // The model takes any number, but the voices' filters keep their previous type when it lies
      // outside the table.
      if (type >= 0 && type < kNumFilterTypes)
      {
        for (Voice* voice : mVoices)
          voice->GetFilter().SetType(type);
      }
      break;
    }
    case kParamFilterCutoff:
      gp.mFilterCutoff = v;
      // Formant types take the cutoff as a shift, handed to the voices at once. For the other
      // types this case only stores it in the model.
      if (gp.mFilterType >= kFilterFormantA)
      {
        for (Voice* voice : mVoices)
          voice->GetFilter().SetFormantShift(v);
      }
      break;
    case kParamFilterResonance:
      // The model keeps the square root of the unit value, so 25 % is stored as 0.5, while the
      // voices' filters get the plain percentage. The lower bound of 0 keeps the root from turning
      // into NaN.
      gp.mFilterResonance = std::sqrt(std::max(0., PercentToUnit(v)));
      for (Voice* voice : mVoices)
        voice->GetFilter().SetResonance(v);
      break;
    case kParamFilterVelSense: gp.mFilterVelSense = static_cast<float>(v); break;
    default: break;
  }
}

template <typename T>
void NorvoDSP<T>::ApplyLfoParam(int lfo, int field, double v)
{
  LfoParams& p = mGlobalParams->mLfo[lfo];
  double& rateHz = lfo == 0 ? mLfo1RateHz : mLfo2RateHz;
  double& syncDivision = lfo == 0 ? mLfo1SyncDivision : mLfo2SyncDivision;
  switch (field)
  {
    case kLfoParamWaveform:
      p.mWaveform = ToInt(v);
      p.mWaveformIdx = ToInt(v);
      break;
    case kLfoParamRateHz:
      // Free rate and sync division are both remembered whichever mode is active, but only the
      // active one reaches the voices. Switching the mode calls UpdateLfo, which brings in the
      // value set meanwhile.
      rateHz = v;
      if (!p.mSync)
        UpdateLfo(lfo, false);
      break;
    case kLfoParamRateSync:
      // A division outside the table keeps the one before.
      if (v >= 0. && v < static_cast<double>(Lfo::kNumLfoDivisions))
        syncDivision = v;
      if (p.mSync)
        UpdateLfo(lfo, true);
      break;
    case kLfoParamSync:
      p.mSync = ToInt(v) != 0;
      UpdateLfo(lfo, p.mSync);
      break;
    case kLfoParamFree: p.mFreeRun = ToInt(v) != 0; break;
    case kLfoParamDelay:
      mLfoDelayMs[lfo] = v;
      ApplyLfoDelay(lfo);
      break;
    default: break;
  }
}

template <typename T>
void NorvoDSP<T>::ApplyModSlotParam(int slot, int field, double v)
{
  // Each voice has its own matrix, so the change goes to all of them, idle ones included;
  // otherwise the same patch would sound different from note to note.
  for (Voice* voice : mVoices)
  {
    ModMatrix<float>& mm = voice->GetModMatrix();
    switch (field)
    {
      case kModSlotParamSource: mm.SetSlotSource(slot, ToInt(v)); break;
      case kModSlotParamDestination: mm.SetSlotDestination(slot, ToInt(v)); break;
      case kModSlotParamAmount: mm.SetSlotAmount(slot, v); break;
      default: break;
    }
  }
}

template <typename T>
void NorvoDSP<T>::ApplyEffectParam(int paramIdx, double v)
{
  switch (paramIdx)
  {
    case kParamChorusStage1: mChorus1On = v >= 0.5; break;
    case kParamChorusStage2: mChorus2On = v >= 0.5; break;
    case kParamChorusDepth:
      // Stored first because ApplyChorusDepth takes no argument and works from the member. The LFO
      // delay, free delay time and glide time follow the same pattern.
      mChorusDepthPercent = v;
      ApplyChorusDepth();
      break;
    case kParamChorusMix: mChorusMix = PercentToUnit(v); break;
    case kParamDistortionGain: mDistortion.SetGainDb(v); break;
    case kParamDistortionShape: mDistortion.SetShape(v); break;
    case kParamDistortionMaxVol: mDistortion.SetMaxVolDb(v); break;
    case kParamDistortionMix: mDistortion.SetMix(v); break;
    case kParamReverbReflection: mReverb.SetReflection(v); break;
    case kParamReverbPredelay: mReverb.SetPredelay(v); break;
    case kParamReverbHFDamping: mReverb.SetHfDamp(v); break;
    case kParamReverbMix:
      mReverb.SetMix(v);
      // The model's reverb flag has no parameter of its own; it follows the mix and is off at
      // exactly 0.
      mGlobalParams->mReverbOn = v > 0.;
      break;
    default: break;
  }
}

template <typename T>
void NorvoDSP<T>::ApplyDelayParam(int paramIdx, double v)
{
  switch (paramIdx)
  {
    case kParamDelaySync:
      mGlobalParams->mDelaySync = ToInt(v) != 0;
      SetDelayTime();
      break;
    case kParamDelayTimeMs:
      mDelayFreeMs = v;
      SetDelayTime();
      break;
    case kParamDelayTimeSync:
      // An invalid division leaves the old one in place; the delay time is then simply derived
      // again from it.
      if (v >= 0. && v < static_cast<double>(Delay::kNumDelayDivisions))
        mDelaySyncDivision = v;
      SetDelayTime();
      break;
    case kParamDelayFeedback:
      mDelayFeedback = PercentToUnit(v);
      mDelay.SetFeedback(mDelayFeedback);
      mDelayPingPong.SetFeedback(mDelayFeedback);
      break;
    case kParamDelayWidth:
      mDelayWidth = PercentToUnit(v);
      // The two weights add up to 1: a width of 30 % gives 0.3 for mDelayWidth and 0.7 for
      // mDelayMonoMix.
      mDelayMonoMix = 1. - PercentToUnit(v);
      break;
    case kParamDelayMix:
      mDelayMix = PercentToUnit(v);
      mDelay.SetMix(mDelayMix, 1. - mDelayMix);
      mDelayPingPong.SetMix(mDelayMix, 1. - mDelayMix);
      break;
    default: break;
  }
}

template <typename T>
void NorvoDSP<T>::ApplyPlayingParam(int paramIdx, double v)
{
  GlobalParams& gp = *mGlobalParams;
  switch (paramIdx)
  {
    case kParamPitchBendRange:
      // Clamped before the multiplication, so that an extreme value can't overflow the integer
      // product.
      mSynth.SetPitchBendRange(kBendRangeUnitsPerSemitone * std::clamp(ToInt(v), -1000, 1000));
      break;
    case kParamGlideTime:
      mGlideTimeMs = v;
      ApplyGlideTime();
      break;
    case kParamGain: mParamsToSmooth[kSmoothGain] = DecibelsToGain(v); break;
    case kParamMPE: SetMPE(v > 0.); break;
    case kParamPitchDrift: gp.mPitchDrift = static_cast<float>(v) * kDriftSemitonesPerPercent; break;
    case kParamMonophonic:
      // The flag and the carrier scales are written before SetAlgorithm runs, so that it works
      // with the new state.
      gp.mMonophonic = v > 0.;
      for (OpOutput& out : gp.mOpOutput)
        out.mScale = OpOutput::kCarrierScale;
      gp.SetAlgorithm(gp.mAlgorithm);
      mSynth.SetPolyMode(v > 0. ? iplug::VoiceAllocator::kPolyModeMono : iplug::VoiceAllocator::kPolyModePoly);
      break;
    case kParamVintageDAC: gp.mVintageDAC = v > 0.; break;
    // Far beyond any key, and safe to add to one.
    case kParamTranspose: gp.mTranspose = std::clamp(ToInt(v), -256, 256); break;
    default: break;
  }
}

// Touches mSynth's MIDI queue, so once blocks are running it may only be called on the audio
// thread, as the command queue ensures.
template <typename T>
void NorvoDSP<T>::SetMPE(bool on)
{
  if (on)
  {
    mSynth.SetMPEZones(0, 16);
    mMPEEnabled = true;
    mPitchBendScale = kMPEPitchBendScale;
    // 127/127 is MIDI's null RPN: a data entry message that arrives next no longer applies to a
    // parameter selected earlier.
    mRPNMsb = mRPNLsb = 127;
    return;
  }
  mMPEEnabled = false;
  mPitchBendScale = 1.f;
  // The configuration message (RPN 6) with no member channels, for both zones.
  constexpr double kRPNMPEConfiguration = 6. / 127.;
  // Channels 0 and 15 are the master channels of the lower and upper MPE zone. The order within
  // each matters: both RPN halves select the parameter before data entry gives it the value 0. The
  // flags above change at once, the zones only when mSynth works through its queue.
  for (int channel : {0, 15})
  {
    iplug::IMidiMsg msg;
    msg.MakeControlChangeMsg(iplug::IMidiMsg::kRPNMSB, 0., channel, 0);
    mSynth.AddMidiMsgToQueue(msg);
    msg.MakeControlChangeMsg(iplug::IMidiMsg::kRPNLSB, kRPNMPEConfiguration, channel, 0);
    mSynth.AddMidiMsgToQueue(msg);
    msg.MakeControlChangeMsg(iplug::IMidiMsg::kDataEntry, 0., channel, 0);
    mSynth.AddMidiMsgToQueue(msg);
  }
}

// The engine is only built for double samples (NorvoDSP.cpp).
template void NorvoDSP<double>::SetParam(int paramIdx, double value);
// The header's extern template declaration suppresses implicit instantiation, so a member defined
// in this file needs its own line here, or callers elsewhere may fail to link.
template bool NorvoDSP<double>::NeedsModelLock(int paramIdx) const;
template void NorvoDSP<double>::ApplyParam(int paramIdx, double v);
template void NorvoDSP<double>::ApplyOperatorParam(int k, int field, double v);
template void NorvoDSP<double>::ApplySoundParam(int paramIdx, double v);
template void NorvoDSP<double>::ApplyLfoParam(int lfo, int field, double v);
template void NorvoDSP<double>::ApplyModSlotParam(int slot, int field, double v);
template void NorvoDSP<double>::ApplyEffectParam(int paramIdx, double v);
template void NorvoDSP<double>::ApplyDelayParam(int paramIdx, double v);
template void NorvoDSP<double>::ApplyPlayingParam(int paramIdx, double v);
template void NorvoDSP<double>::SetMPE(bool on);
