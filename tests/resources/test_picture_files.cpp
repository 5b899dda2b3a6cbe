// The generated picture files: exactly the names and sizes the editor loads, each readable by librsvg as the
// editor reads it, with labels as outlines, and showing what its name says.

#include <gtest/gtest.h>

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "PictureTable.h"

namespace fs = std::filesystem;
using namespace norvo::svggen;

namespace {

// The names and sizes written out here are held against the generator's own table, AllPictures,
// and then against the files on disk. The pixel tests draw a file through Render, ask Ok before
// they read any pixel, and compare colours with kAccents within a tolerance. One test runs the
// generator program itself, in a scratch folder, so the folder given by Dir is only read. The last
// test writes a sheet for viewing.
struct Expected
{
  std::string name;
  int w, h;
  bool operator<(const Expected& o) const { return name < o.name; }
};

// Indexed by operator: A is yellow, B lilac, C green, D pink. The first four rows of kAccents
// follow the same order.
const char* kColours[4] = {"yellow", "lilac", "green", "pink"};

// The names as the editor's layout loads them, written out from its naming rules.
std::vector<Expected> EditorNames()
{
  std::vector<Expected> e;
  // Adds both states of one switch: "mpe", "off", "on", "_36x18" gives button_mpe_off_36x18.svg
  // and button_mpe_on_36x18.svg. Which state comes first has no effect, as the list is sorted or
  // looked up by name.
  const auto pair = [&](const std::string& stem, const char* first, const char* second, const std::string& tail, int w,
                        int h) {
    e.push_back({"button_" + stem + "_" + first + tail + ".svg", w, h});
    e.push_back({"button_" + stem + "_" + second + tail + ".svg", w, h});
  };
  pair("mpe", "off", "on", "_36x18", 36, 18);
  const char* letters[4] = {"A", "B", "C", "D"};
  for (int op = 0; op < 4; ++op) pair(letters[op], "on", "off", std::string("_") + kColours[op] + "_26x18", 26, 18);
  const char* shapes[15] = {"sine", "saw", "square", "tri", "tx2",  "tx3",  "tx4", "tx5",
                            "tx6",  "tx7", "tx8",    "tx9", "tx10", "tx11", "tx12"};
  // 4 colours, plain and inverted, 15 shapes: 120 files.
  for (const char* c : kColours)
    for (const char* inv : {"", "_inv"})
      for (const char* s : shapes) e.push_back({std::string("wave_") + s + "_" + c + inv + "_80x30.svg", 80, 30});
  for (const char* s : {"sine", "saw", "square", "tri", "sh", "perlin"})
    e.push_back({std::string("wave_") + s + "_80x30.svg", 80, 30});
  for (const char* c : kColours) pair("inv", "off", "on", std::string("_") + c + "_20x14", 20, 14);
  // Each stem has one pair without a colour and four with one, so 2 stems x 5 pairs x 2 states
  // make 20 files.
  for (const char* stem : {"sus", "loop"})
  {
    pair(stem, "on", "off", "_26x14", 26, 14);
    for (const char* c : kColours) pair(stem, "on", "off", std::string("_") + c + "_26x14", 26, 14);
  }
  pair("link", "off", "on", "_26x14", 26, 14);
  for (int a = 1; a <= 16; ++a)
  {
    char name[32];
    std::snprintf(name, sizeof name, "fm_alg_%02d.svg", a);
    e.push_back({name, 64, 70}); // the algorithm selector's picture area
  }
  pair("1", "on", "off", "_26x18", 26, 18);
  pair("2", "on", "off", "_26x18", 26, 18);
  pair("sync", "off", "on", "_26x14", 26, 14);
  pair("free", "off", "on", "_26x14", 26, 14);
  pair("1-4", "on", "off", "_26x18", 26, 18);
  pair("5-8", "on", "off", "_26x18", 26, 18);
  pair("I", "on", "off", "_26x26", 26, 26);
  pair("II", "on", "off", "_26x26", 26, 26);
  pair("delay", "on", "off", "_36x14", 36, 14);
  pair("reverb", "on", "off", "_36x14", 36, 14);
  pair("mono", "on", "off", "_30x14", 30, 14);
  pair("dac", "on", "off", "_30x14", 30, 14);
  return e;
}

std::string ReadText(const fs::path& p)
{
  // Read as binary, so that two files compare byte for byte. A file that can't be opened gives an
  // empty string.
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// ---- Rendering through librsvg, as the editor does -----------------------------------------------------------

struct Pixel
{
  int a, r, g, b; // un-premultiplied
};

// Draws one SVG file into a bitmap that it owns, hence no copying. If the file can't be loaded,
// the surface stays null and Ok is false; At reads the surface without a check, so call it only
// after Ok has returned true.
class Render
{
public:
  Render(const fs::path& file, double scale = 1.0)
  {
    GError* err = nullptr;
    RsvgHandle* h = rsvg_handle_new_from_file(file.c_str(), &err);
    if (err) g_error_free(err);
    if (!h) return;
    gdouble w = 0, hh = 0;
    rsvg_handle_get_intrinsic_size_in_pixels(h, &w, &hh);
    // The bitmap needs whole pixels, while the viewport below keeps the unrounded size, so the
    // drawing itself is scaled exactly.
    mW = static_cast<int>(std::lround(w * scale));
    mH = static_cast<int>(std::lround(hh * scale));
    mSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, mW, mH);
    cairo_t* cr = cairo_create(mSurface);
    RsvgRectangle viewport{0, 0, w * scale, hh * scale};
    mOk = rsvg_handle_render_document(h, cr, &viewport, &err) != FALSE;
    if (err) g_error_free(err);
    cairo_destroy(cr);
    // Cairo may hold back drawing; the flush completes it before At reads the memory directly.
    cairo_surface_flush(mSurface);
    g_object_unref(h);
  }
  ~Render()
  {
    if (mSurface) cairo_surface_destroy(mSurface);
  }
  Render(const Render&) = delete;
  Render& operator=(const Render&) = delete;

  bool Ok() const { return mOk; }
  int W() const { return mW; }
  int H() const { return mH; }

  // x and y must lie inside the bitmap, as nothing checks them. ARGB32 keeps each pixel as one
  // 32-bit number in the machine's byte order, with the colours already multiplied by alpha. The
  // division undoes that with rounding: alpha 128 and a stored 64 give (64 * 255 + 64) / 128 =
  // 128. A fully transparent pixel gives 0 for every colour.
  Pixel At(int x, int y) const
  {
    const unsigned char* data = cairo_image_surface_get_data(mSurface);
    // Rows may be padded, so the step from one row to the next is the stride and not 4 times the
    // width.
    const int stride = cairo_image_surface_get_stride(mSurface);
    uint32_t v;
    std::memcpy(&v, data + y * stride + x * 4, 4);
    const int a = (v >> 24) & 255;
    const auto un = [a](int c) { return a ? std::min(255, (c * 255 + a / 2) / a) : 0; };
    return {a, un((v >> 16) & 255), un((v >> 8) & 255), un(v & 255)};
  }

private:
  cairo_surface_t* mSurface = nullptr;
  int mW = 0, mH = 0;
  bool mOk = false;
};

// Alpha is left out of the comparison; callers that need an opaque pixel test it themselves.
bool Near(const Pixel& p, int r, int g, int b, int tolerance)
{
  return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance;
}

// Rows 0 to 3 are the operators' colours in the order of kColours; row 4 is the accent of pictures
// with no colour in their name.
const int kAccents[5][3] = {{250, 255, 175}, {230, 200, 255}, {200, 255, 200}, {255, 165, 187}, {138, 217, 255}};

fs::path Dir() { return fs::path(NORVO_PICTURES_DIR); }

} // namespace

