/*
 * Checks an incoming value, then applies it on the spot while the engine has not been reset, or
 * posts it as a command afterwards. Applying means sorting the index into operator fields,
 * modulation slots or single settings, then writing the shared GlobalParams, the voices, the
 * smoothed targets or the effects. LFO rates, LFO delays, glide and delay time keep their raw
 * value in a member first, and a helper then works from it, so the store has to precede the call.
 */
#pragma once

// NorvoDSP::SetParam: the one entry through which parameter values reach the
// sound. Values arrive in the parameter's own units and are converted once
// here. Included by NorvoDSP.h.

#include <algorithm>
#include <cmath>

#include "IMidiMsg.h"
#include "Params.h"

template <typename T>
void NorvoDSP<T>::SetParam(int paramIdx, double value)
{
  // Stops bad indices and NaN or infinity before either path, because ApplyParam tests neither.
  if (paramIdx < 0 || paramIdx >= kNumParams || !std::isfinite(value))
    return;
  if (!mHasBeenReset.load(std::memory_order_acquire))
  {
    // Nothing renders yet: apply at once (the reset converts the rate-bound values).
    if (NeedsModelLock(paramIdx))
    {
      std::lock_guard<std::recursive_mutex> lock(mGlobalParams->mMutex);
      ApplyParam(paramIdx, value);
    }
    else
      ApplyParam(paramIdx, value);
    return;
  }
  // The value is posted in its raw units; converting it here as well would scale it twice once it
  // goes through ApplyParam.
  EngineCommand c;
  c.mType = EngineCommand::kParam;
  c.mIndex = paramIdx;
  c.mValue = value;
  PostCommand(c);
}

// Has to name exactly the parameters whose branch in ApplyParam calls SetAlgorithm: the operators'
// field 1, the algorithm and the mono switch. A new branch that calls it belongs here too.
template <typename T>
bool NorvoDSP<T>::NeedsModelLock(int paramIdx) const
{
  // Changes of the routing and carrier gains.
  return (paramIdx < kNumOperators * kParamsPerOperator && paramIdx % kParamsPerOperator == 1) ||
         paramIdx == kParamAlgorithm || paramIdx == kParamMonophonic;
}

