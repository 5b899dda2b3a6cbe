// The editor's layout: the window background, fonts, the section frames, the top bar with the
// preset bar and the read-out box, and the hooks through which the plug-in reaches them.

#include "editor/EditorLayout.h"
#include "editor/EditorSectionHelpers.h"

#include <cmath>
#include <string>

#include "IPanelControl.h"
#include "ITextControl.h"
#include "Norvo.h"
#include "UTF8.h"
#include "_Shared/Controls/IFrameLabelControl.h"
#include "_Shared/Controls/IMessageboxControl.h"
#include "_Shared/Controls/IParamDisplayControl.h"
#include "_Shared/Controls/ITWSVGSwitchControl.h"
#include "_Shared/Controls/ITextActionControl.h"
#include "controls/IVTWDiskPresetManagerControl.h"
#include "editor/EditorTags.h"

using namespace iplug;
using namespace iplug::igraphics;

namespace
{
constexpr float kCaptionHeight = 21.f;
constexpr size_t kMaxParamNameChars = 32;
constexpr const char* kGlyphSave = "\xef\x83\x87";     // U+F0C7
constexpr const char* kGlyphSettings = "\xef\x80\x93"; // U+F013
const IColor kTransparent(0, 0, 0, 0);

struct Frame
{
  const char* caption;
  IRECT bounds;
};

// The section frames; the last one, behind the keyboard strip's right-hand controls, has no caption band.
const Frame kFrames[] = {
  {"OPERATOR", IRECT(12, 42, 491, 325)},
  {"ALGORITHM", IRECT(503, 42, 763, 159)},
  {"FILTER", IRECT(775, 42, 999, 159)},
  {"MOD ENV", IRECT(503, 171, 999, 325)},
  {"LFO", IRECT(12, 337, 190, 490)},
  {"MOD MATRIX", IRECT(202, 337, 563, 490)},
  {"WAVEFORM", IRECT(575, 337, 999, 490)},
  {"CHORUS", IRECT(12, 502, 174, 619)},
  {"DISTORTION", IRECT(186, 502, 442, 619)},
  {"DELAY & REVERB        ", IRECT(454, 502, 710, 619)},
  {"", IRECT(669, 631, 999, 706)},
};

IText TopBarText(float size, const IColor& color, EAlign align)
{
  return IText(size, color, "RobotoCondensed-Light", align, EVAlign::Middle);
}

/** text cut to at most maxChars characters, never inside one. */
std::string CutToChars(const char* text, size_t maxChars)
{
  std::string cut = SanitizeUTF8(text ? text : "");
  while (UTF8Length(cut.c_str()) > maxChars)
    UTF8PopBack(cut);
  return cut;
}

void AttachBackground(IGraphics& g)
{
  const float w = static_cast<float>(g.Width());
  const float h = static_cast<float>(g.Height());
  IPattern gradient = IPattern::CreateLinearGradient(w / 2.f, 0.f, w / 2.f, h);
  gradient.AddStop(Norvo::ColorBackground2, 0.f);
  gradient.AddStop(Norvo::ColorBackground1, 1.f);
  g.AttachPanelBackground(gradient);
}

void LoadFonts(IGraphics& g)
{
  g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
  g.LoadFont("Roboto Mono", "RobotoMono-Regular.ttf");
  g.LoadFont("RobotoCondensed-Light", "RobotoCondensed-Light.ttf");
  g.LoadFont("ForkAwesome", "forkawesome-webfont.ttf");
}

void AttachFrames(IGraphics& g)
{
  for (const Frame& frame : kFrames)
  {
    const bool drawCaption = *frame.caption != '\0';
    g.AttachControl(new IFrameLabelControl(frame.bounds, Norvo::TextFrameLabel, kCaptionHeight, frame.caption,
                                           Norvo::ColorFrame, Norvo::ColorFrameBg, drawCaption, true, false));
  }
}

void InstallDialogs(Norvo& plug, IGraphics& g)
{
  IGraphics* pGraphics = &g;
  auto prompt = [pGraphics](EFileAction action, const char* ext, const char* folder, const char* proposedName) {
    WDL_String file(proposedName ? proposedName : "");
    WDL_String path(folder ? folder : "");
    if (!pGraphics->PromptForFile(file, path, action, ext))
      return Norvo::FileDialogAnswer::NoDialog();
    return Norvo::FileDialogAnswer(file);
  };
  plug.mSaveFileDialog = [prompt](const char* ext, const char* folder, const char* name) {
    return prompt(EFileAction::Save, ext, folder, name);
  };
  plug.mOpenFileDialog = [prompt](const char* ext, const char* folder, const char* name) {
    return prompt(EFileAction::Open, ext, folder, name);
  };
}

void AttachPresetBar(Norvo& plug, IGraphics& g)
{
  Norvo* pPlug = &plug;
  const IText arrowText(15, Norvo::ColorLabelForeground, "ForkAwesome", EAlign::Center, EVAlign::Middle);
  auto* pBar = new IVTWDiskPresetManagerControl(
    IRECT(355, 3, 655, 27), [pPlug](int index) { pPlug->LoadPreset(index); }, arrowText, Norvo::TextPreset);
  plug.mPresetBar = pBar;
  pBar->RebuildPresetMenu(*plug.mDiskPresetManager);
  pBar->mSelectedIndex = plug.mPresetIndex;
  pBar->mGetPresetIndexFunc = [pPlug]() { return pPlug->mPresetIndex; };
  g.AttachControl(pBar);

  // The name child exists only once the bar is attached.
  plug.ModifyCurrentPreset(plug.mPresetName.Get());
  plug.UpdateDisplayPresetName();
}

const IRECT kMakerBox(10, 0, 110, 30);
constexpr const char* kMaker = "TALLOWERK";

/** The maker's name at size 25, or smaller where its letters would not keep a pixel clear of its box's right
 *  edge, beyond which the product's name begins. */
IText MakerText(IGraphics& g)
{
  IText text = TopBarText(25, IColor(255, 204, 204, 204), EAlign::Near);
  IRECT drawn = kMakerBox;
  const float width = g.MeasureText(text, kMaker, drawn);
  // The last letter's ink can reach a little past its advance: two pixels of room keep it inside.
  const float room = kMakerBox.W() - 4.f;
  if (width > room)
    text.mSize = std::floor(text.mSize * room / width * 2.f) / 2.f;
  return text;
}

void AttachTopBar(Norvo& plug, IGraphics& g)
{
  Norvo* pPlug = &plug;
  g.AttachControl(new IPanelControl(IRECT(0, 0, 1011, 30), Norvo::ColorBackgroundTopBar, false));
  g.AttachControl(new ITextControl(kMakerBox, kMaker, MakerText(g), kTransparent, false));
  g.AttachControl(new ITextControl(IRECT(110, 0, 170, 30), "NORVO",
                                   TopBarText(25, IColor(255, 138, 217, 255), EAlign::Near), kTransparent, false));
  // Below 631: shown only with the keyboard strip.
  g.AttachControl(new ITextControl(IRECT(849, 709, 999, 718), "v1.4.0 VST3",
                                   TopBarText(11, IColor(255, 255, 255, 255), EAlign::Far), kTransparent, false));

  auto* pDisplay = new IParamDisplayControl(IRECT(722, 502, 999, 619), Norvo::TextDisplayPreset,
                                            Norvo::TextDisplayPresetCategory, Norvo::TextDisplayLabel,
                                            Norvo::TextDisplayValue, Norvo::ColorFrame, Norvo::ColorFrameBg);
  pDisplay->mPadding = 8.f;
  plug.mParamDisplay = pDisplay;
  g.AttachControl(pDisplay);

  AttachPresetBar(plug, g);

  g.AttachControl(new ITextActionControl(IRECT(663, 3, 679, 27), kGlyphSave,
                                         [pPlug](IControl*) { pPlug->SavePreset(); }, Norvo::TextIcon, kTransparent,
                                         false));

  const ISVG mpeOff = NorvoEditor::LoadPicture(g, "button_mpe_off_36x18.svg");
  const ISVG mpeOn = NorvoEditor::LoadPicture(g, "button_mpe_on_36x18.svg");
  g.AttachControl(new ITWSVGSwitchControl(IRECT(311, 6, 347, 24), {mpeOff, mpeOn}, kParamMPE,
                                          NorvoEditor::ReadoutMouseOver(plug), nullptr, false));
}

void AttachMainMenuIcon(Norvo& plug, IGraphics& g)
{
  Norvo* pPlug = &plug;
  IGraphics* pGraphics = &g;
  g.AttachControl(new ITextActionControl(IRECT(978, 0, 999, 30), kGlyphSettings,
                                         [pPlug, pGraphics](IControl* pCaller) {
                                           if (pPlug->mMainMenu)
                                             pGraphics->CreatePopupMenu(*pCaller, *pPlug->mMainMenu,
                                                                        IRECT(978, 30, 978, 30), 0);
                                         },
                                         Norvo::TextIcon, kTransparent, false));
}
} // namespace

