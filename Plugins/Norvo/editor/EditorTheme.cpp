// The product's colours, text styles and control styles. Later entries copy earlier ones by
// value, so the order of the definitions below is the order of their initialisation.

#include "Norvo.h"

using iplug::igraphics::EAlign;
using iplug::igraphics::EVAlign;
using iplug::igraphics::IColor;
using iplug::igraphics::IText;
using iplug::igraphics::IVColorSpec;
using iplug::igraphics::IVStyle;
using iplug::igraphics::kFR;

// Colours (A, R, G, B)
const IColor Norvo::ColorBackground1(255, 75, 75, 75);
const IColor Norvo::ColorBackground2(255, 102, 105, 105);
const IColor Norvo::ColorBackgroundTopBar(255, 35, 35, 35);
const IColor Norvo::ColorPrimary(255, 138, 217, 255);
// The RGB values of ColorPrimary at alpha 80, about 31 % opaque. The numbers are repeated, not
// derived, so a new primary colour has to be entered here as well, and likewise in
// ColorValueForeground and ColorButtonText.
const IColor Norvo::ColorModArc(80, 138, 217, 255);
const IColor Norvo::ColorHighlight(255, 221, 221, 221);
const IColor Norvo::ColorFrame(255, 15, 15, 15);
const IColor Norvo::ColorFrameBg(255, 50, 50, 50);
const IColor Norvo::ColorPanel(255, 30, 30, 30);
// Alpha 70 of 255 leaves the lines about 27 % opaque, so what lies beneath them shows through.
const IColor Norvo::ColorRaster(70, 102, 102, 102);
const IColor Norvo::ColorA(255, 250, 255, 175);
// Each of the four lettered arc colours repeats the RGB of its letter's colour at alpha 81, about
// 32 %. Change the two as a pair, or a knob's arc no longer matches its foreground.
const IColor Norvo::ColorModArcA(81, 250, 255, 175);
const IColor Norvo::ColorB(255, 230, 200, 255);
const IColor Norvo::ColorModArcB(81, 230, 200, 255);
const IColor Norvo::ColorC(255, 200, 255, 200);
const IColor Norvo::ColorModArcC(81, 200, 255, 200);
const IColor Norvo::ColorD(255, 255, 165, 187);
const IColor Norvo::ColorModArcD(81, 255, 165, 187);
const IColor Norvo::ColorPresetBackground(255, 15, 15, 15);
const IColor Norvo::ColorLabelBackground(255, 20, 20, 20);
const IColor Norvo::ColorLabelForeground(255, 221, 221, 221);
const IColor Norvo::ColorValueBackground(255, 25, 25, 25);
const IColor Norvo::ColorValueForeground(255, 138, 217, 255);
const IColor Norvo::ColorTextBackground(255, 25, 25, 25);
const IColor Norvo::ColorKnobFrame(255, 25, 25, 25);
const IColor Norvo::ColorKnobSurface(255, 68, 68, 68);
const IColor Norvo::ColorKnobWidget1(255, 17, 17, 17);
const IColor Norvo::ColorKnobWidget2(255, 102, 102, 102);
const IColor Norvo::ColorKnobWidget3(255, 136, 136, 136);
const IColor Norvo::ColorSliderBg(255, 30, 30, 40);
const IColor Norvo::ColorSliderTrackFr(255, 50, 50, 50);
const IColor Norvo::ColorSliderTrackBg(255, 10, 10, 10);
const IColor Norvo::ColorSliderHandle1(255, 102, 102, 102);
const IColor Norvo::ColorSliderHandle2(255, 51, 51, 51);
const IColor Norvo::ColorSliderHandle3(255, 80, 80, 80);
const IColor Norvo::ColorButtonBackground(255, 34, 34, 34);
const IColor Norvo::ColorButtonText(255, 138, 217, 255);

