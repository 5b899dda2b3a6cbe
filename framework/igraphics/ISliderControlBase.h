#pragma once
// Slider behaviour without drawing. A press does not move the value; a drag over the track (the length minus the
// handle) covers the whole range, ten times slower with the fine modifier.

#include "IKnobControlBase.h"

namespace iplug {
namespace igraphics {

class ISliderControlBase : public IControl
{
public:
  ISliderControlBase(const IRECT& bounds, int paramIdx = kNoParameter, IActionFunction actionFunc = nullptr,
                     EDirection direction = EDirection::Vertical, float handleSize = 0.f);

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
  void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override;
  /** Ends the drag as a mouse-up would. */
  void OnMouseCaptureLost() override;

  float GetHandleSize() const { return mHandleSize; }
  EDirection GetDirection() const { return mDirection; }
  bool GetMouseDown() const { return mMouseDown; }

protected:
  EDirection mDirection;
  float mHandleSize;
  bool mMouseDown = false;
  double mMouseDragValue = 0.0;
};

} // namespace igraphics
} // namespace iplug
