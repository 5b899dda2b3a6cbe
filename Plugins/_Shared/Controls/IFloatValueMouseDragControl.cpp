#include "_Shared/Controls/IFloatValueMouseDragControl.h"

#include <algorithm>
#include <cmath>

#include "IGraphics.h"

namespace iplug {
namespace igraphics {

IFloatValueMouseDragControl::IFloatValueMouseDragControl(
  const IRECT& bounds, float rowHeight, const char* label, int paramIdx, const IColor& labelBgColor,
  const IColor& valueBgColor, float valueInset, bool valueIsEditable, bool valueInWidget, float charWidth,
  const IVStyle& style, MouseOverFunc mouseOverFunc, EDirection direction, double gearing, int intDigits,
  int fracDigits)
: IValueMouseDragControl(bounds, rowHeight, label, paramIdx, labelBgColor, valueBgColor, valueInset, valueIsEditable,
                         valueInWidget, style, std::move(mouseOverFunc), direction, gearing),
  mCharWidth(charWidth), mIntDigits(std::max(intDigits, 0)), mFracDigits(std::max(fracDigits, 0))
{
  mValueFormat.SetFormatted(8, "%%0%i.%if", mIntDigits + mFracDigits + 1, mFracDigits);
}

std::string IFloatValueMouseDragControl::GetFormattedValue() const
{
  const IParam* pParam = GetParam();
  if (!pParam) return std::string();
  WDL_String str;
  str.SetFormatted(mIntDigits + mFracDigits + 1, mValueFormat.Get(), pParam->FromNormalized(GetValue()));
  return str.Get();
}

int IFloatValueMouseDragControl::GetCellAt(float x) const
{
  const int last = mIntDigits + mFracDigits;
  if (!(mCharWidth > 0.f) || !std::isfinite(x)) return 0;
  // The cell the pointer is over, as drawn.
  const float c = std::floor((x - mValueBounds.L) / mCharWidth);
  return static_cast<int>(std::clamp(c, 0.f, static_cast<float>(last)));
}

void IFloatValueMouseDragControl::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  if (IsDisabled()) return;
  // Each press starts from zero: pixels an earlier drag left short of a step would shift this click's step.
  mDragAccum = 0.f;
  const int I = mIntDigits;
  const int c = GetCellAt(x);
  int p = c == I ? c + 1 : c; // the decimal point selects the first fraction pair
  if (p < I)
    p |= 1;
  else if (p % 2 == 1)
    p += 1;
  mDigitStep = p < I ? std::pow(10.0, I - 1 - p) : std::pow(0.1, std::max(p - I, 1));

  if (c != I)
  {
    const bool upper = y <= 0.5f * (mValueBounds.T + mValueBounds.B);
    OnMouseDrag(x, y, 0.f, upper ? -10.f : 10.f, IMouseMod(true));
  }
  IKnobControlBase::OnMouseDown(x, y, mod);
  IControl::SetDirty(false);
}

void IFloatValueMouseDragControl::OnMouseDblClick(float x, float y, const IMouseMod& mod) { OnMouseDown(x, y, mod); }

void IFloatValueMouseDragControl::OnMouseDrag(float, float, float, float dY, const IMouseMod& mod)
{
  const float k = IsFineControl(mod, false) ? 0.01f : 0.1f;
  const float before = std::trunc(mDragAccum * k);
  mDragAccum -= dY;
  const float after = std::trunc(mDragAccum * k);
  if (before == after || mDigitStep <= 0.0) return;
  const IParam* pParam = GetParam();
  if (!pParam) return;

  const double v = pParam->FromNormalized(GetValue());
  const double stepped = pParam->Constrain(v + after * mDigitStep);
  mDragAccum = 0.f;
  SetValue(IParam::ConstrainNormalized(pParam->ToNormalized(stepped)));
  SetDirty(true);
}

void IFloatValueMouseDragControl::DrawValue(IGraphics& g, bool)
{
  if (!mStyle.showValue) return;
  const IText& text = mStyle.valueText;
  const float VL = mValueBounds.L, VT = mValueBounds.T, VB = mValueBounds.B, cw = mCharWidth;
  g.FillRect(text.mTextEntryBGColor, mValueRowBounds);

  // Each glyph is centred in its cell, in a size whose advance fits the cell: the editor's monospaced style
  // advances 10.2 px in 9 px cells, where the digits would run into each other.
  IText cellText = text.WithAlign(EAlign::Center);
  IRECT measured = mValueBounds;
  const float advance = g.MeasureText(cellText, "0", measured);
  if (advance > cw && cw > 0.f) cellText.mSize *= cw / advance;
  const std::string str = GetFormattedValue();
  const int n = std::min(static_cast<int>(str.size()), mIntDigits + mFracDigits + 1);
  for (int k = 0; k < n; k++)
  {
    const char ch[2] = {str[static_cast<size_t>(k)], 0};
    g.DrawText(cellText, ch, IRECT(VL + k * cw, VT, VL + (k + 1) * cw, VB));
  }

  const IBlend markBlend(EBlend::Default, 0.4f);
  float x = mRECT.L + 2.f;
  auto drawPairs = [&](int digits) {
    for (int i = 0; i < digits; i += 2)
    {
      g.DrawLine(text.mFGColor, x + 1.f, VT + 3.f, x + 2.f * cw - 1.f, VT + 3.f, &markBlend);
      g.DrawLine(text.mFGColor, x + 1.f, VB - 1.f, x + 2.f * cw - 1.f, VB - 1.f, &markBlend);
      x += 2.f * cw;
    }
  };
  drawPairs(mIntDigits);
  if (mFracDigits > 0)
  {
    x += cw;
    drawPairs(mFracDigits);
  }
}

} // namespace igraphics
} // namespace iplug
