#pragma once

// The distortion of the effect chain: a gain into a knee above a threshold,
// mixed with the dry signal and scaled back by the inverse gain. A signal that
// stays below the threshold after the gain passes unchanged whatever the mix.

#include <algorithm>
#include <cmath>

#include "model/ParamUnits.h"

struct Distortion
{
  double mGain = 1.;    // 2^(dB / 6)
  double mGainInv = 1.; // 1 / mGain
  double mShape = 0.;   // knee, 2^shape
  double mThreshold = 0.; // 2^(dB / 6)
  double mWet = 0.;
  double mDry = 1.;

  void SetGainDb(double db)
  {
    mGain = std::exp2(db / 6.);
    mGainInv = 1. / mGain;
  }
  void SetShape(double shape) { mShape = std::exp2(shape); }
  void SetMaxVolDb(double db) { mThreshold = std::exp2(db / 6.); }
  void SetMix(double percent)
  {
    mWet = PercentToUnit(percent);
    mDry = 1. - PercentToUnit(percent);
  }

  double Process(double x) const
  {
    double y = x * mGain;
    const double a = std::fabs(y);
    if (a > mThreshold)
    {
      const double e = a - mThreshold;
      y = std::copysign(mThreshold + e / (mShape + e), y);
      y = std::clamp(y, -1., 1.);
    }
    return x * mDry + (y * mWet) * mGainInv;
  }
};
