#pragma once

// The filter of one voice: a four-stage ladder low-pass with a saturating
// first stage (6/12/18/24 dB per octave), a state-variable high-pass and
// band-pass, and the formant filter, selected by the filter type.
//
// Per chunk the voice calls UpdateCoefficients with the type, the cutoff and
// its modulation targets, then ProcessBlock over the chunk's samples (Process
// is the same for one sample). The setter's per-voice calls are
// SetType, SetResonance and SetFormantShift.

#include <cmath>

#include "dsp/FormantFilter.h"

class VoiceFilter
{
public:
  static constexpr float kMinCutoff = 30.f;
  static constexpr float kMaxCutoff = 20000.f;
  /** Highest cutoff relative to the sample rate; above it the filters would
   *  pass Nyquist and diverge. */
  static constexpr float kMaxCutoffRatio = 0.49f;
  static constexpr float kCutoffModRange = 19970.f;

  VoiceFilter();

  /** Rate values of the filters and the saturation scales. */
  void SetSampleRate(double sampleRate);
  /** Per-type output settings (types 0-5); a formant type (6-10) selects the
   *  vowel with shift 0 and keeps the other settings. Clamped to 0..10. */
  void SetType(int type);
  /** Resonance in percent, 0..100. */
  void SetResonance(double percent);
  /** Cutoff parameter: while a formant type is selected, the formants move by
   *  cutoff / 20000 - 0.5 (-50 % .. +50 %); otherwise ignored. */
  void SetFormantShift(double cutoffHz);
  /** Clears every filter state (note start). */
  void Reset();

  /** Once per chunk. `type` is the model's filter type, `cutoffHz` its cutoff,
   *  the two modulation targets in their matrix units (-1..1 typical). */
  void UpdateCoefficients(int type, double cutoffHz, float cutoffMod, float resonanceMod);

  /** One sample, with the mode of the last UpdateCoefficients. */
  float Process(float x)
  {
    float y = 0.f;
    ProcessBlock(1, [x](int) { return x; }, [&y](int, float out) { y = out; });
    return y;
  }

  /** n samples: input s comes from source(s), output s goes to sink(s, y). The mode and coefficients
   *  are read once and the states stay in registers; the caller's per-sample
   *  work runs in the same loop, so both overlap. */
  template <typename Source, typename Sink>
  __attribute__((always_inline)) void ProcessBlock(int n, Source&& source, Sink&& sink)
  {
    switch (mMode)
    {
    case kModeLadder:
      switch (mLadderTap)
      {
      case 0:
        LadderBlock<0>(n, source, sink);
        break;
      case 1:
        LadderBlock<1>(n, source, sink);
        break;
      case 2:
        LadderBlock<2>(n, source, sink);
        break;
      case 3:
        LadderBlock<3>(n, source, sink);
        break;
      default:
        LadderBlock<-1>(n, source, sink);
        break;
      }
      break;
    case kModeStateVariable:
      for (int i = 0; i < n; ++i)
        sink(i, ProcessStateVariable(source(i)));
      break;
    default:
      for (int i = 0; i < n; ++i)
        sink(i, mFormantFilter.Process(source(i)));
      break;
    }
  }

  /** The mode of the last UpdateCoefficients is the ladder (a lane kernel
   *  may run it, with LadderTap and the public coefficients and states). */
  bool IsLadder() const { return mMode == kModeLadder; }
  int LadderTap() const { return mLadderTap; }

  /** atan of the saturating stage. Its argument stays below 0.2 for any
   *  signal short of heavy overdrive; there the series to x^9 is within one
   *  unit in the last place of std::atan (its remainder is below x^11 / 11,
   *  1.9e-9 at 0.2; FilterTest measures the largest difference over the
   *  floats) at a fraction of the cost. Larger arguments call std::atan. The
   *  lane kernels compute the same operations in the same order. */
  static float SaturatorAtan(float x)
  {
    if (!(std::fabs(x) < 0.2f))
      return std::atan(x);
    const float z = x * x;
    float p = kAtan9;
    p = kAtan7 + z * p;
    p = kAtan5 + z * p;
    p = kAtan3 + z * p;
    return x + x * (z * p);
  }
  /** tan(w) for the cutoff's argument, 0 <= w <= 0.49 pi: the classic odd
   *  polynomial below pi/4 and 1 / tan(pi/2 - w) above, within a few units
   *  in the last place of std::tan (FilterTest measures it) at a third of
   *  the cost; the cutoff moves every chunk under modulation. */
  static float CutoffTan(float w)
  {
    constexpr float kQuarterPi = 0.785398163397448f;
    const bool high = w > kQuarterPi;
    const float x = high ? static_cast<float>(1.5707963267948966 - static_cast<double>(w)) : w;
    const float z = x * x;
    float p = 9.38540185543e-3f;
    p = 3.11992232697e-3f + z * p;
    p = 2.44301354525e-2f + z * p;
    p = 5.34112807005e-2f + z * p;
    p = 1.33387994085e-1f + z * p;
    p = 3.33331568548e-1f + z * p;
    const float t = x + x * (z * p);
    return high ? 1.f / t : t;
  }

