/*
 * Lays out and paints a two-row numeric field; the drag itself is left to the knob base classes.
 * OnResize derives the row rectangles from mRECT and mRowHeight, and the draw methods only read
 * them, so a layout has to come before a paint. Both rows take their fill from the style's text
 * entry background colours.
 */
#include "_Shared/Controls/IValueMouseDragControl.h"

#include "IGraphics.h"

namespace iplug {
namespace igraphics {

IValueMouseDragControl::IValueMouseDragControl(const IRECT& bounds, float rowHeight, const char* label, int paramIdx,
                                               const IColor& labelBgColor, const IColor& valueBgColor,
                                               float valueInset, bool valueIsEditable, bool valueInWidget,
                                               const IVStyle& style, MouseOverFunc mouseOverFunc,
                                               EDirection direction, double gearing)
: IVKnobControl(bounds, paramIdx, label, style, valueIsEditable, valueInWidget, 0.f, 0.f, 0.f, direction, gearing, 2.f),
  mRowHeight(rowHeight), mLabelBgColor(labelBgColor), mValueBgColor(valueBgColor), mValueInset(valueInset),
  mMouseOverFunc(std::move(mouseOverFunc))
{
}

void IValueMouseDragControl::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  if (IsDisabled()) return;
  // Goes past IVKnobControl to its base, so whatever IVKnobControl adds to a press does not run
  // here.
  IKnobControlBase::OnMouseDown(x, y, mod);
  // Passing false asks for a redraw without sending the value or running the action function.
  IControl::SetDirty(false);
}

void IValueMouseDragControl::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  IVKnobControl::OnMouseOver(x, y, mod);
  if (mMouseOverFunc) mMouseOverFunc(mParamIdx);
}

void IValueMouseDragControl::OnResize()
{
  const float L = mRECT.L, T = mRECT.T, R = mRECT.R, B = mRECT.B, h = mRowHeight;
  mWidgetBounds = mRECT;
  // Emptied first, so a row switched off in the style does not keep the rectangle of an earlier
  // layout.
  mValueRowBounds = IRECT();
  mValueBounds = IRECT();
  mLabelBounds = IRECT();
  if (mStyle.showValue)
  {
    mValueRowBounds = IRECT(L, T, R, T + h);
    // Only the text is inset: with L = 10, R = 110 and an inset of 4 it gets 14..106, while the
    // fill spans 10..110.
    mValueBounds = IRECT(L + mValueInset, T, R - mValueInset, T + h);
  }
  if (mStyle.showLabel) mLabelBounds = IRECT(L, B - h, R, B);
  IControl::SetDirty(false);
}

void IValueMouseDragControl::Draw(IGraphics& g)
{
  DrawLabel(g);
  DrawValue(g, mValueMouseOver);
}

void IValueMouseDragControl::DrawLabel(IGraphics& g)
{
  if (!mStyle.showLabel || mLabelBounds.H() == 0.f) return;
  g.FillRect(mStyle.labelText.mTextEntryBGColor, mLabelBounds);
  if (mLabelStr.GetLength() > 0) g.DrawText(mStyle.labelText, mLabelStr.Get(), mLabelBounds);
}

void IValueMouseDragControl::DrawValue(IGraphics& g, bool)
{
  const IColor& rowColor = mStyle.valueText.mTextEntryBGColor;
  if (mStyle.showValue)
  {
    g.FillRect(rowColor, mValueRowBounds);
    if (const IParam* pParam = GetParam())
    {
      WDL_String display;
      pParam->GetDisplay(GetValue(), true, display, true);
      // A copy, so dimming the text of a disabled control leaves the style as it was.
      IText text = mStyle.valueText;
      if (IsDisabled()) text.mFGColor.A = 100;
      g.DrawText(text, display.Get(), mValueBounds);
    }
  }
  // Drawn whether or not the value row is shown.
  g.DrawLine(rowColor, mRECT.L, mRECT.T + 2.f, mRECT.R, mRECT.T + 2.f);
}

} // namespace igraphics
} // namespace iplug
