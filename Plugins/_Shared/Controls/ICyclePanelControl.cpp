#include "_Shared/Controls/ICyclePanelControl.h"

#include "IGraphics.h"
#include "_Shared/Controls/ITextActionControl.h"

namespace iplug {
namespace igraphics {

ICyclePanelControl::ICyclePanelControl(const IRECT& bounds, int paramIdx, const std::vector<ISVG>& svgs,
                                       MouseOverFunc mouseOverFunc, ItemChangedFunc itemChangedFunc,
                                       IText arrowText, float arrowWidth, const IColor& bgColor,
                                       const char* prevGlyph, const char* nextGlyph)
: IControl(bounds, paramIdx), mLastItem(static_cast<int>(svgs.size()) - 1), mArrowText(std::move(arrowText)),
  mBgColor(bgColor), mArrowWidth(arrowWidth), mSVGs(svgs), mMouseOverFunc(std::move(mouseOverFunc)),
  mItemChangedFunc(std::move(itemChangedFunc)), mPrevGlyph(prevGlyph ? prevGlyph : ""),
  mNextGlyph(nextGlyph ? nextGlyph : "")
{
  // The arrows are made in OnAttached, which runs before the first OnResize.
  Layout();
}

void ICyclePanelControl::Layout()
{
  const float L = mRECT.L, T = mRECT.T, R = mRECT.R, B = mRECT.B;
  mPrevBounds = IRECT(L, T, L + mArrowWidth, B);
  mNextBounds = IRECT(R - mArrowWidth, T, R, B);
  mPictureBounds = IRECT(L + mArrowWidth, T + 8.f, R - mArrowWidth, B - 2.f);
}

void ICyclePanelControl::OnResize()
{
  Layout();
  if (mPrevControl) mPrevControl->SetTargetAndDrawRECTs(mPrevBounds);
  if (mNextControl) mNextControl->SetTargetAndDrawRECTs(mNextBounds);
  SetDirty(false);
}

void ICyclePanelControl::OnAttached()
{
  IGraphics* pGraphics = GetUI();
  if (!pGraphics) return;
  mPrevControl = new ITextActionControl(mPrevBounds, mPrevGlyph.c_str(), [this](IControl*) { StepPrevious(); },
                                        mArrowText, DEFAULT_BGCOLOR, false);
  mNextControl = new ITextActionControl(mNextBounds, mNextGlyph.c_str(), [this](IControl*) { StepNext(); },
                                        mArrowText, DEFAULT_BGCOLOR, false);
  pGraphics->AttachControl(mPrevControl, kNoTag);
  pGraphics->AttachControl(mNextControl, kNoTag);
}

void ICyclePanelControl::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  if (!(mod.L || mod.R)) return;
  if (mPrevControl && mPrevBounds.Contains(x, y))
    mPrevControl->OnMouseDown(x, y, mod);
  else if (mNextControl && mNextBounds.Contains(x, y))
    mNextControl->OnMouseDown(x, y, mod);
}

void ICyclePanelControl::OnMouseOver(float, float, const IMouseMod&)
{
  if (mMouseOverFunc) mMouseOverFunc(GetParamIdx());
}

int ICyclePanelControl::ReadItem() const
{
  const IParam* pParam = GetParam();
  return pParam ? static_cast<int>(pParam->Value()) : mCurrentItem;
}

void ICyclePanelControl::StepPrevious()
{
  // From the parameter as it is now: a preset load or automation may have moved it since the last draw.
  const int current = ReadItem();
  mCurrentItem = (current <= 0 || current > mLastItem) ? mLastItem : current - 1;
  UpdateItem();
}

void ICyclePanelControl::StepNext()
{
  const int current = ReadItem();
  mCurrentItem = (current >= 0 && current < mLastItem) ? current + 1 : 0;
  UpdateItem();
}

void ICyclePanelControl::UpdateItem()
{
  if (mCurrentItem < 0 || mCurrentItem >= static_cast<int>(mSVGs.size())) return;
  if (const IParam* pParam = GetParam())
  {
    SetValue(IParam::ConstrainNormalized(pParam->ToNormalized(pParam->Constrain(mCurrentItem))));
    SetDirty(true);
  }
  if (mItemChangedFunc) mItemChangedFunc(mCurrentItem);
}

void ICyclePanelControl::Draw(IGraphics& g)
{
  g.FillRect(mBgColor, mRECT, &mBlend);
  const IParam* pParam = GetParam();
  if (!pParam) return;
  const int item = static_cast<int>(pParam->FromNormalized(GetValue()));
  if (item >= 0 && item < static_cast<int>(mSVGs.size()))
    g.DrawSVG(mSVGs[static_cast<size_t>(item)], mPictureBounds, &mBlend);
  mCurrentItem = item;
}

} // namespace igraphics
} // namespace iplug
