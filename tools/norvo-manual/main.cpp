// Draws the pictures of the user manual: the whole editor of a fresh instance through the headless
// back end, and one picture per section cut from it.
//
//   norvo-manual-shots --resources <folder with fonts and pictures> --out <folder>

#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "IGraphicsHeadless.h"
#include "Norvo.h"
#include "editor/EditorLayout.h"

using namespace iplug;
using namespace iplug::igraphics;
namespace fs = std::filesystem;

namespace
{
struct Section
{
  const char* file;
  int l, t, r, b;
};

// Each section with a little of the background around it.
constexpr Section kSections[] = {
  {"topbar.png", 0, 0, 1011, 36},          {"operator.png", 6, 36, 497, 331},
  {"algorithm-filter.png", 497, 36, 1005, 165}, {"modenv.png", 497, 165, 1005, 331},
  {"lfo-matrix.png", 6, 331, 569, 496},    {"waveform.png", 569, 331, 1005, 496},
  {"effects.png", 6, 496, 1005, 625},      {"keyboard.png", 0, 625, 1011, 718},
};

bool Crop(const std::string& from, const std::string& to, const Section& s, int scale)
{
  cairo_surface_t* whole = cairo_image_surface_create_from_png(from.c_str());
  if (cairo_surface_status(whole) != CAIRO_STATUS_SUCCESS)
    return false;
  const int w = (s.r - s.l) * scale, h = (s.b - s.t) * scale;
  cairo_surface_t* part = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(part);
  cairo_set_source_surface(cr, whole, -s.l * scale, -s.t * scale);
  cairo_paint(cr);
  cairo_destroy(cr);
  const bool ok = cairo_surface_write_to_png(part, to.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(part);
  cairo_surface_destroy(whole);
  return ok;
}
} // namespace

int main(int argc, char** argv)
{
  std::string resources, out;
  for (int i = 1; i + 1 < argc; i += 2)
  {
    if (!std::strcmp(argv[i], "--resources"))
      resources = argv[i + 1];
    else if (!std::strcmp(argv[i], "--out"))
      out = argv[i + 1];
  }
  if (resources.empty() || out.empty())
  {
    std::fprintf(stderr, "usage: norvo-manual-shots --resources <folder> --out <folder>\n");
    return 2;
  }
  fs::create_directories(out);
  // A settings folder of its own, so that the user's presets and settings stay out of the pictures.
  const fs::path home = fs::path(out) / "settings";
  fs::remove_all(home);
  fs::create_directories(home);
  ::setenv("NORVO_SETTINGS_DIR", home.c_str(), 1);

  const int scale = 2; // sharp in print
  auto plug = std::make_unique<Norvo>(InstanceInfo{});
  std::srand(7); // the random patch draws its algorithm from rand(): the same pictures on every build
  plug->RandomizePreset(20261231u); // a sound with some shape in its envelopes and waveform
  plug->mPresetName.Set("Random Patch");
  EditorPlatform platform;
  platform.makeGraphics = [&](IEditorDelegate& dlg, int w, int h, int fps, float) -> IGraphics* {
    auto* g = new IGraphicsHeadless(dlg, w, h, fps, static_cast<float>(scale));
    g->SetResourcePath(resources.c_str());
    return g;
  };
  platform.openDocument = [](const char*) { return false; };
  plug->mUIScale = static_cast<float>(scale);
  NorvoEditor::Install(*plug, platform);

  auto* g = dynamic_cast<IGraphicsHeadless*>(plug->mMakeGraphicsFunc());
  if (!g)
    return 1;
  g->OpenWindowForDelegate();
  plug->mLayoutFunc(g);
  g->DrawAll();
  const std::string whole = (fs::path(out) / "editor.png").string();
  bool ok = g->WritePNG(whole.c_str());
  g->CloseWindowForDelegate();
  delete g;
  for (const Section& s : kSections)
    ok = Crop(whole, (fs::path(out) / s.file).string(), s, scale) && ok;
  if (!ok)
    std::fprintf(stderr, "norvo-manual-shots: could not write the pictures into %s\n", out.c_str());
  return ok ? 0 : 1;
}
