// The operator section: four operator pages behind a tab strip, and the operator-link switch.

#include "editor/EditorLayout.h"
#include "editor/EditorSectionHelpers.h"

#include <array>
#include <string>
#include <vector>

#include "IVLabelControl.h"
#include "Norvo.h"
#include "_Shared/Controls/IDropdownPanelControl.h"
#include "_Shared/Controls/IFloatValueMouseDragControl.h"
#include "_Shared/Controls/IParamDisplayControl.h"
#include "_Shared/Controls/ITWSVGSwitchControl.h"
#include "_Shared/Controls/ITabStripControl2.h"
#include "_Shared/Controls/IVTWKnobControl.h"
#include "controls/IVMultistageEnvelopeControl.h"
#include "editor/EditorTags.h"
#include "model/Params.h"

using namespace iplug;
using namespace iplug::igraphics;
using NorvoEditor::LoadPicture;
using NorvoEditor::LoadSwitchPictures;

namespace
{
using NorvoEditor::MouseOverFunc;

/** What differs between the four operator pages. */
struct OperatorLook
{
  // Goes into the picture file names: "yellow" turns into "wave_sine_yellow_80x30.svg" and
  // "_yellow_26x14.svg". It must match the names of the picture files, not the colour value below.
  const char* colorWord;
  // The colour and the two styles are references to Norvo's static members, so the table holds no
  // copies that could drift from them.
  const IColor& color;
  const IVStyle& knobStyle;
  const IVStyle& dragStyle;
  const char* tabOn;
  const char* tabOff;
  IRECT tabBounds;
};

// The table is built on the first call and kept, which is why callers can hold on to the
// reference. op isn't checked and must be 0 to 3.
const OperatorLook& Look(int op)
{
  // Rows are in operator order, A to D. The tabs are 26 wide and start 27 apart: 382, 409, 436 and
  // 463.
  static const OperatorLook looks[kNumOperators] = {
    {"yellow", Norvo::ColorA, Norvo::StyleKnobRegularA, Norvo::StyleMouseDragFloatA, "button_A_on_yellow_26x18.svg",
     "button_A_off_yellow_26x18.svg", IRECT(382, 43, 408, 70)},
    {"lilac", Norvo::ColorB, Norvo::StyleKnobRegularB, Norvo::StyleMouseDragFloatB, "button_B_on_lilac_26x18.svg",
     "button_B_off_lilac_26x18.svg", IRECT(409, 43, 435, 70)},
    {"green", Norvo::ColorC, Norvo::StyleKnobRegularC, Norvo::StyleMouseDragFloatC, "button_C_on_green_26x18.svg",
     "button_C_off_green_26x18.svg", IRECT(436, 43, 462, 70)},
    {"pink", Norvo::ColorD, Norvo::StyleKnobRegularD, Norvo::StyleMouseDragFloatD, "button_D_on_pink_26x18.svg",
     "button_D_off_pink_26x18.svg", IRECT(463, 43, 489, 70)},
  };
  return looks[op];
}

// The picture word of each waveform, in EOpWaveform order.
constexpr const char* kShapeWords[kNumOpWaveforms] = {"sine", "saw", "square", "tri", "tx2",  "tx3",  "tx4", "tx5",
                                                      "tx6",  "tx7", "tx8",    "tx9", "tx10", "tx11", "tx12"};
constexpr const char* kLfoPictures[] = {"wave_sine_80x30.svg", "wave_saw_80x30.svg",     "wave_square_80x30.svg",
                                        "wave_tri_80x30.svg",  "wave_sh_80x30.svg", "wave_perlin_80x30.svg"};

const IRECT kWaveformBounds(20, 71, 120, 151);
const IRECT kEnvelopeBounds(20, 198, 483, 316);
const IRECT kTabStripBounds(12, 42, 491, 63);   // the caption band of the "OPERATOR" frame
const IRECT kLinkBounds(14, 45, 40, 71);

/** The 15 plain pictures of an operator colour, then the 15 inverted ones: entry v + 15 inverts entry v. */
std::vector<ISVG> LoadWaveformPictures(IGraphics& g, const char* colorWord)
{
  std::vector<ISVG> pictures;
  pictures.reserve(2 * kNumOpWaveforms);
  // The suffix loop has to stay the outer one, so that all plain pictures come before the inverted
  // ones. With "saw" at 1, entry 1 is "wave_saw_yellow_80x30.svg" and entry 16 is
  // "wave_saw_yellow_inv_80x30.svg". The selector's mPictureOffset of 0 or 15 relies on this
  // split.
  for (const char* suffix : {"_80x30.svg", "_inv_80x30.svg"})
    for (const char* shape : kShapeWords)
      pictures.push_back(LoadPicture(g, std::string("wave_") + shape + "_" + colorWord + suffix));
  return pictures;
}

/** The standard operator knob; only the modulation destinations draw a ring. */
IVTWKnobControl* MakeOperatorKnob(const IRECT& bounds, int paramIdx, const char* label, const IVStyle& style,
                                  const MouseOverFunc& mouseOverFunc, EKnobStyle knobStyle)
{
  return NorvoEditor::MakeStandardKnob(bounds, paramIdx, label, mouseOverFunc,
                                       {.style = &style, .knobStyle = knobStyle});
}

// Ratio and offset share this look; gearing and the digit counts are what set them apart, with 2
// and 4 digits for the ratio, 4 and 2 for the offset.
IFloatValueMouseDragControl* MakeDigitField(const IRECT& bounds, int paramIdx, const char* label,
                                            const IVStyle& style, const MouseOverFunc& mouseOverFunc, double gearing,
                                            int intDigits, int fracDigits)
{
  return new IFloatValueMouseDragControl(bounds, 20.f, label, paramIdx, Norvo::ColorLabelBackground,
                                         Norvo::ColorValueBackground, 2.f, true, true, 9.f, style, mouseOverFunc,
                                         EDirection::Vertical, gearing, intDigits, fracDigits);
}

/** The link switch's read-out: its name and state, as the parameter controls show theirs. */
void ShowOperatorLink(Norvo& plug)
{
  // Without a read-out there is nowhere to show the state, and the flag itself is not affected.
  IParamDisplayControl* pDisplay = plug.mParamDisplay;
  if (!pDisplay)
    return;
  pDisplay->mParamNameLine.Set("Operator Link");
  // Reads the flag instead of the switch, so the text is right even if the switch shows something
  // older.
  pDisplay->mParamValueLine.Set(plug.mOperatorLink.load(std::memory_order_relaxed) ? "On" : "Off");
  // Changing the two lines alone doesn't redraw the read-out; marking it dirty does.
  pDisplay->SetDirty(true);
}

void ToggleOperatorLink(Norvo& plug, IControl* pSwitch)
{
  // The new state comes from the flag, not from the value the click gave the switch. Relaxed order
  // is enough as long as the flag stands alone; it doesn't publish any other data to a thread that
  // reads it.
  const bool linked = !plug.mOperatorLink.load(std::memory_order_relaxed);
  plug.mOperatorLink.store(linked, std::memory_order_relaxed);
  // Shows the flag, even where something else changed it behind the switch's back.
  if (pSwitch)
    pSwitch->SetValue(linked ? 1. : 0.);
}
} // namespace

