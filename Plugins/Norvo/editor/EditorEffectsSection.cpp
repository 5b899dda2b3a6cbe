// The waveform panel and the effect sections: chorus, distortion, and delay and reverb on two tabs
// of one frame, with the rule that shows either the free or the synced delay time knob.

#include "editor/EditorLayout.h"
#include "editor/EditorSectionHelpers.h"

#include "Norvo.h"
#include "_Shared/Controls/ITWSVGSwitchControl.h"
#include "_Shared/Controls/ITabPanel.h"
#include "_Shared/Controls/ITabStripControl2.h"
#include "_Shared/Controls/IVTWKnobControl.h"
#include "controls/IWaveformPanelControl.h"
#include "editor/EditorTags.h"

using namespace iplug;
using namespace iplug::igraphics;
using NorvoEditor::AttachToPanel;
using NorvoEditor::LoadPicture;
using NorvoEditor::MakePanel;

namespace
{
// Every effect knob spans the same band of the bottom row.
constexpr float kKnobTop = 531.f;
constexpr float kKnobBottom = 611.f;
// Neighbouring knobs start 62 apart, which leaves a gap of 8: the knob at 50 ends at 104 and the
// next begins at 112.
constexpr float kKnobWidth = 54.f;

IRECT KnobRect(float left) { return IRECT(left, kKnobTop, left + kKnobWidth, kKnobBottom); }

// Places a knob by its left edge alone; top, bottom and width are shared by the whole row. Flags
// are the one option set here, and the other knob options keep their defaults.
IVTWKnobControl* MakeKnob(Norvo& plug, float left, int paramIdx, const char* label, int knobFlags = kKnobFlagNone)
{
  return NorvoEditor::MakeStandardKnob(KnobRect(left), paramIdx, label, NorvoEditor::ReadoutMouseOver(plug),
                                       {.flags = knobFlags});
}

// The pictures go in as off, then on, the reverse of the order in which the callers load them.
// Swapping the two arguments would compile and show the wrong state.
ITWSVGSwitchControl* MakeSwitch(Norvo& plug, const IRECT& bounds, const ISVG& off, const ISVG& on, int paramIdx)
{
  return new ITWSVGSwitchControl(bounds, {off, on}, paramIdx, NorvoEditor::ReadoutMouseOver(plug), nullptr, false);
}

void AttachWaveformPanel(Norvo& plug, IGraphics& g)
{
  // Leaves a margin of 8 inside the waveform frame: that frame spans 575 to 999 across, and its
  // caption band ends at 337 + 21 = 358, so the panel starts at 583 and 366.
  g.AttachControl(new IWaveformPanelControl(IRECT(583, 366, 991, 482), Norvo::ColorPanel, Norvo::ColorFrame,
                                            Norvo::ColorRaster, Norvo::ColorPrimary, plug.mWaveformPreview),
                  kCtrlTagWaveformDisplay);
}

void AttachChorusAndDistortion(Norvo& plug, IGraphics& g)
{
  const ISVG stage1On = LoadPicture(g, "button_I_on_26x26.svg");
  const ISVG stage1Off = LoadPicture(g, "button_I_off_26x26.svg");
  const ISVG stage2On = LoadPicture(g, "button_II_on_26x26.svg");
  const ISVG stage2Off = LoadPicture(g, "button_II_off_26x26.svg");

  g.AttachControl(MakeSwitch(plug, IRECT(20, 531, 42, 553), stage1Off, stage1On, kParamChorusStage1));
  g.AttachControl(MakeSwitch(plug, IRECT(20, 557, 42, 579), stage2Off, stage2On, kParamChorusStage2));
  g.AttachControl(MakeKnob(plug, 50, kParamChorusDepth, "DEPTH"));
  g.AttachControl(MakeKnob(plug, 112, kParamChorusMix, "MIX"));

  g.AttachControl(MakeKnob(plug, 194, kParamDistortionGain, "GAIN"));
  g.AttachControl(MakeKnob(plug, 256, kParamDistortionShape, "SHAPE"));
  g.AttachControl(MakeKnob(plug, 318, kParamDistortionMaxVol, "MAX VOL"));
  g.AttachControl(MakeKnob(plug, 380, kParamDistortionMix, "MIX"));
}
} // namespace

