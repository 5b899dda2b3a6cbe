#pragma once
// Small value types shared by the graphics layer and every control: geometry, colours, blending and mouse state.

#include <algorithm>
#include <cmath>

#include "IPlugConstants.h"

namespace iplug {
namespace igraphics {

/** Rectangle in logical (scale 1) editor coordinates. Never normalised: a rectangle with R < L or B < T is legal and
 *  keeps its edges, so text centred on such a rectangle still lands on its centre line. */
struct IRECT
{
  float L = 0.f, T = 0.f, R = 0.f, B = 0.f;

  constexpr IRECT() = default;
  constexpr IRECT(float l, float t, float r, float b) : L(l), T(t), R(r), B(b) {}

  static IRECT MakeXYWH(float x, float y, float w, float h) { return IRECT(x, y, x + w, y + h); }

  float W() const { return R - L; }
  float H() const { return B - T; }
  float MW() const { return 0.5f * (L + R); }
  float MH() const { return 0.5f * (T + B); }
  float Area() const { return W() * H(); }

  /** True only for the all-zero rectangle, which never hits. */
  bool Empty() const { return L == 0.f && T == 0.f && R == 0.f && B == 0.f; }

  /** Half-open hit test: L <= x < R and T <= y < B. */
  bool Contains(float x, float y) const { return !Empty() && x >= L && x < R && y >= T && y < B; }
  /** Closed hit test, edges included. */
  bool ContainsEdge(float x, float y) const { return !Empty() && x >= L && x <= R && y >= T && y <= B; }
  bool Contains(const IRECT& r) const { return !Empty() && r.L >= L && r.R <= R && r.T >= T && r.B <= B; }
  bool Intersects(const IRECT& r) const { return !Empty() && !r.Empty() && r.L < R && r.R > L && r.T < B && r.B > T; }

  bool operator==(const IRECT& r) const { return L == r.L && T == r.T && R == r.R && B == r.B; }
  bool operator!=(const IRECT& r) const { return !(*this == r); }

  IRECT Union(const IRECT& r) const
  {
    if (Empty()) return r;
    if (r.Empty()) return *this;
    return IRECT(std::min(L, r.L), std::min(T, r.T), std::max(R, r.R), std::max(B, r.B));
  }
  IRECT Intersect(const IRECT& r) const
  {
    if (!Intersects(r)) return IRECT();
    return IRECT(std::max(L, r.L), std::max(T, r.T), std::min(R, r.R), std::min(B, r.B));
  }

  IRECT GetPadded(float p) const { return IRECT(L - p, T - p, R + p, B + p); }
  IRECT GetPadded(float l, float t, float r, float b) const { return IRECT(L + l, T + t, R + r, B + b); }
  IRECT GetTranslated(float x, float y) const { return IRECT(L + x, T + y, R + x, B + y); }
  IRECT GetHShifted(float x) const { return GetTranslated(x, 0.f); }
  IRECT GetVShifted(float y) const { return GetTranslated(0.f, y); }
  IRECT GetFromTop(float h) const { return IRECT(L, T, R, T + h); }
  IRECT GetFromBottom(float h) const { return IRECT(L, B - h, R, B); }
  IRECT GetFromLeft(float w) const { return IRECT(L, T, L + w, B); }
  IRECT GetFromRight(float w) const { return IRECT(R - w, T, R, B); }
  IRECT GetReducedFromTop(float h) const { return IRECT(L, T + h, R, B); }
  IRECT GetReducedFromBottom(float h) const { return IRECT(L, T, R, B - h); }
  IRECT GetReducedFromLeft(float w) const { return IRECT(L + w, T, R, B); }
  IRECT GetReducedFromRight(float w) const { return IRECT(L, T, R - w, B); }
  IRECT GetCentredInside(float w, float h) const
  {
    return IRECT(MW() - 0.5f * w, MH() - 0.5f * h, MW() + 0.5f * w, MH() + 0.5f * h);
  }
  IRECT GetScaled(float s) const { return IRECT(L * s, T * s, R * s, B * s); }
  /** The smallest rectangle on whole units that covers this one. */
  IRECT GetPixelAligned() const { return IRECT(std::floor(L), std::floor(T), std::ceil(R), std::ceil(B)); }
  /** Grown outwards to whole device pixels at the given scale. */
  IRECT GetPixelAligned(float scale) const
  {
    return IRECT(std::floor(L * scale) / scale, std::floor(T * scale) / scale, std::ceil(R * scale) / scale,
                 std::ceil(B * scale) / scale);
  }
};

/** Colour with opacity; every channel 0..255. */
struct IColor
{
  int A = 255, R = 0, G = 0, B = 0;

