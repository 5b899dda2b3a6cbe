#include "SvgDocument.h"

#include <cmath>
#include <cstdio>

namespace norvo::svggen {

Rgba Rgba::Over(const Rgba& background, double w) const
{
  auto mix = [w](int fg, int bg) { return static_cast<int>(std::lround(bg + (fg - bg) * w)); };
  return {mix(r, background.r), mix(g, background.g), mix(b, background.b), 1.0};
}

std::string Rgba::Hex() const
{
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", r & 255, g & 255, b & 255);
  return buf;
}

std::string Num(double v)
{
  if (!std::isfinite(v)) v = 0.0;
  const double rounded = std::round(v * 1000.0) / 1000.0;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", rounded == 0.0 ? 0.0 : rounded);
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

std::string SvgDocument::Paint(const char* attribute, const Rgba& c)
{
  std::string s = std::string(" ") + attribute + "=\"" + c.Hex() + "\"";
  if (c.a < 1.0) s += std::string(" ") + attribute + "-opacity=\"" + Num(c.a) + "\"";
  return s;
}

static std::string RectAttributes(double x, double y, double w, double h, double radius)
{
  std::string s = "<rect x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" width=\"" + Num(w) + "\" height=\"" + Num(h) + "\"";
  if (radius > 0.0) s += " rx=\"" + Num(radius) + "\"";
  return s;
}

void SvgDocument::FillRect(double x, double y, double w, double h, double radius, const Rgba& fill)
{
  mElements.push_back(RectAttributes(x, y, w, h, radius) + Paint("fill", fill) + "/>");
}

void SvgDocument::StrokeRect(double x, double y, double w, double h, double radius, const Rgba& stroke,
                             double strokeWidth)
{
  mElements.push_back(RectAttributes(x, y, w, h, radius) + " fill=\"none\"" + Paint("stroke", stroke) +
                      " stroke-width=\"" + Num(strokeWidth) + "\"/>");
}

void SvgDocument::FillPath(const std::string& d, const Rgba& fill)
{
  if (d.empty()) return;
  mElements.push_back("<path d=\"" + d + "\"" + Paint("fill", fill) + "/>");
}

void SvgDocument::StrokePath(const std::string& d, const Rgba& stroke, double strokeWidth, bool roundJoins)
{
  if (d.empty()) return;
  std::string s = "<path d=\"" + d + "\" fill=\"none\"" + Paint("stroke", stroke) + " stroke-width=\"" +
                  Num(strokeWidth) + "\"";
  if (roundJoins) s += " stroke-linejoin=\"round\" stroke-linecap=\"round\"";
  mElements.push_back(s + "/>");
}

void SvgDocument::StrokeLine(double x1, double y1, double x2, double y2, const Rgba& stroke, double strokeWidth)
{
  mElements.push_back("<line x1=\"" + Num(x1) + "\" y1=\"" + Num(y1) + "\" x2=\"" + Num(x2) + "\" y2=\"" + Num(y2) +
                      "\"" + Paint("stroke", stroke) + " stroke-width=\"" + Num(strokeWidth) + "\"/>");
}

void SvgDocument::FillPolygon(const std::vector<double>& xy, const Rgba& fill)
{
  if (xy.size() < 6) return;
  std::string points;
  for (size_t i = 0; i + 1 < xy.size(); i += 2)
  {
    if (i) points += ' ';
    points += Num(xy[i]) + "," + Num(xy[i + 1]);
  }
  mElements.push_back("<polygon points=\"" + points + "\"" + Paint("fill", fill) + "/>");
}

std::string SvgDocument::Str() const
{
  const std::string w = std::to_string(mWidth), h = std::to_string(mHeight);
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "px\" height=\"" + h +
                  "px\" viewBox=\"0 0 " + w + " " + h + "\">\n";
  for (const std::string& e : mElements) s += "  " + e + "\n";
  return s + "</svg>\n";
}

} // namespace norvo::svggen
