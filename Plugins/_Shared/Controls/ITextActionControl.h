#pragma once
// A text or icon-glyph button: a click (or a double click) runs its action function with the control.

#include "ITextControl.h"

namespace iplug {
namespace igraphics {

class ITextActionControl : public ITextControl
{
public:
  ITextActionControl(const IRECT& bounds, const char* str, IActionFunction actionFunc, const IText& text = IText(),
                     const IColor& bgColor = DEFAULT_BGCOLOR, bool setBoundsBasedOnStr = false);

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
};

} // namespace igraphics
} // namespace iplug