  constexpr IColor() = default;
  constexpr IColor(int a, int r, int g, int b) : A(a), R(r), G(g), B(b) {}

  bool operator==(const IColor& c) const { return A == c.A && R == c.R && G == c.G && B == c.B; }
  bool operator!=(const IColor& c) const { return !(*this == c); }

  void Clamp()
  {
    A = std::clamp(A, 0, 255);
    R = std::clamp(R, 0, 255);
    G = std::clamp(G, 0, 255);
    B = std::clamp(B, 0, 255);
  }
  /** Copy with the opacity replaced (0..1). */
  IColor WithOpacity(float alpha) const
  {
    IColor c = *this;
    c.A = static_cast<int>(std::clamp(alpha, 0.f, 1.f) * 255.f);
    return c;
  }
  /** Copy with n added to R, G and B, clamped, opacity kept. */
  IColor WithAddedRGB(int n) const
  {
    IColor c = *this;
    c.R += n;
    c.G += n;
    c.B += n;
    c.Clamp();
    return c;
  }
  bool IsTransparent() const { return A <= 0; }
};

constexpr IColor COLOR_TRANSPARENT(0, 0, 0, 0);
constexpr IColor COLOR_BLACK(255, 0, 0, 0);
constexpr IColor COLOR_WHITE(255, 255, 255, 255);
constexpr IColor COLOR_RED(255, 255, 0, 0);
constexpr IColor COLOR_GREEN(255, 0, 255, 0);
constexpr IColor COLOR_BLUE(255, 0, 0, 255);
constexpr IColor COLOR_GRAY(255, 127, 127, 127);
constexpr IColor COLOR_MID_GRAY(255, 200, 200, 200);
constexpr IColor COLOR_LIGHT_GRAY(255, 240, 240, 240);
constexpr IColor COLOR_DARK_GRAY(255, 70, 70, 70);

constexpr IColor DEFAULT_BGCOLOR = COLOR_TRANSPARENT;
constexpr IColor DEFAULT_FGCOLOR = COLOR_MID_GRAY;
constexpr IColor DEFAULT_PRCOLOR = COLOR_LIGHT_GRAY;
constexpr IColor DEFAULT_FRCOLOR = COLOR_DARK_GRAY;
constexpr IColor DEFAULT_HLCOLOR(10, 0, 0, 0);
constexpr IColor DEFAULT_SHCOLOR(60, 0, 0, 0);
constexpr IColor DEFAULT_X1COLOR = COLOR_BLACK;
constexpr IColor DEFAULT_X2COLOR = COLOR_GREEN;
constexpr IColor DEFAULT_X3COLOR = COLOR_BLUE;
constexpr IColor DEFAULT_SHADOW_COLOR(60, 0, 0, 0);
constexpr IColor DEFAULT_TEXT_FGCOLOR = COLOR_BLACK;
constexpr IColor DEFAULT_TEXTENTRY_BGCOLOR = COLOR_WHITE;
constexpr IColor DEFAULT_TEXTENTRY_FGCOLOR = COLOR_BLACK;

enum class EBlend
{
  Default, // source over
  Clobber,
  Add
};

/** Blend mode with a weight that scales the drawing's opacity. A null IBlend pointer means Default with weight 1. */
struct IBlend
{
  EBlend mMethod = EBlend::Default;
  float mWeight = 1.f;

  constexpr IBlend(EBlend method = EBlend::Default, float weight = 1.f) : mMethod(method), mWeight(weight) {}
};

/** The weight of a blend pointer, clamped to 0..1; null means 1. */
inline float BlendWeight(const IBlend* pBlend)
{
  if (!pBlend || !std::isfinite(pBlend->mWeight)) return 1.f;
  return std::clamp(pBlend->mWeight, 0.f, 1.f);
}

/** Mouse buttons and modifier keys of one event: left, right, shift, control, alt. */
struct IMouseMod
{
  bool L = false, R = false, S = false, C = false, A = false;

  constexpr IMouseMod(bool l = false, bool r = false, bool s = false, bool c = false, bool a = false)
  : L(l), R(r), S(s), C(c), A(a)
  {
  }
};

enum class EDirection
{
  Vertical,
  Horizontal
};

constexpr int kNoTag = -1;
constexpr int kNoValIdx = -1;

} // namespace igraphics
} // namespace iplug
