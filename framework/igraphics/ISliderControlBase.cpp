/*
 * Converts drag and wheel movement into a normalized value for a straight track. The press stores
 * the starting value, and drags add their movement to it, so where the pointer sits on the track
 * plays no part.
 */
#include "ISliderControlBase.h"

#include <algorithm>
#include <cmath>

namespace iplug {
namespace igraphics {

ISliderControlBase::ISliderControlBase(const IRECT& bounds, int paramIdx, IActionFunction actionFunc,
                                       EDirection direction, float handleSize)
: IControl(bounds, paramIdx, std::move(actionFunc)), mDirection(direction), mHandleSize(handleSize)
{
}

void ISliderControlBase::OnMouseDown(float, float, const IMouseMod&)
{
  mMouseDown = true;
  mMouseDragValue = GetValue();
}

void ISliderControlBase::OnMouseUp(float, float, const IMouseMod&)
{
  mMouseDown = false;
  SetDirty(false);
}

void ISliderControlBase::OnMouseDrag(float, float, float dX, float dY, const IMouseMod& mod)
{
  // The handle uses up part of the length: a control 120 high with a handle of 20 leaves 100 of
  // travel, so moving up 25 adds 0.25.
  double track = (mDirection == EDirection::Vertical ? mRECT.H() : mRECT.W()) - mHandleSize;
  // A handle as long as the control leaves no travel, and dividing by it would fail or reverse the
  // drag.
  if (!(track > 0.0)) return;
  if (IKnobControlBase::IsFineControl(mod, false)) track *= 10.0;
  const double delta = mDirection == EDirection::Vertical ? -dY : dX;
  mMouseDragValue = std::clamp(mMouseDragValue + delta / track, 0.0, 1.0);
  double v = mMouseDragValue;
  const IParam* pParam = GetParam();
  // Only the local copy is snapped; mMouseDragValue keeps the fraction, so small moves add up to a
  // step.
  if (pParam && pParam->GetStepped()) v = pParam->ToNormalized(pParam->FromNormalized(v));
  SetValue(v);
  SetDirty(true);
}

void ISliderControlBase::OnMouseWheel(float, float, const IMouseMod& mod, float d)
{
  SetValue(IParam::ConstrainNormalized(GetValue() + (IKnobControlBase::IsFineControl(mod, true) ? 0.001 : 0.01) * d));
  // A wheel turn during a drag moves the drag on from the new value.
  mMouseDragValue = GetValue();
  SetDirty(true);
}

void ISliderControlBase::OnMouseCaptureLost()
{
  mMouseDown = false;
  SetDirty(false);
}

} // namespace igraphics
} // namespace iplug
