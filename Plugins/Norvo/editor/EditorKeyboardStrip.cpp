// The keyboard strip along the bottom of the editor (wheels, octave arrows, keyboard, the play
// fields, switches and knobs), and what the layout does once every control is attached.

#include "editor/EditorLayout.h"
#include "editor/EditorSectionHelpers.h"

#include <functional>

#include "Norvo.h"
#include "_Shared/Controls/ITWSVGSwitchControl.h"
#include "_Shared/Controls/ITextActionControl.h"
#include "_Shared/Controls/IVTWKeyboardControl.h"
#include "_Shared/Controls/IVTWKnobControl.h"
#include "_Shared/Controls/IVTWWheelControl.h"
#include "_Shared/Controls/IValueMouseDragControl.h"
#include "controls/IVMultistageEnvelopeControl.h"
#include "editor/EditorTags.h"

using namespace iplug;
using namespace iplug::igraphics;
using NorvoEditor::ReadoutMouseOver;

namespace
{
constexpr const char* kGlyphOctaveDown = "\xef\x83\x99"; // U+F0D9
constexpr const char* kGlyphOctaveUp = "\xef\x83\x9a";   // U+F0DA

constexpr int kKeyboardLowNote = 24;
constexpr int kKeyboardHighNote = 84;
constexpr int kOctave = 12;
// An octave shift stops before either end of the range would leave 0..127 (the range is 61 notes wide).
constexpr int kLowestShiftableMin = 12;
constexpr int kHighestShiftableMax = 108;

const IColor kWhiteKeyColor(255, 223, 223, 223);
const IColor kBlackKeyColor(255, 0, 0, 0);
const IColor kKeyFrameColor(255, 153, 153, 153);

/** Moves the keyboard's range by octaves (+1 up, -1 down) unless it is already at that end. */
void ShiftKeyboardOctave(IGraphics& g, int octaves)
{
  auto* pKeyboard = dynamic_cast<IVTWKeyboardControl*>(g.GetControlWithTag(kCtrlTagKeyboard));
  if (!pKeyboard)
    return;
  if (octaves < 0 && pKeyboard->mMinNote < kLowestShiftableMin)
    return;
  if (octaves > 0 && pKeyboard->mMaxNote > kHighestShiftableMax)
    return;
  const int shift = octaves * kOctave;
  pKeyboard->SetKeyRange(pKeyboard->mMinNote + shift, pKeyboard->mMaxNote + shift, true);
  pKeyboard->SetDirty(false);
}

void AttachWheelsAndKeyboard(Norvo& plug, IGraphics& g)
{
  const int bendRange = static_cast<int>(plug.GetParam(kParamPitchBendRange)->Value());
  g.AttachControl(new IVTWWheelControl(IRECT(12, 631, 32, 706), IMidiMsg::kNoCC, bendRange), kCtrlTagPitchWheel);
  g.AttachControl(new IVTWWheelControl(IRECT(40, 631, 60, 706), IMidiMsg::kModWheel, 2), kCtrlTagModWheel);

  IGraphics* pGraphics = &g;
  g.AttachControl(new ITextActionControl(IRECT(72, 631, 88, 706), kGlyphOctaveDown,
                                         [pGraphics](IControl*) { ShiftKeyboardOctave(*pGraphics, -1); },
                                         Norvo::TextIcon, Norvo::ColorFrame, false));
  g.AttachControl(new ITextActionControl(IRECT(641, 631, 657, 706), kGlyphOctaveUp,
                                         [pGraphics](IControl*) { ShiftKeyboardOctave(*pGraphics, +1); },
                                         Norvo::TextIcon, Norvo::ColorFrame, false));

  g.AttachControl(new IVTWKeyboardControl(IRECT(88, 631, 641, 706), kKeyboardLowNote, kKeyboardHighNote, false,
                                          kWhiteKeyColor, kBlackKeyColor, Norvo::ColorPrimary, Norvo::ColorFrame,
                                          kKeyFrameColor, Norvo::ColorPrimary),
                  kCtrlTagKeyboard);
}

IControl* MakeDragField(Norvo& plug, const IRECT& bounds, const char* label, int paramIdx)
{
  return new IValueMouseDragControl(bounds, 20.f, label, paramIdx, Norvo::ColorLabelBackground,
                                    Norvo::ColorValueBackground, 2.f, false, true, Norvo::StyleMouseDrag,
                                    ReadoutMouseOver(plug), EDirection::Vertical, 10.0);
}

IControl* MakeStripKnob(Norvo& plug, const IRECT& bounds, const char* label, int paramIdx)
{
  return NorvoEditor::MakeStandardKnob(bounds, paramIdx, label, ReadoutMouseOver(plug), {.radius = 22.f});
}

IControl* MakeSwitch(Norvo& plug, IGraphics& g, const IRECT& bounds, const char* offFile, const char* onFile,
                     int paramIdx)
{
  const ISVG off = NorvoEditor::LoadPicture(g, offFile);
  const ISVG on = NorvoEditor::LoadPicture(g, onFile);
  return new ITWSVGSwitchControl(bounds, {off, on}, paramIdx, ReadoutMouseOver(plug), nullptr, false);
}

void AttachPlayControls(Norvo& plug, IGraphics& g)
{
  g.AttachControl(MakeDragField(plug, IRECT(677, 660, 741, 698), "TRANSPOSE", kParamTranspose), kCtrlTagTranspose);
  // Greyed out while MPE is on; the editor feedback follows later changes.
  g.AttachControl(MakeDragField(plug, IRECT(747, 660, 811, 698), "PB RANGE", kParamPitchBendRange),
                  kCtrlTagPitchBendRange)
    ->SetDisabled(plug.IsMPEOn());
  g.AttachControl(MakeSwitch(plug, g, IRECT(677, 639, 707, 653), "button_mono_off_30x14.svg",
                             "button_mono_on_30x14.svg", kParamMonophonic));
  g.AttachControl(MakeSwitch(plug, g, IRECT(711, 639, 741, 653), "button_dac_off_30x14.svg",
                             "button_dac_on_30x14.svg", kParamVintageDAC));
  g.AttachControl(MakeStripKnob(plug, IRECT(817, 639, 871, 698), "DRIFT", kParamPitchDrift));
  g.AttachControl(MakeStripKnob(plug, IRECT(877, 639, 931, 698), "GLIDE", kParamGlideTime));
  g.AttachControl(MakeStripKnob(plug, IRECT(937, 639, 991, 698), "GAIN", kParamGain));
}

/** Fits every envelope editor there is to its graph width. */
void FitEnvelopeEditors(IGraphics& g)
{
  for (const int tag : kEnvelopeCtrlTags)
  {
    if (auto* pEnvelope = dynamic_cast<IVMultistageEnvelopeControl*>(g.GetControlWithTag(tag)))
      pEnvelope->FitToGraph();
  }
}
} // namespace

namespace NorvoEditor
{
void LayoutKeyboardStrip(Norvo& plug, IGraphics& g)
{
  AttachWheelsAndKeyboard(plug, g);
  // Repeats the size the top section set from the settings; the strip lies below 631 either way.
  g.Resize(Norvo::kEditorWidth, EditorHeight(plug.mShowKeyboard), g.GetDrawScale(), true);
  AttachPlayControls(plug, g);

  // Each opening builds the envelope editors at their default zoom, which shows only the start of
  // a long envelope.
  FitEnvelopeEditors(g);
}
} // namespace NorvoEditor
