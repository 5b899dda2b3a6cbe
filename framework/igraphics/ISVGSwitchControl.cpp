/*
 * Draws the picture that belongs to the switch's current state. The number of pictures sets the
 * number of states, and the base class maps the value to the index used here.
 */
#include "ISVGSwitchControl.h"

#include "IGraphics.h"

namespace iplug {
namespace igraphics {

ISVGSwitchControl::ISVGSwitchControl(const IRECT& bounds, const std::vector<ISVG>& svgs, int paramIdx,
                                     IActionFunction actionFunc)
: ISwitchControlBase(bounds, paramIdx, std::move(actionFunc), static_cast<int>(svgs.size())), mSVGs(svgs)
{
}

ISVGSwitchControl::ISVGSwitchControl(const IRECT& bounds, std::initializer_list<ISVG> svgs, int paramIdx,
                                     IActionFunction actionFunc)
: ISVGSwitchControl(bounds, std::vector<ISVG>(svgs), paramIdx, std::move(actionFunc))
{
}

void ISVGSwitchControl::Draw(IGraphics& g)
{
  const int idx = GetSelectedIdx();
  // The base class keeps at least one state, so with an empty picture list the index is 0 and this
  // check prevents an access past the end.
  if (idx >= 0 && idx < static_cast<int>(mSVGs.size())) g.DrawSVG(mSVGs[static_cast<size_t>(idx)], mRECT, &mBlend);
}

} // namespace igraphics
} // namespace iplug