// Fills one operator's page with ready-made and new controls. Parameters are reached as paramBase
// plus a kOpParam offset and tags as tagBase plus operator A's tag, so each operator must keep the
// same layout of both. The selector and the envelope editor are made by the caller, because they
// need plug's data, which this function isn't given.
void Norvo::AttachControlsToOpTab(IGraphics& g, ITabPanel& panel, int paramBase, int tagBase, IVStyle knobStyle,
                                  IVStyle dragStyle, IDropdownPanelControl* pWaveform,
                                  IVMultistageEnvelopeControl* pEnvelope, const std::vector<ISVG>& waveformSVGs,
                                  const std::vector<ISVG>& inverseSVGs, const MouseOverFunc& mouseOverFunc)
{
  // Every control joins the page before it is attached, so the first SelectTab reaches it.
  auto attach = [&g, &panel](IControl* pControl, int tag) { NorvoEditor::AttachToPanel(g, panel, pControl, tag); };
  // The caller passes the waveform parameter as the base, so an operator's other parameters are
  // counted from there.
  const int P = paramBase;
  const int T = tagBase; // operator A's tag + T is this operator's

  // Adds the plain and the inverted pictures in one list; the selector's offset decides which half
  // is seen.
  pWaveform->mPictures.insert(pWaveform->mPictures.end(), waveformSVGs.begin(), waveformSVGs.end());
  attach(pWaveform, T + kCtrlTagOpAWaveform);
  attach(new ITWSVGSwitchControl(IRECT(98, 74, 118, 94), inverseSVGs, P + kOpParamInverse, mouseOverFunc, nullptr,
                                 false),
         T + kCtrlTagOpAInverse);
  attach(MakeDigitField(IRECT(128, 71, 195, 110), P + kOpParamRatio, "RATIO", dragStyle, mouseOverFunc, 100., 2, 4),
         T + kCtrlTagOpARatio);
  attach(MakeDigitField(IRECT(128, 112, 195, 151), P + kOpParamOffset, "OFFSET", dragStyle, mouseOverFunc, 1000., 4,
                        2),
         T + kCtrlTagOpAOffset);

  IVTWKnobControl* pPhase =
    MakeOperatorKnob(IRECT(203, 71, 267, 151), P + kOpParamPhase, "PHASE", knobStyle, mouseOverFunc,
                     EKnobStyle::Unipolar);
  // Phase and level are the two knobs of this page that get modulation drawing, each with the
  // matrix's slot count. The velocity knobs are left without it.
  pPhase->SetDrawMod(kNumModSlots);
  attach(pPhase, T + kCtrlTagOpAPhase);
  attach(MakeOperatorKnob(IRECT(275, 71, 339, 151), P + kOpParamVelToFreq, "VEL. FREQ", knobStyle, mouseOverFunc,
                          EKnobStyle::Bipolar),
         T + kCtrlTagOpAVelToFreq);
  attach(MakeOperatorKnob(IRECT(347, 71, 411, 151), P + kOpParamVelSense, "VEL. SENS.", knobStyle, mouseOverFunc,
                          EKnobStyle::Unipolar),
         T + kCtrlTagOpAVelSense);
  IVTWKnobControl* pLevel =
    MakeOperatorKnob(IRECT(419, 71, 483, 151), P + kOpParamLevel, "LEVEL", knobStyle, mouseOverFunc,
                     EKnobStyle::Unipolar);
  pLevel->SetDrawMod(kNumModSlots);
  attach(pLevel, T + kCtrlTagOpALevel);

  // The four labels lie on one spot and stay visible on every page, under the page's cog.
  auto* pLabel = new IVLabelControl(IRECT(20, 169, 483, 190), "ENVELOPE", Norvo::StyleLabel);
  pLabel->SetColor(kBG, Norvo::ColorLabelBackground);
  // Attached to the graphics directly and not to the page, so tab changes don't touch it.
  g.AttachControl(pLabel);

  attach(pEnvelope, T + kCtrlTagOpAEnvelope);
}

