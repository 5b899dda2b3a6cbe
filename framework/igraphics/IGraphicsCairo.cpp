// The drawing half of IGraphics: shapes, text, pictures and layers on cairo.

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <initializer_list>

#include "CairoSurface.h"
#include "IGraphics.h"
#include "SVGDocument.h"
#include "UTF8.h"

namespace iplug {
namespace igraphics {

// Turns drawing calls in editor coordinates into cairo operations on mCairo, which DrawRegion and
// DrawAllControls point at the caller's context for one pass and then set back to null. A shape
// method checks its input, builds a fresh path, sets the source and fills or strokes it, while the
// Path methods let a caller build one path over several calls. StartLayer swaps mCairo for the
// context of an image and EndLayer swaps it back, so the same calls also draw into layers.
// Measuring and drawing text share one placement routine, so the measured box matches what is
// painted.
CairoSurface::~CairoSurface()
{
  // Drops one reference. A cairo context or pattern that still uses the surface holds its own and
  // keeps it alive.
  if (mSurface) cairo_surface_destroy(mSurface);
}

namespace {

constexpr double kPi = 3.14159265358979323846;

/** Our angles: degrees, 0 at twelve o'clock, clockwise. Cairo's: radians from three o'clock, clockwise. */
double ToCairoAngle(float degrees) { return (degrees - 90.0) * kPi / 180.0; }

// One NaN or infinity rejects the whole set. Callers test before touching the context, so a bad
// coordinate cannot end up in a path.
bool Finite(std::initializer_list<float> values)
{
  for (float v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

bool FiniteRect(const IRECT& r) { return Finite({r.L, r.T, r.R, r.B}); }

// Clamps before scaling, so an out-of-range channel saturates: 300 gives 1.0, -5 gives 0.0, and 51
// gives 0.2.
double Channel(int v) { return std::clamp(v, 0, 255) / 255.0; }

// A null blend means ordinary source-over. Only the operator is chosen here; the blend's weight is
// applied separately, to the alpha of the source or when painting.
cairo_operator_t Operator(const IBlend* pBlend)
{
  if (!pBlend) return CAIRO_OPERATOR_OVER;
  switch (pBlend->mMethod)
  {
    case EBlend::Clobber: return CAIRO_OPERATOR_SOURCE;
    case EBlend::Add: return CAIRO_OPERATOR_ADD;
    default: return CAIRO_OPERATOR_OVER;
  }
}

/** One FreeType library for the process; faces made from it live as long as their cairo font faces. */
FT_Library FreeTypeLibrary()
{
  // The initialiser runs once, at the first call, even with several threads. A failure is
  // remembered as null, which makes LoadFont return false from then on.
  static FT_Library sLibrary = [] {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
    return lib;
  }();
  return sLibrary;
}

// Cairo identifies user data by the address of the key, not its contents. LoadFont stores the
// FT_Face under it and EmPerLineHeight reads it back.
const cairo_user_data_key_t kFTFaceKey{};

void DoneFTFace(void* pFace) { FT_Done_Face(static_cast<FT_Face>(pFace)); }

// Appends a closed rounded rectangle as a new sub-path, leaving any path already there. The arcs
// run clockwise from the top-right corner, and cairo joins the end of one to the start of the next
// with the straight sides.
void RoundRectPath(cairo_t* cr, const IRECT& rIn, float tl, float tr, float br, float bl)
{
  const double l = std::min(rIn.L, rIn.R), r = std::max(rIn.L, rIn.R);
  const double t = std::min(rIn.T, rIn.B), b = std::max(rIn.T, rIn.B);
  // No radius may exceed half the shorter side, or neighbouring corners would overlap: a 40 x 20
  // rectangle with radius 15 gets 10. Sorting the edges first keeps this limit from going
  // negative, which std::clamp requires.
  const double maxR = 0.5 * std::min(r - l, b - t);
  auto clampR = [maxR](float v) { return std::clamp<double>(std::isfinite(v) ? v : 0.0, 0.0, maxR); };
  const double rtl = clampR(tl), rtr = clampR(tr), rbr = clampR(br), rbl = clampR(bl);
  // Without a new sub-path, cairo_arc would draw a line from the current point to the first
  // corner.
  cairo_new_sub_path(cr);
  cairo_arc(cr, r - rtr, t + rtr, rtr, -kPi / 2, 0);
  cairo_arc(cr, r - rbr, b - rbr, rbr, 0, kPi / 2);
  cairo_arc(cr, l + rbl, b - rbl, rbl, kPi / 2, kPi);
  cairo_arc(cr, l + rtl, t + rtl, rtl, kPi, 3 * kPi / 2);
  cairo_close_path(cr);
}

/** Replaces the current path with the closed triangle. */
void TrianglePath(cairo_t* cr, float x1, float y1, float x2, float y2, float x3, float y3)
{
  cairo_new_path(cr);
  cairo_move_to(cr, x1, y1);
  cairo_line_to(cr, x2, y2);
  cairo_line_to(cr, x3, y3);
  cairo_close_path(cr);
}

} // namespace

// ---- Sources and strokes -----------------------------------------------------------------------------------------

cairo_t* IGraphics::GetDrawContext() const { return mCairo; }

// Sets the operator as well as the colour, since both persist on the context and an earlier call
// may have left another operator there. The blend weight scales alpha only.
void IGraphics::SetSourceColor(const IColor& color, const IBlend* pBlend)
{
  cairo_set_operator(mCairo, Operator(pBlend));
  cairo_set_source_rgba(mCairo, Channel(color.R), Channel(color.G), Channel(color.B),
                        Channel(color.A) * BlendWeight(pBlend));
}

void IGraphics::SetSourcePattern(const IPattern& pattern, const IBlend* pBlend)
{
  const float weight = BlendWeight(pBlend);
  cairo_set_operator(mCairo, Operator(pBlend));
  // A gradient needs at least one stop and finite end points. Otherwise the first stop's colour is
  // used, or transparent if there is none.
  if (pattern.mType == EPatternType::Solid || pattern.NStops() == 0 ||
      !Finite({pattern.mX1, pattern.mY1, pattern.mX2, pattern.mY2}))
  {
    const IColor c = pattern.NStops() > 0 ? pattern.GetStop(0).mColor : COLOR_TRANSPARENT;
    // SetSourceColor applies the blend weight itself, so the unweighted colour is passed;
    // multiplying here too would count the weight twice.
    SetSourceColor(c, pBlend);
    return;
  }
  cairo_pattern_t* p = cairo_pattern_create_linear(pattern.mX1, pattern.mY1, pattern.mX2, pattern.mY2);
  for (int i = 0; i < pattern.NStops(); i++)
  {
    const IColorStop& s = pattern.GetStop(i);
    cairo_pattern_add_color_stop_rgba(p, s.mOffset, Channel(s.mColor.R), Channel(s.mColor.G), Channel(s.mColor.B),
                                      Channel(s.mColor.A) * weight);
  }
  switch (pattern.mExtend)
  {
    case EPatternExtend::None: cairo_pattern_set_extend(p, CAIRO_EXTEND_NONE); break;
    case EPatternExtend::Reflect: cairo_pattern_set_extend(p, CAIRO_EXTEND_REFLECT); break;
    case EPatternExtend::Repeat: cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT); break;
    default: cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD); break;
  }
  cairo_set_source(mCairo, p);
  // The context took its own reference in cairo_set_source, so the one from creation is released
  // here.
  cairo_pattern_destroy(p);
}

void IGraphics::StrokeCurrent(const IColor& color, float thickness, const IBlend* pBlend,
                              const IStrokeOptions& options)
{
  // Nothing to stroke, but the path is still dropped, as a normal stroke would do, so that it does
  // not leak into the next path built.
  if (!std::isfinite(thickness) || thickness <= 0.f)
  {
    cairo_new_path(mCairo);
    return;
  }
  SetSourceColor(color, pBlend);
  StrokeWithSource(thickness, options);
}

// Strokes the current path with whatever source is already set, so StrokeCurrent and PathStroke
// must set theirs first.
void IGraphics::StrokeWithSource(float thickness, const IStrokeOptions& options)
{
  cairo_set_line_width(mCairo, thickness);
  cairo_set_line_cap(mCairo, options.mCapOption == ELineCap::Round    ? CAIRO_LINE_CAP_ROUND
                             : options.mCapOption == ELineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                                      : CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(mCairo, options.mJoinOption == ELineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                              : options.mJoinOption == ELineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                                        : CAIRO_LINE_JOIN_MITER);
  cairo_set_miter_limit(mCairo, options.mMiterLimit);
  std::vector<double> dash;
  // A negative dash length, or a list of nothing but zeros, puts a cairo context into an error
  // state that stops all later drawing on it. Unusable lengths are left out, and an empty list
  // gives a solid line.
  for (float d : options.mDash)
    if (std::isfinite(d) && d > 0.f) dash.push_back(d);
  cairo_set_dash(mCairo, dash.empty() ? nullptr : dash.data(), static_cast<int>(dash.size()), options.mDashOffset);
  if (options.mPreserve)
    cairo_stroke_preserve(mCairo);
  else
    cairo_stroke(mCairo);
  // Dashes persist on the context, so they are switched off again for whoever strokes next.
  cairo_set_dash(mCairo, nullptr, 0, 0.0);
}

// Fills and consumes the current path. The fill rule is set on every call because PathFill may
// have left the other one on the context.
void IGraphics::FillCurrent(const IColor& color, const IBlend* pBlend, EFillRule rule)
{
  SetSourceColor(color, pBlend);
  cairo_set_fill_rule(mCairo, rule == EFillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  cairo_fill(mCairo);
}

float IGraphics::SnapCoordinate(float v, float thickness) const
{
  // A line whose width covers an odd number of device pixels is crisp only when centred on a pixel centre.
  const float scale = GetTotalScale();
  const float devWidth = std::round(thickness * scale);
  const float dev = v * scale;
  const float snapped = (static_cast<int>(devWidth) % 2 == 1) ? std::floor(dev) + 0.5f : std::round(dev);
  return snapped / scale;
}

// ---- Shapes ------------------------------------------------------------------------------------------------------

void IGraphics::FillRect(const IColor& color, const IRECT& bounds, const IBlend* pBlend)
{
  if (!mCairo || !FiniteRect(bounds)) return;
  cairo_new_path(mCairo);
  cairo_rectangle(mCairo, bounds.L, bounds.T, bounds.W(), bounds.H());
  FillCurrent(color, pBlend);
}

void IGraphics::DrawRect(const IColor& color, const IRECT& bounds, const IBlend* pBlend, float thickness)
{
  if (!mCairo || !FiniteRect(bounds) || !std::isfinite(thickness) || thickness <= 0.f) return;
  // The frame lies on the outermost device pixels inside the rectangle, whole pixels wide, at every scale.
  const float s = GetTotalScale();
  // Half the line width in device pixels, with a whole width of at least one so that a thin frame
  // does not fade away. Thickness 1 at scale 1.5 gives 2 pixels, so devHalf is 1.
  const float devHalf = 0.5f * std::max(1.f, std::round(thickness * s));
  // Edges round outwards to whole pixels, then the stroke's centre line moves in by half its
  // width. At scale 1 and thickness 1, a left edge of 10.2 gives 10.5 and a right edge of 20.7
  // gives 20.5.
  const float l = (std::floor(bounds.L * s) + devHalf) / s, t = (std::floor(bounds.T * s) + devHalf) / s;
  const float r = (std::ceil(bounds.R * s) - devHalf) / s, b = (std::ceil(bounds.B * s) - devHalf) / s;
  cairo_new_path(mCairo);
  cairo_rectangle(mCairo, l, t, r - l, b - t);
  // The rounded width is converted back to user units; passing the original thickness would no
  // longer fill whole pixels.
  StrokeCurrent(color, 2.f * devHalf / s, pBlend);
}

void IGraphics::FillRoundRect(const IColor& color, const IRECT& bounds, float cornerRadius, const IBlend* pBlend)
{
  FillRoundRect(color, bounds, cornerRadius, cornerRadius, cornerRadius, cornerRadius, pBlend);
}

void IGraphics::FillRoundRect(const IColor& color, const IRECT& bounds, float cRTL, float cRTR, float cRBR,
                              float cRBL, const IBlend* pBlend)
{
  if (!mCairo || !FiniteRect(bounds)) return;
  cairo_new_path(mCairo);
  RoundRectPath(mCairo, bounds, cRTL, cRTR, cRBR, cRBL);
  FillCurrent(color, pBlend);
}

// The stroke is centred on the outline, so unlike DrawRect half of its thickness falls outside
// bounds. Callers that need it inside must shrink the rectangle first.
void IGraphics::DrawRoundRect(const IColor& color, const IRECT& bounds, float cornerRadius, const IBlend* pBlend,
                              float thickness)
{
  if (!mCairo || !FiniteRect(bounds)) return;
  cairo_new_path(mCairo);
  RoundRectPath(mCairo, bounds, cornerRadius, cornerRadius, cornerRadius, cornerRadius);
  StrokeCurrent(color, thickness, pBlend);
}

void IGraphics::FillCircle(const IColor& color, float cx, float cy, float r, const IBlend* pBlend)
{
  if (!mCairo || !Finite({cx, cy, r}) || r <= 0.f) return;
  cairo_new_path(mCairo);
  cairo_arc(mCairo, cx, cy, r, 0, 2 * kPi);
  FillCurrent(color, pBlend);
}

void IGraphics::DrawCircle(const IColor& color, float cx, float cy, float r, const IBlend* pBlend, float thickness)
{
  if (!mCairo || !Finite({cx, cy, r}) || r <= 0.f) return;
  cairo_new_path(mCairo);
  cairo_arc(mCairo, cx, cy, r, 0, 2 * kPi);
  StrokeCurrent(color, thickness, pBlend);
}

void IGraphics::FillEllipse(const IColor& color, const IRECT& bounds, const IBlend* pBlend)
{
  // A zero width or height would make the scale below singular, which puts the cairo context into
  // an error state.
  if (!mCairo || !FiniteRect(bounds) || bounds.W() == 0.f || bounds.H() == 0.f) return;
  cairo_new_path(mCairo);
  cairo_save(mCairo);
  cairo_translate(mCairo, bounds.MW(), bounds.MH());
  // The unit circle is stretched to the half width and half height, so a 40 x 20 rectangle gives
  // radii of 20 and 10. The absolute values accept flipped bounds.
  cairo_scale(mCairo, 0.5 * std::fabs(bounds.W()), 0.5 * std::fabs(bounds.H()));
  cairo_arc(mCairo, 0, 0, 1, 0, 2 * kPi);
  // Cairo stores path points already transformed, so the ellipse keeps its shape after the matrix
  // is restored.
  cairo_restore(mCairo);
  FillCurrent(color, pBlend);
}

void IGraphics::DrawArc(const IColor& color, float cx, float cy, float r, float a1, float a2, const IBlend* pBlend,
                        float thickness)
{
  // The angles must ascend. Cairo adds full turns to an end angle that is below the start, so
  // swapped angles would draw the complementary arc instead of nothing.
  if (!mCairo || !Finite({cx, cy, r, a1, a2}) || r <= 0.f || !(a1 < a2)) return;
  cairo_new_path(mCairo);
  cairo_arc(mCairo, cx, cy, r, ToCairoAngle(a1), ToCairoAngle(a2));
  StrokeCurrent(color, thickness, pBlend);
}

void IGraphics::FillArc(const IColor& color, float cx, float cy, float r, float a1, float a2, const IBlend* pBlend)
{
  if (!mCairo || !Finite({cx, cy, r, a1, a2}) || r <= 0.f || !(a1 < a2)) return;
  cairo_new_path(mCairo);
  // Starting at the centre makes a pie slice: cairo_arc adds the first straight side and closing
  // the path adds the second.
  cairo_move_to(mCairo, cx, cy);
  cairo_arc(mCairo, cx, cy, r, ToCairoAngle(a1), ToCairoAngle(a2));
  cairo_close_path(mCairo);
  FillCurrent(color, pBlend);
}

void IGraphics::DrawLine(const IColor& color, float x1, float y1, float x2, float y2, const IBlend* pBlend,
                         float thickness)
{
  if (!mCairo || !Finite({x1, y1, x2, y2, thickness})) return;
  // Axis-aligned lines are moved onto the pixel grid so they stay crisp at any scale.
  if (y1 == y2) y1 = y2 = SnapCoordinate(y1, thickness);
  else if (x1 == x2) x1 = x2 = SnapCoordinate(x1, thickness);
  cairo_new_path(mCairo);
  cairo_move_to(mCairo, x1, y1);
  cairo_line_to(mCairo, x2, y2);
  StrokeCurrent(color, thickness, pBlend);
}

void IGraphics::DrawDottedLine(const IColor& color, float x1, float y1, float x2, float y2, const IBlend* pBlend,
                               float thickness, float dashLen)
{
  if (!mCairo || !Finite({x1, y1, x2, y2, thickness, dashLen})) return;
  if (y1 == y2) y1 = y2 = SnapCoordinate(y1, thickness);
  else if (x1 == x2) x1 = x2 = SnapCoordinate(x1, thickness);
  IStrokeOptions options;
  // Gaps are as long as dashes. A dashLen of zero or less is filtered out in StrokeWithSource,
  // which leaves a solid line.
  options.mDash = {dashLen, dashLen};
  cairo_new_path(mCairo);
  cairo_move_to(mCairo, x1, y1);
  cairo_line_to(mCairo, x2, y2);
  StrokeCurrent(color, thickness, pBlend, options);
}

// Draws from radius rMin to rMax along an angle in degrees, with 0 at twelve o'clock and clockwise
// positive, like the arc methods. Sine drives x and negated cosine drives y because y grows
// downwards: 90 degrees has sine 1 and cosine 0 and points right.
void IGraphics::DrawRadialLine(const IColor& color, float cx, float cy, float angle, float rMin, float rMax,
                               const IBlend* pBlend, float thickness)
{
  if (!Finite({cx, cy, angle, rMin, rMax})) return;
  const double rad = angle * kPi / 180.0;
  const float s = static_cast<float>(std::sin(rad)), c = static_cast<float>(std::cos(rad));
  if (!mCairo) return;
  cairo_new_path(mCairo);
  cairo_move_to(mCairo, cx + rMin * s, cy - rMin * c);
  cairo_line_to(mCairo, cx + rMax * s, cy - rMax * c);
  StrokeCurrent(color, thickness, pBlend);
}

void IGraphics::FillTriangle(const IColor& color, float x1, float y1, float x2, float y2, float x3, float y3,
                             const IBlend* pBlend)
{
  if (!mCairo || !Finite({x1, y1, x2, y2, x3, y3})) return;
  TrianglePath(mCairo, x1, y1, x2, y2, x3, y3);
  FillCurrent(color, pBlend);
}

void IGraphics::DrawTriangle(const IColor& color, float x1, float y1, float x2, float y2, float x3, float y3,
                             const IBlend* pBlend, float thickness)
{
  if (!mCairo || !Finite({x1, y1, x2, y2, x3, y3})) return;
  TrianglePath(mCairo, x1, y1, x2, y2, x3, y3);
  StrokeCurrent(color, thickness, pBlend);
}

// Lines start one step inside the left and top edges and stop before the right and bottom ones.
// Bounds from 0 to 100 with a step of 25 give lines at 25, 50 and 75, before snapping. A step that
// is too small switches off that direction only.
void IGraphics::DrawGrid(const IColor& color, const IRECT& bounds, float gridSizeH, float gridSizeV,
                         const IBlend* pBlend, float thickness)
{
  if (!mCairo || !FiniteRect(bounds) || !Finite({gridSizeH, gridSizeV, thickness})) return;
  cairo_new_path(mCairo);
  // Step sizes below a tenth of a pixel would only make a flood of lines.
  if (gridSizeH > 0.1f)
    for (float x = bounds.L + gridSizeH; x < bounds.R; x += gridSizeH)
    {
      const float sx = SnapCoordinate(x, thickness);
      cairo_move_to(mCairo, sx, bounds.T);
      cairo_line_to(mCairo, sx, bounds.B);
    }
  if (gridSizeV > 0.1f)
    for (float y = bounds.T + gridSizeV; y < bounds.B; y += gridSizeV)
    {
      const float sy = SnapCoordinate(y, thickness);
      cairo_move_to(mCairo, bounds.L, sy);
      cairo_line_to(mCairo, bounds.R, sy);
    }
  // The whole grid is stroked as one path, so a translucent colour does not get darker where lines
  // cross.
  StrokeCurrent(color, thickness, pBlend);
}

void IGraphics::PatternFillRect(const IPattern& pattern, const IRECT& bounds, const IBlend* pBlend)
{
  if (!mCairo || !FiniteRect(bounds)) return;
  cairo_new_path(mCairo);
  cairo_rectangle(mCairo, bounds.L, bounds.T, bounds.W(), bounds.H());
  SetSourcePattern(pattern, pBlend);
  cairo_fill(mCairo);
}

// ---- Paths -------------------------------------------------------------------------------------------------------

void IGraphics::PathClear()
{
  if (mCairo) cairo_new_path(mCairo);
}

// Path calls add to the context's single current path. The shape methods start with
// cairo_new_path, so drawing a shape halfway through discards what was built. A non-finite point
// is skipped and the path continues from the previous one.
void IGraphics::PathMoveTo(float x, float y)
{
  if (mCairo && Finite({x, y})) cairo_move_to(mCairo, x, y);
}

void IGraphics::PathLineTo(float x, float y)
{
  if (mCairo && Finite({x, y})) cairo_line_to(mCairo, x, y);
}

void IGraphics::PathClose()
{
  if (mCairo) cairo_close_path(mCairo);
}

void IGraphics::PathRect(const IRECT& bounds)
{
  if (mCairo && FiniteRect(bounds)) cairo_rectangle(mCairo, bounds.L, bounds.T, bounds.W(), bounds.H());
}

void IGraphics::PathRoundRect(const IRECT& bounds, float cRTL, float cRTR, float cRBR, float cRBL)
{
  if (mCairo && FiniteRect(bounds)) RoundRectPath(mCairo, bounds, cRTL, cRTR, cRBR, cRBL);
}

void IGraphics::PathCircle(float cx, float cy, float r)
{
  if (!mCairo || !Finite({cx, cy, r}) || r <= 0.f) return;
  // Keeps the circle separate from earlier segments; without this a line would run from the
  // current point to its rim.
  cairo_new_sub_path(mCairo);
  cairo_arc(mCairo, cx, cy, r, 0, 2 * kPi);
  cairo_close_path(mCairo);
}

void IGraphics::PathArc(float cx, float cy, float r, float a1, float a2)
{
  if (!mCairo || !Finite({cx, cy, r, a1, a2}) || r <= 0.f || !(a1 < a2)) return;
  // No new sub-path is started, so an existing current point is joined to the arc's start by a
  // straight line. This lets a caller build outlines from lines and arcs.
  cairo_arc(mCairo, cx, cy, r, ToCairoAngle(a1), ToCairoAngle(a2));
}

// Consumes the path unless mPreserve is set, in which case a following PathStroke can outline the
// same shape.
void IGraphics::PathFill(const IPattern& pattern, const IFillOptions& options, const IBlend* pBlend)
{
  if (!mCairo) return;
  SetSourcePattern(pattern, pBlend);
  cairo_set_fill_rule(mCairo, options.mFillRule == EFillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD
                                                                       : CAIRO_FILL_RULE_WINDING);
  if (options.mPreserve)
    cairo_fill_preserve(mCairo);
  else
    cairo_fill(mCairo);
}

void IGraphics::PathStroke(const IPattern& pattern, float thickness, const IStrokeOptions& options,
                           const IBlend* pBlend)
{
  if (!mCairo) return;
  if (!std::isfinite(thickness) || thickness <= 0.f)
  {
    cairo_new_path(mCairo);
    return;
  }
  SetSourcePattern(pattern, pBlend);
  StrokeWithSource(thickness, options);
}

// Replaces the clip rather than narrowing it, since cairo can only shrink a clip or reset it.
// Empty or non-finite bounds add no clip of their own, which is how a caller removes an earlier
// one. Rebuilding the clip discards the current path, so call this before building one.
void IGraphics::PathClipRegion(const IRECT& bounds)
{
  if (!mCairo) return;
  cairo_reset_clip(mCairo);
  // The redraw's own clip comes back first: what is painted outside the region being redrawn was not cleared.
  if (!mRedrawRegion.Empty() && mLayerStack.empty())
  {
    // mRedrawRegion is in editor coordinates, while the control may have changed the matrix. The
    // region is therefore clipped under the plain editor scale and the control's matrix is put
    // back. A clip stays fixed on the device, so changing the matrix afterwards does not move it.
    cairo_matrix_t matrix;
    cairo_get_matrix(mCairo, &matrix);
    cairo_identity_matrix(mCairo);
    const float s = GetTotalScale();
    cairo_scale(mCairo, s, s);
    cairo_new_path(mCairo);
    cairo_rectangle(mCairo, mRedrawRegion.L, mRedrawRegion.T, mRedrawRegion.W(), mRedrawRegion.H());
    cairo_clip(mCairo);
    cairo_set_matrix(mCairo, &matrix);
  }
  if (!bounds.Empty() && FiniteRect(bounds))
  {
    cairo_new_path(mCairo);
    cairo_rectangle(mCairo, bounds.L, bounds.T, bounds.W(), bounds.H());
    cairo_clip(mCairo);
  }
}

// ---- Fonts and text ----------------------------------------------------------------------------------------------

bool IGraphics::LoadFont(const char* fontID, const char* fileName)
{
  if (!fontID || !*fontID) return false;
  const std::string path = ResolveResourcePath(fileName);
  std::error_code ec;
  // The error_code overload reports a file system failure as false instead of throwing.
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return false;
  FT_Library lib = FreeTypeLibrary();
  if (!lib) return false;
  FT_Face face = nullptr;
  if (FT_New_Face(lib, path.c_str(), 0, &face) != 0 || !face) return false;
  cairo_font_face_t* pFontFace = cairo_ft_font_face_create_for_ft_face(face, 0);
  // Cairo does not take ownership of the FT_Face. Attaching it as user data makes cairo call
  // DoneFTFace when the font face is finally freed, so the FreeType face outlives every use cairo
  // makes of it.
  if (cairo_font_face_status(pFontFace) != CAIRO_STATUS_SUCCESS ||
      cairo_font_face_set_user_data(pFontFace, &kFTFaceKey, face, DoneFTFace) != CAIRO_STATUS_SUCCESS)
  {
    // The callback was not attached, so the FT_Face must be freed by hand, after the cairo face
    // that refers to it.
    cairo_font_face_destroy(pFontFace);
    FT_Done_Face(face);
    return false;
  }
  auto it = mFonts.find(fontID);
  if (it != mFonts.end())
  {
    // Loading an id again replaces its font. Only the map's reference is dropped, so a context
    // still using the old face keeps it alive.
    cairo_font_face_destroy(it->second);
    it->second = pFontFace;
  }
  else
  {
    mFonts.emplace(fontID, pFontFace);
  }
  return true;
}

bool IGraphics::HasFont(const char* fontID) const { return FindFontFace(fontID) != nullptr; }

cairo_font_face_t* IGraphics::FindFontFace(const char* fontID) const
{
  if (!fontID) return nullptr;
  auto it = mFonts.find(fontID);
  return it == mFonts.end() ? nullptr : it->second;
}

// Drops the map's references and the measuring context. FontMetrics creates a new context when
// next called.
void IGraphics::ReleaseFonts()
{
  if (mMeasureCairo)
  {
    cairo_destroy(mMeasureCairo);
    mMeasureCairo = nullptr;
  }
  for (auto& entry : mFonts) cairo_font_face_destroy(entry.second);
  mFonts.clear();
}

namespace {
/** A text size names the height from the font's ascender to its descender, not its em square, so
    that every font of one size takes the same line height: the em size is size x this ratio. */
double EmPerLineHeight(cairo_font_face_t* pFace)
{
  const auto face = static_cast<FT_Face>(cairo_font_face_get_user_data(pFace, &kFTFaceKey));
  if (!face || face->units_per_EM == 0) return 1.0;
  // FreeType's descender is normally negative, so subtracting it adds its depth. With 1000 units
  // per em, ascender 950 and descender -300, the line height is 1250 and the ratio 0.8: size 20
  // selects a 16 unit em and fills a 20 unit line.
  const double lineHeight = static_cast<double>(face->ascender) - static_cast<double>(face->descender);
  return lineHeight > 0.0 ? face->units_per_EM / lineHeight : 1.0;
}
} // namespace

bool IGraphics::SelectFont(cairo_t* cr, const IText& text) const
{
  // An unknown id falls back to a bundled font, never to the system's fonts, which differ between machines.
  cairo_font_face_t* pFace = FindFontFace(text.mFont.c_str());
  if (!pFace) pFace = FindFontFace(DEFAULT_FONT);
  // The last resort is whichever loaded font comes first in the map. With no fonts loaded, the
  // method returns false and leaves the context unchanged.
  if (!pFace && !mFonts.empty()) pFace = mFonts.begin()->second;
  if (!pFace) return false;
  cairo_set_font_face(cr, pFace);
  const double size = std::isfinite(text.mSize) && text.mSize > 0.f ? text.mSize : DEFAULT_TEXT_SIZE;
  cairo_set_font_size(cr, size * EmPerLineHeight(pFace));
  // Unhinted metrics keep measured widths the same at every scale.
  cairo_font_options_t* pOptions = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(pOptions, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(pOptions, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_antialias(pOptions, CAIRO_ANTIALIAS_GRAY);
  cairo_set_font_options(cr, pOptions);
  cairo_font_options_destroy(pOptions);
  return true;
}

// Measures on a private context, so it works outside a drawing pass and without a target. It
// returns default metrics when no font can be selected. An empty string still yields ascent and
// descent, with zero width.
ITextMetrics IGraphics::FontMetrics(const IText& text, const char* utf8) const
{
  if (!mMeasureCairo)
  {
    // Nothing is painted, so one pixel is enough. The context holds its own reference to the
    // surface, which is why the local one can be released.
    cairo_surface_t* pSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    mMeasureCairo = cairo_create(pSurface);
    cairo_surface_destroy(pSurface);
  }
  ITextMetrics m;
  cairo_save(mMeasureCairo);
  if (!SelectFont(mMeasureCairo, text))
  {
    cairo_restore(mMeasureCairo);
    return m;
  }
  cairo_font_extents_t fe;
  cairo_font_extents(mMeasureCairo, &fe);
  cairo_text_extents_t te{};
  // Cairo reports invalid UTF-8 as an error that sticks to the context. That would spoil later
  // measurements, because this context is reused.
  const std::string clean = SanitizeUTF8(utf8);
  if (!clean.empty()) cairo_text_extents(mMeasureCairo, clean.c_str(), &te);
  cairo_restore(mMeasureCairo);
  // The advance includes leading and trailing spaces, unlike the width of the inked area.
  m.width = static_cast<float>(te.x_advance);
  m.ascent = static_cast<float>(fe.ascent);
  m.descent = static_cast<float>(fe.descent);
  return m;
}

ITextMetrics IGraphics::GetTextMetrics(const IText& text, const char* utf8) const
{
  // An installed measuring function replaces the font's metrics for measuring and also for placing
  // text in DrawText. Null text reaches either path as an empty string.
  if (mTextMeasureFunc) return mTextMeasureFunc(text, utf8 ? utf8 : "");
  return FontMetrics(text, utf8 ? utf8 : "");
}

namespace {

/** Top-left of the text box and its baseline inside bounds. */
struct TextPlacement
{
  float x, top, baseline;
};

// Works from the baseline, because cairo_show_text draws from there; the top follows by
// subtracting the ascent. Text larger than the bounds overflows them and is not shrunk or clipped.
TextPlacement PlaceText(const IText& text, const ITextMetrics& m, const IRECT& bounds)
{
  TextPlacement p{};
  switch (text.mAlign)
  {
    case EAlign::Near: p.x = bounds.L; break;
    case EAlign::Far: p.x = bounds.R - m.width; break;
    default: p.x = bounds.MW() - 0.5f * m.width; break;
  }
  switch (text.mVAlign)
  {
    case EVAlign::Top: p.baseline = bounds.T + m.ascent; break;
    case EVAlign::Bottom: p.baseline = bounds.B - m.descent; break;
    // Centres the box from ascent to descent. With bounds from 0 to 40, ascent 16 and descent 4,
    // the baseline is 20 + 6 = 26, so the text spans 10 to 30.
    default: p.baseline = bounds.MH() + 0.5f * (m.ascent - m.descent); break;
  }
  p.top = p.baseline - m.ascent;
  return p;
}

} // namespace

// The rectangle is both input and output: it comes in as the area to align in and goes out as the
// text's box. The text's angle is not taken into account.
float IGraphics::MeasureText(const IText& text, const char* utf8, IRECT& bounds) const
{
  const ITextMetrics m = GetTextMetrics(text, utf8);
  if (!FiniteRect(bounds)) bounds = IRECT();
  const TextPlacement p = PlaceText(text, m, bounds);
  bounds = IRECT(p.x, p.top, p.x + m.width, p.top + m.ascent + m.descent);
  return m.width;
}

void IGraphics::DrawText(const IText& text, const char* utf8, const IRECT& bounds, const IBlend* pBlend)
{
  if (!mCairo || !utf8 || !*utf8 || !FiniteRect(bounds)) return;
  const std::string clean = SanitizeUTF8(utf8);
  const ITextMetrics m = GetTextMetrics(text, clean.c_str());
  const TextPlacement p = PlaceText(text, m, bounds);
  if (!Finite({p.x, p.baseline})) return;
  // The font, matrix, source and operator set below are undone by the restore, so every exit after
  // this point must reach one.
  cairo_save(mCairo);
  if (text.mAngle != 0.f && std::isfinite(text.mAngle))
  {
    // Rotates about the centre of the bounds: the origin moves there, turns, and moves back. The
    // unrotated placement computed above then stays valid.
    cairo_translate(mCairo, bounds.MW(), bounds.MH());
    cairo_rotate(mCairo, text.mAngle * kPi / 180.0);
    cairo_translate(mCairo, -bounds.MW(), -bounds.MH());
  }
  if (!SelectFont(mCairo, text))
  {
    cairo_restore(mCairo);
    return;
  }
  SetSourceColor(text.mFGColor, pBlend);
  cairo_new_path(mCairo);
  cairo_move_to(mCairo, p.x, p.baseline);
  cairo_show_text(mCairo, clean.c_str());
  cairo_restore(mCairo);
}

// ---- Pictures ----------------------------------------------------------------------------------------------------

ISVG IGraphics::LoadSVG(const char* fileName, const char* units, float dpi)
{
  (void)units; // sizes are taken in pixels at dpi whatever the unit name
  if (!fileName || !*fileName) return ISVG();
  auto it = mSVGCache.find(fileName);
  if (it != mSVGCache.end()) return it->second;
  ISVG svg(SVGDocument::Load(ResolveResourcePath(fileName), dpi));
  // Only valid pictures are cached, so a failed load is tried again at the next call.
  if (svg.IsValid()) mSVGCache.emplace(fileName, svg);
  return svg;
}

namespace {
/** Paints the picture from its kept image when the drawing maps user space to pixels by scale and
    translation only, with the image's corner on a whole pixel; false (nothing drawn) otherwise. */
bool DrawSVGRaster(cairo_t* cr, const SVGDocument& doc, double x, double y, double w, double h, float weight,
                   cairo_operator_t op)
{
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  // Rotation, skew or mirroring would need the kept image resampled. Nothing on the context has
  // changed yet, so the caller can go on with the vector path.
  if (m.xy != 0.0 || m.yx != 0.0 || !(m.xx > 0.0) || !(m.yy > 0.0)) return false;
  double deviceX = 1.0, deviceY = 1.0;
  cairo_surface_get_device_scale(cairo_get_target(cr), &deviceX, &deviceY);
  // Pixels of the target per user unit, and the picture's corner in target pixels.
  const double sx = m.xx * deviceX, sy = m.yy * deviceY;
  const double px = (m.xx * x + m.x0) * deviceX, py = (m.yy * y + m.y0) * deviceY;
  const double pw = w * sx, ph = h * sy;
  // Pictures are kept as images only at sizes an editor draws them; huge ones are drawn as vectors.
  constexpr double kMaxKeptSide = 4096.0;
  // Written as negated comparisons so that a NaN size fails them as well.
  if (!(pw <= kMaxKeptSide) || !(ph <= kMaxKeptSide) || !std::isfinite(px) || !std::isfinite(py)) return false;
  // Corner and size must both match whole pixels, give or take a thousandth for rounding noise. A
  // width of 50 at scale 1.5 gives 75 pixels and passes; 33 gives 49.5 and is drawn as vectors.
  const double rx = std::round(px), ry = std::round(py), rw = std::round(pw), rh = std::round(ph);
  // Off the pixel grid a kept image would be resampled, and blur: draw the vectors then.
  if (std::fabs(px - rx) > 1e-3 || std::fabs(py - ry) > 1e-3 || std::fabs(pw - rw) > 1e-3 || std::fabs(ph - rh) > 1e-3)
    return false;
  cairo_surface_t* pImage = doc.Raster(static_cast<int>(rw), static_cast<int>(rh));
  if (!pImage) return false;
  // The position is already worked out in target pixels, so the user matrix must not apply a
  // second time. The caller's save and restore brings it back.
  cairo_identity_matrix(cr);
  // In the target's device-scaled space: the image's own pixels are target pixels.
  cairo_surface_set_device_scale(pImage, deviceX, deviceY);
  cairo_set_source_surface(cr, pImage, rx / deviceX, ry / deviceY);
  cairo_set_operator(cr, op);
  if (weight < 1.f)
    cairo_paint_with_alpha(cr, weight);
  else
    cairo_paint(cr);
  return true;
}
} // namespace

void IGraphics::DrawSVG(const ISVG& svg, const IRECT& bounds, const IBlend* pBlend)
{
  if (!mCairo || !svg.IsValid() || !FiniteRect(bounds) || bounds.W() <= 0.f || bounds.H() <= 0.f) return;
  // The smaller ratio fits the whole picture and keeps its proportions. A 100 x 50 picture in a
  // 200 x 200 rectangle has ratios 2 and 4, so it is drawn at 200 x 100.
  const float scale = std::min(bounds.W() / svg.W(), bounds.H() / svg.H());
  const float w = svg.W() * scale, h = svg.H() * scale;
  // Anchored at the top-left corner: faces drawn into a taller rectangle stay at its top, where their caption
  // band is.
  const float x = bounds.L, y = bounds.T;
  const float weight = BlendWeight(pBlend);
  cairo_save(mCairo);
  cairo_new_path(mCairo);
  if (DrawSVGRaster(mCairo, *svg.mDoc, x, y, w, h, weight, Operator(pBlend)))
  {
    cairo_restore(mCairo);
    return;
  }
  // The vectors are first rendered into a group, then the weight and operator are applied once to
  // the finished picture. Applied shape by shape, a weight would let overlapping parts show
  // through each other.
  if (weight < 1.f || Operator(pBlend) != CAIRO_OPERATOR_OVER)
  {
    cairo_push_group(mCairo);
    svg.mDoc->Render(mCairo, x, y, w, h);
    cairo_pop_group_to_source(mCairo);
    cairo_set_operator(mCairo, Operator(pBlend));
    cairo_paint_with_alpha(mCairo, weight);
  }
  else
  {
    svg.mDoc->Render(mCairo, x, y, w, h);
  }
  cairo_restore(mCairo);
}

// ---- Layers and bitmaps ------------------------------------------------------------------------------------------

void IGraphics::StartLayer(IControl* pControl, const IRECT& r)
{
  const float scale = GetTotalScale();
  const IRECT bounds = FiniteRect(r) ? r : IRECT();
  // Rounds up so that a partly covered last pixel is kept: 10.5 units at scale 1.5 is 15.75, so 16
  // pixels. The minimum of 1 gives empty or non-finite bounds a usable surface.
  const int w = std::max(1, static_cast<int>(std::ceil(std::fabs(bounds.W()) * scale)));
  const int h = std::max(1, static_cast<int>(std::ceil(std::fabs(bounds.H()) * scale)));
  cairo_surface_t* pSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_surface_set_device_scale(pSurface, scale, scale);
  LayerFrame frame;
  frame.surface = std::make_shared<CairoSurface>(pSurface);
  frame.cr = cairo_create(pSurface);
  // Puts the top-left corner of the bounds at the image's origin, so a control draws into the
  // layer with the same coordinates it uses on the editor.
  cairo_translate(frame.cr, -std::min(bounds.L, bounds.R), -std::min(bounds.T, bounds.B));
  frame.bounds = bounds;
  frame.pControl = pControl;
  std::swap(frame.cr, mCairo); // the frame keeps the outer context; drawing goes to the layer
  mLayerStack.push_back(std::move(frame));
}

// Closes the innermost layer and makes the enclosing context current again. Returns null if none
// is open. The bitmap shares ownership of the surface, so the pixels outlive the layer's context,
// which is destroyed here.
ILayerPtr IGraphics::EndLayer()
{
  if (mLayerStack.empty()) return nullptr;
  LayerFrame frame = std::move(mLayerStack.back());
  mLayerStack.pop_back();
  cairo_t* pLayerCairo = mCairo;
  mCairo = frame.cr;
  // Completes pending drawing before the surface is used as a picture.
  cairo_surface_flush(frame.surface->Get());
  cairo_destroy(pLayerCairo);
  IBitmap bitmap(frame.surface, std::fabs(frame.bounds.W()), std::fabs(frame.bounds.H()), GetTotalScale());
  return std::make_unique<ILayer>(std::move(bitmap), frame.bounds, frame.pControl);
}

// Tells whether a kept layer can be drawn again as it is. A layer made at another scale fails,
// since its pixels would be resampled. Exact comparison works because EndLayer stored the value of
// the same GetTotalScale.
bool IGraphics::CheckLayer(const ILayerPtr& layer) const
{
  return layer && !layer->IsInvalid() && layer->GetBitmap().IsValid() &&
         layer->GetBitmap().GetScale() == GetTotalScale();
}

void IGraphics::DrawLayer(const ILayerPtr& layer, const IBlend* pBlend)
{
  if (!layer) return;
  DrawBitmap(layer->GetBitmap(), layer->Bounds(), 0, 0, pBlend);
}

void IGraphics::DrawBitmap(const IBitmap& bitmap, const IRECT& bounds, int srcX, int srcY, const IBlend* pBlend)
{
  if (!mCairo || !bitmap.IsValid() || !FiniteRect(bounds)) return;
  cairo_save(mCairo);
  cairo_new_path(mCairo);
  cairo_rectangle(mCairo, bounds.L, bounds.T, bounds.W(), bounds.H());
  cairo_clip(mCairo);
  // Shifts the picture so that its point (srcX, srcY) lands on the top-left corner of bounds. With
  // bounds.L at 100 and srcX at 30, its origin sits at 70, and the clip hides what lies to the
  // left of 100.
  cairo_set_source_surface(mCairo, bitmap.GetSurface()->Get(), bounds.L - srcX, bounds.T - srcY);
  cairo_set_operator(mCairo, Operator(pBlend));
  cairo_paint_with_alpha(mCairo, BlendWeight(pBlend));
  cairo_restore(mCairo);
}

// ---- Frames ------------------------------------------------------------------------------------------------------

void IGraphics::DrawControls(const IRECT* pRegion)
{
  // The window's last device row or column may reach a little past the editor's size: controls that lie beyond
  // that size (a strip the editor left below its bottom edge) must not show in it.
  const IRECT window(0.f, 0.f, static_cast<float>(mWidth), static_cast<float>(mHeight));
  // Controls are painted in list order, so later ones cover earlier ones. A null region means the
  // whole window.
  for (size_t i = 0; i < mControls.size(); i++)
  {
    IControl& control = *mControls[i];
    if (control.IsHidden()) continue;
    const IRECT area = control.GetDrawRECT();
    if (!area.Intersects(window) || (pRegion && !area.Intersects(*pRegion))) continue;
    // Clips, matrices and other settings made by one control are undone before the next one draws.
    cairo_save(mCairo);
    cairo_new_path(mCairo);
    control.Draw(*this);
    // A layer left open by a control must not swallow the drawing of the others.
    while (!mLayerStack.empty()) EndLayer();
    // Must come after the open layers are closed: only then is mCairo again the context that was
    // saved above.
    cairo_restore(mCairo);
  }
}

// Repaints one part of the editor. The context is borrowed for the call: it is neither kept nor
// destroyed, and its state is restored at the end.
void IGraphics::DrawRegion(cairo_t* cr, const IRECT& region)
{
  if (!cr || cairo_status(cr) != CAIRO_STATUS_SUCCESS) return;
  mCairo = cr;
  cairo_save(cr);
  const float scale = GetTotalScale();
  cairo_scale(cr, scale, scale);
  cairo_new_path(cr);
  cairo_rectangle(cr, region.L, region.T, region.W(), region.H());
  cairo_clip(cr);
  // PathClipRegion resets the clip set above and needs this to rebuild it. It is emptied after the
  // pass so that a later DrawAllControls is not limited to an old region.
  mRedrawRegion = region;
  DrawControls(&region);
  mRedrawRegion = IRECT();
  cairo_restore(cr);
  mCairo = nullptr;
  // Runs for every control, including those the region left undrawn, so the region passed in must
  // cover whatever needed repainting.
  for (auto& pControl : mControls) pControl->SetClean();
}

// Paints every visible control without adding a clip. mRedrawRegion stays empty, so PathClipRegion
// has no outer region to bring back.
void IGraphics::DrawAllControls(cairo_t* cr)
{
  if (!cr || cairo_status(cr) != CAIRO_STATUS_SUCCESS) return;
  mCairo = cr;
  cairo_save(cr);
  const float scale = GetTotalScale();
  cairo_scale(cr, scale, scale);
  DrawControls(nullptr);
  cairo_restore(cr);
  mCairo = nullptr;
  for (auto& pControl : mControls) pControl->SetClean();
}

} // namespace igraphics
} // namespace iplug
