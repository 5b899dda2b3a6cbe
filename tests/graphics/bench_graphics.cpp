// Frame cost of the headless renderer on an editor-sized window full of knobs and text.

#include <benchmark/benchmark.h>

#include "IPanelControl.h"
#include "ISVGSwitchControl.h"
#include "ITextControl.h"
#include "IVKnobControl.h"
#include "TestDelegate.h"

using namespace gfxtest;

namespace {

// Fills the window with 6 rows of 16 knobs. The last knob ends at x = 10 + 15 * 62 + 60 = 1000 and
// y = 40 + 5 * 110 + 100 = 690, so all of them lie inside the 1011 x 718 window the callers
// create.
void Populate(IGraphicsHeadless& g)
{
  g.SetResourcePath(ResourceDir());
  g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
  g.LoadFont("RobotoCondensed-Light", "RobotoCondensed-Light.ttf");
  g.AttachPanelBackground(IColor(255, 75, 75, 75));
  const IText label(14, IColor(255, 221, 221, 221), "RobotoCondensed-Light");
  const IVStyle style = DEFAULT_STYLE.WithLabelText(label).WithValueText(label.WithFont("Roboto-Regular"));
  for (int row = 0; row < 6; row++)
    for (int col = 0; col < 16; col++)
    {
      const IRECT r = IRECT::MakeXYWH(10.f + col * 62.f, 40.f + row * 110.f, 60.f, 100.f);
      g.AttachControl(new IVKnobControl(r, TestDelegate::kGain, "", style));
    }
  g.AttachControl(new ITextControl(IRECT(10, 0, 400, 30), "NORVO 1.4.0", label.WithSize(25)));
}

// The benchmark argument is the drawing scale. Fonts and controls are set up before the loop, so
// only DrawAll is timed.
void BM_DrawAllEditor(benchmark::State& state)
{
  TestDelegate dlg;
  IGraphicsHeadless g(dlg, 1011, 718, 60, static_cast<float>(state.range(0)));
  Populate(g);
  for (auto _ : state) g.DrawAll();
  state.SetLabel("96 knobs, scale " + std::to_string(state.range(0)));
}
BENCHMARK(BM_DrawAllEditor)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_RedrawOneKnob(benchmark::State& state)
{
  TestDelegate dlg;
  IGraphicsHeadless g(dlg, 1011, 718, 60, 1.f);
  Populate(g);
  // A full draw first clears what attaching left dirty, so the loop measures a single knob and not
  // the whole window.
  g.DrawAll();
  IControl* knob = g.GetControl(20);
  for (auto _ : state)
  {
    // The knob must be marked again on each pass, as DrawDirty would otherwise find nothing left
    // to draw.
    knob->SetDirty(false);
    g.DrawDirty();
  }
}
BENCHMARK(BM_RedrawOneKnob)->Unit(benchmark::kMicrosecond);

void BM_DrawSVG(benchmark::State& state)
{
  TestDelegate dlg;
  IGraphicsHeadless g(dlg, 100, 100);
  g.SetResourcePath(DataDir());
  // Loaded once outside the loop, so the timing covers drawing and not parsing.
  const ISVG svg = g.LoadSVG("ring_24x24.svg");
  for (int i = 0; i < 20; i++)
    g.AttachControl(new ISVGSwitchControl(IRECT::MakeXYWH(i % 4 * 25.f, i / 4 * 25.f, 24.f, 24.f), {svg, svg}));
  for (auto _ : state) g.DrawAll();
  state.SetLabel("20 pictures");
}
BENCHMARK(BM_DrawSVG)->Unit(benchmark::kMicrosecond);

void BM_MeasureText(benchmark::State& state)
{
  TestDelegate dlg;
  IGraphicsHeadless g(dlg, 100, 100);
  g.SetResourcePath(ResourceDir());
  g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
  const IText text(24, COLOR_WHITE, "Roboto-Regular");
  for (auto _ : state)
  {
    // A fresh rectangle gives each measurement the same starting box, and DoNotOptimize keeps the
    // unused result from being optimised away.
    IRECT r(0, 0, 277, 30);
    benchmark::DoNotOptimize(g.MeasureText(text, "Operator A Level Velocity", r));
  }
}
BENCHMARK(BM_MeasureText)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
