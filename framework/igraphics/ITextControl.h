#pragma once
// A line of text on an optional background. Ignores the mouse by default.

#include "IControl.h"
#include "WDL_String.h"

namespace iplug {
namespace igraphics {

class ITextControl : public IControl
{
public:
  ITextControl(const IRECT& bounds, const char* str = "", const IText& text = IText(),
               const IColor& bgColor = DEFAULT_BGCOLOR, bool setBoundsBasedOnStr = false);

  void OnAttached() override;
  void Draw(IGraphics& g) override;

  /** Changes the text; redraws only when it differs. */
  virtual void SetStr(const char* str);
  const char* GetStr() const { return mStr.Get(); }
  void SetBoundsBasedOnStr();
  void SetBGColor(const IColor& color) { mBGColor = color; SetDirty(false); }
  const IColor& GetBGColor() const { return mBGColor; }

protected:
  WDL_String mStr;
  IColor mBGColor;
  bool mSetBoundsBasedOnStr;
};

} // namespace igraphics
} // namespace iplug
