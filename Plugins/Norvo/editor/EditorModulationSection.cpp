// The LFO and modulation-matrix sections: two LFO pages behind one tab strip, each with a free and a
// tempo-synced rate knob on one spot, and the matrix's eight slots on two pages of four.

#include "editor/EditorLayout.h"
#include "editor/EditorSectionHelpers.h"

#include "ITextControl.h"
#include "Norvo.h"
#include "_Shared/Controls/IDropdownPanelControl.h"
#include "_Shared/Controls/ITWCaptionControl.h"
#include "_Shared/Controls/ITWSVGSwitchControl.h"
#include "_Shared/Controls/ITabPanel.h"
#include "_Shared/Controls/ITabStripControl2.h"
#include "_Shared/Controls/IVTWKnobControl.h"
#include "editor/EditorTags.h"

using namespace iplug;
using namespace iplug::igraphics;
using NorvoEditor::AttachToPanel;
using NorvoEditor::LoadPicture;
using NorvoEditor::MakePanel;
using NorvoEditor::ReadoutMouseOver;

namespace
{
// Lays out two LFO pages and two matrix pages, each pair behind its own tab strip. The free and
// the synced rate knob of an LFO share one rectangle, so a rule picks the visible one from the
// sync parameter. That rule runs when a sync switch changes, when an LFO tab is chosen and at the
// end of the LFO layout. Selecting a page can bring back both knobs, so the rule has to follow the
// selection. The matrix needs no such rule: its slots are simply divided over the pages by index.
constexpr int kSlotsPerPage = 4;
constexpr float kLfoKnobRadius = 18.f;
constexpr float kAmountKnobRadius = 13.f;

const char* const kLfoWavePictures[kNumLfoWaveforms] = {"wave_sine_80x30.svg", "wave_saw_80x30.svg",
                                                        "wave_square_80x30.svg", "wave_tri_80x30.svg",
                                                        "wave_sh_80x30.svg",   "wave_perlin_80x30.svg"};

/** The pictures of a two-state switch, off first. */
struct SwitchPictures
{
  ISVG off, on;
};

// Radius, read-out function and label placement come out the same for every LFO knob; callers
// choose just the flags and the thickness of the modulation ring.
IVTWKnobControl* MakeLfoKnob(Norvo& plug, const IRECT& bounds, int paramIdx, const char* label, int knobFlags,
                             float modArcThickness)
{
  return NorvoEditor::MakeStandardKnob(bounds, paramIdx, label, ReadoutMouseOver(plug),
                                       {.radius = kLfoKnobRadius, .flags = knobFlags,
                                        .modArcThickness = modArcThickness});
}

/** Rows of one LFO page, in the order they are attached. */
void AttachLfoPage(Norvo& plug, IGraphics& g, ITabPanel& panel, int lfo, const SwitchPictures& sync,
                   const SwitchPictures& freeRun, const std::vector<ISVG>& wavePictures,
                   const IControl::IActionFunction& onSyncChanged)
{
  const LfoParamIds params = ParamsOfLfo(lfo);
  // On LFO 1's page the sync, free and delay controls get tags, while LFO 2's are attached with
  // kNoTag, so a tag lookup reaches LFO 1's alone. The rate knobs are tagged on both pages.
  const bool first = lfo == 0;

  auto* pWave = new IDropdownPanelControl(IRECT(20, 366, 120, 446), params.mWaveform, ReadoutMouseOver(plug),
                                          Norvo::TextLabel, "WAVEFORM", 20.f, Norvo::ColorLabelBackground,
                                          Norvo::TextDropdown, Norvo::ColorPanel, 80.f, 30.f, 8.f);
  // Each page's selector takes its own copy of the list, so the caller can pass the same one
  // twice.
  pWave->mPictures = wavePictures;
  AttachToPanel(g, panel, pWave);

  IControl* pSync = AttachToPanel(g, panel,
                                  new ITWSVGSwitchControl(IRECT(36, 464, 62, 478), {sync.off, sync.on},
                                                          params.mSync, ReadoutMouseOver(plug), nullptr, false),
                                  first ? kCtrlTagLfo1Sync : kNoTag);
  // The switch changes its parameter, and this function then swaps the rate knobs to match.
  // Without it the old knob would stay up until the next tab change.
  pSync->SetActionFunction(onSyncChanged);

  AttachToPanel(g, panel,
                new ITWSVGSwitchControl(IRECT(78, 464, 104, 478), {freeRun.off, freeRun.on}, params.mFree,
                                        ReadoutMouseOver(plug), nullptr, false),
                first ? kCtrlTagLfo1Free : kNoTag);

  // Both rate knobs get this same rectangle, so they would be drawn over each other if neither
  // were hidden.
  const IRECT rateBounds(128, 366, 182, 420);
  if (first)
  {
    // Built like the free knob, then made stepped: both synced knobs end up alike.
    IVTWKnobControl* pRateSync = MakeLfoKnob(plug, rateBounds, params.mRateSync, "RATE", kKnobFlagNone, 3.f);
    pRateSync->mKnobFlags = kKnobFlagStepped;
    pRateSync->mModArcThickness = 2.f;
    AttachToPanel(g, panel, pRateSync, kCtrlTagLfo1RateSync);
  }
  else
  {
    // LFO 2's page isn't the one first shown, so its synced knob starts hidden, as does its free
    // knob below.
    AttachToPanel(g, panel, MakeLfoKnob(plug, rateBounds, params.mRateSync, "RATE", kKnobFlagStepped, 2.f),
                  kCtrlTagLfo2RateSync)
      ->Hide(true);
  }
  // Hidden on both pages for now. After the two pages are attached, LFO 1's synced knob is the one
  // rate knob still showing; the end of LayoutLfoSection then goes by the parameter.
  AttachToPanel(g, panel, MakeLfoKnob(plug, rateBounds, params.mRateHz, "RATE", kKnobFlagNone, 2.f),
                first ? kCtrlTagLfo1RateHz : kCtrlTagLfo2RateHz)
    ->Hide(true);

  AttachToPanel(g, panel,
                MakeLfoKnob(plug, IRECT(128, 428, 182, 482), params.mDelay, "DELAY", kKnobFlagNone, 2.f),
                first ? kCtrlTagLfo1Delay : kNoTag);
}

/** A function object that applies the rate rule of one LFO to the editor open at the time of the call. */
std::function<void()> RateRuleOf(Norvo& plug, int lfo)
{
  Norvo* pPlug = &plug;
  // Holds the plug-in and the LFO number but no graphics pointer. The editor is looked up on each
  // call, and without one the call does nothing.
  return [pPlug, lfo]() {
    if (IGraphics* pGraphics = pPlug->GetUI())
      NorvoEditor::ApplyLfoRateRule(*pPlug, *pGraphics, lfo);
  };
}

void LayoutLfoSection(Norvo& plug, IGraphics& g)
{
  const IRECT stripBounds(12, 337, 190, 358);
  ITabPanel* pLfo1 = MakePanel(stripBounds);
  ITabPanel* pLfo2 = MakePanel(stripBounds);
  const SwitchPictures sync{LoadPicture(g, "button_sync_off_26x14.svg"), LoadPicture(g, "button_sync_on_26x14.svg")};
  const SwitchPictures freeRun{LoadPicture(g, "button_free_off_26x14.svg"), LoadPicture(g, "button_free_on_26x14.svg")};

  // Loaded with the operator waveforms already; the cache hands back the same pictures.
  std::vector<ISVG> wavePictures;
  for (const char* file : kLfoWavePictures)
    wavePictures.push_back(LoadPicture(g, file));

  // One function per LFO, used by both its sync switch and the tab strip, so the two ways of
  // changing the view can't disagree.
  const std::function<void()> lfo1Rule = RateRuleOf(plug, 0);
  const std::function<void()> lfo2Rule = RateRuleOf(plug, 1);
  AttachLfoPage(plug, g, *pLfo1, 0, sync, freeRun, wavePictures, [lfo1Rule](IControl*) { lfo1Rule(); });
  AttachLfoPage(plug, g, *pLfo2, 1, sync, freeRun, wavePictures, [lfo2Rule](IControl*) { lfo2Rule(); });

  // The page that comes up gets its rate rule again, because its two rate knobs belong to the page
  // alike and the strip knows nothing of the sync parameter.
  auto* pStrip = new ITabStripControl2(stripBounds, [lfo1Rule, lfo2Rule](int tab) {
    if (tab == 0)
      lfo1Rule();
    else if (tab == 1)
      lfo2Rule();
  });
  pStrip->AddTab(pLfo1, LoadPicture(g, "button_1_on_26x18.svg"), LoadPicture(g, "button_1_off_26x18.svg"),
                 IRECT(135, 338, 161, 365));
  pStrip->AddTab(pLfo2, LoadPicture(g, "button_2_on_26x18.svg"), LoadPicture(g, "button_2_off_26x18.svg"),
                 IRECT(162, 338, 188, 365));
  g.AttachControl(pStrip, kCtrlTagLfoTabs);

  // Page 1 shows both of its rate knobs until the rule runs once more.
  NorvoEditor::ApplyLfoRateRule(plug, g, 0);
  // Both pages are filled and the strip is attached by now, so the selection reaches every LFO
  // control.
  pStrip->SelectTab(0);
  // Must stay after SelectTab, which would otherwise have the last word on the rate knobs. It also
  // hides both of LFO 2's.
  NorvoEditor::ShowFirstLfoPageRateKnobs(plug, g);
}

void LayoutMatrixSection(Norvo& plug, IGraphics& g)
{
  const IRECT stripBounds(202, 337, 563, 358);
  ITabPanel* pPages[2] = {MakePanel(stripBounds), MakePanel(stripBounds)};
  const ISVG page1On = LoadPicture(g, "button_1-4_on_26x18.svg");
  const ISVG page1Off = LoadPicture(g, "button_1-4_off_26x18.svg");
  const ISVG page2On = LoadPicture(g, "button_5-8_on_26x18.svg");
  const ISVG page2Off = LoadPicture(g, "button_5-8_off_26x18.svg");

  // No tab function here: nothing on a matrix page depends on anything but the page itself being
  // shown.
  auto* pStrip = new ITabStripControl2(stripBounds, nullptr);
  pStrip->AddTab(pPages[0], page1On, page1Off, IRECT(508, 338, 534, 365));
  pStrip->AddTab(pPages[1], page2On, page2Off, IRECT(535, 338, 561, 365));

  // The column labels belong to no page: both pages show them.
  for (int row = 0; row < kSlotsPerPage; ++row)
  {
    // Rows 0 to 3 start at 366, 398, 430 and 462. The slot loop below uses the same formula, and
    // both must change together to keep labels and controls in line.
    const float y = 366.f + 32.f * row;
    g.AttachControl(new ITextControl(IRECT(210, y, 252, y + 20), "SOURCE", Norvo::TextLabelLeft, DEFAULT_BGCOLOR));
    g.AttachControl(new ITextControl(IRECT(418, y, 443, y + 20), "DEST", Norvo::TextLabelLeft, DEFAULT_BGCOLOR));
  }

  for (int slot = 0; slot < kNumModSlots; ++slot)
  {
    const ModSlotParamIds params = ParamsOfModSlot(slot);
    // Division picks the page and the remainder the row: slot 5 goes to page 1, row 1, at y = 398,
    // beside the second pair of labels.
    ITabPanel& page = *pPages[slot / kSlotsPerPage];
    const float y = 366.f + 32.f * (slot % kSlotsPerPage);
    // Source and destination fields differ just in bounds and parameter. The reference to plug is
    // captured for use inside this loop; the controls themselves get what ReadoutMouseOver
    // returns.
    auto caption = [&plug](const IRECT& bounds, int paramIdx) {
      return new ITWCaptionControl(bounds, paramIdx, ReadoutMouseOver(plug), Norvo::TextLabel,
                                   Norvo::ColorValueBackground, true, {}, Norvo::ColorLabelForeground, COLOR_WHITE,
                                   {});
    };
    AttachToPanel(g, page, caption(IRECT(260, y, 364, y + 20), params.mSource));
    // No modulation ring: an amount is never a modulation destination.
    AttachToPanel(g, page,
                  NorvoEditor::MakeStandardKnob(IRECT(380, y - 1, 402, y + 21), params.mAmount, "",
                                                ReadoutMouseOver(plug),
                                                {.radius = kAmountKnobRadius,
                                                 .style = &Norvo::StyleKnobSmall,
                                                 .knobStyle = EKnobStyle::Bipolar,
                                                 .modArcThickness = 1.5f}));
    AttachToPanel(g, page, caption(IRECT(451, y, 555, y + 20), params.mDestination));
  }

  // Comes after all eight slots have joined their pages, so the selection covers each of them and
  // the second page doesn't lie over the first.
  pStrip->SelectTab(0);
  g.AttachControl(pStrip, kCtrlTagModMatrixPages);
}
} // namespace

