#include "_Shared/Controls/IDropdownPanelControl.h"

#include "IGraphics.h"

namespace iplug {
namespace igraphics {

IDropdownPanelControl::IDropdownPanelControl(const IRECT& bounds, int paramIdx, MouseOverFunc mouseOverFunc,
                                             const IText& labelText, const char* label, float labelBandHeight,
                                             const IColor& labelBgColor, const IText& valueText,
                                             const IColor& panelColor, float pictureWidth, float pictureHeight,
                                             float panelMargin)
: ICaptionControl(bounds, paramIdx, valueText, DEFAULT_BGCOLOR, true), mLabelText(labelText), mLabel(label ? label : ""),
  mLabelBand(bounds.L, bounds.T, bounds.R, bounds.T + labelBandHeight), mLabelBgColor(labelBgColor),
  mPanelColor(panelColor), mPictureWidth(pictureWidth), mPictureHeight(pictureHeight), mPanelMargin(panelMargin),
  mMouseOverFunc(std::move(mouseOverFunc))
{
}

void IDropdownPanelControl::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  if ((mod.L || mod.R) && mPanelBounds.Contains(x, y)) PromptUserInput(mValueBox);
}

void IDropdownPanelControl::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  ICaptionControl::OnMouseOver(x, y, mod);
  if (mMouseOverFunc) mMouseOverFunc(GetParamIdx());
}

void IDropdownPanelControl::OnResize()
{
  const float L = mRECT.L, T = mRECT.T, R = mRECT.R, B = mRECT.B;
  const float h = mLabelBand.H(), m = mPanelMargin, s = mText.mSize;
  mPanelBounds = IRECT(L, T + h, R, B);
  mValueBox = IRECT(L + m, T + h, R - m, T + h + s + 4.f);
  const float yc = T + h + 0.5f * (s + 4.f);
  mTri = IRECT(R - m - 9.f, yc - 2.5f, R - m, yc + 2.5f);
  const float cx = 0.5f * (L + R);
  mPictureBounds = IRECT(cx - 0.5f * mPictureWidth, B - m - mPictureHeight, cx + 0.5f * mPictureWidth, B - m);
  SetDirty(false);
}

std::string IDropdownPanelControl::GetValueText() const
{
  const IParam* pParam = GetParam();
  if (!pParam) return {};
  WDL_String display;
  pParam->GetDisplay(GetValue(), true, display, true);
  std::string text = display.Get();
  if (mShowParamLabel)
  {
    text += " ";
    // A value that has a display text names itself; the unit label only follows plain numbers, as in the
    // framework's GetDisplayWithLabel (else a source reads "LFO 1 SOURCE").
    if (!pParam->GetDisplayText(pParam->FromNormalized(GetValue()))) text += pParam->GetLabel();
  }
  return text;
}

int IDropdownPanelControl::GetPictureIndex() const
{
  const IParam* pParam = GetParam();
  if (!pParam) return -1;
  const long idx = static_cast<long>(pParam->FromNormalized(GetValue())) + mPictureOffset;
  return idx >= 0 && idx < static_cast<long>(mPictures.size()) ? static_cast<int>(idx) : -1;
}

void IDropdownPanelControl::Draw(IGraphics& g)
{
  if (mLabelBand.H() != 0.f)
  {
    g.FillRect(mLabelBgColor, mLabelBand, &mBlend);
    g.DrawRect(mLabelBgColor, mLabelBand, &mBlend, 1.f);
    if (mLabel.GetLength() > 0) g.DrawText(mLabelText, mLabel.Get(), mLabelBand, &mBlend);
  }
  g.FillRect(mPanelColor, mPanelBounds, &mBlend);
  g.DrawRect(mPanelColor, mPanelBounds, &mBlend, 1.f);

  const std::string text = GetValueText();
  if (!text.empty()) g.DrawText(mText, text.c_str(), mValueBox, &mBlend);

  const IBlend half(EBlend::Default, 0.5f * BlendWeight(&mBlend));
  g.FillTriangle(mText.mFGColor, mTri.L, mTri.T, mTri.R, mTri.T, mTri.MW(), mTri.B, mMouseIsOver ? &mBlend : &half);

  const int picture = GetPictureIndex();
  if (picture >= 0) g.DrawSVG(mPictures[static_cast<size_t>(picture)], mPictureBounds, &mBlend);
}

} // namespace igraphics
} // namespace iplug