namespace
{
// iPlug2 finds a font by the ID it was loaded under, so these strings must match those IDs
// exactly, including the space in "Roboto Mono". Being constexpr, they are ready before the text
// styles below are initialised.
constexpr const char* kFontIcon = "ForkAwesome";
constexpr const char* kFontCondensed = "RobotoCondensed-Light";
constexpr const char* kFontRegular = "Roboto-Regular";
constexpr const char* kFontMono = "Roboto Mono";

// The last two arguments colour the text-entry box, which therefore looks the same whatever color
// is passed for the text itself. The helper reads the Norvo colours when it runs, so it may only
// be used for definitions that come after them.
IText Label(float size, const IColor& color, const char* font, EAlign align, EVAlign valign)
{
  return IText(size, color, font, align, valign, 0.f, Norvo::ColorLabelBackground, Norvo::ColorLabelForeground);
}

// Text-entry colours left at the platform's defaults.
IText Plain(float size, const IColor& color, const char* font, EAlign align, EVAlign valign)
{
  return IText(size, color, font, align, valign, 0.f);
}

// Passing color twice keeps a value's colour while it is being typed: TextValueMonoSpacedA shows
// and edits in ColorA. The vertical alignment is fixed to the middle.
IText Value(float size, const IColor& color, const char* font, EAlign align)
{
  return IText(size, color, font, align, EVAlign::Middle, 0.f, Norvo::ColorValueBackground, color);
}

// The list is positional, in iPlug2's order: background, foreground, pressed, frame, highlight,
// shadow, then three extra colours. Go by the slot, not the constant's name: ColorKnobFrame fills
// the background slot and ColorHighlight the frame slot. The regular knobs pass their modulation
// arc colour as shadow.
IVColorSpec KnobColors(const IColor& fg, const IColor& shadow)
{
  return {Norvo::ColorKnobFrame,    fg,
          IColor(255, 240, 240, 240), Norvo::ColorHighlight,
          Norvo::ColorKnobSurface,  shadow,
          Norvo::ColorKnobWidget1,  Norvo::ColorKnobWidget2,
          Norvo::ColorKnobWidget3};
}

// Same slot order as KnobColors. No parameter is taken, so the lettered drag styles share these
// colours and differ in their value text alone.
IVColorSpec DragColors()
{
  return {Norvo::ColorSliderBg,      IColor(255, 255, 255, 255), IColor(255, 240, 240, 240),
          Norvo::ColorSliderTrackFr, Norvo::ColorSliderHandle1,  Norvo::ColorSliderTrackBg,
          Norvo::ColorPrimary,       Norvo::ColorSliderHandle2,  Norvo::ColorSliderHandle3};
}

// The four flags are easily swapped at a call: true, false, true, true means label shown, value
// not shown, frame and shadows drawn. The first two go through the constructor, the other two are
// set on the finished style.
IVStyle Style(bool showLabel, bool showValue, bool drawFrame, bool drawShadows, const IVColorSpec& colors,
              const IText& label, const IText& value)
{
  IVStyle style(showLabel, showValue, colors, label, value);
  style.drawFrame = drawFrame;
  style.drawShadows = drawShadows;
  return style;
}

IVColorSpec ButtonColors()
{
  // Three entries fill the first three slots. The frame is the fourth and is set by its index
  // below; the slots after it keep IVColorSpec's defaults.
  IVColorSpec colors{Norvo::ColorButtonText, Norvo::ColorButtonBackground, Norvo::ColorButtonBackground};
  colors.SetColor(kFR, Norvo::ColorFrame);
  return colors;
}
} // namespace

// Text styles
const IText Norvo::TextIcon = Plain(18, ColorLabelForeground, kFontIcon, EAlign::Center, EVAlign::Middle);
const IText Norvo::TextIconLarge = Plain(36, ColorLabelForeground, kFontIcon, EAlign::Near, EVAlign::Middle);
const IText Norvo::TextIconSmall = Plain(14, ColorLabelForeground, kFontIcon, EAlign::Center, EVAlign::Middle);
const IText Norvo::TextPreset = Label(20, ColorLabelForeground, kFontCondensed, EAlign::Near, EVAlign::Middle);
const IText Norvo::TextFrameLabel = Label(20, ColorLabelForeground, kFontCondensed, EAlign::Center, EVAlign::Middle);
// Equal to TextFrameLabel except that it is aligned to the top instead of the middle.
const IText Norvo::TextTabStripLabel = Label(20, ColorLabelForeground, kFontCondensed, EAlign::Center, EVAlign::Top);
const IText Norvo::TextLabel = Label(14, ColorLabelForeground, kFontCondensed, EAlign::Center, EVAlign::Middle);
const IText Norvo::TextLabelLeft = Label(14, ColorLabelForeground, kFontCondensed, EAlign::Near, EVAlign::Middle);
const IText Norvo::TextValue = Value(17, ColorValueForeground, kFontRegular, EAlign::Center);
// Digits of one width, set flush right, keep the decimal point in place while the value changes,
// as long as the number of decimals stays the same.
const IText Norvo::TextValueMonoSpacedA = Value(17, ColorA, kFontMono, EAlign::Far);
const IText Norvo::TextValueMonoSpacedB = Value(17, ColorB, kFontMono, EAlign::Far);
const IText Norvo::TextValueMonoSpacedC = Value(17, ColorC, kFontMono, EAlign::Far);
const IText Norvo::TextValueMonoSpacedD = Value(17, ColorD, kFontMono, EAlign::Far);
// Built directly because it mixes the helpers' entry colours: the value background of Value with
// the label foreground of Label.
const IText Norvo::TextMessage = IText(16, ColorLabelForeground, kFontCondensed, EAlign::Center, EVAlign::Middle, 0.f,
                                       ColorValueBackground, ColorLabelForeground);