namespace NorvoEditor
{
void ApplyLfoRateRule(Norvo& plug, IGraphics& g, int lfo)
{
  // An index outside the LFOs is ignored before it can reach the parameter lookup.
  if (lfo < 0 || lfo >= kNumLfos)
    return;
  const LfoParamIds params = ParamsOfLfo(lfo);
  // The knobs are named by parameter, not by tag, so the rule needs no knowledge of how the page
  // tagged them.
  ApplySyncKnobRule(plug, g, params.mSync, params.mRateHz, params.mRateSync);
}

void ShowFirstLfoPageRateKnobs(Norvo& plug, IGraphics& g)
{
  ApplyLfoRateRule(plug, g, 0);
  // HideControl works by parameter index and takes in each control linked to it. Both knobs are
  // hidden whatever LFO 2's sync parameter says, since its page isn't showing.
  g.HideControl(ParamsOfLfo(1).mRateHz, true);
  g.HideControl(ParamsOfLfo(1).mRateSync, true);
}

void LayoutModulationSection(Norvo& plug, IGraphics& g)
{
  // Controls attached later are drawn later and get higher indices, so swapping these two calls
  // would renumber the controls of both sections.
  LayoutLfoSection(plug, g);
  LayoutMatrixSection(plug, g);
}
} // namespace NorvoEditor
