#pragma once
// What the widget tests share: a delegate with parameters shaped like the editor's, the bundled fonts and pictures,
// colour probes and the folder the PNGs go to.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "IEditorDelegate.h"
#include "IGraphicsHeadless.h"

namespace widgettest {

using namespace iplug;
using namespace iplug::igraphics;

/** Records what a control tells the host: 'B' gesture begin, 'S' value sent, 'E' gesture end. */
class RecordingDelegate : public IEditorDelegate
{
public:
  struct Event
  {
    char kind;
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

  /** The parameter's value in its own units. */
  double Value(int idx) const { return GetParam(idx)->Value(); }
  int Count(char kind) const
  {
    return static_cast<int>(std::count_if(events.begin(), events.end(), [&](const Event& e) { return e.kind == kind; }));
  }
  /** The kinds of the events as a string, e.g. "BSE". */
  std::string Kinds() const
  {
    std::string s;
    for (const auto& e : events) s += e.kind;
    return s;
  }

  std::vector<Event> events;
};

/** A few parameters of the kinds the editor's fields and switches edit. */
class WidgetDelegate : public RecordingDelegate
{
public:
  enum EParams
  {
    kRatio = 0, // 0..32, step 0.0001, default 1
    kOffset,    // 0..9999 Hz, step 0.01
    kTranspose, // int -24..24
    kPBRange,   // int 0..12, default 2
    kMode,      // enum of three
    kSwitch,    // bool
    kNumParams
  };

  WidgetDelegate() : RecordingDelegate(kNumParams)
  {
    GetParam(kRatio)->InitDouble("Op A Ratio", 1.0, 0.0, 32.0, 0.0001);
    GetParam(kOffset)->InitDouble("Op A Offset", 0.0, 0.0, 9999.0, 0.01, "Hz");
    GetParam(kTranspose)->InitInt("Transpose", 0, -24, 24, "semitones");
    GetParam(kPBRange)->InitInt("Pitchbend Range", 2, 0, 12, "semitones");
    GetParam(kMode)->InitEnum("Mode", 0, {"One", "Two", "Three"});
    GetParam(kSwitch)->InitBool("Switch", false);
  }
};

template <class T>
T* Attach(IGraphics& g, T* pControl, int tag = kNoTag)
{
  g.AttachControl(pControl, tag, "");
  return pControl;
}

inline const char* ResourceDir() { return NORVO_TEST_RESOURCE_DIR; }
inline std::string PicturePath(const char* name) { return std::string(NORVO_TEST_PICTURES_DIR) + "/" + name; }
inline std::string OutputPath(const std::string& name) { return std::string(NORVO_TEST_OUTPUT_DIR) + "/" + name; }

/** The editor's four fonts under the ids the editor loads them with. */
inline void LoadFonts(IGraphics& g)
{
  static const char* kFonts[][2] = {{"Roboto-Regular", "Roboto-Regular.ttf"},
                                    {"Roboto Mono", "RobotoMono-Regular.ttf"},
                                    {"RobotoCondensed-Light", "RobotoCondensed-Light.ttf"},
                                    {"ForkAwesome", "forkawesome-webfont.ttf"}};
  g.SetResourcePath(ResourceDir());
  for (auto& f : kFonts) ASSERT_TRUE(g.LoadFont(f[0], f[1])) << f[1];
}

inline bool Near(const IColor& a, const IColor& b, int tol = 2)
{
  return std::abs(a.A - b.A) <= tol && std::abs(a.R - b.R) <= tol && std::abs(a.G - b.G) <= tol &&
         std::abs(a.B - b.B) <= tol;
}

/** The point at angle degrees (0 up, clockwise) and radius r around (cx, cy). */
inline void PolarPoint(float cx, float cy, float angle, float r, float& x, float& y)
{
  const double rad = angle * 3.14159265358979323846 / 180.0;
  x = cx + r * static_cast<float>(std::sin(rad));
  y = cy - r * static_cast<float>(std::cos(rad));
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

inline ::testing::AssertionResult ColorIs(const IColor& got, const IColor& want, int tol = 2)
{
  if (Near(got, want, tol)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << got.A << "," << got.R << "," << got.G << "," << got.B
                                       << ") want (" << want.A << "," << want.R << "," << want.G << "," << want.B
                                       << ")";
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

/** Bounding box (logical) of the device pixels in r that differ from c; empty when none does. */
inline IRECT InkBounds(const IGraphicsHeadless& g, const IRECT& r, const IColor& c, int tol = 24)
{
  const float s = g.GetTotalScale();
  int l = 1 << 30, t = 1 << 30, rr = -1, b = -1;
  for (int y = static_cast<int>(r.T * s); y < static_cast<int>(r.B * s); y++)
    for (int x = static_cast<int>(r.L * s); x < static_cast<int>(r.R * s); x++)
      if (!Near(g.GetDevicePixel(x, y), c, tol))
      {
        l = std::min(l, x);
        t = std::min(t, y);
        rr = std::max(rr, x + 1);
        b = std::max(b, y + 1);
      }
  if (rr < 0) return IRECT();
  return IRECT(l / s, t / s, rr / s, b / s);
}

} // namespace widgettest
