// What every editor section builds its controls with.

#include "editor/EditorSectionHelpers.h"

#include "editor/EditorLayout.h"

using namespace iplug;
using namespace iplug::igraphics;

namespace NorvoEditor
{
MouseOverFunc ReadoutMouseOver(Norvo& plug)
{
  // The returned function keeps a bare pointer to the plug-in, so it must not be called once plug
  // is destroyed.
  Norvo* pPlug = &plug;
  return [pPlug](int paramIdx) { ShowParamInDisplay(*pPlug, paramIdx); };
}

void ApplySyncKnobRule(Norvo& plug, IGraphics& g, int syncParam, int freeParam, int syncedParam)
{
  // One flag drives both calls, so the two knobs get opposite states: a sync value of 1 hides
  // freeParam's knob and unhides syncedParam's. Visibility is set outright, which is why
  // OnParamChangeUI first checks that the switch is on a shown page.
  const bool synced = plug.GetParam(syncParam)->Value() >= 0.5;
  g.HideControl(freeParam, synced);
  g.HideControl(syncedParam, !synced);
}

IVTWKnobControl* MakeStandardKnob(const IRECT& bounds, int paramIdx, const char* label,
                                  const MouseOverFunc& mouseOver, const KnobLook& look)
{
  return new IVTWKnobControl(bounds, look.radius, 20.f, 20.f, 4.f, paramIdx, label, *look.style, mouseOver,
                             look.knobStyle, false, false, false, -135.f, 135.f, -135.f, EDirection::Vertical,
                             look.flags, 4.0, look.modArcThickness, true);
}

ITabPanel* MakePanel(const IRECT& stripBounds)
{
  auto* pPanel = new ITabPanel;
  pPanel->mColor = Norvo::ColorFrameBg;
  // Top and bottom are both the strip's B, so the page starts with no height: a strip ending at 40
  // gives a page from 40 to 40.
  pPanel->mBounds = IRECT(stripBounds.L, stripBounds.B, stripBounds.R, stripBounds.B);
  pPanel->mHidden = true;
  return pPanel;
}

IControl* AttachToPanel(IGraphics& g, ITabPanel& panel, IControl* pControl, int tag)
{
  panel.mControls.Add(pControl);
  return g.AttachControl(pControl, tag);
}

ISVG LoadPicture(IGraphics& g, const std::string& file) { return g.LoadSVG(file.c_str(), "px", 72); }

std::vector<ISVG> LoadSwitchPictures(IGraphics& g, const std::string& stem, const std::string& tail)
{
  // Stem "link-" and tail ".svg" load "link-off.svg" as element 0 and "link-on.svg" as element 1.
  return {LoadPicture(g, stem + "off" + tail), LoadPicture(g, stem + "on" + tail)};
}
} // namespace NorvoEditor
