/*
 * Gives vector controls their shared state, layout and text drawing. A control links itself
 * through AttachIControl, calls MakeRects when its bounds change, and then draws from the stored
 * rectangles. The setters change the style or a string and ask the linked control for a redraw
 * without running its action.
 */
#include "IVectorBase.h"

#include "IGraphics.h"

namespace iplug {
namespace igraphics {

IVectorBase::IVectorBase(const IVStyle& style, bool labelInWidget, bool valueInWidget)
: mStyle(style), mLabelInWidget(labelInWidget), mValueInWidget(valueInWidget)
{
}

void IVectorBase::AttachIControl(IControl* pControl, const char* label)
{
  mControl = pControl;
  mLabelStr.Set(label ? label : "");
}

void IVectorBase::Redraw()
{
  // Before AttachIControl there is no control to mark, so the setters then only store their value.
  if (mControl) mControl->SetDirty(false);
}

void IVectorBase::SetColor(EVColor role, const IColor& color)
{
  mStyle.colorSpec.SetColor(role, color);
  Redraw();
}

void IVectorBase::SetColors(const IVColorSpec& colors)
{
  mStyle.colorSpec = colors;
  Redraw();
}

void IVectorBase::SetStyle(const IVStyle& style)
{
  mStyle = style;
  Redraw();
}

void IVectorBase::SetLabelStr(const char* str)
{
  mLabelStr.Set(str ? str : "");
  Redraw();
}

void IVectorBase::SetValueStr(const char* str)
{
  mValueStr.Set(str ? str : "");
  Redraw();
}

void IVectorBase::DrawBackground(IGraphics& g, const IRECT& bounds)
{
  const IColor& bg = GetColor(kBG);
  if (!bg.IsTransparent()) g.FillRect(bg, bounds, mControl ? mControl->GetBlend() : nullptr);
}

void IVectorBase::DrawLabel(IGraphics& g)
{
  if (!mStyle.showLabel || mLabelBounds.H() == 0.f || mLabelStr.GetLength() == 0) return;
  g.DrawText(mStyle.labelText, mLabelStr.Get(), mLabelBounds, mControl ? mControl->GetBlend() : nullptr);
}

void IVectorBase::DrawValue(IGraphics& g, bool mouseOver)
{
  (void)mouseOver;
  if (!mStyle.showValue || mValueStr.GetLength() == 0) return;
  g.DrawText(mStyle.valueText, mValueStr.Get(), mValueBounds, mControl ? mControl->GetBlend() : nullptr);
}

IRECT IVectorBase::MakeRects(const IRECT& parent)
{
  IRECT widget = parent;
  mLabelBounds = IRECT();
  mValueBounds = IRECT();
  // An empty label reserves no strip, while the value strip depends on the style alone, so the
  // layout does not move when the value text changes.
  if (mStyle.showLabel && !mLabelInWidget && mLabelStr.GetLength() > 0)
  {
    mLabelBounds = parent.GetFromTop(mStyle.labelText.mSize);
    widget.T = mLabelBounds.B;
  }
  if (mStyle.showValue && !mValueInWidget)
  {
    mValueBounds = parent.GetFromBottom(mStyle.valueText.mSize);
    widget.B = mValueBounds.T;
  }
  // For a 100 by 100 parent with text sizes 19 and 14, the widget spans 19 to 86; a fraction of
  // 0.5 then shrinks it from 100 by 67 to 50 by 33.5 around the same centre.
  const float frac = std::clamp(mStyle.widgetFrac, 0.f, 1.f);
  widget = widget.GetCentredInside(widget.W() * frac, widget.H() * frac);
  // Done after the shrinking so that text inside the widget uses its final rectangle.
  if (mLabelInWidget) mLabelBounds = widget;
  if (mValueInWidget) mValueBounds = widget;
  mWidgetBounds = widget;
  return widget;
}

} // namespace igraphics
} // namespace iplug
