#include "_Shared/Controls/IFrameLabelControl.h"

#include "IGraphics.h"

namespace iplug {
namespace igraphics {

IFrameLabelControl::IFrameLabelControl(const IRECT& bounds, const IText& captionText, float captionHeight,
                                       const char* caption, const IColor& frameColor, const IColor& bgColor,
                                       bool drawCaption, bool drawBorder, bool captionAtBottom)
: IControl(bounds, kNoParameter), mCaptionText(captionText), mCaptionHeight(captionHeight), mCaption(caption ? caption : ""),
  mFrameColor(frameColor), mBgColor(bgColor), mDrawCaption(drawCaption), mDrawBorder(drawBorder),
  mCaptionAtBottom(captionAtBottom)
{
}

IRECT IFrameLabelControl::GetCaptionBounds() const
{
  if (!mDrawCaption) return IRECT();
  return mCaptionAtBottom ? mRECT.GetFromBottom(mCaptionHeight) : mRECT.GetFromTop(mCaptionHeight);
}

void IFrameLabelControl::Draw(IGraphics& g)
{
  g.FillRect(mBgColor, mRECT);
  g.DrawRect(mDrawBorder ? mFrameColor : mBgColor, mRECT);
  if (!mDrawCaption) return;
  const IRECT band = GetCaptionBounds();
  g.FillRect(mFrameColor, band);
  if (mCaption.GetLength() > 0) g.DrawText(mCaptionText, mCaption.Get(), band);
}

} // namespace igraphics
} // namespace iplug
