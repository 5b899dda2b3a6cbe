#pragma once
// A text control showing its parameter's value; for an enumerated parameter a click opens a menu of its values and
// a small triangle marks it.

#include "ITextControl.h"

namespace iplug {
namespace igraphics {

class ICaptionControl : public ITextControl
{
public:
  ICaptionControl(const IRECT& bounds, int paramIdx, const IText& text = IText(),
                  const IColor& bgColor = DEFAULT_BGCOLOR, bool showParamLabel = true);

  void OnResize() override;
  void Draw(IGraphics& g) override;
  /** Left or right button: the value menu over the bounds. */
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;

  const IRECT& GetTriangleRect() const { return mTri; }
  bool GetShowParamLabel() const { return mShowParamLabel; }

protected:
  /** The parameter's display text, with a blank and its unit when mShowParamLabel and it has one. */
  void UpdateStrFromParam();

  bool mShowParamLabel;
  IRECT mTri;
};

} // namespace igraphics
} // namespace iplug
