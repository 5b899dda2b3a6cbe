/*
 * Maps the normalised position to -100..100 and back with a power curve mirrored around 0.5.
 */
#include "model/ShapePowCurve.h"

#include <cmath>

ShapePowCurve::ShapePowCurve(double power)
  : mPower(power)
  , mEvenPower(static_cast<long long>(power) % 2 == 0)
{
}

iplug::IParam::Shape* ShapePowCurve::Clone() const
{
  // The clone keeps the integer part of the exponent only.
  return new ShapePowCurve(std::trunc(mPower));
}

double ShapePowCurve::NormalizedToValue(double x, const iplug::IParam&) const
{
  const double d = (x - 0.5) * 2.0;
  const double v = std::pow(d, mPower);
  // An even power drops the sign of d, so it is restored here: power 2 at x = 0.25 gives 0.25 *
  // -100 = -25.
  return v * ((x < 0.5 && mEvenPower) ? -100.0 : 100.0);
}

double ShapePowCurve::ValueToNormalized(double v, const iplug::IParam&) const
{
  if (v < 0.0)
    return 0.5 - 0.5 * std::pow(-v / 100.0, 1.0 / mPower);
  return 0.5 + 0.5 * std::pow(v / 100.0, 1.0 / mPower);
}
