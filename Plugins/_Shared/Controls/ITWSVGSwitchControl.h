#pragma once
// A picture switch that reports the pointer hovering over it and, optionally, picks its state from the horizontal
// position of a click instead of stepping to the next state.

#include <functional>
#include <vector>

#include "ISVGSwitchControl.h"

namespace iplug {
namespace igraphics {

class ITWSVGSwitchControl : public ISVGSwitchControl
{
public:
  using MouseOverFunc = std::function<void(int)>;

  ITWSVGSwitchControl(const IRECT& bounds, const std::vector<ISVG>& svgs, int paramIdx = kNoParameter,
                      MouseOverFunc mouseOverFunc = nullptr, IActionFunction actionFunc = nullptr,
                      bool clickSelectsState = false);

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  /** The framework's hover handling, then the mouse-over function with the parameter index. */
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;

protected:
  MouseOverFunc mMouseOverFunc;
  bool mClickSelectsState;
};

} // namespace igraphics
} // namespace iplug
