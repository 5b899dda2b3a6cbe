/*
 * Turns a line of UTF-8 text into one path string of filled glyph outlines, using FreeType for the
 * shapes. Layout decodes a code point, loads its glyph in font units and has FreeType walk the
 * outline through four callbacks, which append path commands to a PathSink. Along the way it joins
 * the glyphs' ink boxes and moves the pen. A font that fails to load leaves a null face, and
 * layouts then come back empty.
 */
#include "OutlineFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BBOX_H

#include <algorithm>
#include <cstdint>

#include "SvgDocument.h"

namespace norvo::svggen {

namespace {

// Decodes one UTF-8 sequence at s[i], advancing i; malformed bytes give U+FFFD and advance by one.
char32_t NextCodepoint(const std::string& s, size_t& i)
{
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = byte(i);
  int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
  // Also catches a sequence cut off by the end of the string, so the loop below stays within s.
  if (extra < 0 || i + extra >= s.size())
  {
    ++i;
    return U'\uFFFD';
  }
  // Keeps the lead byte's payload bits: C3 A9 gives 3, then 3 << 6 | 0x29 = U+00E9.
  char32_t cp = extra == 0 ? c : (c & (0x3F >> extra));
  for (int k = 1; k <= extra; ++k)
  {
    if ((byte(i + k) & 0xC0) != 0x80)
    {
      ++i;
      return U'\uFFFD';
    }
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  i += extra + 1;
  return cp;
}

struct PathSink
{
  std::string d;
  double scale, ox, oy;

  // Font y grows upwards and picture y downwards, hence the minus.
  std::string Pt(const FT_Vector* v) const { return Num(ox + v->x * scale) + " " + Num(oy - v->y * scale); }
};

int MoveTo(const FT_Vector* to, void* user)
{
  auto* s = static_cast<PathSink*>(user);
  // A new contour closes the one before it; Layout closes the last.
  if (!s->d.empty()) s->d += "Z";
  s->d += 'M';
  s->d += s->Pt(to);
  return 0;
}

int LineTo(const FT_Vector* to, void* user)
{
  auto* s = static_cast<PathSink*>(user);
  s->d += 'L';
  s->d += s->Pt(to);
  return 0;
}

int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user)
{
  auto* s = static_cast<PathSink*>(user);
  s->d += 'Q';
  s->d += s->Pt(control) + " " + s->Pt(to);
  return 0;
}

int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
{
  auto* s = static_cast<PathSink*>(user);
  s->d += 'C';
  s->d += s->Pt(c1) + " " + s->Pt(c2) + " " + s->Pt(to);
  return 0;
}

} // namespace

OutlineFont::OutlineFont(const std::string& path) : mPath(path)
{
  if (FT_Init_FreeType(&mLibrary) != 0)
  {
    mLibrary = nullptr;
    return;
  }
  if (FT_New_Face(mLibrary, path.c_str(), 0, &mFace) != 0 || !FT_IS_SCALABLE(mFace))
  {
    if (mFace) FT_Done_Face(mFace);
    mFace = nullptr;
  }
}

OutlineFont::~OutlineFont()
{
  // The face belongs to the library, so it goes first.
  if (mFace) FT_Done_Face(mFace);
  if (mLibrary) FT_Done_FreeType(mLibrary);
}

double OutlineFont::CapHeight(double sizePx) const
{
  const TextOutline h = Layout("H", sizePx, 0.0, 0.0);
  // With the baseline at 0 the top of the ink is negative.
  return -h.ink.t;
}

TextOutline OutlineFont::Layout(const std::string& utf8, double sizePx, double x, double baseline) const
{
  TextOutline out;
  if (!mFace || !(sizePx > 0.0)) return out;
  // Unscaled loading keeps coordinates in font units: 20 px at 1000 units per em gives 0.02, so an
  // advance of 500 moves the pen 10 px.
  const double scale = sizePx / mFace->units_per_EM;
  double pen = x;
  bool haveInk = false;
  FT_Outline_Funcs funcs{};
  funcs.move_to = MoveTo;
  funcs.line_to = LineTo;
  funcs.conic_to = ConicTo;
  funcs.cubic_to = CubicTo;

  for (size_t i = 0; i < utf8.size();)
  {
    const char32_t cp = NextCodepoint(utf8, i);
    const FT_UInt glyph = FT_Get_Char_Index(mFace, cp);
    if (FT_Load_Glyph(mFace, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) continue;
    FT_GlyphSlot slot = mFace->glyph;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE && slot->outline.n_contours > 0)
    {
      PathSink sink{"", scale, pen, baseline};
      if (FT_Outline_Decompose(&slot->outline, &funcs, &sink) == 0 && !sink.d.empty())
      {
        out.path += sink.d + "Z";
        FT_BBox box;
        FT_Outline_Get_BBox(&slot->outline, &box);
        const InkBox g{pen + box.xMin * scale, baseline - box.yMax * scale, pen + box.xMax * scale,
                       baseline - box.yMin * scale};
        // The first box replaces the initial one, which would otherwise stretch the union.
        if (!haveInk)
          out.ink = g;
        else
          out.ink = {std::min(out.ink.l, g.l), std::min(out.ink.t, g.t), std::max(out.ink.r, g.r),
                     std::max(out.ink.b, g.b)};
        haveInk = true;
      }
    }
    // Glyphs without contours, such as a space, still move the pen; ones that fail to load do not.
    pen += slot->metrics.horiAdvance * scale;
  }
  out.advance = pen - x;
  return out;
}

} // namespace norvo::svggen
