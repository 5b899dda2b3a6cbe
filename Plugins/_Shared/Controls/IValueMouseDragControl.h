#pragma once
// A numeric field: a value row on top, a label row at the bottom, changed by dragging vertically like a knob. No
// knob is drawn and a press never opens text entry.

#include <functional>

#include "IVKnobControl.h"

namespace iplug {
namespace igraphics {

class IValueMouseDragControl : public IVKnobControl
{
public:
  using MouseOverFunc = std::function<void(int)>;

  IValueMouseDragControl(const IRECT& bounds, float rowHeight, const char* label, int paramIdx,
                         const IColor& labelBgColor, const IColor& valueBgColor, float valueInset,
                         bool valueIsEditable, bool valueInWidget, const IVStyle& style,
                         MouseOverFunc mouseOverFunc = nullptr, EDirection direction = EDirection::Vertical,
                         double gearing = DEFAULT_GEARING);

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  void OnResize() override;
  void Draw(IGraphics& g) override;
  void DrawLabel(IGraphics& g) override;
  void DrawValue(IGraphics& g, bool mouseOver) override;

  const IRECT& GetValueRowBounds() const { return mValueRowBounds; }

protected:
  float mRowHeight;
  IColor mLabelBgColor;
  IColor mValueBgColor;
  float mValueInset;
  IRECT mValueRowBounds;
  MouseOverFunc mMouseOverFunc;
};

} // namespace igraphics
} // namespace iplug
