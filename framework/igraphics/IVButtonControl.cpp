/*
 * Draws a push button whose pressed look depends only on the control's value, which is 1 while
 * held and 0 otherwise. The press passes true to SetDirty to trigger the action; release and lost
 * capture pass false, so letting go does not trigger it again.
 */
#include "IVButtonControl.h"

#include "IGraphics.h"

namespace iplug {
namespace igraphics {

IVButtonControl::IVButtonControl(const IRECT& bounds, IActionFunction actionFunc, const char* label,
                                 const IVStyle& style, bool labelInButton, bool valueInButton, EVShape shape)
: IControl(bounds, kNoParameter, std::move(actionFunc)), IVectorBase(style, labelInButton, valueInButton),
  mShape(shape)
{
  mDblAsSingleClick = true;
  AttachIControl(this, label);
}

void IVButtonControl::OnResize()
{
  MakeRects(mRECT);
  SetDirty(false);
}

void IVButtonControl::Draw(IGraphics& g)
{
  // Later calls paint over earlier ones, so the label has to come last.
  DrawBackground(g, mRECT);
  DrawWidget(g);
  DrawLabel(g);
}

void IVButtonControl::DrawWidget(IGraphics& g)
{
  const bool pressed = GetValue() > 0.5;
  const IColor& fill = GetColor(pressed ? kPR : kFG);
  const IRECT& r = mWidgetBounds;
  switch (mShape)
  {
    case EVShape::Ellipse:
      g.FillEllipse(fill, r, &mBlend);
      break;
    case EVShape::AllRounded:
      // The radius is the roundness times half the shorter side: 0.5 on an 80 by 20 widget gives
      // 5.
      g.FillRoundRect(fill, r, mStyle.roundness * 0.5f * std::min(r.W(), r.H()), &mBlend);
      if (mStyle.drawFrame)
        g.DrawRoundRect(GetColor(kFR), r, mStyle.roundness * 0.5f * std::min(r.W(), r.H()), &mBlend,
                        mStyle.frameThickness);
      return;
    default:
      g.FillRect(fill, r, &mBlend);
      break;
  }
  // This straight-edged frame suits the rectangle alone; the rounded shape has drawn its own and
  // returned.
  if (mStyle.drawFrame && mShape == EVShape::Rectangle) g.DrawRect(GetColor(kFR), r, &mBlend, mStyle.frameThickness);
}

void IVButtonControl::OnMouseDown(float, float, const IMouseMod&)
{
  SetValue(1.0);
  SetDirty(true);
}

void IVButtonControl::OnMouseUp(float, float, const IMouseMod&)
{
  SetValue(0.0);
  SetDirty(false);
}

void IVButtonControl::OnMouseCaptureLost()
{
  // If the capture goes before a release arrives, the value would otherwise stay at 1 and the
  // button would remain drawn as pressed.
  SetValue(0.0);
  SetDirty(false);
}

} // namespace igraphics
} // namespace iplug
