// Frame costs of the X11 back end on a private Xvfb: a full redraw of a window of knobs, one
// knob's partial redraw, and an idle event pass. Times include the X server's work (XSync).

#include <benchmark/benchmark.h>

#include <cstdio>

#include "IGraphicsLinux.h"
#include "IVKnobControl.h"
#include "XvfbDisplay.h"

#include <X11/Xlib.h>

using namespace iplug;
using namespace iplug::igraphics;

namespace {

constexpr int kKnobs = 40;

// An editor of 1011 x 718 with a gradient background and a grid of knobs, in a root-level window.
struct Editor {
  // The window, fonts, controls and first frame are set up here, outside the timed loops, so the
  // benchmarks measure only later frames.
  explicit Editor(float scale) : delegate(kKnobs), graphics(delegate, 1011, 718, 60, scale)
  {
    for (int i = 0; i < kKnobs; ++i)
      delegate.GetParam(i)->InitDouble("Knob", 50.0, 0.0, 100.0, 0.1, "%");
    graphics.SetResourcePath(NORVO_RESOURCES_DIR);
    graphics.LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
    IPattern gradient = IPattern::CreateLinearGradient(0.f, 0.f, 0.f, 718.f);
    gradient.AddStop(IColor(255, 60, 90, 140), 0.f);
    gradient.AddStop(IColor(255, 20, 30, 50), 1.f);
    graphics.AttachPanelBackground(gradient);
    for (int i = 0; i < kKnobs; ++i)
    {
      // Eight knobs to a row: knob 13 lands in column 5 of row 1, at x 610 and y 170. The last,
      // 39, ends at (950, 680), inside the 1011 x 718 editor.
      const float x = 10.f + 120.f * float(i % 8), y = 40.f + 130.f * float(i / 8);
      knobs.push_back(graphics.AttachControl(new IVKnobControl(IRECT(x, y, x + 100.f, y + 120.f), i, "Knob")));
    }
    display = XOpenDisplay(nullptr);
    // Large enough for the editor at scale 2, which is 2022 x 1436.
    parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 2100, 1500, 0, 0, 0);
    XMapWindow(display, parent);
    // OpenWindow gets only the window's id, not this connection, so the server must have handled
    // the create and map requests first.
    XSync(display, False);
    ok = graphics.OpenWindow(parent);
    graphics.OnFrame();
  }
  ~Editor()
  {
    // Goes before XDestroyWindow, because X destroys a window's children along with it.
    graphics.CloseWindow();
    XDestroyWindow(display, parent);
    XCloseDisplay(display);
  }
  void Frame()
  {
    graphics.OnFrame();
    // Waits until the server has worked through the requests; without it the time would cover
    // little more than queueing them.
    XSync(graphics.GetDisplay(), False);
  }

  IEditorDelegate delegate;
  IGraphicsLinux graphics;
  std::vector<IControl*> knobs;
  Display* display = nullptr;
  Window parent = 0;
  bool ok = false;
};

void BM_FullFrame(benchmark::State& state)
{
  Editor e(float(state.range(0)) / 100.f);
  if (!e.ok)
  {
    state.SkipWithError("no window");
    return;
  }
  for (auto _ : state)
  {
    e.graphics.SetAllControlsDirty();
    e.Frame();
  }
}
BENCHMARK(BM_FullFrame)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_OneKnobFrame(benchmark::State& state)
{
  Editor e(float(state.range(0)) / 100.f);
  if (!e.ok)
  {
    state.SkipWithError("no window");
    return;
  }
  double v = 0.0;
  for (auto _ : state)
  {
    // Runs from 0 to just above 0.9 in steps of 0.01 and then restarts, so the value differs in
    // every pass and the knob has something to redraw.
    v = v > 0.9 ? 0.0 : v + 0.01;
    e.knobs[13]->SetValueFromDelegate(v);
    e.Frame();
  }
}
BENCHMARK(BM_OneKnobFrame)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_IdleEventsAndFrame(benchmark::State& state)
{
  Editor e(1.f);
  for (auto _ : state)
  {
    e.graphics.ProcessEvents();
    e.graphics.OnFrame();
  }
}
BENCHMARK(BM_IdleEventsAndFrame)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
  if (!editortest::OnPath("Xvfb"))
  {
    std::printf("Xvfb is not installed: nothing measured\n");
    return 0;
  }
  void* held = nullptr;
  const pid_t xvfb = editortest::StartHeldXvfb(held);
  // Must come before the benchmarks run: it sets DISPLAY, which XOpenDisplay(nullptr) in Editor
  // reads.
  if (xvfb <= 0)
    return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  editortest::StopXvfb(xvfb, held);
  return 0;
}
