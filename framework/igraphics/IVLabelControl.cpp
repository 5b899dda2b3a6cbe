/*
 * Draws a background, an optional frame and then the text over the whole bounds, taking colours
 * and font from the vector style and the string from the text control base.
 */
#include "IVLabelControl.h"

#include "IGraphics.h"

namespace iplug {
namespace igraphics {

IVLabelControl::IVLabelControl(const IRECT& bounds, const char* label, const IVStyle& style)
: ITextControl(bounds, label, style.labelText, style.colorSpec.GetColor(kBG)), IVectorBase(style)
{
  AttachIControl(this, label);
}

void IVLabelControl::Draw(IGraphics& g)
{
  DrawBackground(g, mRECT);
  if (mStyle.drawFrame) g.DrawRect(GetColor(kFR), mRECT, &mBlend, mStyle.frameThickness);
  if (mStr.GetLength() > 0) g.DrawText(mStyle.labelText, mStr.Get(), mRECT, &mBlend);
}

} // namespace igraphics
} // namespace iplug
