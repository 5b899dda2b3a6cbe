#pragma once
// A panel showing one picture per value of its parameter, with previous and next arrow buttons at its ends that step
// through the values and wrap around.

#include <functional>
#include <string>
#include <vector>

#include "IControl.h"
#include "ISVG.h"

namespace iplug {
namespace igraphics {

class ITextActionControl;

class ICyclePanelControl : public IControl
{
public:
  using MouseOverFunc = std::function<void(int paramIdx)>;
  using ItemChangedFunc = std::function<void(int item)>;

  ICyclePanelControl(const IRECT& bounds, int paramIdx, const std::vector<ISVG>& svgs, MouseOverFunc mouseOverFunc,
                     ItemChangedFunc itemChangedFunc, IText arrowText, float arrowWidth, const IColor& bgColor,
                     const char* prevGlyph, const char* nextGlyph);

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  void OnResize() override;
  /** Attaches the two arrow buttons (owned by the graphics context from then on). */
  void OnAttached() override;
  void Draw(IGraphics& g) override;

  /** Sends mCurrentItem as the parameter's value when there is a picture for it, then tells mItemChangedFunc. */
  void UpdateItem();
  /** The arrows' steps, from the parameter's current value, wrapping at the ends. */
  void StepPrevious();
  void StepNext();

  int GetCurrentItem() const { return mCurrentItem; }
  const IRECT& GetPrevBounds() const { return mPrevBounds; }
  const IRECT& GetNextBounds() const { return mNextBounds; }
  const IRECT& GetPictureBounds() const { return mPictureBounds; }
  ITextActionControl* GetPrevControl() const { return mPrevControl; }
  ITextActionControl* GetNextControl() const { return mNextControl; }

protected:
  void Layout();
  /** The parameter's value in its own units, cut to an integer (mCurrentItem without a parameter). */
  int ReadItem() const;

  int mCurrentItem = 0;
  int mLastItem;
  IText mArrowText;
  IRECT mPrevBounds;
  IRECT mNextBounds;
  IRECT mPictureBounds;
  IColor mBgColor;
  float mArrowWidth;
  std::vector<ISVG> mSVGs;
  MouseOverFunc mMouseOverFunc;
  ItemChangedFunc mItemChangedFunc;
  std::string mPrevGlyph;
  std::string mNextGlyph;
  ITextActionControl* mPrevControl = nullptr;
  ITextActionControl* mNextControl = nullptr;
};

} // namespace igraphics
} // namespace iplug
