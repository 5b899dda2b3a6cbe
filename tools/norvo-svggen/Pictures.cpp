#include "Pictures.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "AlgorithmLayout.h"
#include "OutlineFont.h"
#include "WaveShapes.h"

namespace norvo::svggen {

namespace palette {
Rgba Accent(svggen::Accent accent)
{
  switch (accent)
  {
    case svggen::Accent::OperatorA: return {250, 255, 175};
    case svggen::Accent::OperatorB: return {230, 200, 255};
    case svggen::Accent::OperatorC: return {200, 255, 200};
    case svggen::Accent::OperatorD: return {255, 165, 187};
    case svggen::Accent::Primary: break;
  }
  return {138, 217, 255};
}
} // namespace palette

namespace {

// One stroke weight and one corner for every button, whatever its size.
constexpr double kButtonRadius = 2.0;
constexpr double kButtonFrame = 1.0;
constexpr double kLabelWeight = 0.35; // the light condensed face is stroked this much to read at 100 %
constexpr double kLabelPadding = 3.0;
constexpr double kWaveStroke = 1.5;
constexpr double kWaveFillOpacity = 0.18;
constexpr double kLineStroke = 1.0;

// Cap height for a button h pixels high: an even number of pixels, so that centred capitals sit on whole pixels.
double ButtonCapHeight(int h) { return 2.0 * std::round(h * 0.23); }

void DrawLabel(SvgDocument& doc, const OutlineFont& font, const std::string& text, double capHeight, double cx,
               double baseline, double maxWidth, const Rgba& colour, double weight)
{
  const double unitCap = font.CapHeight(1.0);
  if (!(unitCap > 0.0)) return;
  double size = capHeight / unitCap;
  TextOutline probe = font.Layout(text, size, 0.0, 0.0);
  if (probe.ink.W() > maxWidth && probe.ink.W() > 0.0)
  {
    size *= maxWidth / probe.ink.W();
    probe = font.Layout(text, size, 0.0, 0.0);
  }
  const double x = cx - 0.5 * probe.ink.W() - probe.ink.l;
  const TextOutline placed = font.Layout(text, size, x, baseline);
  doc.FillPath(placed.path, colour);
  if (weight > 0.0) doc.StrokePath(placed.path, colour, weight, true);
}

std::string DrawButton(const PictureSpec& p, const PictureFonts& fonts)
{
  SvgDocument doc(p.width, p.height);
  const Rgba accent = palette::Accent(p.accent);
  const double w = p.width, h = p.height;
  Rgba label;
  if (p.on)
  {
    doc.FillRect(0, 0, w, h, kButtonRadius, accent);
    label = palette::kDarkLabel;
  }
  else
  {
    doc.FillRect(0, 0, w, h, kButtonRadius, palette::kButtonFace);
    const double inset = 0.5 * kButtonFrame;
    doc.StrokeRect(inset, inset, w - kButtonFrame, h - kButtonFrame, kButtonRadius - inset,
                   accent.Over(palette::kButtonFace, 0.45), kButtonFrame);
    label = accent.Over(palette::kButtonFace, 0.85);
  }
  const double cap = ButtonCapHeight(p.height);
  DrawLabel(doc, fonts.label, p.label, cap, 0.5 * w, 0.5 * (h + cap), w - 2 * kLabelPadding, label, kLabelWeight);
  return doc.Str();
}

// Draws one cycle of `table` (read as a loop) across [x0, x1], value 1 at axisY - amplitude.
void DrawCycle(SvgDocument& doc, const std::vector<double>& table, const Rgba& colour, double x0, double x1,
               double axisY, double amplitude, bool steps)
{
  if (table.empty()) return;
  std::vector<double> xs, ys;
  const size_t n = table.size();
  if (steps)
  {
    // Held values: flat runs joined by vertical edges.
    for (size_t i = 0; i < n; ++i)
    {
      const double y = axisY - amplitude * table[i];
      xs.push_back(x0 + (x1 - x0) * i / n);
      ys.push_back(y);
      xs.push_back(x0 + (x1 - x0) * (i + 1) / n);
      ys.push_back(y);
    }
  }
  else
  {
    const int points = static_cast<int>(std::ceil((x1 - x0) * 4.0));
    for (int k = 0; k <= points; ++k)
    {
      const double phase = static_cast<double>(k) / points * n;
      const size_t i = std::min(static_cast<size_t>(phase), n - 1);
      const double frac = phase - i;
      const double v = table[i] + (table[(i + 1) % n] - table[i]) * frac;
      xs.push_back(x0 + (x1 - x0) * k / points);
      ys.push_back(axisY - amplitude * v);
    }
  }
  std::string line = "M";
  line += Num(xs[0]) + " " + Num(ys[0]);
  for (size_t k = 1; k < xs.size(); ++k)
  {
    line += 'L';
    line += Num(xs[k]) + " " + Num(ys[k]);
  }
  const std::string area = line + "L" + Num(xs.back()) + " " + Num(axisY) + "L" + Num(xs[0]) + " " + Num(axisY) + "Z";
  doc.FillPath(area, colour.WithAlpha(kWaveFillOpacity));
  doc.StrokePath(line, colour, kWaveStroke, true);
}

std::string DrawWave(const PictureSpec& p)
{
  SvgDocument doc(p.width, p.height);
  const double x0 = 3.0, x1 = p.width - 3.0;
  // The axis on a pixel centre keeps it one pixel wide; the wave peaks a little inside the picture.
  const double axisY = std::floor(0.5 * p.height) + 0.5;
  const double amplitude = std::floor(0.5 * p.height) - 3.5;
  doc.StrokeLine(x0, axisY, x1, axisY, palette::kLine.WithAlpha(0.22), kLineStroke);

  std::vector<double> table;
  bool steps = false;
  if (p.kind == PictureKind::OperatorWave)
  {
    table = OperatorWave(p.index);
    if (p.inverted)
      for (double& v : table) v = -v;
  }
  else
  {
    table = LfoWave(p.index);
    steps = p.index == 4;
    if (p.index == 5)
    {
      // The noise seldom reaches its bounds; shown at full height it reads as the shape it is.
      double peak = 0.0;
      for (double v : table) peak = std::max(peak, std::fabs(v));
      if (peak > 0.0)
        for (double& v : table) v *= 0.999 / peak;
    }
  }
  DrawCycle(doc, table, palette::Accent(p.accent), x0, x1, axisY, amplitude, steps);
  return doc.Str();
}

void Arrowhead(SvgDocument& doc, double tipX, double tipY, double dx, double dy, const Rgba& colour)
{
  const double len = std::hypot(dx, dy);
  if (len <= 0.0) return;
  dx /= len;
  dy /= len;
  constexpr double kLength = 3.5, kHalfWidth = 2.0;
  const double bx = tipX - dx * kLength, by = tipY - dy * kLength;
  doc.FillPolygon({tipX, tipY, bx - dy * kHalfWidth, by + dx * kHalfWidth, bx + dy * kHalfWidth, by - dx * kHalfWidth},
                  colour);
}

// A line from (x1, y1) ending in an arrowhead whose tip is at (x2, y2).
void Arrow(SvgDocument& doc, double x1, double y1, double x2, double y2, const Rgba& colour)
{
  const double len = std::hypot(x2 - x1, y2 - y1);
  if (len <= 0.0) return;
  const double ux = (x2 - x1) / len, uy = (y2 - y1) / len;
  doc.StrokeLine(x1, y1, x2 - ux * 3.0, y2 - uy * 3.0, colour, kLineStroke);
  Arrowhead(doc, x2, y2, ux, uy, colour);
}

std::string DrawAlgorithm(const PictureSpec& p, const PictureFonts& fonts)
{
  SvgDocument doc(p.width, p.height);
  const BoxMetrics m;
  const AlgorithmDiagram d = LayoutAlgorithm(p.index, p.width, p.height, m);
  const Algorithm& alg = AlgorithmRouting(p.index);
  const Rgba line = palette::kLine;

  // The algorithm's number, as the read-out shows it.
  DrawLabel(doc, fonts.label, std::to_string(p.index + 1), 6.0, 6.0, 8.0, 12.0, line.WithAlpha(0.55), kLabelWeight);

  // Output line: every carrier drops onto it; it leaves to the right.
  double first = p.width;
  for (int op = 0; op < kNumOperators; ++op)
    if (alg.carrier[op])
    {
      const OperatorBox& b = d.boxes[op];
      doc.StrokeLine(b.Cx(), b.b, b.Cx(), d.outputY, line, kLineStroke);
      first = std::min(first, b.Cx());
    }
  const double outEnd = p.width - 2.0;
  doc.StrokeLine(first - 0.5, d.outputY, outEnd - 3.0, d.outputY, line, kLineStroke);
  Arrowhead(doc, outEnd, d.outputY, 1.0, 0.0, line);

  // Modulation arrows, into the target's top edge; several into one target spread a little along it.
  for (const Route& r : alg.routes)
  {
    const OperatorBox& s = d.boxes[r.source];
    const OperatorBox& t = d.boxes[r.target];
    const double endX = t.Cx() + std::clamp((s.Cx() - t.Cx()) * 0.3, -3.0, 3.0);
    Arrow(doc, s.Cx(), s.b, endX, t.t, line);
  }

  // Feedback of D: up from its top, round its right side and back into it.
  {
    const OperatorBox& b = d.boxes[3];
    const double top = b.t - m.loopRise + 0.5, right = b.r + m.loopReach - 0.5, mid = b.t + 0.5 * m.height + 0.5;
    doc.StrokePath(std::string("M").append(Num(b.Cx())) + " " + Num(b.t) + "V" + Num(top) + "H" + Num(right) + "V" + Num(mid) + "H" +
                     Num(b.r + 3.0),
                   line, kLineStroke, false);
    Arrowhead(doc, b.r, mid, -1.0, 0.0, line);
  }

  // Operator boxes last, over the line ends.
  const char* letters[kNumOperators] = {"A", "B", "C", "D"};
  for (int op = 0; op < kNumOperators; ++op)
  {
    const OperatorBox& b = d.boxes[op];
    doc.FillRect(b.l, b.t, m.width, m.height, 1.5, palette::Accent(static_cast<Accent>(op)));
    DrawLabel(doc, fonts.symbol, letters[op], 6.0, b.Cx(), b.t + 8.0, m.width - 2.0, palette::kDarkLabel, 0.0);
  }
  return doc.Str();
}

} // namespace

std::string DrawPicture(const PictureSpec& spec, const PictureFonts& fonts)
{
  switch (spec.kind)
  {
    case PictureKind::Button: return DrawButton(spec, fonts);
    case PictureKind::OperatorWave:
    case PictureKind::LfoWave: return DrawWave(spec);
    case PictureKind::Algorithm: return DrawAlgorithm(spec, fonts);
  }
  return {};
}

} // namespace norvo::svggen
