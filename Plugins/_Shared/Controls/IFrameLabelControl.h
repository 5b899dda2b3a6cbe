#pragma once
// The framed background of an editor section, with an optional caption band at its top or bottom.

#include "IControl.h"
#include "WDL_String.h"

namespace iplug {
namespace igraphics {

class IFrameLabelControl : public IControl
{
public:
  IFrameLabelControl(const IRECT& bounds, const IText& captionText, float captionHeight, const char* caption,
                     const IColor& frameColor, const IColor& bgColor, bool drawCaption = true, bool drawBorder = true,
                     bool captionAtBottom = false);

  void Draw(IGraphics& g) override;

  /** The caption band as drawn (zero when no caption is drawn). */
  IRECT GetCaptionBounds() const;

protected:
  IText mCaptionText;
  float mCaptionHeight;
  WDL_String mCaption;
  IColor mFrameColor;
  IColor mBgColor;
  bool mDrawCaption;
  bool mDrawBorder;
  bool mCaptionAtBottom;
};

} // namespace igraphics
} // namespace iplug