namespace NorvoEditor
{
// Works in stages over all four operators: pictures and empty pages first, then selectors and
// envelope editors, then the filled pages, the menus with their cogs, the tab strip and last the
// link switch. The arrays are all indexed by operator, and one op ties together a page, its
// pictures, its parameters and its envelope. The order of attaching also settles what lies on top:
// the cogs come after the "ENVELOPE" labels, and the link switch after the strip.
void LayoutOperatorSection(Norvo& plug, IGraphics& g)
{
  Norvo* pPlug = &plug;
  const MouseOverFunc showParam = ReadoutMouseOver(plug);

  std::array<ISVG, kNumOperators> tabOn, tabOff;
  for (int op = 0; op < kNumOperators; ++op)
  {
    tabOn[op] = LoadPicture(g, Look(op).tabOn);
    tabOff[op] = LoadPicture(g, Look(op).tabOff);
  }

  // Owned by the tab strip once added to it.
  std::array<ITabPanel*, kNumOperators> panels;
  // The loop variable is a reference to the array's pointer, so the new panels land in the array.
  // All four share the strip's bounds.
  for (ITabPanel*& pPanel : panels)
    pPanel = MakePanel(kTabStripBounds);

  std::array<IDropdownPanelControl*, kNumOperators> selectors;
  for (int op = 0; op < kNumOperators; ++op)
    selectors[op] = new IDropdownPanelControl(kWaveformBounds, ParamsOfOperator(op).mWaveform, showParam,
                                              Norvo::TextLabel, "WAVEFORM      ", 20.f, Norvo::ColorLabelBackground,
                                              Norvo::TextDropdown, Norvo::ColorPanel, 80.f, 30.f, 8.f);
  // The editor's feedback keeps the offset up to date from here on; an opening starts from the parameter.
  for (int op = 0; op < kNumOperators; ++op)
    selectors[op]->mPictureOffset =
      plug.GetParam(ParamsOfOperator(op).mInverse)->Value() >= 0.5 ? kNumOpWaveforms : 0;

  // 30 pictures for each operator, 120 in all.
  std::array<std::vector<ISVG>, kNumOperators> waveformPictures;
  for (int op = 0; op < kNumOperators; ++op)
    waveformPictures[op] = LoadWaveformPictures(g, Look(op).colorWord);
  // The returned pictures are dropped on purpose of the call alone: loading them puts them in the
  // cache.
  for (const char* file : kLfoPictures) // the LFO section's, loaded with their operator kin
    LoadPicture(g, file);

  std::array<std::vector<ISVG>, kNumOperators> inversePictures;
  for (int op = 0; op < kNumOperators; ++op)
    inversePictures[op] = LoadSwitchPictures(g, "button_inv_", std::string("_") + Look(op).colorWord + "_20x14.svg");

  // The plain ones serve the modulation envelopes.
  LoadSwitchPictures(g, "button_sus_", "_26x14.svg");
  LoadSwitchPictures(g, "button_loop_", "_26x14.svg");
  std::array<std::vector<ISVG>, kNumOperators> sustainPictures, loopPictures;
  for (int op = 0; op < kNumOperators; ++op)
  {
    // Sustain and loop pictures end alike, so one tail per operator serves both.
    const std::string tail = std::string("_") + Look(op).colorWord + "_26x14.svg";
    sustainPictures[op] = LoadSwitchPictures(g, "button_sus_", tail);
    loopPictures[op] = LoadSwitchPictures(g, "button_loop_", tail);
  }

  // Each editor is given a pointer to the operator's envelope in the global parameters and not a
  // copy, so that envelope must stay in place while the control lives. All four are handed the
  // same mutex along with it.
  std::array<IVMultistageEnvelopeControl*, kNumOperators> envelopes;
  for (int op = 0; op < kNumOperators; ++op)
    envelopes[op] = new IVMultistageEnvelopeControl(
      kEnvelopeBounds, &plug.mGlobalParams->mOp[op].mEnvelope, plug.mGlobalParams->mMutex, sustainPictures[op],
      loopPictures[op], Look(op).color, Look(op).color, IVMultistageEnvelopeControl::DEFAULT_VAL_BG_COLOR,
      IVMultistageEnvelopeControl::DEFAULT_LBL_FG_COLOR, IVMultistageEnvelopeControl::DEFAULT_LBL_BG_COLOR,
      IVMultistageEnvelopeControl::DEFAULT_BG_COLOR, IVMultistageEnvelopeControl::DEFAULT_FR_COLOR,
      IVMultistageEnvelopeControl::DEFAULT_SL_COLOR);

  // From here on the new selectors and envelope editors belong to the graphics, which frees
  // attached controls with the editor.
  for (int op = 0; op < kNumOperators; ++op)
    Norvo::AttachControlsToOpTab(g, *panels[op], ParamsOfOperator(op).mWaveform,
                                 OperatorCtrlTag(op, 0), Look(op).knobStyle, Look(op).dragStyle,
                                 selectors[op], envelopes[op], waveformPictures[op], inversePictures[op], showParam);

  // The menus exist before the cogs that open them.
  MakeEnvelopeMenus(plug, g);
  // Envelope numbers for the operators start at kEnvelopeOpA and follow operator order. A null
  // cog, as for a number out of range, is skipped and leaves the page without one.
  for (int op = 0; op < kNumOperators; ++op)
  {
    if (IControl* pCog = MakeEnvelopeCog(plug, g, kEnvelopeOpA + op))
      AttachToPanel(g, *panels[op], pCog);
  }

  // No tab function is needed, as no operator page has controls that share a spot and take turns.
  auto* pTabs = new ITabStripControl2(kTabStripBounds, nullptr);
  // The order of adding gives the tab numbers, so tab 0 is operator A and tab 3 operator D.
  for (int op = 0; op < kNumOperators; ++op)
    pTabs->AddTab(panels[op], tabOn[op], tabOff[op], Look(op).tabBounds);
  // Must wait until the cogs have joined their pages too; a control added later would miss this
  // first selection.
  pTabs->SelectTab(0);
  g.AttachControl(pTabs, kCtrlTagOperatorTabs);

  // On every page, over the strip's left end. It shows the flag, which outlives the editor.
  const std::vector<ISVG> linkPictures = LoadSwitchPictures(g, "button_link_", "_26x14.svg");
  // The link is no parameter, so the switch can't get its name, value or storage from one. The
  // first function writes the read-out and the second flips the flag in plug and sets the switch
  // to match. Both capture the plug-in's pointer by value, since they run long after this function
  // has returned.
  auto* pLink = new ITWSVGSwitchControl(
    kLinkBounds, linkPictures, kNoParameter, [pPlug](int) { ShowOperatorLink(*pPlug); },
    [pPlug](IControl* pCaller) { ToggleOperatorLink(*pPlug, pCaller); }, false);
  // With no parameter to start from, the switch would otherwise come up off even while the link is
  // on.
  pLink->SetValue(plug.mOperatorLink.load(std::memory_order_relaxed) ? 1. : 0.);
  g.AttachControl(pLink, kCtrlTagOperatorLink);
}
} // namespace NorvoEditor
