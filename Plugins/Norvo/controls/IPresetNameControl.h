#pragma once
// The preset bar's name field: a text button whose name never draws outside its field. A name too wide for it is
// shortened at a character boundary and ends in "…".

#include <string>

#include "_Shared/Controls/ITextActionControl.h"

namespace iplug {
namespace igraphics {

class IPresetNameControl : public ITextActionControl
{
public:
  using ITextActionControl::ITextActionControl;

  void Draw(IGraphics& g) override;

  /** str (made valid UTF-8) as it fits into width in the style text: unchanged when it fits, else its longest
   *  beginning that fits with "…" after it (blanks before the "…" dropped); just "…" when nothing more fits. */
  static std::string FitToWidth(const IGraphics& g, const IText& text, const char* str, float width);
};

} // namespace igraphics
} // namespace iplug
