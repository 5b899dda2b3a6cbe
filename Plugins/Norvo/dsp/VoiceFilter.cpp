#include "dsp/VoiceFilter.h"

#include <algorithm>

#include "model/ParamUnits.h"

namespace
{
// Type 5 has direct at 0.5, not below it, so ProcessStateVariable returns 2 * (hp * 0 + band *
// 0.5), the band signal alone.
struct TypeSettings
{
  bool bandpass;
  float direct;
  float secondTapWeight;
  int ladderTap;
  float mix[4];
};

// Output settings of types 0-5: four low-pass slopes, high-pass, band-pass.
constexpr TypeSettings kTypeSettings[6] = {
  {false, 1.0f, 0.f, 3, {1.f, 0.f, -0.5f, 0.5f}},
  {false, 0.667f, 0.00099998713f, 2, {0.999f, 0.333f, -0.167f, 0.167f}},
  {false, 0.334f, 0.0019999743f, 1, {0.998f, 0.666f, 0.166f, -0.166f}},
  {false, 0.f, 0.f, 0, {1.f, 1.f, 0.5f, -0.5f}},
  {false, 1.0f, 0.f, 3, {1.f, 0.f, -0.5f, 0.5f}},
  {true, 0.5f, 0.5f, 1, {0.5f, 0.5f, 0.f, 0.f}},
};

constexpr int kFirstFormantType = 6;
// The formants move by cutoff / 20000 - 0.5: -50 % .. +50 % over the cutoff's range.
constexpr float kFormantShiftPerHz = 0.00005f;
constexpr float kFormantShiftAtZero = -0.5f;
constexpr int kLastType = 10;
} // namespace

VoiceFilter::VoiceFilter() = default;

void VoiceFilter::SetSampleRate(double sampleRate)
{
  if (!(sampleRate >= 1.0) || !std::isfinite(sampleRate))
    return;
  mSampleRate = static_cast<float>(sampleRate);
  mInvSampleRate = static_cast<float>(1.0 / sampleRate);
  mSatInScale = 0.022045454f * static_cast<float>(std::sqrt(44000.0 / sampleRate));
  // For small signals atan(x) is nearly x, so the reciprocal keeps their gain at 1.
  mSatOutScale = 1.f / mSatInScale;
  mFormantFilter.SetSampleRate(sampleRate);
}

void VoiceFilter::SetType(int type)
{
  type = std::clamp(type, 0, kLastType);
  mSelectedType = type;
  if (type >= kFirstFormantType)
  {
    mFormantFilter.SetVowel(type - kFirstFormantType);
    mFormantFilter.mShift = 0.f;
    mFormantFilter.Update();
    return;
  }
  const TypeSettings& t = kTypeSettings[type];
  mBandpass = t.bandpass;
  mFilterDirect = t.direct;
  mSecondTapWeight = t.secondTapWeight;
  mLadderTap = t.ladderTap;
  std::copy(t.mix, t.mix + 4, mFilterMix);
}

void VoiceFilter::SetResonance(double percent)
{
  float q = static_cast<float>(PercentToUnit(percent));
  q0 = std::isfinite(q) ? q : 0.f;
  mOneMinusQ = 1.f - q0;
  k = 3.5f * q0;
  mMakeup = 1.f + 3.5f * q0 * 0.45f;
  mLastQ0 = NAN; // the next update recomputes what this overwrote
}

void VoiceFilter::SetFormantShift(double cutoffHz)
{
  if (mSelectedType < kFirstFormantType)
    return;
  const float shift = static_cast<float>(cutoffHz) * kFormantShiftPerHz + kFormantShiftAtZero;
  mFormantFilter.mShift = std::isfinite(shift) ? shift : 0.f;
}

void VoiceFilter::Reset()
{
  s1 = s2 = s3 = s4 = 0.f;
  mFormantFilter.Reset();
}

void VoiceFilter::UpdateCoefficients(int type, double cutoffHz, float cutoffMod, float resonanceMod)
{
  type = std::clamp(type, 0, kLastType);
  if (type >= kFirstFormantType)
  {
    mMode = kModeFormant;
    mFormantFilter.mShiftMod = cutoffMod * 0.5f;
    mFormantFilter.mQMod = resonanceMod * 12.f;
    mFormantFilter.Update();
    return;
  }
  mMode = (type == 4 || type == 5) ? kModeStateVariable : kModeLadder;

  // A state that went non-finite (only broken input can do it) is cleared
  // here, once per chunk, rather than tested per sample.
  if (!std::isfinite(s1 + s2 + s3 + s4))
    s1 = s2 = s3 = s4 = 0.f;

  // The same arguments give the same coefficients (a held note without
  // filter modulation asks for them every chunk).
  const float cutoff = static_cast<float>(cutoffHz);
  if (cutoff == mLastCutoff && cutoffMod == mLastCutoffMod && resonanceMod == mLastResonanceMod && q0 == mLastQ0 &&
      mSampleRate == mLastRate)
    return;
  mLastCutoff = cutoff;
  mLastCutoffMod = cutoffMod;
  mLastResonanceMod = resonanceMod;
  mLastQ0 = q0;
  mLastRate = mSampleRate;

  mCutoffMod = cutoffMod * kCutoffModRange;
  float q = q0 + resonanceMod;
  q = q > 0.f ? std::min(q, 1.f) : 0.f; // also NaN
  mOneMinusQ = 1.f - q;
  k = 3.5f * q;
  mMakeup = 1.f + 3.5f * q * 0.45f;

  float fc = cutoff + mCutoffMod;
  if (!(fc <= kMaxCutoff))
    fc = kMaxCutoff; // also NaN
  fc = std::max(fc, kMinCutoff);
  fc = std::min(fc, kMaxCutoffRatio * mSampleRate);
  mCutoffHz = fc;

  // A cutoff that holds still keeps its coefficients: tan is the costliest
  // step of the update.
  const float w = fc * mInvSampleRate * 3.1415927f;
  if (w != mTanArgument)
  {
    mTanArgument = w;
    g = CutoffTan(w);
    mInvOnePlusG = 1.f / (1.f + g);
    G = g * mInvOnePlusG;
    G4 = G * G * G * G;
  }
  mInvFeedbackNorm = 1.f / (1.f + k * G4);
}
