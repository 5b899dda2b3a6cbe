#pragma once

#include "IParam.h"

/**
 * Bipolar power curve for the modulation amounts: the normalised centre is 0
 * and both halves follow (2x - 1)^power, always onto -100..100 whatever the
 * parameter's range.
 */
class ShapePowCurve : public iplug::IParam::Shape
{
public:
  explicit ShapePowCurve(double power);

  Shape* Clone() const override;
  iplug::IParam::EDisplayType GetDisplayType() const override { return iplug::IParam::kDisplayExp; }
  double NormalizedToValue(double x, const iplug::IParam& param) const override;
  double ValueToNormalized(double v, const iplug::IParam& param) const override;

  double mPower;
  bool mEvenPower; // the integer part of mPower is even
};
