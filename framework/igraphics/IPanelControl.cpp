/*
 * Fills the control's rectangle with a pattern; a plain colour is first wrapped in a solid one, so
 * both constructors share a single drawing path.
 */
#include "IPanelControl.h"

#include "IGraphics.h"

namespace iplug {
namespace igraphics {

IPanelControl::IPanelControl(const IRECT& bounds, const IPattern& pattern, bool drawFrame)
: IControl(bounds), mPattern(pattern), mDrawFrame(drawFrame)
{
}

IPanelControl::IPanelControl(const IRECT& bounds, const IColor& color, bool drawFrame)
: IPanelControl(bounds, IPattern(color), drawFrame)
{
}

void IPanelControl::Draw(IGraphics& g)
{
  g.PatternFillRect(mPattern, mRECT, &mBlend);
  // Drawn after the fill, which covers the same rectangle and would otherwise paint over the
  // frame.
  if (mDrawFrame) g.DrawRect(COLOR_BLACK, mRECT, &mBlend);
}

void IPanelControl::SetPattern(const IPattern& pattern)
{
  mPattern = pattern;
  SetDirty(false);
}

} // namespace igraphics
} // namespace iplug
