/*
 * Reports hovering to a callback and chooses how a press inside the target rectangle changes the
 * switch: by the framework's own handling or, with mClickSelectsState, by the horizontal position
 * of the click.
 */
#include "_Shared/Controls/ITWSVGSwitchControl.h"

#include <algorithm>
#include <cmath>

#include "IGraphics.h"

namespace iplug {
namespace igraphics {

ITWSVGSwitchControl::ITWSVGSwitchControl(const IRECT& bounds, const std::vector<ISVG>& svgs, int paramIdx,
                                         MouseOverFunc mouseOverFunc, IActionFunction actionFunc,
                                         bool clickSelectsState)
: ISVGSwitchControl(bounds, svgs, paramIdx, std::move(actionFunc)), mMouseOverFunc(std::move(mouseOverFunc)),
  mClickSelectsState(clickSelectsState)
{
}

void ITWSVGSwitchControl::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  if (!mTargetRECT.Contains(x, y))
  {
    // Otherwise the control would go on receiving the drag of a press it refused.
    if (mGraphics && mGraphics->GetCapturedControl() == this) mGraphics->ReleaseMouseCapture();
    return;
  }
  if (!mClickSelectsState)
  {
    ISVGSwitchControl::OnMouseDown(x, y, mod);
    return;
  }
  const float w = mRECT.W();
  const float pos = w > 0.f ? (x - mRECT.L) / w : 0.f;
  // With 4 states and a width of 100, a click at 60 gives floor(2.4) = 2. The clamp covers points
  // outside mRECT, which a wider target rectangle would let through.
  const int n = std::clamp(static_cast<int>(std::floor(mNumStates * pos)), 0, mNumStates - 1);
  // GetValueForState gives 0 for a switch of one state (or none) instead of dividing by zero.
  SetValue(GetValueForState(n));
  mMouseDown = true;
  SetDirty(true);
}

void ITWSVGSwitchControl::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  ISVGSwitchControl::OnMouseOver(x, y, mod);
  if (mMouseOverFunc) mMouseOverFunc(mParamIdx);
}

} // namespace igraphics
} // namespace iplug
