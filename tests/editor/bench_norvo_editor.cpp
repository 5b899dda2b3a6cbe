// What the whole Norvo editor costs, drawn by the headless back end (the X11 back end draws the same
// way and adds the copy to the window, see bench_editor): opening it, a full redraw at 100 % and
// 200 %, the redraw after one knob moved, and an idle frame in which nothing changed.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "IGraphicsHeadless.h"
#include "Norvo.h"
#include "editor/EditorLayout.h"
#include "editor/EditorTags.h"

using namespace iplug;
using namespace iplug::igraphics;
namespace fs = std::filesystem;

namespace
{
// An instance whose settings live in a folder of their own, with the headless editor installed.
struct Instance
{
  Instance()
  {
    folder = (fs::temp_directory_path() / ("norvo-bench-editor-" + std::to_string(getpid()))).string();
    fs::create_directories(folder);
    ::setenv("NORVO_SETTINGS_DIR", folder.c_str(), 1);
    plug = std::make_unique<Norvo>(InstanceInfo{});
    EditorPlatform platform;
    platform.makeGraphics = [](IEditorDelegate& dlg, int w, int h, int fps, float scale) -> IGraphics* {
      auto* g = new IGraphicsHeadless(dlg, w, h, fps, scale);
      g->SetResourcePath(NORVO_BUNDLE_RESOURCES);
      return g;
    };
    platform.openDocument = [](const char*) { return false; };
    NorvoEditor::Install(*plug, platform);
  }
  ~Instance()
  {
    Close();
    plug.reset();
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  IGraphicsHeadless& Open(float scale)
  {
    Close();
    plug->mUIScale = scale;
    ui = dynamic_cast<IGraphicsHeadless*>(plug->mMakeGraphicsFunc());
    ui->OpenWindowForDelegate();
    plug->mLayoutFunc(ui);
    return *ui;
  }
  void Close()
  {
    if (!ui)
      return;
    ui->CloseWindowForDelegate();
    delete ui;
    ui = nullptr;
  }

  std::string folder;
  std::unique_ptr<Norvo> plug;
  IGraphicsHeadless* ui = nullptr;
};

Instance& TheInstance()
{
  static Instance instance;
  return instance;
}

void BM_OpenEditor(benchmark::State& state)
{
  Instance& inst = TheInstance();
  for (auto _ : state)
  {
    IGraphicsHeadless& g = inst.Open(1.f);
    g.DrawAll();
    inst.Close();
  }
  state.SetLabel("target <= 150 ms");
}
BENCHMARK(BM_OpenEditor)->Unit(benchmark::kMillisecond);

void BM_FullRedraw(benchmark::State& state)
{
  const float scale = static_cast<float>(state.range(0)) / 100.f;
  IGraphicsHeadless& g = TheInstance().Open(scale);
  for (auto _ : state)
    g.DrawAll();
  state.SetLabel(state.range(0) == 200 ? "target <= 16 ms" : "");
}
BENCHMARK(BM_FullRedraw)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_OneKnobRedraw(benchmark::State& state)
{
  IGraphicsHeadless& g = TheInstance().Open(2.f);
  g.DrawAll();
  IControl* knob = g.GetControlWithTag(kCtrlTagFilterCutoff);
  double v = 0.0;
  for (auto _ : state)
  {
    v = v > 0.9 ? 0.1 : v + 0.01;
    knob->SetValueFromDelegate(v);
    g.DrawDirty();
  }
  state.SetLabel("200 %, target <= 2 ms");
}
BENCHMARK(BM_OneKnobRedraw)->Unit(benchmark::kMicrosecond);

void BM_IdleFrame(benchmark::State& state)
{
  IGraphicsHeadless& g = TheInstance().Open(1.f);
  g.DrawAll();
  for (auto _ : state)
  {
    TheInstance().plug->OnIdle();
    benchmark::DoNotOptimize(g.DrawDirty());
  }
  state.SetLabel("one of 60 frames a second; target <= 1 % of a core = 167 us");
}
BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
