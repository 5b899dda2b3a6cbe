#pragma once
// What every editor section builds its controls with: the read-out mouse-over function, the
// standard knob, tab pages, the vector pictures, and the rule of the free and synced knobs.

#include <functional>
#include <string>
#include <vector>

#include "IGraphics.h"
#include "Norvo.h"
#include "_Shared/Controls/ITabPanel.h"
#include "_Shared/Controls/IVTWKnobControl.h"

namespace NorvoEditor
{
using MouseOverFunc = std::function<void(int paramIdx)>;

/** The mouse-over function of parameter controls: ShowParamInDisplay on plug. */
MouseOverFunc ReadoutMouseOver(Norvo& plug);

/** Where a knob departs from the standard one. */
struct KnobLook
{
  float radius = 27.f;
  const iplug::igraphics::IVStyle* style = &Norvo::StyleKnobRegular;
  iplug::igraphics::EKnobStyle knobStyle = iplug::igraphics::EKnobStyle::Unipolar;
  int flags = iplug::igraphics::kKnobFlagNone;
  float modArcThickness = 3.f;
};

/** Of the two knobs on one spot, bound to freeParam and syncedParam, the synced one shows while syncParam is
 *  0.5 or more and the free one otherwise: the LFO rates' and the delay time's one rule. */
void ApplySyncKnobRule(Norvo& plug, iplug::igraphics::IGraphics& g, int syncParam, int freeParam, int syncedParam);

/** The standard knob: a vertical drag over 270 degrees, the label below, no text entry. */
iplug::igraphics::IVTWKnobControl* MakeStandardKnob(const iplug::igraphics::IRECT& bounds, int paramIdx,
                                                    const char* label, const MouseOverFunc& mouseOver,
                                                    const KnobLook& look = {});

/** A hidden, empty page for the tab strip with stripBounds; it hangs from the strip's bottom edge. */
iplug::igraphics::ITabPanel* MakePanel(const iplug::igraphics::IRECT& stripBounds);

/** Attaches pControl into panel: added to the panel before it is attached, as the strip expects. */
iplug::igraphics::IControl* AttachToPanel(iplug::igraphics::IGraphics& g, iplug::igraphics::ITabPanel& panel,
                                          iplug::igraphics::IControl* pControl, int tag = iplug::igraphics::kNoTag);

/** One vector picture of the editor, at the pictures' own resolution. */
iplug::igraphics::ISVG LoadPicture(iplug::igraphics::IGraphics& g, const std::string& file);

/** The pictures stem + "off" + tail and stem + "on" + tail: off first, as two-state switches take them. */
std::vector<iplug::igraphics::ISVG> LoadSwitchPictures(iplug::igraphics::IGraphics& g, const std::string& stem,
                                                       const std::string& tail);
} // namespace NorvoEditor
