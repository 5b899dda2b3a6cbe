#pragma once
// For widget tests on the headless back end: a delegate with parameters the test defines that records what reaches
// the host, the build's folders, font loading, and pixel probes in logical coordinates.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "IEditorDelegate.h"
#include "IGraphicsHeadless.h"

namespace controlprobe {

using namespace iplug;
using namespace iplug::igraphics;

class RecordingDelegate : public IEditorDelegate
{
public:
  struct Event
  {
    char kind; // 'B' begin, 'S' value sent, 'E' end
    int idx;
    double value;
  };

  explicit RecordingDelegate(int nParams) : IEditorDelegate(nParams) {}

  void SendParameterValueFromUI(int idx, double v) override
  {
    events.push_back({'S', idx, v});
    IEditorDelegate::SendParameterValueFromUI(idx, v);
  }
  void BeginInformHostOfParamChangeFromUI(int idx) override { events.push_back({'B', idx, 0.0}); }
  void EndInformHostOfParamChangeFromUI(int idx) override { events.push_back({'E', idx, 0.0}); }

  int Count(char kind) const
  {
    return static_cast<int>(std::count_if(events.begin(), events.end(), [&](const Event& e) { return e.kind == kind; }));
  }
  std::string Kinds() const
  {
    std::string s;
    for (const auto& e : events) s += e.kind;
    return s;
  }
  /** The parameter's value in its own units. */
  double Value(int idx) const { return GetParam(idx)->Value(); }

  std::vector<Event> events;
};

template <class T>
T* Attach(IGraphics& g, T* pControl, int tag = kNoTag)
{
  g.AttachControl(pControl, tag);
  return pControl;
}

inline std::string OutputPath(const char* name) { return std::string(NORVO_TEST_OUTPUT_DIR) + "/" + name; }
inline std::string PicturePath(const char* name) { return std::string(NORVO_TEST_PICTURES_DIR) + "/" + name; }

/** The editor's four fonts under the ids the theme uses. */
inline void LoadFonts(IGraphics& g)
{
  g.SetResourcePath(NORVO_TEST_RESOURCE_DIR);
  ASSERT_TRUE(g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf"));
  ASSERT_TRUE(g.LoadFont("RobotoCondensed-Light", "RobotoCondensed-Light.ttf"));
  ASSERT_TRUE(g.LoadFont("Roboto Mono", "RobotoMono-Regular.ttf"));
  ASSERT_TRUE(g.LoadFont("ForkAwesome", "forkawesome-webfont.ttf"));
}

/** The point at angle degrees (0 up, clockwise) and radius r around (cx, cy). */
inline void PolarPoint(float cx, float cy, float angle, float r, float& x, float& y)
{
  const double rad = angle * 3.14159265358979323846 / 180.0;
  x = cx + r * static_cast<float>(std::sin(rad));
  y = cy - r * static_cast<float>(std::cos(rad));
}

/** Every channel within tol. */
inline bool Near(const IColor& a, const IColor& b, int tol = 24)
{
  return std::abs(a.A - b.A) <= tol && std::abs(a.R - b.R) <= tol && std::abs(a.G - b.G) <= tol &&
         std::abs(a.B - b.B) <= tol;
}

inline ::testing::AssertionResult PixelIs(const IGraphicsHeadless& g, float x, float y, const IColor& expected,
                                          int tol = 24)
{
  const IColor c = g.GetPixel(x, y);
  if (Near(c, expected, tol)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is (" << c.A << ", " << c.R << ", "
                                       << c.G << ", " << c.B << "), expected (" << expected.A << ", " << expected.R
                                       << ", " << expected.G << ", " << expected.B << ")";
}

/** Device pixels inside r (logical) that differ from c by more than tol in a channel. */
inline int CountDiffering(const IGraphicsHeadless& g, const IRECT& r, const IColor& c, int tol = 8)
{
  const float s = g.GetTotalScale();
  int n = 0;
  for (int y = static_cast<int>(r.T * s); y < static_cast<int>(r.B * s); y++)
    for (int x = static_cast<int>(r.L * s); x < static_cast<int>(r.R * s); x++)
      if (!Near(g.GetDevicePixel(x, y), c, tol)) n++;
  return n;
}

} // namespace controlprobe
