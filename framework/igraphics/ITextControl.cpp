/*
 * Shows a string over an optional background and can fit its rectangle to the measured text.
 * Measuring needs the graphics context, so the fitting runs on attachment and again whenever the
 * string changes.
 */
#include "ITextControl.h"

#include <cstring>

#include "IGraphics.h"

namespace iplug {
namespace igraphics {

ITextControl::ITextControl(const IRECT& bounds, const char* str, const IText& text, const IColor& bgColor,
                           bool setBoundsBasedOnStr)
: IControl(bounds), mStr(str ? str : ""), mBGColor(bgColor), mSetBoundsBasedOnStr(setBoundsBasedOnStr)
{
  mText = text;
  mIgnoreMouse = true;
}

void ITextControl::OnAttached()
{
  if (mSetBoundsBasedOnStr) SetBoundsBasedOnStr();
}

void ITextControl::Draw(IGraphics& g)
{
  if (!mBGColor.IsTransparent()) g.FillRect(mBGColor, mRECT, &mBlend);
  if (mStr.GetLength() > 0) g.DrawText(mText, mStr.Get(), mRECT, &mBlend);
}

void ITextControl::SetStr(const char* str)
{
  if (!str) str = "";
  // An unchanged string skips both the measuring and the redraw request.
  if (std::strcmp(str, mStr.Get()) == 0) return;
  mStr.Set(str);
  if (mSetBoundsBasedOnStr) SetBoundsBasedOnStr();
  SetDirty(false);
}

void ITextControl::SetBoundsBasedOnStr()
{
  // Before attachment there is nothing to measure with; OnAttached does the fitting later.
  if (!mGraphics) return;
  IRECT r = mRECT;
  mGraphics->MeasureText(mText, mStr.Get(), r);
  SetTargetAndDrawRECTs(r);
}

} // namespace igraphics
} // namespace iplug