const IText Norvo::TextDropdown = Label(15, ColorLabelForeground, kFontCondensed, EAlign::Center, EVAlign::Middle);
const IText Norvo::TextToggle = Label(15, ColorLabelForeground, kFontCondensed, EAlign::Near, EVAlign::Middle);
const IText Norvo::TextButton = Plain(20, ColorButtonText, kFontCondensed, EAlign::Center, EVAlign::Middle);
const IText Norvo::TextDisplayPreset = Label(30, ColorLabelForeground, kFontCondensed, EAlign::Near, EVAlign::Middle);
const IText Norvo::TextDisplayPresetCategory =
  Label(16, ColorLabelForeground, kFontCondensed, EAlign::Near, EVAlign::Middle);
const IText Norvo::TextDisplayLabel = Label(24, ColorLabelForeground, kFontCondensed, EAlign::Near, EVAlign::Middle);
const IText Norvo::TextDisplayValue = Value(30, ColorValueForeground, kFontRegular, EAlign::Near);

// Control styles
const IVStyle Norvo::StyleKnobRegular =
  Style(true, false, true, true, KnobColors(ColorPrimary, ColorModArc), TextLabel, TextValue);
// The lettered knob styles differ from StyleKnobRegular only in the foreground and shadow slots.
// Definition order protects these copies within this source file only: a global elsewhere that
// copied a style could be initialised first and read it unset. KnobLook stores the address of
// StyleKnobRegular instead.
const IVStyle Norvo::StyleKnobRegularA =
  Style(true, false, true, true, KnobColors(ColorA, ColorModArcA), TextLabel, TextValue);
const IVStyle Norvo::StyleKnobRegularB =
  Style(true, false, true, true, KnobColors(ColorB, ColorModArcB), TextLabel, TextValue);
const IVStyle Norvo::StyleKnobRegularC =
  Style(true, false, true, true, KnobColors(ColorC, ColorModArcC), TextLabel, TextValue);
const IVStyle Norvo::StyleKnobRegularD =
  Style(true, false, true, true, KnobColors(ColorD, ColorModArcD), TextLabel, TextValue);
// The label is switched off, so TextLabel only fills its argument. The shadow slot holds black at
// alpha 60 in place of an arc colour.
const IVStyle Norvo::StyleKnobSmall =
  Style(false, false, true, true, KnobColors(ColorPrimary, IColor(60, 0, 0, 0)), TextLabel, TextValue);
const IVStyle Norvo::StyleMouseDrag = Style(true, true, true, true, DragColors(), TextLabel, TextValue);
// The letter's colour reaches the control through the value text, as DragColors is the same for
// all of them.
const IVStyle Norvo::StyleMouseDragFloatA = Style(true, true, true, true, DragColors(), TextLabel, TextValueMonoSpacedA);
const IVStyle Norvo::StyleMouseDragFloatB = Style(true, true, true, true, DragColors(), TextLabel, TextValueMonoSpacedB);
const IVStyle Norvo::StyleMouseDragFloatC = Style(true, true, true, true, DragColors(), TextLabel, TextValueMonoSpacedC);
const IVStyle Norvo::StyleMouseDragFloatD = Style(true, true, true, true, DragColors(), TextLabel, TextValueMonoSpacedD);
// Only background and foreground are given, and neither frame nor shadows are drawn. The value is
// not shown, so TextLabel simply stands in for its text.
const IVStyle Norvo::StyleLabel =
  Style(true, false, false, false, IVColorSpec{IColor(255, 0, 0, 0), ColorLabelForeground}, TextLabel, TextLabel);
// Here too the value is off and TextButton serves for both texts; the frame is drawn, in the
// colour ButtonColors sets for kFR.
const IVStyle Norvo::StyleButton = Style(true, false, true, false, ButtonColors(), TextButton, TextButton);
