// The algorithm, filter and modulation-envelope section.

#include "editor/EditorLayout.h"
#include "editor/EditorSectionHelpers.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "Norvo.h"
#include "_Shared/Controls/ICyclePanelControl.h"
#include "_Shared/Controls/ITWCaptionControl.h"
#include "_Shared/Controls/ITabStripControl2.h"
#include "_Shared/Controls/IVTWKnobControl.h"
#include "controls/IVMultistageEnvelopeControl.h"
#include "editor/EditorTags.h"
#include "model/GlobalParams.h"

using namespace iplug;
using namespace iplug::igraphics;

namespace
{
// The pictures are numbered from 1, so the loop that loads them counts up to and including this
// value: fm_alg_01.svg to fm_alg_16.svg.
constexpr int kNumAlgorithmPictures = 16;
constexpr int kModRingSlots = 8;
constexpr const char* kGlyphPrevious = "\xef\x83\x99"; // U+F0D9
constexpr const char* kGlyphNext = "\xef\x83\x9a";     // U+F0DA

const std::vector<std::string> kFilterTypeTexts = {"LP 6",  "LP 12", "LP 18", "LP 24", "HP 12", "BP 12",
                                                   "Fmt A", "Fmt E", "Fmt I", "Fmt O", "Fmt U"};

using NorvoEditor::MouseOverFunc;

// Makes a standard knob, gives it a modulation ring if asked, and attaches it under its tag. The
// ring is set before the attach, so the control joins the editor complete. With modRing false the
// knob stays as MakeStandardKnob built it.
void AttachKnob(IGraphics& g, const IRECT& bounds, int paramIdx, const char* label, int tag,
                const MouseOverFunc& mouseOver, bool modRing)
{
  IVTWKnobControl* pKnob = NorvoEditor::MakeStandardKnob(bounds, paramIdx, label, mouseOver);
  if (modRing)
    pKnob->SetDrawMod(kModRingSlots);
  g.AttachControl(pKnob, tag);
}

void AttachAlgorithmFrame(IGraphics& g, const MouseOverFunc& mouseOver)
{
  const IText arrowText(15.f, Norvo::ColorLabelForeground, "ForkAwesome", EAlign::Center, EVAlign::Middle, 0.f,
                        DEFAULT_TEXTENTRY_BGCOLOR, DEFAULT_TEXTENTRY_FGCOLOR);
  std::vector<ISVG> pictures;
  for (int i = 1; i <= kNumAlgorithmPictures; ++i)
  {
    char name[32];
    // Two digits with a leading zero: i = 3 gives "fm_alg_03.svg", which takes 14 bytes with its
    // terminator and fits the 32 of the buffer.
    snprintf(name, sizeof(name), "fm_alg_%02d.svg", i);
    // Picture n lands at index n - 1, so the loading order has to follow the file numbers.
    pictures.push_back(NorvoEditor::LoadPicture(g, name));
  }
  g.AttachControl(new ICyclePanelControl(IRECT(511, 71, 611, 151), kParamAlgorithm, pictures, mouseOver,
                                         [](int) {}, arrowText, 18.f, Norvo::ColorPanel, kGlyphPrevious, kGlyphNext),
                  kCtrlTagAlgorithm);

  AttachKnob(g, IRECT(619, 71, 683, 151), kParamFeedback, "FEEDBACK", kCtrlTagFeedback, mouseOver, true);
  AttachKnob(g, IRECT(691, 71, 755, 151), kParamFMAmount, "FM AMT", kCtrlTagFMAmount, mouseOver, true);
}

void AttachFilterFrame(IGraphics& g, const MouseOverFunc& mouseOver)
{
  // Sits in the frame's caption band, which runs from 42 to 63 (the frame's top plus a caption
  // height of 21), clear of the knob row that starts at 71.
  g.AttachControl(new ITWCaptionControl(IRECT(933, 43, 997, 62), kParamFilterType, mouseOver, Norvo::TextValue,
                                        Norvo::ColorValueBackground, false, kFilterTypeTexts,
                                        Norvo::ColorLabelForeground, COLOR_WHITE, {}),
                  kNoTag);

  AttachKnob(g, IRECT(783, 71, 847, 151), kParamFilterCutoff, "CUTOFF", kCtrlTagFilterCutoff, mouseOver, true);
  AttachKnob(g, IRECT(855, 71, 919, 151), kParamFilterResonance, "RESO", kCtrlTagFilterResonance, mouseOver, true);
  AttachKnob(g, IRECT(927, 71, 991, 151), kParamFilterVelSense, "VEL. SENS.", kCtrlTagFilterVelSense, mouseOver,
             false);
}

// Builds one page per modulation envelope, each with an editor and a cog, and puts both on a tab
// strip. Index m means the same envelope in pages, editors, editorTags and the model's mModEnv, so
// a change of order must be made in all four.
void AttachModEnvelopePages(Norvo& plug, IGraphics& g)
{
  const ISVG tab1On = NorvoEditor::LoadPicture(g, "button_1_on_26x18.svg");
  const ISVG tab1Off = NorvoEditor::LoadPicture(g, "button_1_off_26x18.svg");
  const ISVG tab2On = NorvoEditor::LoadPicture(g, "button_2_on_26x18.svg");
  const ISVG tab2Off = NorvoEditor::LoadPicture(g, "button_2_off_26x18.svg");

  // The operator section loaded these; the cache hands back the same documents.
  const std::vector<ISVG> sustain = NorvoEditor::LoadSwitchPictures(g, "button_sus_", "_26x14.svg");
  const std::vector<ISVG> loop = NorvoEditor::LoadSwitchPictures(g, "button_loop_", "_26x14.svg");

  // This is the caption band of the section's frame: top 171 plus a height of 21 gives 192. Both
  // pages get the same rectangle, since they take turns in one frame.
  const IRECT stripBounds(503, 171, 999, 192);
  ITabPanel* pages[2];
  for (ITabPanel*& pPage : pages)
    pPage = NorvoEditor::MakePanel(stripBounds);

  GlobalParams& model = *plug.mGlobalParams;
  const int editorTags[2] = {kCtrlTagModEnv1, kCtrlTagModEnv2};
  IVMultistageEnvelopeControl* editors[2];
  // Each editor is handed the address of the model's own envelope, not a copy, together with the
  // model's mutex.
  for (int m = 0; m < 2; ++m)
    editors[m] = new IVMultistageEnvelopeControl(IRECT(511, 200, 991, 317), &model.mModEnv[m], model.mMutex, sustain,
                                                 loop);
  for (int m = 0; m < 2; ++m)
    NorvoEditor::AttachToPanel(g, *pages[m], editors[m], editorTags[m]);

  auto* pStrip = new ITabStripControl2(stripBounds, [](int) {});
  pStrip->AddTab(pages[0], tab1On, tab1Off, IRECT(944, 172, 970, 199));
  pStrip->AddTab(pages[1], tab2On, tab2Off, IRECT(971, 172, 997, 199));
  g.AttachControl(pStrip, kCtrlTagModEnvTabs);
  // Has to come before the cogs are attached: it settles which page is hidden, and the loop below
  // copies that state to each cog.
  pStrip->SelectTab(0);

  // Fills the two menus the cogs open. It needs the menu objects from MakeEnvelopeMenus and does
  // nothing for a missing one; a menu that already has items is left alone.
  NorvoEditor::FillModEnvelopeMenus(plug);
  // Envelope 2's cog first, so that envelope 1's, attached last, lies on top.
  for (int envelope : {kEnvelopeMod2, kEnvelopeMod1})
  {
    IControl* pCog = NorvoEditor::MakeEnvelopeCog(plug, g, envelope);
    if (!pCog)
      continue;
    // Relies on the two modulation envelopes being numbered one after the other: kEnvelopeMod1
    // gives page 0 and kEnvelopeMod2 page 1.
    ITabPanel* pPage = pages[envelope - kEnvelopeMod1];
    NorvoEditor::AttachToPanel(g, *pPage, pCog);
    // The page was shown or hidden before the cog joined it; a cog over the other page would take its clicks.
    pCog->Hide(pPage->mHidden);
  }
}
} // namespace

namespace NorvoEditor
{
void LayoutAlgorithmSection(Norvo& plug, IGraphics& g)
{
  const MouseOverFunc mouseOver = ReadoutMouseOver(plug);
  AttachAlgorithmFrame(g, mouseOver);
  AttachFilterFrame(g, mouseOver);
  AttachModEnvelopePages(plug, g);
}
} // namespace NorvoEditor
