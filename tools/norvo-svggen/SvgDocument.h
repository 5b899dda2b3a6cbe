#pragma once
// A minimal SVG document builder: a sized canvas and a list of elements, written with fixed-precision numbers so
// that the generated files are byte-for-byte reproducible.

#include <string>
#include <vector>

namespace norvo::svggen {

/** An sRGB colour with opacity 0..1. */
struct Rgba
{
  int r = 0, g = 0, b = 0;
  double a = 1.0;

  Rgba WithAlpha(double alpha) const { return {r, g, b, alpha}; }
  /** This colour laid over an opaque background with weight w (0: background, 1: this colour). */
  Rgba Over(const Rgba& background, double w) const;
  /** "#rrggbb". */
  std::string Hex() const;
};

/** A number as SVG text: at most three decimals, no trailing zeros, no "-0". */
std::string Num(double v);

class SvgDocument
{
public:
  SvgDocument(int width, int height) : mWidth(width), mHeight(height) {}

  int Width() const { return mWidth; }
  int Height() const { return mHeight; }

  void FillRect(double x, double y, double w, double h, double radius, const Rgba& fill);
  void StrokeRect(double x, double y, double w, double h, double radius, const Rgba& stroke, double strokeWidth);
  /** `d` is SVG path data; the fill rule is non-zero, as for font outlines. */
  void FillPath(const std::string& d, const Rgba& fill);
  void StrokePath(const std::string& d, const Rgba& stroke, double strokeWidth, bool roundJoins);
  void StrokeLine(double x1, double y1, double x2, double y2, const Rgba& stroke, double strokeWidth);
  void FillPolygon(const std::vector<double>& xy, const Rgba& fill);

  /** The whole document, with the XML declaration, the size in px and a viewBox of the same size. */
  std::string Str() const;

private:
  static std::string Paint(const char* attribute, const Rgba& c);

  int mWidth, mHeight;
  std::vector<std::string> mElements;
};

} // namespace norvo::svggen