TEST(PictureList, TheGeneratorDrawsExactlyTheNamesAndSizesTheEditorLoads)
{
  std::vector<Expected> expected = EditorNames();
  // Checks the handwritten list first, so that a slip in it isn't taken for a fault of the
  // generator.
  ASSERT_EQ(expected.size(), 206u);
  std::vector<Expected> drawn;
  std::map<std::string, int> perGroup;
  for (const PictureSpec& p : AllPictures())
  {
    drawn.push_back({p.name, p.width, p.height});
    ++perGroup[p.group];
  }
  std::sort(expected.begin(), expected.end());
  std::sort(drawn.begin(), drawn.end());
  // Fatal on purpose: the loop below indexes both lists with one counter.
  ASSERT_EQ(drawn.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i)
  {
    EXPECT_EQ(drawn[i].name, expected[i].name);
    EXPECT_EQ(drawn[i].w, expected[i].w) << expected[i].name;
    EXPECT_EQ(drawn[i].h, expected[i].h) << expected[i].name;
  }
  // The maps must be equal as a whole, so a renamed or additional group fails as well as a wrong
  // count. The counts add up to 206.
  const std::map<std::string, int> groups = {
    {"MPE switch", 2},       {"operator tabs", 8},          {"operator waveforms", 120},
    {"LFO waveforms", 6},    {"inverse switches", 8},       {"sustain and loop buttons", 20},
    {"operator link", 2},    {"algorithms", 16},            {"numbered tabs", 4},
    {"LFO sync and free", 4}, {"matrix pages", 4},          {"chorus stages", 4},
    {"delay and reverb tabs", 4}, {"mono and converter switches", 4}};
  EXPECT_EQ(perGroup, groups);
}