namespace NorvoEditor
{
// Brings the two delay time knobs in line with the sync parameter. It runs after a change of the
// sync switch, after a move to the delay tab and at the end of the layout. Without an open editor
// it does nothing.
void ApplyDelayTimeRule(Norvo& plug)
{
  if (IGraphics* pGraphics = plug.GetUI())
    ApplySyncKnobRule(plug, *pGraphics, kParamDelaySync, kParamDelayTimeMs, kParamDelayTimeSync);
}

// Brings the delay tab to the front from outside the layout. With no editor open it returns at
// once, and if the tag finds no tab strip it skips the selection but still applies the time knob
// rule.
void SelectDelayTab(Norvo& plug)
{
  IGraphics* pGraphics = plug.GetUI();
  if (!pGraphics)
    return;
  if (auto* pStrip = dynamic_cast<ITabStripControl2*>(pGraphics->GetControlWithTag(kCtrlTagDelayReverbTabs)))
  {
    pStrip->SelectTab(0);
    pStrip->SetDirty(false); // SelectTab leaves the tab pictures as they were drawn
  }
  // Must follow SelectTab, which shows every control of the page, both time knobs included.
  ApplyDelayTimeRule(plug);
}

void LayoutEffectsSection(Norvo& plug, IGraphics& g)
{
  // The callbacks below run long after this function has returned, so they keep a pointer to the
  // plug-in and look up the open editor through it each time.
  Norvo* pPlug = &plug;
  AttachWaveformPanel(plug, g);
  AttachChorusAndDistortion(plug, g);

  const ISVG delayOn = LoadPicture(g, "button_delay_on_36x14.svg");
  const ISVG delayOff = LoadPicture(g, "button_delay_off_36x14.svg");
  const ISVG reverbOn = LoadPicture(g, "button_reverb_on_36x14.svg");
  const ISVG reverbOff = LoadPicture(g, "button_reverb_off_36x14.svg");
  const IRECT stripBounds(484, 502, 710, 523);
  ITabPanel* pDelay = MakePanel(stripBounds);
  ITabPanel* pReverb = MakePanel(stripBounds);

  // The strip is attached last, over the caption band, but owns its panels from here on.
  auto* pStrip = new ITabStripControl2(stripBounds, [pPlug](int tab) {
    // Tab 0 is the delay page, whose selection has just shown both time knobs. The reverb page has
    // no such pair and needs no rule.
    if (tab == 0)
      ApplyDelayTimeRule(*pPlug);
  });
  // The order of these two calls sets the tab numbers: delay must stay first, because the callback
  // above and SelectDelayTab both count on it being 0.
  pStrip->AddTab(pDelay, delayOn, delayOff, IRECT(635, 505, 671, 520));
  pStrip->AddTab(pReverb, reverbOn, reverbOff, IRECT(672, 505, 708, 520));

  const ISVG syncOff = LoadPicture(g, "button_sync_off_26x14.svg");
  const ISVG syncOn = LoadPicture(g, "button_sync_on_26x14.svg");
  // The switch lies in the caption band but belongs to the delay page, so it disappears along with
  // that page's knobs when reverb is chosen.
  IControl* pSync = AttachToPanel(g, *pDelay, MakeSwitch(plug, IRECT(457, 505, 483, 519), syncOff, syncOn,
                                                         kParamDelaySync));
  pSync->SetActionFunction([pPlug](IControl*) { ApplyDelayTimeRule(*pPlug); });
  // Both time knobs start at 462 and so cover the same rectangle, which is why one of them has to
  // be hidden at any time. The free one begins hidden until the rule at the end decides.
  AttachToPanel(g, *pDelay, MakeKnob(plug, 462, kParamDelayTimeMs, "TIME"), kCtrlTagDelayTimeMs)->Hide(true);
  AttachToPanel(g, *pDelay, MakeKnob(plug, 462, kParamDelayTimeSync, "TIME", kKnobFlagStepped),
                kCtrlTagDelayTimeSync);
  AttachToPanel(g, *pDelay, MakeKnob(plug, 524, kParamDelayFeedback, "FEEDBACK"));
  AttachToPanel(g, *pDelay, MakeKnob(plug, 586, kParamDelayWidth, "WIDTH"));
  AttachToPanel(g, *pDelay, MakeKnob(plug, 648, kParamDelayMix, "MIX"));

  // The reverb knobs reuse the delay page's four columns, 462 to 648. That works because the strip
  // shows one page at a time; a control attached outside its panel would overlap the other page.
  AttachToPanel(g, *pReverb, MakeKnob(plug, 462, kParamReverbReflection, "REFLECT"), kCtrlTagReverbReflection);
  AttachToPanel(g, *pReverb, MakeKnob(plug, 524, kParamReverbPredelay, "PREDELAY"));
  AttachToPanel(g, *pReverb, MakeKnob(plug, 586, kParamReverbHFDamping, "HF DAMP"));
  AttachToPanel(g, *pReverb, MakeKnob(plug, 648, kParamReverbMix, "MIX"));

  pStrip->SelectTab(0);   // shows both time knobs
  ApplyDelayTimeRule(plug); // keeps the one the sync switch asks for
  g.AttachControl(pStrip, kCtrlTagDelayReverbTabs);
}
} // namespace NorvoEditor
