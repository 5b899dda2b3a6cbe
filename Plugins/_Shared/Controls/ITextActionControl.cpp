#include "_Shared/Controls/ITextActionControl.h"

namespace iplug {
namespace igraphics {

ITextActionControl::ITextActionControl(const IRECT& bounds, const char* str, IActionFunction actionFunc,
                                       const IText& text, const IColor& bgColor, bool setBoundsBasedOnStr)
: ITextControl(bounds, str, text, bgColor, setBoundsBasedOnStr)
{
  SetActionFunction(std::move(actionFunc));
  SetMouseDblAsSingleClick(true);
  SetIgnoreMouse(false); // a text control ignores the mouse; this one is a button
}

void ITextActionControl::OnMouseDown(float, float, const IMouseMod&) { SetDirty(true); }

} // namespace igraphics
} // namespace iplug