  static constexpr float kAtan3 = -1.f / 3.f;
  static constexpr float kAtan5 = 1.f / 5.f;
  static constexpr float kAtan7 = -1.f / 7.f;
  static constexpr float kAtan9 = 1.f / 9.f;

  // Coefficients and states, readable by tests.
  float s1 = 0.f, s2 = 0.f, s3 = 0.f, s4 = 0.f;
  float q0 = 0.f;          // resonance from the setter, 0..1
  float mOneMinusQ = 1.f;  // damping term of the state-variable filter
  float k = 0.f;           // ladder feedback, 3.5 x q
  float mSatInScale = 0.022045454f;
  float mSatOutScale = 45.36082458f;
  float mSecondTapWeight = 0.f; // type 0's value until the first type setting
  int mLadderTap = 3;           // type 0's value until the first type setting
  float mCutoffMod = 0.f;       // Hz
  float mCutoffHz = 0.f;        // the clamped cutoff of the chunk
  float g = 0.f;
  float G = 0.f;
  float mInvOnePlusG = 1.f;
  float G4 = 0.f;
  float mInvFeedbackNorm = 1.f; // 1 / (1 + k G^4)
  float mMakeup = 1.f;
  float mFilterMix[4] = {0.f, 0.f, 0.f, 0.f};
  float mSampleRate = 44000.f;
  float mInvSampleRate = 1.f / 44000.f;
  bool mBandpass = false;
  float mFilterDirect = 0.f;
  FormantFilter mFormantFilter;

private:
  enum Mode
  {
    kModeLadder,
    kModeStateVariable,
    kModeFormant
  };

  // Inlined into the caller, so that the state its source and sink capture
  // by reference can stay in registers.
  template <int Tap, typename Source, typename Sink>
  __attribute__((always_inline)) void LadderBlock(int n, Source& source, Sink& sink)
  {
    float a1 = s1, a2 = s2, a3 = s3, a4 = s4;
    const float G_ = G, invOnePlusG = mInvOnePlusG, k_ = k, invNorm = mInvFeedbackNorm;
    const float satIn = mSatInScale, satOut = mSatOutScale, makeup = mMakeup;
    const float second = mSecondTapWeight, mix0 = mFilterMix[0];
    for (int i = 0; i < n; ++i)
    {
      const float S = (((G_ * a1 + a2) * G_ + a3) * G_ + a4) * invOnePlusG;
      const float u = (source(i) - k_ * S) * invNorm;
      const float d1 = (u - a1) * G_;
      const float y1 = a1 + d1;
      a1 = satOut * SaturatorAtan(satIn * (y1 + d1));
      const float d2 = (y1 - a2) * G_;
      const float y2 = a2 + d2;
      a2 = y2 + d2;
      const float d3 = (y2 - a3) * G_;
      const float y3 = a3 + d3;
      a3 = y3 + d3;
      const float d4 = (y3 - a4) * G_;
      const float y4 = a4 + d4;
      a4 = y4 + d4;
      float o;
      if constexpr (Tap == 0)
        o = y3 * second + y4 * mix0;
      else if constexpr (Tap == 1)
        o = y2 * second + y3 * mix0;
      else if constexpr (Tap == 2)
        o = y1 * second + y2 * mix0;
      else if constexpr (Tap == 3)
        o = y1;
      else
        o = 0.f;
      sink(i, o * makeup);
    }
    s1 = a1;
    s2 = a2;
    s3 = a3;
    s4 = a4;
  }

  float ProcessStateVariable(float x)
  {
    // The damping grows with the band state, which keeps full resonance bounded.
    const float Y = 0.0876f * s1;
    const float R = mOneMinusQ + Y * (0.05f + Y * (0.185f + Y * (0.00920833f + Y * 0.0103592f)));
    const float hp = (x - 2.f * R * s1 - g * s1 - s2) / ((2.f * R + g) * g + 1.f);
    const float band = hp * g + s1;
    const float low = band * g + s2;
    s1 = band + g * hp;
    s2 = low + g * band;
    if (!mBandpass)
      return hp * mFilterDirect + low * mFilterMix[1];
    if (mFilterDirect < 0.5f)
      return 2.f * (band * mFilterDirect + low * mFilterMix[2]);
    return 2.f * (hp * mFilterMix[3] + band * mFilterMix[1]);
  }

  Mode mMode = kModeLadder;
  int mSelectedType = 0; // of the last SetType
  float mTanArgument = -1.f; // of the g in force (never negative once computed)
  // Arguments of the last ladder or state-variable update (NaN: none yet).
  float mLastCutoff = NAN, mLastCutoffMod = NAN, mLastResonanceMod = NAN, mLastQ0 = NAN, mLastRate = NAN;
};