TEST(PictureFiles, EveryNameIsAValidSvgOfItsSizeWithOutlinedLabels)
{
  std::set<std::string> onDisk;
  for (const fs::directory_entry& e : fs::directory_iterator(Dir()))
    if (e.path().extension() == ".svg") onDisk.insert(e.path().filename().string());
  // With the lookup of each name below, this also rules out surplus files: 206 on disk, and all
  // 206 expected names among them.
  EXPECT_EQ(onDisk.size(), 206u);

  for (const Expected& e : EditorNames())
  {
    SCOPED_TRACE(e.name);
    const fs::path file = Dir() / e.name;
    ASSERT_TRUE(onDisk.count(e.name));
    GError* err = nullptr;
    RsvgHandle* h = rsvg_handle_new_from_file(file.c_str(), &err);
    ASSERT_NE(h, nullptr) << (err ? err->message : "");
    gdouble w = 0, hh = 0;
    EXPECT_TRUE(rsvg_handle_get_intrinsic_size_in_pixels(h, &w, &hh));
    EXPECT_EQ(w, e.w);
    EXPECT_EQ(hh, e.h);
    g_object_unref(h);

    // Text elements would be laid out with whatever fonts the system offers, images would be fetched from
    // elsewhere: the pictures hold neither.
    const std::string text = ReadText(file);
    EXPECT_EQ(text.find("<text"), std::string::npos);
    EXPECT_EQ(text.find("href"), std::string::npos);
    // The bare word catches attributes such as font-family as well as elements.
    EXPECT_EQ(text.find("font"), std::string::npos);
  }
}

TEST(PictureFiles, InvertedWavesAreTheMirrorImagesOfThePlainOnes)
{
  const char* shapes[15] = {"sine", "saw", "square", "tri", "tx2",  "tx3",  "tx4", "tx5",
                            "tx6",  "tx7", "tx8",    "tx9", "tx10", "tx11", "tx12"};
  for (int op = 0; op < 4; ++op)
    for (const char* s : shapes)
    {
      SCOPED_TRACE(std::string(s) + " " + kColours[op]);
      const Render plain(Dir() / (std::string("wave_") + s + "_" + kColours[op] + "_80x30.svg"));
      const Render inv(Dir() / (std::string("wave_") + s + "_" + kColours[op] + "_inv_80x30.svg"));
      ASSERT_TRUE(plain.Ok() && inv.Ok());
      // The axis is pixel row 15: row y mirrors onto row 30 - y.
      int worst = 0, inked = 0;
      // Row 0 is left out because its mirror would be row 30, one past the last row of a picture
      // 30 high. Row 1 is compared with row 29, and row 15 with itself.
      for (int y = 1; y < 30; ++y)
        for (int x = 0; x < 80; ++x)
        {
          worst = std::max(worst, std::abs(plain.At(x, y).a - inv.At(x, 30 - y).a));
          // Two empty pictures would mirror each other perfectly, so the pixels more than half
          // covered are counted too.
          inked += plain.At(x, y).a > 128;
        }
      // Out of 255: the mirrored edges may differ a little in their anti-aliasing.
      EXPECT_LE(worst, 24);
      EXPECT_GT(inked, 60) << "a wave is drawn";
    }
}

TEST(PictureFiles, WavesAreDrawnInTheirOperatorsColourAndStartUpwards)
{
  // A sine's first crest lies a quarter of the way along the drawn cycle (x 3 to 77): above the axis when plain,
  // below it when inverted.
  const int crestX = static_cast<int>(3 + 0.25 * 74);
  for (int op = 0; op < 5; ++op)
    for (bool inverted : {false, true})
    {
      const std::string name = op < 4 ? std::string("wave_sine_") + kColours[op] + (inverted ? "_inv" : "") + "_80x30.svg"
                                      : std::string("wave_sine_80x30.svg");
      // The fifth round is the sine without an operator colour, which has no inverted file.
      if (op == 4 && inverted) continue;
      SCOPED_TRACE(name);
      const Render r(Dir() / name);
      ASSERT_TRUE(r.Ok());
      // The row with the strongest alpha in this column is taken as the wave's line; on a tie the
      // upper row stays. The limits of 10 and 20 keep clear of the axis at row 15, so a flat line
      // fails both ways.
      int peakY = -1, peakA = 0;
      for (int y = 0; y < 30; ++y)
        if (r.At(crestX, y).a > peakA)
        {
          peakA = r.At(crestX, y).a;
          peakY = y;
        }
      ASSERT_GE(peakA, 150);
      EXPECT_TRUE(inverted ? peakY > 20 : peakY < 10) << peakY;
      EXPECT_TRUE(Near(r.At(crestX, peakY), kAccents[op][0], kAccents[op][1], kAccents[op][2], 6));
    }
}

