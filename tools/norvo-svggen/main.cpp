// norvo-svggen: draws the editor's pictures into a folder.
//
//   norvo-svggen --out <folder> --label-font <ttf> --symbol-font <ttf>
//
// Every picture of the table is written (each through a temporary file, so that an interrupted run never leaves a
// truncated picture behind), and SVG files in the folder that the table does not name are removed.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>

#include "OutlineFont.h"
#include "PictureTable.h"
#include "Pictures.h"

namespace fs = std::filesystem;
using namespace norvo::svggen;

namespace {

bool WriteFile(const fs::path& path, const std::string& text)
{
  const fs::path temp = path.string() + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << text;
    if (!out.flush()) return false;
  }
  std::error_code ec;
  fs::rename(temp, path, ec);
  if (ec) fs::remove(temp, ec);
  return !ec;
}

int Usage()
{
  std::fprintf(stderr, "usage: norvo-svggen --out <folder> --label-font <ttf> --symbol-font <ttf>\n");
  return 2;
}

} // namespace

int main(int argc, char** argv)
{
  std::string outDir, labelFontPath, symbolFontPath;
  for (int i = 1; i + 1 < argc; i += 2)
  {
    const std::string key = argv[i];
    if (key == "--out")
      outDir = argv[i + 1];
    else if (key == "--label-font")
      labelFontPath = argv[i + 1];
    else if (key == "--symbol-font")
      symbolFontPath = argv[i + 1];
    else
      return Usage();
  }
  if (outDir.empty() || labelFontPath.empty() || symbolFontPath.empty() || argc % 2 == 0) return Usage();

  const OutlineFont labelFont(labelFontPath), symbolFont(symbolFontPath);
  for (const OutlineFont* f : {&labelFont, &symbolFont})
    if (!f->IsValid())
    {
      std::fprintf(stderr, "norvo-svggen: cannot read the font %s\n", f->Path().c_str());
      return 1;
    }

  std::error_code ec;
  fs::create_directories(outDir, ec);
  if (ec)
  {
    std::fprintf(stderr, "norvo-svggen: cannot make %s: %s\n", outDir.c_str(), ec.message().c_str());
    return 1;
  }

  const PictureFonts fonts{labelFont, symbolFont};
  std::set<std::string> names;
  for (const PictureSpec& p : AllPictures())
  {
    names.insert(p.name);
    if (!WriteFile(fs::path(outDir) / p.name, DrawPicture(p, fonts)))
    {
      std::fprintf(stderr, "norvo-svggen: cannot write %s in %s\n", p.name.c_str(), outDir.c_str());
      return 1;
    }
  }
  for (const fs::directory_entry& e : fs::directory_iterator(outDir, ec))
    if (e.path().extension() == ".svg" && !names.count(e.path().filename().string())) fs::remove(e.path(), ec);

  std::printf("norvo-svggen: %zu pictures in %s\n", names.size(), outDir.c_str());
  return 0;
}
