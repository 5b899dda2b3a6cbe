#pragma once
// A vector push button: pressed while the mouse is down, its action runs on the press.

#include "IVectorBase.h"

namespace iplug {
namespace igraphics {

enum class EVShape
{
  Rectangle,
  Ellipse,
  AllRounded
};

class IVButtonControl : public IControl, public IVectorBase
{
public:
  IVButtonControl(const IRECT& bounds, IActionFunction actionFunc = nullptr, const char* label = "",
                  const IVStyle& style = DEFAULT_STYLE, bool labelInButton = true, bool valueInButton = true,
                  EVShape shape = EVShape::Rectangle);

  void OnResize() override;
  void Draw(IGraphics& g) override;
  void DrawWidget(IGraphics& g) override;
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  /** Pops back up as on a mouse-up. */
  void OnMouseCaptureLost() override;

  EVShape GetShape() const { return mShape; }

protected:
  EVShape mShape;
};

} // namespace igraphics
} // namespace iplug
