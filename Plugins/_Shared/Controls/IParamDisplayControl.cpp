#include "_Shared/Controls/IParamDisplayControl.h"

#include <cmath>

#include "IGraphics.h"
#include "UTF8.h"

namespace iplug {
namespace igraphics {

IParamDisplayControl::IParamDisplayControl(const IRECT& bounds, const IText& presetText, const IText& categoryText,
                                           const IText& paramNameText, const IText& paramValueText,
                                           const IColor& frameColor, const IColor& bgColor)
: IControl(bounds, kNoParameter), mPresetText(presetText), mCategoryText(categoryText), mParamNameText(paramNameText),
  mParamValueText(paramValueText), mFrameColor(frameColor), mBgColor(bgColor)
{
}

IRECT IParamDisplayControl::PresetRect() const
{
  const float p = mPadding;
  return IRECT(mRECT.L + p, mRECT.T + p, mRECT.R - p, mRECT.T + mPresetText.mSize);
}

std::string IParamDisplayControl::FitPresetName(const IGraphics& g) const
{
  // Sanitized first, so that a stray byte can neither be measured differently from how it is drawn nor leave
  // half a character behind when the end is cut.
  std::string name = SanitizeUTF8(mPresetLine.Get());
  const float maxWidth = mRECT.W() - 2.f * mPadding;
  while (!name.empty())
  {
    IRECT r = PresetRect();
    const float width = g.MeasureText(mPresetText, name.c_str(), r);
    if (std::trunc(width) < maxWidth) break;
    UTF8PopBack(name);
  }
  return name;
}

void IParamDisplayControl::Draw(IGraphics& g)
{
  const float L = mRECT.L, T = mRECT.T, R = mRECT.R, B = mRECT.B, p = mPadding;
  const float s1 = mPresetText.mSize, s2 = mCategoryText.mSize, s3 = mParamNameText.mSize,
              s4 = mParamValueText.mSize;
  g.FillRect(mBgColor, mRECT);
  g.DrawRect(mFrameColor, mRECT);

  const IRECT presetRect = PresetRect();
  const IRECT categoryRect(L + p, T + s1 + p, R - p, T + s1 + s2 + p);
  // With the editor's sizes this rectangle is upside down; the text is centred on its middle line all the same.
  const IRECT nameRect(L + p, B - s3 - s4 + 2.f * p, R - p, B - s4 - 2.f * p);
  const IRECT valueRect(L + p, B - s4, R - p, B - p);

  const std::string preset = FitPresetName(g);
  g.DrawText(mPresetText, preset.c_str(), presetRect);
  g.DrawText(mCategoryText, mCategoryLine.Get(), categoryRect);
  g.DrawText(mParamNameText, mParamNameLine.Get(), nameRect);
  g.DrawText(mParamValueText, mParamValueLine.Get(), valueRect);
}

} // namespace igraphics
} // namespace iplug