TEST(PictureFiles, ButtonsShowTheirStateAndAccent)
{
  struct Case
  {
    std::string on, off;
    int accent; // index into kAccents
  };
  // One pair for each operator accent and several for the shared one, over different button sizes.
  const std::vector<Case> cases = {
    {"button_A_on_yellow_26x18.svg", "button_A_off_yellow_26x18.svg", 0},
    {"button_B_on_lilac_26x18.svg", "button_B_off_lilac_26x18.svg", 1},
    {"button_inv_on_green_20x14.svg", "button_inv_off_green_20x14.svg", 2},
    {"button_loop_on_pink_26x14.svg", "button_loop_off_pink_26x14.svg", 3},
    {"button_sus_on_26x14.svg", "button_sus_off_26x14.svg", 4},
    {"button_mpe_on_36x18.svg", "button_mpe_off_36x18.svg", 4},
    {"button_II_on_26x26.svg", "button_II_off_26x26.svg", 4},
    {"button_reverb_on_36x14.svg", "button_reverb_off_36x14.svg", 4},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.on);
    const Render on(Dir() / c.on), off(Dir() / c.off);
    ASSERT_TRUE(on.Ok() && off.Ok());
    const int* a = kAccents[c.accent];
    // Just inside the left edge, clear of the label: lit in the accent, or a dark face framed in a dimmer accent.
    const int midY = on.H() / 2;
    EXPECT_EQ(on.At(2, midY).a, 255);
    EXPECT_TRUE(Near(on.At(2, midY), a[0], a[1], a[2], 2));
    // The unlit face is the same dark grey whatever the accent.
    EXPECT_TRUE(Near(off.At(2, midY), 34, 34, 34, 2));
    const Pixel frame = off.At(0, midY);
    // The face sums to 3 * 34 = 102, so the frame has to reach more than 162 to count as visibly
    // brighter.
    EXPECT_GT(frame.r + frame.g + frame.b, 3 * 34 + 60);
    // Every corner pixel is cut by the rounding.
    EXPECT_LT(on.At(0, 0).a, 200);
    // The label darkens the lit face and lights the dark one somewhere in the middle.
    int dark = 0, light = 0;
    // The margins keep the frame of the unlit button out of the count, as its brighter pixels
    // could pass for a label.
    for (int y = 2; y < on.H() - 2; ++y)
      for (int x = 3; x < on.W() - 3; ++x)
      {
        const Pixel p = on.At(x, y), q = off.At(x, y);
        // Sums of the three channels: under 300 is dark, over 360 is light. A bare lit face in the
        // blue accent sums to 610 and a bare unlit one to 102, so neither adds to its own count;
        // only a label can.
        dark += p.r + p.g + p.b < 3 * 100;
        light += q.r + q.g + q.b > 3 * 120;
      }
    EXPECT_GT(dark, 4);
    EXPECT_GT(light, 4);
  }
}

TEST(PictureFiles, AlgorithmDiagramsShowAllFourOperatorsInTheirColours)
{
  for (int a = 1; a <= 16; ++a)
  {
    char name[32];
    std::snprintf(name, sizeof name, "fm_alg_%02d.svg", a);
    SCOPED_TRACE(name);
    const Render r(Dir() / name);
    ASSERT_TRUE(r.Ok());
    for (int op = 0; op < 4; ++op)
    {
      int count = 0;
      // Only fully opaque pixels count, which leaves out the blended edges whose colour is less
      // exact.
      for (int y = 0; y < r.H(); ++y)
        for (int x = 0; x < r.W(); ++x) count += r.At(x, y).a == 255 && Near(r.At(x, y), kAccents[op][0], kAccents[op][1], kAccents[op][2], 3);
      EXPECT_GT(count, 40) << "operator " << op;
    }
  }
}

