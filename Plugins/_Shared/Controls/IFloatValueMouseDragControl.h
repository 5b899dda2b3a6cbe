#pragma once
// A decimal field drawn one character per fixed-width cell with the digits grouped in pairs. A press picks the pair
// under the pointer and steps it (upper half up, lower half down); a vertical drag steps it once per 10 px.

#include "WDL_String.h"
#include "_Shared/Controls/IValueMouseDragControl.h"

namespace iplug {
namespace igraphics {

class IFloatValueMouseDragControl : public IValueMouseDragControl
{
public:
  IFloatValueMouseDragControl(const IRECT& bounds, float rowHeight, const char* label, int paramIdx,
                              const IColor& labelBgColor, const IColor& valueBgColor, float valueInset,
                              bool valueIsEditable, bool valueInWidget, float charWidth, const IVStyle& style,
                              MouseOverFunc mouseOverFunc = nullptr, EDirection direction = EDirection::Vertical,
                              double gearing = DEFAULT_GEARING, int intDigits = 2, int fracDigits = 4);

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const IMouseMod& mod) override;
  void DrawValue(IGraphics& g, bool mouseOver) override;

  /** The value as the field shows it, at most intDigits + fracDigits + 1 characters. */
  std::string GetFormattedValue() const;
  /** The character cell at x, 0 ... intDigits + fracDigits (intDigits is the decimal point). */
  int GetCellAt(float x) const;
  double GetDigitStep() const { return mDigitStep; }

protected:
  float mCharWidth;
  int mIntDigits;
  int mFracDigits;
  WDL_String mValueFormat;
  double mDigitStep = 0.01;
  float mDragAccum = 0.f;
};

} // namespace igraphics
} // namespace iplug
