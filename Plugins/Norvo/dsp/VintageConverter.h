#pragma once

// Emulation of an old 12-bit converter, per channel: hold every sixth sample,
// quantise to 12 bits, soften above +-0.8, then a one-pole low-pass at 5 kHz.
// The quantiser maps 0 to a step just off 0, so silence carries a small DC.

#include <cmath>

namespace VintageConverter
{

// Takes a new value every sixth sample and repeats it in between.
struct SampleHold
{
  int mCounter = 0;
  double mHeld = 0.;

  double Process(double v)
  {
    if (mCounter % 6 == 0)
    {
      mHeld = v;
      mCounter = 1;
      return v;
    }
    ++mCounter;
    return mHeld;
  }
};

// std::round without the library call: halves away from zero, signed zeros,
// and values of 2^52 and up (already whole), infinities and NaN unchanged.
inline double RoundHalfAway(double x)
{
  if (!(std::fabs(x) < 4503599627370496.))
    return x;
  const double t = std::copysign(static_cast<double>(static_cast<long long>(x)), x);
  // x - t is exact: t is x with its fraction cleared.
  return std::fabs(x - t) >= 0.5 ? t + std::copysign(1., x) : t;
}

// 4095 steps over -1..1, halves rounded away from zero; no limit before.
inline double Quantise12(double v) { return RoundHalfAway((v + 1.) * 0.5 * 4095.) / 4095. * 2. - 1.; }

inline double SoftLimit(double q)
{
  if (q > 0.8)
  {
    const double d = q - 0.8;
    return 0.8 + d / (d * d + 1.);
  }
  if (q < -0.8)
  {
    const double d = q + 0.8;
    return -0.8 + d / (d * d + 1.);
  }
  return q;
}

// One-pole low-pass y = v * a + (1 - a) * state.
struct OnePole
{
  static constexpr double kTimeConstant5kHz = 3.183101550488766e-05; // 1 / (2 x 3.14159 x 5000)

  double mSampleRate = 44100.;
  double mTimeConstant = 0.;
  double mCoefficient = 0.;
  double mState = 0.;

  void SetSampleRate(double sampleRate)
  {
    mSampleRate = sampleRate;
    mTimeConstant = kTimeConstant5kHz;
    mCoefficient = 1. / (sampleRate * mTimeConstant + 1.);
  }

  double Process(double v)
  {
    const double y = v * mCoefficient + (1. - mCoefficient) * mState;
    mState = std::isfinite(y) ? y : 0.;
    return y;
  }
};

} // namespace VintageConverter
