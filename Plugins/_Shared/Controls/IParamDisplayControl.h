#pragma once
// The read-out box: preset name and category at the top, the name and value of the parameter last under the mouse
// at the bottom. Its owner fills the four public strings and marks it dirty.

#include "IControl.h"
#include "WDL_String.h"

namespace iplug {
namespace igraphics {

class IParamDisplayControl : public IControl
{
public:
  IParamDisplayControl(const IRECT& bounds, const IText& presetText, const IText& categoryText,
                       const IText& paramNameText, const IText& paramValueText, const IColor& frameColor,
                       const IColor& bgColor);

  void Draw(IGraphics& g) override;

  /** The preset name shortened, a whole character at a time from its end, until it is narrower than the box's
   *  inner width in the preset style. */
  std::string FitPresetName(const IGraphics& g) const;

  IText mPresetText;
  IText mCategoryText;
  IText mParamNameText;
  IText mParamValueText;
  WDL_String mPresetLine;
  WDL_String mCategoryLine;
  WDL_String mParamNameLine;
  WDL_String mParamValueLine;
  IColor mFrameColor;
  IColor mBgColor;
  float mPadding = 8.f;

private:
  IRECT PresetRect() const;
};

} // namespace igraphics
} // namespace iplug