namespace NorvoEditor
{
void ShowParamInDisplay(Norvo& plug, int paramIdx)
{
  const IParam* pParam = plug.GetParam(paramIdx);
  IParamDisplayControl* pDisplay = plug.mParamDisplay;
  if (!pParam || !pDisplay)
    return;
  pDisplay->mParamNameLine.Set(CutToChars(pParam->GetName(), kMaxParamNameChars).c_str());
  WDL_String value;
  pParam->GetDisplayWithLabel(value);
  pDisplay->mParamValueLine.Set(value.Get());
  pDisplay->SetDirty(true);
}

void LayoutTopSection(Norvo& plug, IGraphics& g, const EditorPlatform& platform)
{
  AttachBackground(g);
  g.EnableMouseOver(true);
  g.EnableMultiTouch(true);
  LoadFonts(g);
  AttachFrames(g);

  InstallDialogs(plug, g);
  AttachTopBar(plug, g);

  MakeMainMenus(plug, g, platform);
  g.Resize(Norvo::kEditorWidth, EditorHeight(plug.mShowKeyboard), plug.mUIScale, true);
  AttachMainMenuIcon(plug, g);

  // The Init and random patches reset only the controls from here on.
  plug.mFirstPatchControlIdx = g.NControls();
}

void AttachMessageBox(Norvo& plug, IGraphics& g)
{
  // The overlay covers the editor at its tallest, whether the keyboard strip shows or not.
  auto* pBox = new IMessageboxControl(IRECT(0, 0, Norvo::kEditorWidth, Norvo::kEditorHeight), IRECT(130, 120, 881, 300),
                                      Norvo::TextFrameLabel, 29.f, Norvo::TextMessage, Norvo::TextIconLarge,
                                      Norvo::ColorFrame, Norvo::ColorFrameBg, Norvo::ColorBackground1,
                                      Norvo::StyleButton);
  plug.mMessageBox = pBox;
  g.AttachControl(pBox);

  Norvo* pPlug = &plug;
  plug.mShowMessage = [pPlug](int type, const char* title, const char* text) {
    IMessageboxControl* pBox = pPlug->mMessageBox;
    if (!pBox)
      return;
    pBox->mType = type;
    pBox->mTitle.Set(title ? title : "");
    pBox->mMessage.Set(text ? text : "");
    pBox->Hide(false);
    pBox->SetDirty(false); // a box already shown redraws with the new text
  };
}

void LayoutEditor(Norvo& plug, IGraphics& g, const EditorPlatform& platform)
{
  plug.ReleaseEditorMenus(); // of an earlier opening that was never closed
  LayoutTopSection(plug, g, platform);
  LayoutOperatorSection(plug, g);
  LayoutAlgorithmSection(plug, g);
  LayoutModulationSection(plug, g);
  LayoutEffectsSection(plug, g);
  LayoutKeyboardStrip(plug, g);
  plug.ShowSoundInEditor(); // what no bound parameter shows: rings, inverted pictures, the preview

  // Always last, so that it lies over every control of every section.
  AttachMessageBox(plug, g);
}
} // namespace NorvoEditor
