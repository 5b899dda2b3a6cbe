#pragma once
// A small panel for an enumerated parameter: a label band, a value line with a drop-down triangle and a picture of
// the current value; a press on the panel opens the framework's menu of the values.

#include <functional>
#include <vector>

#include "ICaptionControl.h"
#include "ISVG.h"
#include "WDL_String.h"

namespace iplug {
namespace igraphics {

class IDropdownPanelControl : public ICaptionControl
{
public:
  using MouseOverFunc = std::function<void(int paramIdx)>;

  IDropdownPanelControl(const IRECT& bounds, int paramIdx, MouseOverFunc mouseOverFunc, const IText& labelText,
                        const char* label, float labelBandHeight, const IColor& labelBgColor,
                        const IText& valueText, const IColor& panelColor, float pictureWidth, float pictureHeight,
                        float panelMargin);

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  void OnResize() override;
  void Draw(IGraphics& g) override;

  /** The text of the value line. */
  std::string GetValueText() const;
  /** Index into mPictures of the current value (value + mPictureOffset), or -1 when there is no such picture. */
  int GetPictureIndex() const;

  const IRECT& GetLabelBand() const { return mLabelBand; }
  const IRECT& GetValueBox() const { return mValueBox; }
  const IRECT& GetPanelBounds() const { return mPanelBounds; }
  const IRECT& GetPictureBounds() const { return mPictureBounds; }

  /** Pictures by value; the editor appends them after construction. */
  std::vector<ISVG> mPictures;
  /** Added to the value to pick the picture (the inverted set of an operator starts at 15). */
  int mPictureOffset = 0;

protected:
  IText mLabelText;
  WDL_String mLabel;
  IRECT mLabelBand;
  IRECT mValueBox;
  IRECT mPanelBounds;
  IRECT mPictureBounds;
  IColor mLabelBgColor;
  IColor mPanelColor;
  float mPictureWidth;
  float mPictureHeight;
  float mPanelMargin;
  MouseOverFunc mMouseOverFunc;
};

} // namespace igraphics
} // namespace iplug
