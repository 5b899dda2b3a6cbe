#pragma once
// One page of a tab strip: the controls shown only while its tab is selected.

#include "IControl.h"
#include "IGraphicsStructs.h"
#include "WDL_PtrList.h"

namespace iplug {
namespace igraphics {

struct ITabPanel
{
  /** Panel colour, kept for the layout; the strip does not read it. */
  IColor mColor;
  /** Shown and hidden with the tab; not owned (the graphics context owns attached controls). */
  WDL_PtrList<IControl> mControls;
  /** Panel rectangle, kept for the layout; the strip does not read it. */
  IRECT mBounds;
  bool mHidden = true;
};

} // namespace igraphics
} // namespace iplug
