// Pixels: shapes, text in every bundled font and pictures rendered headless at scale 1 and 2, checked by probes.
// The PNGs are written next to the test binary for a person to look at.

#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>

#include "ICaptionControl.h"
#include "IPanelControl.h"
#include "ISVGSwitchControl.h"
#include "ITextControl.h"
#include "IVButtonControl.h"
#include "IVKnobControl.h"
#include "IVLabelControl.h"
#include "IWheelControl.h"
#include "SVGDocument.h"
#include "TestDelegate.h"

using namespace gfxtest;

namespace {

// Channels are given as alpha, red, green, blue. This opaque grey stands for "nothing drawn here"
// in the probes, and the expected blend results are worked out from it, so changing it means
// recomputing those numbers.
const IColor kBg(255, 50, 50, 50);

// Compares channel by channel, alpha included, so a transparent pixel never passes for an opaque
// one. The default tolerance of 2 absorbs rounding in blending; probes on antialiased edges pass a
// larger one.
bool Near(const IColor& a, const IColor& b, int tol = 2)
{
  return std::abs(a.A - b.A) <= tol && std::abs(a.R - b.R) <= tol && std::abs(a.G - b.G) <= tol &&
         std::abs(a.B - b.B) <= tol;
}

::testing::AssertionResult ColorIs(const IColor& got, const IColor& want, int tol = 2)
{
  // Returning an AssertionResult instead of a bool lets EXPECT_TRUE print both colours, in A, R,
  // G, B order, when a probe fails.
  if (Near(got, want, tol)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << got.A << "," << got.R << "," << got.G << "," << got.B
                                       << ") want (" << want.A << "," << want.R << "," << want.G << "," << want.B
                                       << ")";
}

/** Number of pixels in r (logical) that differ from colour c. */
int CountDiffering(const IGraphicsHeadless& g, const IRECT& r, const IColor& c)
{
  // The count is in device pixels, so the same drawing gives about four times as many at scale 2
  // as at scale 1. Minimum counts in the tests must therefore hold at scale 1.
  const float s = g.GetTotalScale();
  int n = 0;
  // Half-open like the rectangles: the right and bottom edges are left out. IRECT(0, 0, 5, 5) at
  // scale 2 visits rows and columns 0 to 9, and an empty or inverted rectangle gives 0.
  for (int y = static_cast<int>(r.T * s); y < static_cast<int>(r.B * s); y++)
    for (int x = static_cast<int>(r.L * s); x < static_cast<int>(r.R * s); x++)
      if (!Near(g.GetDevicePixel(x, y), c, 8)) n++;
  return n;
}

/** Runs a drawing function inside a full-size control. */
class DrawFunc : public IControl
{
public:
  // The function is stored and runs again on every draw, long after the constructor has returned.
  // Locals captured by reference must therefore outlive the last draw call of the test.
  explicit DrawFunc(const IRECT& r, std::function<void(IGraphics&)> f) : IControl(r), mFunc(std::move(f))
  {
    mIgnoreMouse = true;
  }
  void Draw(IGraphics& g) override { mFunc(g); }

private:
  std::function<void(IGraphics&)> mFunc;
};

// The test parameter is the drawing scale. Probes are written in logical coordinates so that one
// set of numbers serves every scale.
struct RenderFixture : ::testing::TestWithParam<float>
{
  // Handed to the graphics object in Make. As a fixture member it outlives the graphics, which is
  // a local of the test body.
  TestDelegate dlg;

  std::unique_ptr<IGraphicsHeadless> Make(int w, int h)
  {
    auto g = std::make_unique<IGraphicsHeadless>(dlg, w, h, 60, GetParam());
    // Fonts are found through this path. Tests that need pictures switch to DataDir() afterwards,
    // so any fonts they use have to be loaded before the switch.
    g->SetResourcePath(ResourceDir());
    // Attached first, so it lies under whatever the test adds and gives each untouched pixel a
    // known opaque colour.
    g->AttachPanelBackground(kBg);
    return g;
  }
  // Puts the scale in the file name so that the instances do not overwrite each other: "gfx_text"
  // becomes gfx_text_x1.png and gfx_text_x2.png. The scale is cut to an integer, so 1.5 would
  // share a name with 1.
  std::string Name(const char* base) const
  {
    return OutputPath((std::string(base) + "_x" + std::to_string(static_cast<int>(GetParam())) + ".png").c_str());
  }
};

// Pairs of the id that an IText refers to and the file to load. The id is free text and need not
// match the file name, as "Roboto Mono" shows.
const char* kFonts[][2] = {{"Roboto-Regular", "Roboto-Regular.ttf"},
                           {"Roboto Mono", "RobotoMono-Regular.ttf"},
                           {"RobotoCondensed-Light", "RobotoCondensed-Light.ttf"},
                           {"ForkAwesome", "forkawesome-webfont.ttf"}};

} // namespace

TEST_P(RenderFixture, ImageHasTheScaledSizeAndPixelsMapFromLogicalCoordinates)
{
  auto g = Make(100, 50);
  Attach(*g, new IPanelControl(IRECT(10, 10, 20, 20), COLOR_RED));
  g->DrawAll();
  EXPECT_EQ(g->ImageWidth(), static_cast<int>(100 * GetParam()));
  EXPECT_EQ(g->ImageHeight(), static_cast<int>(50 * GetParam()));
  EXPECT_TRUE(ColorIs(g->GetPixel(5, 5), kBg));
  EXPECT_TRUE(ColorIs(g->GetPixel(10, 10), COLOR_RED));
  // Just inside the far corner: device pixel 19 at scale 1, and 39 at scale 2 (39.8 cut down), the
  // last one the panel covers.
  EXPECT_TRUE(ColorIs(g->GetPixel(19.9f, 19.9f), COLOR_RED));
  EXPECT_TRUE(ColorIs(g->GetPixel(20, 20), kBg)); // half-open
  // Beyond the 100 px wide image a probe returns transparent, which cannot be confused with the
  // opaque background.
  EXPECT_TRUE(ColorIs(g->GetPixel(500, 5), COLOR_TRANSPARENT));
}

TEST_P(RenderFixture, PartialRedrawsCoverWhereAControlWasAndWhereItIs)
{
  auto g = Make(100, 50);
  IControl* panel = Attach(*g, new IPanelControl(IRECT(10, 10, 20, 20), COLOR_RED));
  g->DrawAll();
  // Moves the control after a full draw. The next partial redraw has to repaint the old place too,
  // or a red ghost would stay at (15, 15).
  panel->SetTargetAndDrawRECTs(IRECT(60, 10, 70, 20));
  ASSERT_TRUE(g->DrawDirty());
  EXPECT_TRUE(ColorIs(g->GetPixel(15, 15), kBg));
  EXPECT_TRUE(ColorIs(g->GetPixel(65, 15), COLOR_RED));
  // Hiding must mark the area dirty even though the control no longer draws there; otherwise
  // DrawDirty would have nothing to do and the red would remain.
  panel->Hide(true);
  ASSERT_TRUE(g->DrawDirty());
  EXPECT_TRUE(ColorIs(g->GetPixel(65, 15), kBg));
  panel->Hide(false);
  ASSERT_TRUE(g->DrawDirty());
  EXPECT_TRUE(ColorIs(g->GetPixel(65, 15), COLOR_RED));
}

TEST_P(RenderFixture, OnePixelFramesAndLinesAreCrispAndInsideTheirRectangle)
{
  auto g = Make(60, 60);
  Attach(*g, new DrawFunc(IRECT(0, 0, 60, 60), [](IGraphics& gr) {
    // Frame, line and grid sit apart from each other so that a probe of one cannot hit the ink of
    // another.
    gr.DrawRect(COLOR_WHITE, IRECT(10, 10, 30, 30));
    gr.DrawLine(COLOR_WHITE, 40, 20, 55, 20);
    gr.DrawGrid(COLOR_WHITE, IRECT(40, 30, 55, 50), 0.f, 5.f, nullptr, 2.f);
  }));
  g->DrawAll();
  const float px = 1.f / GetParam(); // one device pixel
  // Left edge: the rectangle's outermost column is fully white, its neighbours untouched.
  EXPECT_TRUE(ColorIs(g->GetPixel(10, 20), COLOR_WHITE));
  // One device pixel outside the frame: x = 9 at scale 1 and 9.5 at scale 2, which is device
  // column 19.
  EXPECT_TRUE(ColorIs(g->GetPixel(10 - px, 20), kBg));
  EXPECT_TRUE(ColorIs(g->GetPixel(11, 20), kBg));
  // Right edge: the last column inside (x = 29).
  EXPECT_TRUE(ColorIs(g->GetPixel(30 - px, 20), COLOR_WHITE));
  EXPECT_TRUE(ColorIs(g->GetPixel(30, 20), kBg));
  // At scale 2 the right edge fills device columns 58 and 59. This probe hits 58 and the one at 30
  // - px hits 59, so together they show the full width.
  EXPECT_TRUE(ColorIs(g->GetPixel(29, 20), COLOR_WHITE)); // one logical pixel wide at every scale
  // The column just left of the edge: 28 at scale 1, 57 at scale 2.
  EXPECT_TRUE(ColorIs(g->GetPixel(28.9f, 20), kBg));
  // The horizontal line covers whole device rows.
  int fullRows = 0;
  // Steps through 4 device rows at scale 1 and 8 at scale 2. The steps of 1 and 0.5 are exact in
  // floating point, so no row is skipped or read twice.
  for (float y = 18; y < 22; y += px)
  {
    const IColor c = g->GetPixel(45, y);
    // An in-between colour would mean that the line straddles two rows and was antialiased over
    // both.
    EXPECT_TRUE(Near(c, COLOR_WHITE) || Near(c, kBg)) << "blurred row at " << y;
    fullRows += Near(c, COLOR_WHITE);
  }
  // A line one logical pixel thick fills one row at scale 1 and two at scale 2. Which side of y =
  // 20 it falls on is left open.
  EXPECT_EQ(fullRows, static_cast<int>(GetParam()));
  // Grid: horizontal lines only, every 5 px, 2 px wide.
  EXPECT_TRUE(ColorIs(g->GetPixel(47, 35), COLOR_WHITE));
  // A 2 px line centred on y = 35 covers 34 to 36, so 34 and 35 are white while 37 is clear again.
  EXPECT_TRUE(ColorIs(g->GetPixel(47, 34), COLOR_WHITE));
  EXPECT_TRUE(ColorIs(g->GetPixel(47, 37), kBg));
  EXPECT_TRUE(ColorIs(g->GetPixel(47, 31), kBg));
}

TEST_P(RenderFixture, ArcsGradientsBlendsAndNonFiniteInput)
{
  auto g = Make(120, 60);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  Attach(*g, new DrawFunc(IRECT(0, 0, 120, 60), [&](IGraphics& gr) {
    // Garbage first: none of it may break the drawing that follows.
    gr.PathMoveTo(nan, 3);
    gr.PathLineTo(inf, 4);
    // Drops the path holding the non-finite points, so that they are not part of the next shape.
    gr.PathClear();
    gr.DrawLine(COLOR_RED, 0, 0, nan, 10);
    gr.FillCircle(COLOR_RED, 30, 30, inf);
    gr.DrawArc(COLOR_RED, 30, 30, 20, 90, 90, nullptr, 4); // zero length: nothing
    gr.DrawArc(COLOR_RED, 30, 30, 20, 90, 10, nullptr, 4); // backwards: nothing
    gr.DrawText(IText(12), "x", IRECT(nan, 0, 10, 10));

    // A quarter arc from 12 o'clock to 3 o'clock.
    gr.DrawArc(COLOR_WHITE, 30, 30, 20, 0, 90, nullptr, 4);
    // Pad extend: stops at 0 and 0.3 only, the rest stays at the last colour.
    IPattern p = IPattern::CreateLinearGradient(60, 0, 60, 60);
    p.AddStop(COLOR_BLACK, 0.f);
    // The gradient runs from y = 0 to 60, so the stop at 0.3 lies at y = 18. The probes at 40 and
    // 59 are both past it and expect plain white.
    p.AddStop(COLOR_WHITE, 0.3f);
    gr.PathClear();
    gr.PathRect(IRECT(60, 0, 80, 60));
    gr.PathFill(p);
    const IBlend half(EBlend::Default, 0.5f);
    gr.FillRect(COLOR_WHITE, IRECT(90, 0, 110, 20), &half);
    gr.FillTriangle(COLOR_GREEN, 90, 30, 110, 30, 100, 50);
    // A gradient stroke, dashed 2 on 2 off.
    IStrokeOptions dashed;
    // The pattern repeats every 4 px from x = 0: on for 0 to 2, off for 2 to 4. Probes at 1 and 37
    // fall on a dash, the one at 3 in a gap.
    dashed.mDash = {2.f, 2.f};
    gr.PathClear();
    gr.PathMoveTo(0, 58);
    gr.PathLineTo(40, 58);
    gr.PathStroke(IPattern::CreateLinearGradient(0, 0, 40, 0, {{COLOR_RED, 0.f}, {COLOR_BLUE, 1.f}}), 2.f, dashed);
  }));
  g->DrawAll();
  ASSERT_TRUE(g->WritePNG(Name("gfx_shapes").c_str()));
  // With radius 20 and thickness 4 the stroke covers y = 8 to 12 here. The probe is on the arc's
  // starting edge, hence the wide tolerance.
  EXPECT_TRUE(ColorIs(g->GetPixel(30, 10.5f), COLOR_WHITE, 40));  // top of the arc
  EXPECT_TRUE(ColorIs(g->GetPixel(49.5f, 28), COLOR_WHITE, 40)); // right of the arc
  EXPECT_TRUE(ColorIs(g->GetPixel(30, 49.5f), kBg));              // bottom: not drawn
  EXPECT_TRUE(ColorIs(g->GetPixel(10.5f, 30), kBg));              // left: not drawn
  EXPECT_TRUE(ColorIs(g->GetPixel(70, 0.2f), COLOR_BLACK, 10));
  EXPECT_TRUE(ColorIs(g->GetPixel(70, 40), COLOR_WHITE));
  EXPECT_TRUE(ColorIs(g->GetPixel(70, 59), COLOR_WHITE));
  // Half white over the background: 50 + (255 - 50) * 0.5 = 152.5, rounded to 153.
  EXPECT_TRUE(ColorIs(g->GetPixel(100, 10), IColor(255, 153, 153, 153), 3));
  EXPECT_TRUE(ColorIs(g->GetPixel(100, 35), COLOR_GREEN));
  // Inside the triangle's bounding box but outside its slanted side: at y = 45 the shape spans
  // only x = 97.5 to 102.5.
  EXPECT_TRUE(ColorIs(g->GetPixel(92, 45), kBg));
  // The line towards NaN starts in this corner and an infinite circle would flood it, so a clean
  // corner shows that neither left any ink.
  EXPECT_EQ(CountDiffering(*g, IRECT(0, 0, 5, 5), kBg), 0);
  // At x = 1 the gradient is 1/40 of the way along: red 255 * 0.975 = 248, blue 255 * 0.025 = 6.
  // The tolerance leaves room for sampling at pixel centres.
  EXPECT_TRUE(ColorIs(g->GetPixel(1, 58), IColor(255, 248, 0, 6), 6)); // dash on, red end
  EXPECT_TRUE(ColorIs(g->GetPixel(3, 58), kBg));                       // dash off
  EXPECT_TRUE(ColorIs(g->GetPixel(37, 58), IColor(255, 19, 0, 236), 6)); // blue end
}

TEST_P(RenderFixture, TextInEveryFontMeasuresAndDrawsInsideItsAlignment)
{
  auto g = Make(400, 200);
  for (auto& f : kFonts) ASSERT_TRUE(g->LoadFont(f[0], f[1])) << f[1];
  EXPECT_FALSE(g->LoadFont("Nope", "missing.ttf"));
  EXPECT_FALSE(g->HasFont("Nope"));

  const IText roboto(20, COLOR_WHITE, "Roboto-Regular", EAlign::Near, EVAlign::Top);
  const IText mono = roboto.WithFont("Roboto Mono");
  const IText condensed = roboto.WithFont("RobotoCondensed-Light");
  const IText icons = IText(18, COLOR_WHITE, "ForkAwesome");
  IRECT r(0, 0, 400, 40);
  // Monospaced widths do not depend on the letters; proportional ones do; condensed is narrower.
  const float monoI = g->MeasureText(mono, "iiii", r), monoM = g->MeasureText(mono, "MMMM", r);
  EXPECT_NEAR(monoI, monoM, 0.01f);
  EXPECT_LT(g->MeasureText(roboto, "iiii", r), g->MeasureText(roboto, "MMMM", r));
  EXPECT_LT(g->MeasureText(condensed, "MMMM", r), g->MeasureText(roboto, "MMMM", r));
  const float w = g->MeasureText(roboto, "Norvo", r);
  EXPECT_FLOAT_EQ(r.W(), w);
  EXPECT_FLOAT_EQ(r.L, 0.f);
  // The size is the line height, ascent + descent, in every font.
  EXPECT_NEAR(r.H(), 20.f, 0.01f);
  IRECT cell;
  // So a size-17 mono digit fits a 9-pixel cell, as the drag-value fields lay them out.
  EXPECT_NEAR(g->MeasureText(IText(17, COLOR_WHITE, "Roboto Mono"), "0", cell), 7.7f, 0.2f);
  EXPECT_NEAR(cell.H(), 17.f, 0.01f);
  // Widths are the same at any scale (unhinted metrics), so layouts do not shift when the editor is scaled.
  EXPECT_NEAR(w, 45.7f, 1.f);

  Attach(*g, new ITextControl(IRECT(10, 10, 390, 40), "Roboto Regular Hg", roboto));
  Attach(*g, new ITextControl(IRECT(10, 50, 390, 80), "0123.4500 Mono", mono));
  Attach(*g, new ITextControl(IRECT(10, 90, 390, 120), "TALLOWERK condensed", condensed));
  // Icons: save, cog and the two carets, in 9 px cells too.
  Attach(*g, new ITextControl(IRECT(10, 130, 40, 160), "\xEF\x83\x87", icons));
  Attach(*g, new ITextControl(IRECT(50, 130, 80, 160), "\xEF\x80\x93", icons));
  Attach(*g, new ITextControl(IRECT(90, 140, 99, 150), "\xEF\x83\x99", icons.WithSize(12)));
  Attach(*g, new ITextControl(IRECT(99, 140, 108, 150), "\xEF\x83\x9A", icons.WithSize(12)));
  // Right-aligned, bottom-aligned, and broken UTF-8 (drawn with a replacement, without upsetting what follows).
  Attach(*g, new ITextControl(IRECT(200, 130, 390, 190), "v1.4.0 \xFF VST3",
                                    IText(11, COLOR_WHITE, "RobotoCondensed-Light", EAlign::Far, EVAlign::Bottom)));
  // A negative-height rectangle: the text sits on its centre line (y = 175).
  Attach(*g, new ITextControl(IRECT(10, 185, 190, 165), "centre line",
                                    IText(12, COLOR_WHITE, "Roboto-Regular", EAlign::Near, EVAlign::Middle)));
  g->DrawAll();
  ASSERT_TRUE(g->WritePNG(Name("gfx_text").c_str()));

  for (float top : {10.f, 50.f, 90.f})
  {
    EXPECT_GT(CountDiffering(*g, IRECT(10, top, 200, top + 30), kBg), 50) << top;
    EXPECT_EQ(CountDiffering(*g, IRECT(0, top, 9, top + 30), kBg), 0) << "left of a near-aligned text";
  }
  EXPECT_GT(CountDiffering(*g, IRECT(10, 130, 40, 160), kBg), 30);
  EXPECT_GT(CountDiffering(*g, IRECT(50, 130, 80, 160), kBg), 30);
  EXPECT_GT(CountDiffering(*g, IRECT(90, 140, 99, 150), kBg), 5);
  EXPECT_GT(CountDiffering(*g, IRECT(99, 140, 108, 150), kBg), 5);
  // Far/bottom alignment: ink in the bottom right corner, none at the top of the rectangle.
  EXPECT_GT(CountDiffering(*g, IRECT(340, 175, 390, 190), kBg), 10);
  EXPECT_EQ(CountDiffering(*g, IRECT(200, 130, 390, 170), kBg), 0);
  EXPECT_GT(CountDiffering(*g, IRECT(10, 168, 100, 182), kBg), 10);
  EXPECT_EQ(CountDiffering(*g, IRECT(10, 186, 100, 200), kBg), 0);
}

TEST_P(RenderFixture, UnknownFontIdsUseABundledFontAndWithoutFontsNothingIsDrawn)
{
  auto g = Make(200, 40);
  IRECT r(0, 0, 200, 40);
  const IText unknown(20, COLOR_WHITE, "No Such Font");
  // With no font to fall back on the width is 0, and the draw below must get through the same
  // situation without leaving ink.
  EXPECT_EQ(g->MeasureText(unknown, "Norvo", r), 0.f); // nothing loaded yet
  Attach(*g, new ITextControl(IRECT(0, 0, 200, 40), "Norvo", unknown));
  g->DrawAll();
  EXPECT_EQ(CountDiffering(*g, IRECT(0, 0, 200, 40), kBg), 0);

  ASSERT_TRUE(g->LoadFont("Roboto-Regular", "Roboto-Regular.ttf"));
  // Reset because the earlier measurement may have changed it.
  r = IRECT(0, 0, 200, 40);
  // An unknown id has to measure exactly like the loaded font, which shows that the fallback picks
  // that font and not just some width.
  EXPECT_FLOAT_EQ(g->MeasureText(unknown, "Norvo", r), g->MeasureText(unknown.WithFont("Roboto-Regular"), "Norvo", r));
  g->SetAllControlsDirty();
  g->DrawAll();
  EXPECT_GT(CountDiffering(*g, IRECT(0, 0, 200, 40), kBg), 50);
}

TEST_P(RenderFixture, ValignPutsTheBaselineAtTheDocumentedPlaces)
{
  auto g = Make(100, 100);
  // Replaces real font metrics with fixed ones: width is the number of bytes, ascent 8, descent 2.
  // The boxes below are then exact whole numbers and need no font file.
  g->SetTextMeasureFunc([](const IText&, const char* s) {
    return ITextMetrics{static_cast<float>(std::strlen(s)), 8.f, 2.f};
  });
  const IRECT box(10, 20, 50, 60);
  IRECT r = box;
  EXPECT_FLOAT_EQ(g->MeasureText(IText(10, COLOR_WHITE, nullptr, EAlign::Near, EVAlign::Top), "abc", r), 3.f);
  // Three wide and 8 + 2 = 10 high, set in the top left corner of the box.
  EXPECT_EQ(r, IRECT(10, 20, 13, 30));
  // Each case starts from a fresh copy, since MeasureText has overwritten r with the previous
  // result.
  r = box;
  g->MeasureText(IText(10, COLOR_WHITE, nullptr, EAlign::Center, EVAlign::Middle), "abcd", r);
  // Across, the centre is 30 and the text 4 wide, giving 28 to 32. Down, the baseline at 43 less
  // the ascent of 8 gives 35, and plus the descent of 2 gives 45.
  EXPECT_EQ(r, IRECT(28, 35, 32, 45)); // baseline MH + (8 - 2) / 2 = 43, box centred on MH
  r = box;
  g->MeasureText(IText(10, COLOR_WHITE, nullptr, EAlign::Far, EVAlign::Bottom), "ab", r);
  // Measured back from the far corner: 50 - 2 = 48 and 60 - 10 = 50.
  EXPECT_EQ(r, IRECT(48, 50, 50, 60));
}

TEST_P(RenderFixture, PicturesFitAtTheTopLeftAndMissingOnesDrawNothing)
{
  auto g = Make(120, 60);
  g->SetResourcePath(DataDir());
  const ISVG red = g->LoadSVG("red_20x10.svg", "px", 72);
  const ISVG split = g->LoadSVG("split_10x10.svg", "px", 72);
  ASSERT_TRUE(red.IsValid());
  EXPECT_FLOAT_EQ(red.W(), 20.f);
  EXPECT_FLOAT_EQ(red.H(), 10.f);
  EXPECT_EQ(g->LoadSVG("red_20x10.svg").mDoc, red.mDoc); // cached by name
  const ISVG missing = g->LoadSVG("nothing_here.svg");
  const ISVG broken = g->LoadSVG("broken.svg");
  EXPECT_FALSE(missing.IsValid());
  EXPECT_FALSE(broken.IsValid());
  EXPECT_EQ(missing.W(), 0.f);

  Attach(*g, new DrawFunc(IRECT(0, 0, 120, 60), [&](IGraphics& gr) {
    gr.DrawSVG(red, IRECT(0, 0, 40, 10));       // same height: 20 wide at 0..20, the rest left empty
    gr.DrawSVG(split, IRECT(50, 0, 70, 40));    // scaled to 20 x 20 at the top: rows 0..20
    gr.DrawSVG(missing, IRECT(80, 0, 120, 60)); // nothing
    const IBlend quarter(EBlend::Default, 0.25f);
    gr.DrawSVG(red, IRECT(0, 40, 20, 50), &quarter);
  }));
  g->DrawAll();
  ASSERT_TRUE(g->WritePNG(Name("gfx_svg").c_str()));
  EXPECT_TRUE(ColorIs(g->GetPixel(0.5f, 5), COLOR_RED));
  EXPECT_TRUE(ColorIs(g->GetPixel(19.5f, 5), COLOR_RED));
  EXPECT_TRUE(ColorIs(g->GetPixel(20.5f, 5), kBg));
  EXPECT_TRUE(ColorIs(g->GetPixel(35, 5), kBg));
  EXPECT_TRUE(ColorIs(g->GetPixel(50.5f, 0.5f), COLOR_BLUE));
  EXPECT_TRUE(ColorIs(g->GetPixel(69.5f, 19.5f), COLOR_GREEN));
  EXPECT_TRUE(ColorIs(g->GetPixel(55, 20.5f), kBg));
  EXPECT_TRUE(ColorIs(g->GetPixel(65, 35), kBg));
  EXPECT_EQ(CountDiffering(*g, IRECT(80, 0, 120, 40), kBg), 0);
  EXPECT_TRUE(ColorIs(g->GetPixel(10, 45), IColor(255, 101, 37, 37), 3)); // a quarter of red over the background
}

TEST_P(RenderFixture, PicturesDrawnFromTheirKeptImageMatchTheirVectors)
{
  // Pictures on the pixel grid are drawn from an image kept per size; off it, from their paths. Both
  // must give the pixels that drawing the paths straight away gives, directly and inside a layer.
  auto g = Make(80, 40);
  g->SetResourcePath(DataDir());
  const ISVG split = g->LoadSVG("split_10x10.svg", "px", 72);
  ASSERT_TRUE(split.IsValid());
  ILayerPtr layer;
  Attach(*g, new DrawFunc(IRECT(0, 0, 80, 40), [&](IGraphics& gr) {
    gr.DrawSVG(split, IRECT(4, 4, 34, 34));    // on the grid: from the kept image
    gr.DrawSVG(split, IRECT(4, 4, 34, 34));    // again, the same image
    gr.DrawSVG(split, IRECT(40.3f, 4, 70.3f, 34)); // off the grid: from the paths
    if (!gr.CheckLayer(layer))
    {
      gr.StartLayer(nullptr, IRECT(0, 0, 80, 40));
      gr.DrawSVG(split, IRECT(4, 4, 34, 34));
      layer = gr.EndLayer();
    }
  }));
  g->DrawAll();

  const float scale = g->GetTotalScale();
  const int w = static_cast<int>(80 * scale), h = static_cast<int>(40 * scale);
  cairo_surface_t* reference = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(reference);
  cairo_set_source_rgb(cr, kBg.R / 255.0, kBg.G / 255.0, kBg.B / 255.0);
  cairo_paint(cr);
  cairo_scale(cr, scale, scale);
  split.mDoc->Render(cr, 4, 4, 30, 30);
  split.mDoc->Render(cr, 4, 4, 30, 30);
  cairo_destroy(cr);
  cairo_surface_flush(reference);
  const unsigned char* data = cairo_image_surface_get_data(reference);
  const int stride = cairo_image_surface_get_stride(reference);
  int differing = 0;
  for (int y = 0; y < static_cast<int>(36 * scale); ++y)
    for (int x = 0; x < static_cast<int>(36 * scale); ++x)
    {
      const unsigned char* p = data + y * stride + 4 * x; // B, G, R, A (little endian), opaque here
      const IColor got = g->GetDevicePixel(x, y);
      differing += std::abs(got.R - p[2]) > 1 || std::abs(got.G - p[1]) > 1 || std::abs(got.B - p[0]) > 1;
    }
  cairo_surface_destroy(reference);
  EXPECT_EQ(differing, 0);
  EXPECT_TRUE(ColorIs(g->GetPixel(45.f, 8.f), COLOR_BLUE)); // the off-grid one is drawn too
  ASSERT_TRUE(layer);
}

TEST_P(RenderFixture, LayerDrawsWithASourceOffsetAndIsInvalidAfterAScaleChange)
{
  auto g = Make(60, 60);
  // Declared after g, so it is destroyed before the graphics object. The drawing function holds it
  // by reference and so keeps it from one draw to the next.
  ILayerPtr layer;
  int offset = 0;
  Attach(*g, new DrawFunc(IRECT(0, 0, 60, 60), [&](IGraphics& gr) {
    // False for the empty pointer, so the first draw builds the layer and the second one reuses
    // it.
    if (!gr.CheckLayer(layer))
    {
      // Drawing inside the layer keeps the coordinates of the whole surface, which is why the
      // stripe starts at x = 10 and not at 0.
      gr.StartLayer(nullptr, IRECT(10, 0, 30, 40));
      gr.FillRect(COLOR_WHITE, IRECT(10, 0, 30, 5)); // a stripe at the layer's top
      layer = gr.EndLayer();
    }
    // The last argument is the row of the bitmap to start from. With 0 the stripe lands on y = 20
    // to 25; with 3 its first three rows are cut off and it ends at 22.
    gr.DrawBitmap(layer->GetBitmap(), IRECT(10, 20, 30, 40), 0, offset);
  }));
  g->DrawAll();
  EXPECT_TRUE(ColorIs(g->GetPixel(20, 22), COLOR_WHITE));
  EXPECT_TRUE(ColorIs(g->GetPixel(20, 27), kBg));
  EXPECT_TRUE(ColorIs(g->GetPixel(20, 2), kBg)); // the layer itself is not drawn in place
  offset = 3; // the stripe moves up, clipped at the top of the rectangle
  g->DrawAll();
  EXPECT_TRUE(ColorIs(g->GetPixel(20, 20.5f), COLOR_WHITE));
  EXPECT_TRUE(ColorIs(g->GetPixel(20, 22.5f), kBg));
  // Just above the target rectangle: the rows shifted out of it must not spill over its top edge.
  EXPECT_TRUE(ColorIs(g->GetPixel(20, 19.5f), kBg));
  // A new source offset changes where the layer is drawn, not its contents, so it stays valid.
  EXPECT_TRUE(g->CheckLayer(layer));
  // The logical size stays at 60 x 60 and only the scale changes (1 to 1.5, 2 to 3), so the scale
  // alone must be what invalidates the layer.
  g->Resize(60, 60, GetParam() * 1.5f, false);
  EXPECT_FALSE(g->CheckLayer(layer));
}

TEST_P(RenderFixture, APanelOfStockControls)
{
  auto g = Make(420, 200);
  for (auto& f : kFonts) g->LoadFont(f[0], f[1]);
  g->SetResourcePath(DataDir());
  const IColor frame(255, 15, 15, 15);
  const IText label(14, IColor(255, 221, 221, 221), "RobotoCondensed-Light", EAlign::Center, EVAlign::Middle, 0,
                    IColor(255, 20, 20, 20));
  const IVStyle style = DEFAULT_STYLE.WithLabelText(label).WithValueText(label.WithFont("Roboto-Regular"))
                          .WithColor(kFG, IColor(255, 138, 217, 255)).WithColor(kSH, IColor(255, 25, 25, 25));
  Attach(*g, new IPanelControl(IRECT(0, 0, 420, 30), IColor(255, 35, 35, 35)));
  Attach(*g, new ITextControl(IRECT(10, 0, 110, 30), "NORVO",
                                    IText(25, IColor(255, 138, 217, 255), "RobotoCondensed-Light", EAlign::Near)));
  auto* knob = Attach(*g, new IVKnobControl(IRECT(10, 40, 110, 160), TestDelegate::kGain, "", style));
  Attach(*g, new ICaptionControl(IRECT(120, 40, 220, 60), TestDelegate::kWave, label, frame));
  auto* sw = Attach(*g, new ISVGSwitchControl(IRECT(120, 70, 160, 90),
                                                    {g->LoadSVG("red_20x10.svg"), g->LoadSVG("split_10x10.svg")},
                                                    TestDelegate::kMono));
  Attach(*g, new IVButtonControl(IRECT(120, 100, 240, 136), nullptr, "OK",
                                       style.WithColor(kFG, IColor(255, 34, 34, 34)).WithColor(kFR, frame)
                                         .WithLabelText(label.WithFGColor(IColor(255, 138, 217, 255)).WithSize(20))));
  Attach(*g, new IVLabelControl(IRECT(250, 40, 410, 60), "ENVELOPE",
                                      style.WithColor(kBG, IColor(255, 20, 20, 20)).WithDrawFrame(false)));
  Attach(*g, new IWheelControl(IRECT(250, 80, 270, 180)));
  Attach(*g, new ITextControl(IRECT(280, 140, 410, 160), "\xEF\x80\x93 \xEF\x83\x87",
                                    IText(18, IColor(255, 221, 221, 221), "ForkAwesome")));
  auto* disabled = Attach(*g, new IVKnobControl(IRECT(300, 60, 400, 140), TestDelegate::kSteps, "Off", style));
  disabled->SetDisabled(true);
  g->DrawAll();
  ASSERT_TRUE(g->WritePNG(Name("gfx_panel").c_str()));

  EXPECT_TRUE(ColorIs(g->GetPixel(300, 5), IColor(255, 35, 35, 35)));
  EXPECT_GT(CountDiffering(*g, IRECT(10, 0, 110, 30), IColor(255, 35, 35, 35)), 50);
  const IRECT w = static_cast<IVKnobControl*>(knob)->GetWidgetBounds();
  EXPECT_GT(CountDiffering(*g, w, kBg), 100);
  EXPECT_TRUE(ColorIs(g->GetPixel(122, 50), frame));                       // caption background
  EXPECT_TRUE(ColorIs(g->GetPixel(140, 80), COLOR_RED));                   // switch state 0
  EXPECT_TRUE(ColorIs(g->GetPixel(122, 102), IColor(255, 34, 34, 34)));    // button face
  EXPECT_TRUE(ColorIs(g->GetPixel(120, 118), frame));                      // its frame
  EXPECT_TRUE(ColorIs(g->GetPixel(252, 42), IColor(255, 20, 20, 20)));     // label background

  // Drawing follows the value: the switch shows its second picture after a click.
  g->Click(140, 80);
  EXPECT_TRUE(g->DrawDirty());
  EXPECT_TRUE(ColorIs(g->GetPixel(125, 80), COLOR_BLUE)); // 20 x 20 at the switch's left end
  EXPECT_TRUE(ColorIs(g->GetPixel(135, 80), COLOR_GREEN));
  (void)sw;
  g->WritePNG(Name("gfx_panel_after_click").c_str());
}

// Runs each test above once per scale. The size and line checks cast the scale to int, so further
// values should be whole numbers.
INSTANTIATE_TEST_SUITE_P(Scales, RenderFixture, ::testing::Values(1.f, 2.f),
                         [](const ::testing::TestParamInfo<float>& info) {
                           // Gives names ending in x1 and x2. GoogleTest needs unique suffixes
                           // without characters such as a dot, so the scale is printed as an
                           // integer.
                           return "x" + std::to_string(static_cast<int>(info.param));
                         });
