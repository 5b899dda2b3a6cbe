/*
 * Turns mouse movement into normalized values for the bound parameter. A press copies the current
 * value into mMouseDragValue, and each drag event adds to that copy and sets the control from its
 * snapped form, so the press has to come first. The wheel starts from the control's own value
 * instead.
 */
#include "IKnobControlBase.h"

#include <algorithm>
#include <cmath>

namespace iplug {
namespace igraphics {

IKnobControlBase::IKnobControlBase(const IRECT& bounds, int paramIdx, EDirection direction, double gearing)
: IControl(bounds, paramIdx), mDirection(direction), mGearing(gearing)
{
}

double IKnobControlBase::SnapNormalized(double v) const
{
  v = IParam::ConstrainNormalized(v);
  const IParam* pParam = GetParam();
  // The round trip through the real value does the snapping; without a stepped parameter the
  // clamped value is returned as it is.
  if (pParam && pParam->GetStepped()) v = pParam->ToNormalized(pParam->FromNormalized(v));
  return v;
}

void IKnobControlBase::OnMouseDown(float, float, const IMouseMod&)
{
  mMouseDown = true;
  mMouseDragValue = GetValue();
}

void IKnobControlBase::OnMouseUp(float, float, const IMouseMod&)
{
  mMouseDown = false;
  SetDirty(false);
}

void IKnobControlBase::OnMouseDrag(float, float, float dX, float dY, const IMouseMod& mod)
{
  const IRECT bounds = GetKnobDragBounds();
  double gearing = mGearing;
  if (IsFineControl(mod, false)) gearing *= 10.0;
  const double span = (mDirection == EDirection::Vertical ? bounds.H() : bounds.W()) * gearing;
  // Written as a negated comparison so that a NaN span is rejected along with zero and negative
  // ones.
  if (!(span > 0.0) || !std::isfinite(span)) return;
  // An upward move has a negative dY, hence the sign change. With bounds 100 high and a gearing of
  // 4, the span is 400 and moving up 20 adds 0.05.
  const double delta = mDirection == EDirection::Vertical ? -dY : dX;
  // The unsnapped drag value accumulates, so slow drags still reach the next step of a stepped parameter.
  mMouseDragValue = std::clamp(mMouseDragValue + delta / span, 0.0, 1.0);
  SetValue(SnapNormalized(mMouseDragValue));
  SetDirty(true);
}

void IKnobControlBase::OnMouseWheel(float, float, const IMouseMod& mod, float d)
{
  const IParam* pParam = GetParam();
  double v;
  // Only the sign of d counts for a stepped parameter, and the fine modifier has no effect on it.
  if (pParam && pParam->GetStepped() && pParam->GetStep() > 0.0)
    v = pParam->ToNormalized(pParam->FromNormalized(GetValue()) + pParam->GetStep() * (d > 0.f ? 1.0 : -1.0));
  else
    v = GetValue() + (IsFineControl(mod, true) ? 0.001 : 0.01) * d;
  SetValue(IParam::ConstrainNormalized(v));
  // A wheel turn during a drag moves the drag on from the new value.
  mMouseDragValue = GetValue();
  SetDirty(true);
}

void IKnobControlBase::OnMouseCaptureLost()
{
  mMouseDown = false;
  SetDirty(false);
}

void IKnobControlBase::OnMouseDblClick(float, float, const IMouseMod&)
{
  SetValueToDefault();
}

} // namespace igraphics
} // namespace iplug
