/*
 * Holds the plain data that describes how a vector control looks. A colour table indexed by role
 * sits inside a style struct, together with the layout and drawing settings and two text styles.
 * Controls copy a style and read it while laying out and drawing; the With methods derive variants
 * from an existing style without altering it.
 */
#pragma once
// The look of vector controls: nine colour roles, switches, sizes and the label and value text styles.

#include <initializer_list>

#include "IText.h"

namespace iplug {
namespace igraphics {

/** Colour roles of a vector control. */
enum EVColor
{
  kBG = 0, // background
  kFG,     // foreground, value arc
  kPR,     // pressed
  kFR,     // frame
  kHL,     // highlight
  kSH,     // shadow
  kX1,     // extra 1
  kX2,     // extra 2
  kX3,     // extra 3
  // Must stay last: its value is the number of roles and sizes the colour tables.
  kNumVColors
};

// Matched to the roles by position, so this list and EVColor have to keep the same order.
constexpr IColor DEFAULT_COLORS[kNumVColors] = {DEFAULT_BGCOLOR, DEFAULT_FGCOLOR, DEFAULT_PRCOLOR,
                                                DEFAULT_FRCOLOR, DEFAULT_HLCOLOR, DEFAULT_SHCOLOR,
                                                DEFAULT_X1COLOR, DEFAULT_X2COLOR, DEFAULT_X3COLOR};

struct IVColorSpec
{
  IColor mColors[kNumVColors];

  IVColorSpec()
  {
    for (int i = 0; i < kNumVColors; i++) mColors[i] = DEFAULT_COLORS[i];
  }

  /** The colours given fill the roles in order; the roles after the last one keep their defaults. Extra colours are
   *  ignored. */
  IVColorSpec(std::initializer_list<IColor> colors) : IVColorSpec()
  {
    // The delegated constructor has already filled every role, so a list of two colours replaces
    // kBG and kFG and leaves the other seven at their defaults.
    int i = 0;
    for (const auto& c : colors)
    {
      if (i >= kNumVColors) break;
      mColors[i++] = c;
    }
  }

  const IColor& GetColor(EVColor role) const { return mColors[ClampRole(role)]; }
  void SetColor(EVColor role, const IColor& c) { mColors[ClampRole(role)] = c; }

private:
  // A role outside the table falls back to index 0, which keeps the access in bounds; reading or
  // setting kNumVColors therefore reaches the kBG entry.
  static int ClampRole(EVColor role) { return (role >= 0 && role < kNumVColors) ? role : 0; }
};

// The text size is also the height of the strip that MakeRects reserves, so this label takes 19
// units from the top.
const IText DEFAULT_LABEL_TEXT(19.f, DEFAULT_TEXT_FGCOLOR, DEFAULT_FONT, EAlign::Center, EVAlign::Top);
const IText DEFAULT_VALUE_TEXT(DEFAULT_TEXT_SIZE, DEFAULT_TEXT_FGCOLOR, DEFAULT_FONT, EAlign::Center, EVAlign::Bottom);

struct IVStyle
{
  bool hideCursor = true;
  bool showLabel = true;
  bool showValue = true;
  bool drawFrame = true;
  bool drawShadows = true;
  bool emboss = false;
  // Fraction of half the shorter side used as the corner radius: 0 gives square corners, 1 fully
  // rounded ends.
  float roundness = 0.f;
  float frameThickness = 1.f;
  float shadowOffset = 3.f;
  // Share of the space left after label and value that the widget takes in each direction;
  // MakeRects clamps it to 0 to 1.
  float widgetFrac = 1.f;
  float angle = 0.f;
  IVColorSpec colorSpec;
  IText labelText = DEFAULT_LABEL_TEXT;
  IText valueText = DEFAULT_VALUE_TEXT;

  IVStyle() = default;

  IVStyle(bool showLabel_, bool showValue_, const IVColorSpec& colors = {}, const IText& labelText_ = DEFAULT_LABEL_TEXT,
          const IText& valueText_ = DEFAULT_VALUE_TEXT, bool hideCursor_ = true, bool drawFrame_ = true,
          bool drawShadows_ = true, bool emboss_ = false, float roundness_ = 0.f, float frameThickness_ = 1.f,
          float shadowOffset_ = 3.f, float widgetFrac_ = 1.f, float angle_ = 0.f)
  : hideCursor(hideCursor_), showLabel(showLabel_), showValue(showValue_), drawFrame(drawFrame_),
    drawShadows(drawShadows_), emboss(emboss_), roundness(roundness_), frameThickness(frameThickness_),
    shadowOffset(shadowOffset_), widgetFrac(widgetFrac_), angle(angle_), colorSpec(colors), labelText(labelText_),
    valueText(valueText_)
  {
  }

  // Each With method changes one setting in a copy and returns it, so calls can be chained:
  // DEFAULT_STYLE.WithShowLabel(false).WithRoundness(0.5f) leaves DEFAULT_STYLE as it was.
  IVStyle WithShowLabel(bool v = true) const { IVStyle s = *this; s.showLabel = v; return s; }
  IVStyle WithShowValue(bool v = true) const { IVStyle s = *this; s.showValue = v; return s; }
  IVStyle WithDrawFrame(bool v = true) const { IVStyle s = *this; s.drawFrame = v; return s; }
  IVStyle WithDrawShadows(bool v = true) const { IVStyle s = *this; s.drawShadows = v; return s; }
  IVStyle WithColors(const IVColorSpec& c) const { IVStyle s = *this; s.colorSpec = c; return s; }
  IVStyle WithColor(EVColor role, const IColor& c) const { IVStyle s = *this; s.colorSpec.SetColor(role, c); return s; }
  IVStyle WithLabelText(const IText& t) const { IVStyle s = *this; s.labelText = t; return s; }
  IVStyle WithValueText(const IText& t) const { IVStyle s = *this; s.valueText = t; return s; }
  IVStyle WithRoundness(float v) const { IVStyle s = *this; s.roundness = v; return s; }
  IVStyle WithFrameThickness(float v) const { IVStyle s = *this; s.frameThickness = v; return s; }
  IVStyle WithWidgetFrac(float v) const { IVStyle s = *this; s.widgetFrac = v; return s; }
};

// Has to come after the two default text styles, because its member initialisers copy them and
// objects in one source file are initialised in order of definition.
const IVStyle DEFAULT_STYLE;

} // namespace igraphics
} // namespace iplug
