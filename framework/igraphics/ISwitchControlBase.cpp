/*
 * Maps the control's normalized value to one of mNumStates evenly spaced states and back. A press
 * goes through both directions: it reads the current state, picks the following one and sets that
 * state's value.
 */
#include "ISwitchControlBase.h"

#include <algorithm>
#include <cmath>

namespace iplug {
namespace igraphics {

ISwitchControlBase::ISwitchControlBase(const IRECT& bounds, int paramIdx, IActionFunction actionFunc, int numStates)
: IControl(bounds, paramIdx, std::move(actionFunc)), mNumStates(std::max(numStates, 1))
{
  // Every press steps the switch, the second of a quick pair too.
  mDblAsSingleClick = true;
}

int ISwitchControlBase::GetSelectedIdx() const
{
  if (mNumStates < 2) return 0;
  // With 4 states a value of 0.4 gives 1.2, which rounds to state 1.
  const int idx = static_cast<int>(std::lround(GetValue() * (mNumStates - 1)));
  return std::clamp(idx, 0, mNumStates - 1);
}

double ISwitchControlBase::GetValueForState(int idx) const
{
  // A single state would make the divisor below zero.
  if (mNumStates < 2) return 0.0;
  return static_cast<double>(std::clamp(idx, 0, mNumStates - 1)) / (mNumStates - 1);
}

void ISwitchControlBase::OnMouseDown(float, float, const IMouseMod&)
{
  const int state = GetSelectedIdx();
  // With 3 states, state 2 leads to 3 % 3 = 0.
  const int next = mNumStates == 2 ? 1 - state : (state + 1) % mNumStates;
  SetValue(GetValueForState(next));
  mMouseDown = true;
  SetDirty(true);
}

void ISwitchControlBase::OnMouseUp(float, float, const IMouseMod&)
{
  mMouseDown = false;
  SetDirty(false);
}

} // namespace igraphics
} // namespace iplug
