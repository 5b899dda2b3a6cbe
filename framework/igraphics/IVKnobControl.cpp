/*
 * Shows a parameter as a rotary knob with a label and a value text. A resize splits the bounds and
 * squares the widget, a value change passes through SetDirty, which rebuilds the value text, and
 * Draw turns the value into an angle. The mouse handlers track hovering over the value text and
 * leave the rest to the knob base.
 */
#include "IVKnobControl.h"

#include <algorithm>

#include "IGraphics.h"

namespace iplug {
namespace igraphics {

IVKnobControl::IVKnobControl(const IRECT& bounds, int paramIdx, const char* label, const IVStyle& style,
                             bool valueIsEditable, bool valueInWidget, float a1, float a2, float aAnchor,
                             EDirection direction, double gearing, float trackSize)
: IKnobControlBase(bounds, paramIdx, direction, gearing), IVectorBase(style, false, valueInWidget),
  mAngle1(a1), mAngle2(a2), mAnchorAngle(aAnchor), mTrackSize(trackSize), mValueIsEditable(valueIsEditable)
{
  AttachIControl(this, label);
}

void IVKnobControl::OnAttached()
{
  if (mLabelStr.GetLength() == 0)
    if (const IParam* pParam = GetParam()) mLabelStr.Set(pParam->GetName());
  // Goes through the override below, so the value text is filled before the first draw.
  SetDirty(false);
}

void IVKnobControl::OnResize()
{
  MakeRects(mRECT);
  // A round knob: the widget becomes the largest square centred in its rectangle.
  const float side = std::max(0.f, std::min(mWidgetBounds.W(), mWidgetBounds.H()));
  mWidgetBounds = mWidgetBounds.GetCentredInside(side, side);
  // MakeRects set the value box to the widget before it was squared, so it is copied again: a 100
  // by 60 widget becomes 60 by 60.
  if (mValueInWidget) mValueBounds = mWidgetBounds;
  SetDirty(false);
}

bool IVKnobControl::IsHit(float x, float y) const
{
  if (mWidgetBounds.Contains(x, y)) return true;
  return mValueIsEditable && !mDisablePrompt && mValueBounds.Contains(x, y);
}

void IVKnobControl::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  const bool overValue = mValueBounds.Contains(x, y);
  if (overValue != mValueMouseOver)
  {
    mValueMouseOver = overValue;
    // Only the hover state changed, so the base version is called directly and the value text is
    // not rebuilt.
    IControl::SetDirty(false);
  }
  IKnobControlBase::OnMouseOver(x, y, mod);
}

void IVKnobControl::OnMouseOut()
{
  mValueMouseOver = false;
  IKnobControlBase::OnMouseOut();
}

void IVKnobControl::SetDirty(bool triggerAction, int valIdx)
{
  if (const IParam* pParam = GetParam())
  {
    WDL_String display;
    pParam->GetDisplay(GetValue(), true, display);
    // The unit is added only to plain numbers; a value that has its own display text is shown
    // without it.
    if (pParam->GetLabel()[0] && !pParam->GetDisplayText(pParam->FromNormalized(GetValue())))
    {
      display.Append(" ");
      display.Append(pParam->GetLabel());
    }
    mValueStr.Set(display.Get());
  }
  IKnobControlBase::SetDirty(triggerAction, valIdx);
}

void IVKnobControl::Draw(IGraphics& g)
{
  DrawBackground(g, mRECT);
  DrawWidget(g);
  DrawLabel(g);
  DrawValue(g, mValueMouseOver);
}

void IVKnobControl::DrawWidget(IGraphics& g)
{
  const float cx = mWidgetBounds.MW(), cy = mWidgetBounds.MH();
  // DrawWidget relies on OnResize having made the widget square, so the width alone gives the
  // radius. A width of 60 and a track of 2 give an arc radius of 28 and a disc radius of 26.
  const float r = 0.5f * mWidgetBounds.W() - mTrackSize;
  if (r <= 0.f) return;
  const float angle = GetAngleForValue(GetValue());
  g.FillCircle(GetColor(kX1), cx, cy, r - mTrackSize, &mBlend);
  g.DrawArc(GetColor(kSH), cx, cy, r, mAngle1, mAngle2, &mBlend, mTrackSize);
  // The value can lie on either side of the anchor, so the ends are sorted. With the default
  // angles and an anchor of 0, value 0.25 is at -67.5 and the arc runs from -67.5 to 0.
  if (!IsDisabled()) g.DrawArc(GetColor(kFG), cx, cy, r, std::min(angle, mAnchorAngle), std::max(angle, mAnchorAngle),
                               &mBlend, mTrackSize);
  g.DrawRadialLine(GetColor(kFR), cx, cy, angle, 0.3f * r, r - mTrackSize, &mBlend, mTrackSize);
  if (mStyle.drawFrame) g.DrawCircle(GetColor(kFR), cx, cy, r - mTrackSize, &mBlend, mStyle.frameThickness);
}

} // namespace igraphics
} // namespace iplug
