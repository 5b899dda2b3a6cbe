#pragma once
// Text style: font id, size, colour and alignment inside a rectangle.

#include <string>

#include "IGraphicsStructs.h"

namespace iplug {
namespace igraphics {

enum class EAlign
{
  Near,
  Center,
  Far
};

enum class EVAlign
{
  Top,
  Middle,
  Bottom
};

constexpr float DEFAULT_TEXT_SIZE = 14.f;
constexpr const char* DEFAULT_FONT = "Roboto-Regular";

/** A text style. mSize is in logical pixels (scale 1). The text-entry colours double as the fill of the boxes that
 *  widgets draw behind labels and values. */
struct IText
{
  float mSize = DEFAULT_TEXT_SIZE;
  IColor mFGColor = DEFAULT_TEXT_FGCOLOR;
  std::string mFont = DEFAULT_FONT;
  EAlign mAlign = EAlign::Center;
  EVAlign mVAlign = EVAlign::Middle;
  float mAngle = 0.f;
  IColor mTextEntryBGColor = DEFAULT_TEXTENTRY_BGCOLOR;
  IColor mTextEntryFGColor = DEFAULT_TEXTENTRY_FGCOLOR;

  IText(float size = DEFAULT_TEXT_SIZE, const IColor& color = DEFAULT_TEXT_FGCOLOR, const char* fontID = nullptr,
        EAlign align = EAlign::Center, EVAlign valign = EVAlign::Middle, float angle = 0.f,
        const IColor& textEntryBGColor = DEFAULT_TEXTENTRY_BGCOLOR,
        const IColor& textEntryFGColor = DEFAULT_TEXTENTRY_FGCOLOR)
  : mSize(size), mFGColor(color), mFont(fontID ? fontID : DEFAULT_FONT), mAlign(align), mVAlign(valign),
    mAngle(angle), mTextEntryBGColor(textEntryBGColor), mTextEntryFGColor(textEntryFGColor)
  {
  }

  IText(float size, EVAlign valign, const IColor& color = DEFAULT_TEXT_FGCOLOR)
  : IText(size, color, nullptr, EAlign::Center, valign)
  {
  }

  IText WithFGColor(const IColor& c) const { IText t = *this; t.mFGColor = c; return t; }
  IText WithSize(float s) const { IText t = *this; t.mSize = s; return t; }
  IText WithFont(const char* f) const { IText t = *this; t.mFont = f ? f : DEFAULT_FONT; return t; }
  IText WithAlign(EAlign a) const { IText t = *this; t.mAlign = a; return t; }
  IText WithVAlign(EVAlign v) const { IText t = *this; t.mVAlign = v; return t; }
  IText WithTEColors(const IColor& bg, const IColor& fg) const
  {
    IText t = *this;
    t.mTextEntryBGColor = bg;
    t.mTextEntryFGColor = fg;
    return t;
  }
};

} // namespace igraphics
} // namespace iplug
