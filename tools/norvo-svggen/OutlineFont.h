#pragma once
// Text as glyph outlines: a font file read with FreeType, each glyph's outline written as SVG path data, so that
// the pictures carry their labels as shapes and never depend on the fonts installed where they are shown.

#include <string>

typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;

namespace norvo::svggen {

/** Ink box of laid-out text in SVG coordinates (y down). Empty text gives an all-zero box. */
struct InkBox
{
  double l = 0, t = 0, r = 0, b = 0;
  double W() const { return r - l; }
  double H() const { return b - t; }
};

struct TextOutline
{
  std::string path;   // SVG path data of all glyphs
  InkBox ink;         // bounds of the outlines
  double advance = 0; // pen advance of the whole text
};

class OutlineFont
{
public:
  /** Opens the font file; IsValid() tells whether it could be read. */
  explicit OutlineFont(const std::string& path);
  ~OutlineFont();
  OutlineFont(const OutlineFont&) = delete;
  OutlineFont& operator=(const OutlineFont&) = delete;

  bool IsValid() const { return mFace != nullptr; }
  const std::string& Path() const { return mPath; }

  /** Height of the capital letters at sizePx (from the outline of "H"). */
  double CapHeight(double sizePx) const;

  /** UTF-8 text set at sizePx with its pen starting at (x, baseline); unhinted, without kerning. Characters the
   *  font lacks take the font's missing-glyph outline. */
  TextOutline Layout(const std::string& utf8, double sizePx, double x, double baseline) const;

private:
  std::string mPath;
  FT_Library mLibrary = nullptr;
  FT_Face mFace = nullptr;
};

} // namespace norvo::svggen