TEST(PictureGenerator, ReplacesStalePicturesAndFailsWithoutItsFonts)
{
  // Emptied first, so that files left by an earlier run can't affect the count. The three files
  // then put in stand for a picture no longer in the table, a file that isn't a picture, and a
  // damaged copy of a current picture.
  const fs::path dir = fs::path(NORVO_TEST_OUTPUT_DIR) / "svggen-run";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "button_gone_on_26x14.svg") << "<svg/>";
  std::ofstream(dir / "notes.txt") << "kept";
  std::ofstream(dir / "fm_alg_01.svg") << "truncated <sv";

  const std::string exe = NORVO_SVGGEN_EXE;
  const std::string good = exe + " --out " + dir.string() + " --label-font " NORVO_SVGGEN_LABEL_FONT
                           " --symbol-font " NORVO_SVGGEN_SYMBOL_FONT " > /dev/null";
  ASSERT_EQ(std::system(good.c_str()), 0);
  int svgs = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) svgs += e.path().extension() == ".svg";
  // The full set and nothing more: a leftover picture would make it 207.
  EXPECT_EQ(svgs, 206);
  EXPECT_FALSE(fs::exists(dir / "button_gone_on_26x14.svg"));
  EXPECT_TRUE(fs::exists(dir / "notes.txt"));
  // Shows both that the damaged file was overwritten and that a second run gives the same bytes as
  // the picture under test.
  EXPECT_EQ(ReadText(dir / "fm_alg_01.svg"), ReadText(Dir() / "fm_alg_01.svg"));

  // Without a readable font it draws nothing and says so, leaving the folder as it was.
  const std::string before = ReadText(dir / "button_mpe_on_36x18.svg");
  const std::string bad = exe + " --out " + dir.string() + " --label-font " + (dir / "missing.ttf").string() +
                          " --symbol-font " NORVO_SVGGEN_SYMBOL_FONT " 2> /dev/null";
  EXPECT_NE(std::system(bad.c_str()), 0);
  EXPECT_EQ(ReadText(dir / "button_mpe_on_36x18.svg"), before);
  // An option without its value must also end in a failure status.
  EXPECT_NE(std::system((exe + " --out 2> /dev/null").c_str()), 0);
  fs::remove_all(dir);
}

// Not a check: a sheet of every picture at 100 % and 200 % on the editor's panel colour, for a person to look at.
TEST(PictureFiles, ContactSheetIsWritten)
{
  const std::vector<PictureSpec>& all = AllPictures();
  constexpr int kCellW = 2 * 80 + 20, kCellH = 2 * 70 + 12, kColumns = 12;
  // Division rounded up, so that a part-filled last row gets its space: (206 + 11) / 12 = 18 rows.
  const int rows = (static_cast<int>(all.size()) + kColumns - 1) / kColumns;
  cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kColumns * kCellW, rows * kCellH);
  cairo_t* cr = cairo_create(sheet);
  cairo_set_source_rgb(cr, 30 / 255.0, 30 / 255.0, 30 / 255.0);
  cairo_paint(cr);
  for (size_t i = 0; i < all.size(); ++i)
  {
    GError* err = nullptr;
    RsvgHandle* h = rsvg_handle_new_from_file((Dir() / all[i].name).c_str(), &err);
    if (err) g_error_free(err);
    ASSERT_NE(h, nullptr) << all[i].name;
    // Remainder and quotient give column and row: picture 13 lands in column 1 of row 1, at x 184
    // and y 156 with the margin of 4.
    const double x = static_cast<double>(i % kColumns) * kCellW + 4, y = static_cast<double>(i / kColumns) * kCellH + 4;
    const RsvgRectangle one{x, y, static_cast<double>(all[i].width), static_cast<double>(all[i].height)};
    // The larger copy is drawn anew from the SVG into a viewport twice the size, not enlarged from
    // pixels, so it shows what a 200 % display would.
    const RsvgRectangle two{x + all[i].width + 8, y, 2.0 * all[i].width, 2.0 * all[i].height};
    EXPECT_TRUE(rsvg_handle_render_document(h, cr, &one, nullptr));
    EXPECT_TRUE(rsvg_handle_render_document(h, cr, &two, nullptr));
    g_object_unref(h);
  }
  cairo_destroy(cr);
  const std::string out = (fs::path(NORVO_TEST_OUTPUT_DIR) / "pictures_contact_sheet.png").string();
  EXPECT_EQ(cairo_surface_write_to_png(sheet, out.c_str()), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(sheet);
}
