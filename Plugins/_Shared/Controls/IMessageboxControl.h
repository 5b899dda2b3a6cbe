#pragma once
// A modal message box: darkens the whole editor, shows a titled box with an icon glyph, a word-wrapped message and
// an "OK" button that hides it again. Lies on top of every other control and swallows every press while shown.

#include <memory>
#include <string>
#include <vector>

#include "IControl.h"
#include "IGraphics.h"
#include "IVButtonControl.h"
#include "IVStyle.h"
#include "WDL_String.h"

namespace iplug {
namespace igraphics {

enum EMessageboxType
{
  kMessageboxInfo = 0,
  kMessageboxQuestion,
  kMessageboxWarning,
  kMessageboxError
};

class IMessageboxControl : public IControl
{
public:
  /** screenBounds must cover the editor at its tallest (with every optional strip shown): the overlay is drawn over
   *  it and a redraw of the box covers it. The box starts hidden. */
  IMessageboxControl(const IRECT& screenBounds, const IRECT& boxBounds, IText titleText, float titleHeight,
                     IText messageText, IText iconText, IColor titleColor, IColor boxColor, IColor overlayColor,
                     IVStyle buttonStyle);
  ~IMessageboxControl() override;

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void Draw(IGraphics& g) override;
  /** Every point of the window hits the box, whatever its bounds: nothing below it may be reached while it shows. */
  bool IsHit(float x, float y) const override
  {
    (void)x;
    (void)y;
    return true;
  }
  /** The OK button never sees a mouse-up (its press hides the box), so its pressed state is dropped here. */
  void Hide(bool hide) override;

  /** Draws str word-wrapped to the width of bounds, one line below the other from the edge that text's vertical
   *  alignment names; lines are not clipped to bounds. */
  void DrawMultilineText(IGraphics& g, const IText& text, const char* str, const IRECT& bounds, const IBlend* blend,
                         float lineSpacing);

  /** The lines DrawMultilineText draws for width: broken at blanks, tabs and line breaks, words never split (a word
   *  wider than the line stands alone on its line), characters never cut; continuation lines of a paragraph that
   *  begins with tabs are indented by four blanks per tab. Always at least one (possibly empty) line. */
  static std::vector<std::string> WrapText(const IGraphics& g, const IText& text, const char* str, float width);

  /** The icon-font glyph (UTF-8) shown for a message type; the info glyph for unknown types. */
  static const char* GetIconGlyph(int type);

  const IRECT& GetBoxBounds() const { return mBoxBounds; }
  const IRECT& GetButtonBounds() const { return mButtonBounds; }
  const IVButtonControl* GetButton() const { return mButton.get(); }

  int mType = kMessageboxInfo;
  WDL_String mTitle;
  WDL_String mMessage;

private:
  IRECT mBoxBounds;
  IRECT mButtonBounds;
  IText mTitleText;
  IText mMessageText;
  IText mIconText;
  float mTitleHeight;
  IColor mTitleColor;
  IColor mBoxColor;
  IColor mOverlayColor;
  IVStyle mButtonStyle;
  // Owned: the button is drawn and clicked through the box and never attached to the graphics context.
  std::unique_ptr<IVButtonControl> mButton;
};

} // namespace igraphics
} // namespace iplug
