#pragma once
// Switch behaviour without drawing: N states spread evenly over 0..1. A press toggles two states, or steps to the
// next of more states and wraps to the first.

#include "IControl.h"

namespace iplug {
namespace igraphics {

class ISwitchControlBase : public IControl
{
public:
  ISwitchControlBase(const IRECT& bounds, int paramIdx = kNoParameter, IActionFunction actionFunc = nullptr,
                     int numStates = 2);

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;

  int GetNumStates() const { return mNumStates; }
  /** round(value x (states - 1)), within 0..states - 1. */
  int GetSelectedIdx() const;
  /** The value of state idx (clamped to the states). */
  double GetValueForState(int idx) const;

protected:
  int mNumStates;
  bool mMouseDown = false;
};

} // namespace igraphics
} // namespace iplug
