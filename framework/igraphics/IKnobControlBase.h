#pragma once
// Knob behaviour without drawing: drag, wheel and double click change the value of the bound parameter.
//
// Gearing: a vertical drag over the drag bounds' height times the gearing covers the whole range (moving up raises
// the value); with the fine modifier (shift) ten times that distance. The wheel moves 1/100 of the range per notch
// (1/1000 fine), or one step of a stepped parameter. A double click resets to the default.

#include "IControl.h"

namespace iplug {
namespace igraphics {

constexpr double DEFAULT_GEARING = 4.0;

class IKnobControlBase : public IControl
{
public:
  IKnobControlBase(const IRECT& bounds, int paramIdx = kNoParameter, EDirection direction = EDirection::Vertical,
                   double gearing = DEFAULT_GEARING);

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
  void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override;
  /** Ends the drag as a mouse-up would. */
  void OnMouseCaptureLost() override;
  void OnMouseDblClick(float x, float y, const IMouseMod& mod) override;

  /** The modifier that gears a drag or the wheel down by ten. */
  static bool IsFineControl(const IMouseMod& mod, bool wheel) { (void)wheel; return mod.S; }

  void SetGearing(double gearing) { mGearing = gearing; }
  double GetGearing() const { return mGearing; }
  EDirection GetDirection() const { return mDirection; }
  bool GetMouseDown() const { return mMouseDown; }

protected:
  /** The rectangle whose height (or width) one gearing unit of dragging spans. */
  virtual IRECT GetKnobDragBounds() const { return mRECT; }
  /** v snapped to the parameter's step when it is stepped. */
  double SnapNormalized(double v) const;

  EDirection mDirection;
  double mGearing;
  bool mMouseDown = false;
  double mMouseDragValue = 0.0;
};

} // namespace igraphics
} // namespace iplug
