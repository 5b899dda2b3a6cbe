#pragma once
// Fill sources: a solid colour or a linear gradient between two points.

#include <initializer_list>
#include <vector>

#include "IGraphicsStructs.h"

namespace iplug {
namespace igraphics {

enum class EPatternType
{
  Solid,
  Linear
};

/** What a gradient shows beyond its end points. Pad repeats the end colours, which gradients whose last stop lies
 *  before 1 depend on. */
enum class EPatternExtend
{
  None,
  Pad,
  Reflect,
  Repeat
};

struct IColorStop
{
  IColor mColor;
  float mOffset = 0.f;

  IColorStop() = default;
  IColorStop(const IColor& color, float offset) : mColor(color), mOffset(offset) {}
};

class IPattern
{
public:
  EPatternType mType = EPatternType::Solid;
  EPatternExtend mExtend = EPatternExtend::Pad;
  float mX1 = 0.f, mY1 = 0.f, mX2 = 0.f, mY2 = 0.f;

  /** An empty pattern of the given type, to be filled with AddStop. */
  explicit IPattern(EPatternType type = EPatternType::Linear) : mType(type) {}
  /** A solid colour. */
  IPattern(const IColor& color) : mType(EPatternType::Solid) { mStops.emplace_back(color, 0.f); }

  static IPattern CreateLinearGradient(float x1, float y1, float x2, float y2,
                                       std::initializer_list<IColorStop> stops = {})
  {
    IPattern p(EPatternType::Linear);
    p.mX1 = x1;
    p.mY1 = y1;
    p.mX2 = x2;
    p.mY2 = y2;
    for (const auto& s : stops) p.AddStop(s.mColor, s.mOffset);
    return p;
  }

  /** Adds a stop; the offset is clamped to 0..1. Stops are kept in the order given. */
  void AddStop(const IColor& color, float offset)
  {
    if (!(offset >= 0.f)) offset = 0.f; // also catches NaN
    mStops.emplace_back(color, std::min(offset, 1.f));
  }

  int NStops() const { return static_cast<int>(mStops.size()); }
  const IColorStop& GetStop(int i) const { return mStops.at(static_cast<size_t>(i)); }
  void ClearStops() { mStops.clear(); }

private:
  std::vector<IColorStop> mStops;
};

} // namespace igraphics
} // namespace iplug