// Expects an index already checked by SetParam: a negative one would pass the first test and index
// mOp out of bounds.
template <typename T>
void NorvoDSP<T>::ApplyParam(int paramIdx, double v)
{
  GlobalParams& gp = *mGlobalParams;

  if (paramIdx < kNumOperators * kParamsPerOperator)
  {
    // Operator parameters lie in equal blocks, so the quotient is the operator and the remainder
    // the field: index kParamsPerOperator + 1 is the inverse switch of operator 1.
    const int k = paramIdx / kParamsPerOperator;
    OpParams& op = gp.mOp[k];
    switch (paramIdx % kParamsPerOperator)
    {
      case 0: // waveform
        op.mWaveform = ToInt(v);
        op.mWaveTableIdx = ToInt(v);
        break;
      case 1: // inverse
        gp.mOpOutput[k].mPolarity = ToInt(v) == 0 ? 1.f : -1.f;
        // Sets the current algorithm again, after the new polarity is stored, so that the call
        // runs with the new sign in place.
        gp.SetAlgorithm(gp.mAlgorithm);
        break;
      case 2: // ratio
      case 3: // offset
        if (paramIdx % kParamsPerOperator == 2)
          op.mRatio = static_cast<float>(v);
        else
          op.mOffset = static_cast<float>(v);
        // Ratio 1, offset 0 and 512 points give 2 * 8192 / 512 = 32 per point. The max keeps a
        // point count of zero from dividing.
        op.mDisplayPhaseInc = (2.f * op.mRatio + 0.01f * op.mOffset) * 8192.f /
                              static_cast<float>(std::max(1, static_cast<int>(op.mDisplayPoints)));
        break;
      case 4: // phase in degrees: 90 degrees is one table cycle, backwards
        op.mPhase = static_cast<float>(v) * -91.02222f;
        break;
      case 5:
        // 100 becomes 24, which the voice multiplies by velocity to get semitones: velocity 0.5
        // raises the operator by 12.
        op.mVelToFreq = static_cast<float>(v) * 0.24f;
        break;
      case 6:
        // As a fraction this blends velocity with a constant 1 in Trigger: at 0 every note gets
        // full gain, at 1 the gain follows velocity alone.
        op.mVelSense = static_cast<float>(v) * 0.01f;
        break;
      case 7:
      {
        const float l = static_cast<float>(v * 0.01);
        // The curve is linear in decibels: 100 gives 0 dB, 50 gives -37.5 dB, or about 0.013. It
        // would end at -75 dB rather than silence, hence the separate case for zero.
        op.mLevel = (l == 0.f) ? 0.f : std::pow(10.f, (l * 99.f - 99.f) / 1.32f / 20.f);
        mParamsToSmooth[kSmoothOpALevel + k] = op.mLevel;
        break;
      }
      default: break;
    }
    return;
  }

  if (paramIdx >= kParamMod1Source && paramIdx <= kParamMod8Amount)
  {
    // Relies on source, destination and amount following each other for each slot: an offset of 4
    // is slot 1, field 1, its destination. Each voice owns a matrix, so all of them are written.
    const int slot = (paramIdx - kParamMod1Source) / 3;
    const int field = (paramIdx - kParamMod1Source) % 3;
    for (Voice* voice : mVoices)
    {
      ModMatrix<float>& mm = voice->GetModMatrix();
      if (field == 0)
        mm.SetSlotSource(slot, ToInt(v));
      else if (field == 1)
        mm.SetSlotDestination(slot, ToInt(v));
      else
        mm.SetSlotAmount(slot, v);
    }
    return;
  }

  switch (paramIdx)
  {
    case kParamAlgorithm: gp.SetAlgorithm(ToInt(v)); break;
    case kParamFeedback: gp.mFeedback = v * 0.01; break;
    case kParamFMAmount: gp.mFMAmount = v * 0.01; break;
    case kParamFilterType:
    {
      const int type = ToInt(v);
      gp.mFilterType = type;
      if (type >= 0 && type < kNumFilterTypes)
      {
        for (Voice* voice : mVoices)
          voice->GetFilter().SetType(type);
      }
      break;
    }
    case kParamFilterCutoff:
      gp.mFilterCutoff = v;
      // Voices read mFilterCutoff themselves whenever they render; only types from kFilterFormantA
      // up also need the value pushed as a shift.
      if (gp.mFilterType >= kFilterFormantA)
      {
        for (Voice* voice : mVoices)
          voice->GetFilter().SetFormantShift(v);
      }
      break;
    case kParamFilterResonance:
      // 25 percent is stored as 0.5, while the voice filters get the unscaled percentage. The max
      // keeps a negative value from turning into NaN.
      gp.mFilterResonance = std::sqrt(std::max(0., v * 0.01));
      for (Voice* voice : mVoices)
        voice->GetFilter().SetResonance(v);
      break;
    case kParamFilterVelSense: gp.mFilterVelSense = static_cast<float>(v); break;

    case kParamLfo1Waveform:
    case kParamLfo2Waveform:
    {
      LfoParams& lfo = gp.mLfo[paramIdx == kParamLfo1Waveform ? 0 : 1];
      lfo.mWaveform = ToInt(v);
      lfo.mWaveformIdx = ToInt(v);
      break;
    }
    case kParamLfo1RateHz:
      // The rate is kept even while the LFO is synced, but the update runs only if free rate is
      // the mode in use. The division below mirrors this, so neither setting disturbs the other.
      mLfo1RateHz = v;
      if (!gp.mLfo[0].mSync)
        UpdateLfo1(false);
      break;
    case kParamLfo2RateHz:
      mLfo2RateHz = v;
      if (!gp.mLfo[1].mSync)
        UpdateLfo2(false);
      break;
    case kParamLfo1RateSync:
      // A division outside the table keeps the one before.
      if (v >= 0. && v < static_cast<double>(Lfo::kNumLfoDivisions))
        mLfo1SyncDivision = v;
      if (gp.mLfo[0].mSync)
        UpdateLfo1(true);
      break;
    case kParamLfo2RateSync:
      if (v >= 0. && v < static_cast<double>(Lfo::kNumLfoDivisions))
        mLfo2SyncDivision = v;
      if (gp.mLfo[1].mSync)
        UpdateLfo2(true);
      break;
    case kParamLfo1Sync:
      gp.mLfo[0].mSync = ToInt(v) != 0;
      UpdateLfo1(gp.mLfo[0].mSync);
      break;
    case kParamLfo2Sync:
      gp.mLfo[1].mSync = ToInt(v) != 0;
      UpdateLfo2(gp.mLfo[1].mSync);
      break;
    case kParamLfo1Free: gp.mLfo[0].mFreeRun = ToInt(v) != 0; break;
    case kParamLfo2Free: gp.mLfo[1].mFreeRun = ToInt(v) != 0; break;
    case kParamLfo1Delay:
      mLfoDelayMs[0] = v;
      ApplyLfoDelay(0);
      break;
    case kParamLfo2Delay:
      mLfoDelayMs[1] = v;
      ApplyLfoDelay(1);
      break;

    case kParamChorusStage1: mChorus1On = v >= 0.5; break;
    case kParamChorusStage2: mChorus2On = v >= 0.5; break;
    case kParamChorusDepth:
      mChorusDepthPercent = v;
      ApplyChorusDepth();
      break;
    case kParamChorusMix: mChorusMix = v * 0.01; break;
    case kParamDistortionGain: mDistortion.SetGainDb(v); break;
    case kParamDistortionShape: mDistortion.SetShape(v); break;
    case kParamDistortionMaxVol: mDistortion.SetMaxVolDb(v); break;
    case kParamDistortionMix: mDistortion.SetMix(v); break;

    case kParamDelaySync:
      // The switch, the free time and the division are all stored before SetDelayTime, which runs
      // again after a change to any of them.
      gp.mDelaySync = ToInt(v) != 0;
      SetDelayTime();
      break;
    case kParamDelayTimeMs:
      mDelayFreeMs = v;
      SetDelayTime();
      break;
    case kParamDelayTimeSync:
      if (v >= 0. && v < static_cast<double>(Delay::kNumDelayDivisions))
        mDelaySyncDivision = v;
      SetDelayTime();
      break;
    case kParamDelayFeedback:
      mDelayFeedback = v * 0.01;
      // Both delays get the same feedback, and below the same mix, so neither is left with an old
      // setting.
      mDelay.SetFeedback(mDelayFeedback);
      mDelayPingPong.SetFeedback(mDelayFeedback);
      break;
    case kParamDelayWidth:
      mDelayWidth = v * 0.01;
      // Width and mono share add up to 1: a width of 30 gives 0.3 and 0.7.
      mDelayMonoMix = 1. - v * 0.01;
      break;
    case kParamDelayMix:
      mDelayMix = v * 0.01;
      mDelay.SetMix(mDelayMix, 1. - mDelayMix);
      mDelayPingPong.SetMix(mDelayMix, 1. - mDelayMix);
      break;

    // The value counts octaves, so 2 becomes 24 semitones. Clamping before the multiplication
    // keeps the product within int.
    case kParamPitchBendRange: mSynth.SetPitchBendRange(12 * std::clamp(ToInt(v), -1000, 1000)); break;
    case kParamGlideTime:
      // Kept in milliseconds because a voice turns it into samples at its own rate, which is 0
      // until set and would give a glide of no length.
      mGlideTimeMs = v;
      ApplyGlideTime();
      break;
    // Decibels to linear gain, the constant being ln(10) / 20: 0 gives 1, and -6 gives about 0.5.
    case kParamGain: mParamsToSmooth[kSmoothGain] = std::exp(v * 0.1151292546497); break;
    case kParamMPE:
      if (v > 0.)
      {
        mSynth.SetMPEZones(0, 16);
        mMPEEnabled = true;
        // The voice multiplies its pitch bend by this scale, so it has to change together with the
        // mode.
        mPitchBendScale = 6.f;
        // 127 in both halves is MIDI's null parameter number, meaning that no parameter is
        // selected.
        mRPNMsb = mRPNLsb = 127;
      }
      else
      {
        mMPEEnabled = false;
        mPitchBendScale = 1.f;
        // The configuration message with no member channels, for both zones.
        for (int channel : {0, 15})
        {
          iplug::IMidiMsg msg;
          // The two selecting messages have to precede the data entry, which acts on the parameter
          // chosen last. Values are normalised, so 6 / 127 is sent as 6. Channels 0 and 15 are the
          // manager channels of the lower and upper zone.
          msg.MakeControlChangeMsg(iplug::IMidiMsg::kRPNMSB, 0., channel, 0);
          mSynth.AddMidiMsgToQueue(msg);
          msg.MakeControlChangeMsg(iplug::IMidiMsg::kRPNLSB, 6. / 127., channel, 0);
          mSynth.AddMidiMsgToQueue(msg);
          msg.MakeControlChangeMsg(iplug::IMidiMsg::kDataEntry, 0., channel, 0);
          mSynth.AddMidiMsgToQueue(msg);
        }
      }
      break;
    // 100 becomes 0.5, the number of semitones by which a voice shifts its operators per unit of
    // its drift value.
    case kParamPitchDrift: gp.mPitchDrift = static_cast<float>(v) * 0.005f; break;
    case kParamMonophonic:
      gp.mMonophonic = v > 0.;
      for (OpOutput& out : gp.mOpOutput)
        out.mScale = 0.125f;
      // Runs after the mono flag and the output scales are written, so the algorithm is set with
      // both in place.
      gp.SetAlgorithm(gp.mAlgorithm);
      mSynth.SetPolyMode(v > 0. ? iplug::VoiceAllocator::kPolyModeMono : iplug::VoiceAllocator::kPolyModePoly);
      break;
    case kParamVintageDAC: gp.mVintageDAC = v > 0.; break;
    case kParamReverbReflection: mReverb.SetReflection(v); break;
    case kParamReverbPredelay: mReverb.SetPredelay(v); break;
    case kParamReverbHFDamping: mReverb.SetHfDamp(v); break;
    case kParamReverbMix:
      mReverb.SetMix(v);
      // A mix of zero also clears the flag, so the two have to be set together.
      gp.mReverbOn = v > 0.;
      break;
    // Far beyond any key, and safe to add to one.
    case kParamTranspose: gp.mTranspose = std::clamp(ToInt(v), -256, 256); break;
    default: break;
  }
}
