// The Norvo bundle's own editor in a host on a private Xvfb display: norvo-host loads
// Norvo.vst3, attaches the editor in a real X11 window and takes screenshots, which stay in
// the build folder. Exits with 77 (skipped) when Xvfb is not installed.

#include <cairo.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "PopupMenuWindow.h"
#include "TempDir.h"
#include "XvfbDisplay.h"

namespace fs = std::filesystem;
using iplug::igraphics::PopupMenuMetrics;

namespace
{
struct Pixel
{
  int r, g, b;
};

// Owns a cairo surface loaded from a PNG. Cairo reports a missing or broken file through the
// surface's status and not through a null pointer, so check Ok() before reading sizes or pixels.
class Picture
{
public:
  explicit Picture(const std::string& path) : mSurface(cairo_image_surface_create_from_png(path.c_str())) {}
  ~Picture() { cairo_surface_destroy(mSurface); }
  bool Ok() const { return cairo_surface_status(mSurface) == CAIRO_STATUS_SUCCESS; }
  int Width() const { return cairo_image_surface_get_width(mSurface); }
  int Height() const { return cairo_image_surface_get_height(mSurface); }
  // x and y are device pixels and are not checked against the picture's size.
  Pixel At(int x, int y) const
  {
    // Rows are stride bytes apart, which may be more than four times the width. Each pixel is one
    // native-endian 32-bit word with red in bits 16 to 23, so 0xFF232323 reads as 35, 35, 35.
    const unsigned char* d = cairo_image_surface_get_data(mSurface) + y * cairo_image_surface_get_stride(mSurface) + x * 4;
    const uint32_t v = *reinterpret_cast<const uint32_t*>(d);
    return {int((v >> 16) & 255), int((v >> 8) & 255), int(v & 255)};
  }

private:
  cairo_surface_t* mSurface;
};

class NorvoEditorInHost : public ::testing::Test
{
protected:
  void SetUp() override
  {
    mSettings = fs::path(mRoot.Path()) / "Norvo";
    fs::create_directories(mSettings);
    // The editor runs in the norvo-host process, so the folder is handed over through the
    // environment and must be set before Host() is called.
    setenv("NORVO_SETTINGS_DIR", mSettings.c_str(), 1);
  }
  void TearDown() override
  {
    unsetenv("NORVO_SETTINGS_DIR");
  }

  void WriteSettings(const char* scale, bool keyboard)
  {
    // Replaces the whole file. The temporary stream closes at the end of the statement, so the
    // settings are on disk before the next Host() call. WriteSettings("1.25", false) writes
    // scale=1.25 and showkeyboard=0.
    std::ofstream(mSettings / "settings.ini") << "[settings]\nscale=" << scale << "\nshowkeyboard=" << (keyboard ? 1 : 0)
                                              << "\n";
  }

  /** norvo-host editor with args; its output lines. */
  std::vector<std::string> Host(std::vector<std::string> args, int& rc)
  {
    // The options after these three are steps that the tool carries out in the order given, so the
    // order in args is part of each test.
    args.insert(args.begin(), {NORVO_HOST_TOOL, "editor", NORVO_BUNDLE});
    std::string out;
    rc = iplug::igraphics::RunProgram(args, out);
    std::vector<std::string> lines;
    std::stringstream s(out);
    for (std::string line; std::getline(s, line);)
      lines.push_back(line);
    return lines;
  }

  static bool Has(const std::vector<std::string>& lines, const std::string& line)
  {
    // Compares whole lines: "size 1011 718" is not found in "size 1011 7180".
    for (const auto& l : lines)
      if (l == line)
        return true;
    return false;
  }

  /** The output levels in dBFS that norvo-host --audio printed after each step. */
  static std::vector<double> Levels(const std::vector<std::string>& lines)
  {
    std::vector<double> levels;
    for (const auto& l : lines)
      if (l.rfind("level ", 0) == 0)
        levels.push_back(std::stod(l.substr(6)));
    return levels;
  }

  static std::string Text(const std::vector<std::string>& lines)
  {
    std::string t;
    for (const auto& l : lines)
      t += l + "\n";
    return t;
  }

  TempDir mRoot;
  fs::path mSettings;
};

void ExpectNear(const Pixel& p, int r, int g, int b, const char* what)
{
  // Adds the probe's name to the failures below, since the three colour checks alone would not
  // tell which point was wrong.
  SCOPED_TRACE(what);
  EXPECT_NEAR(p.r, r, 3);
  EXPECT_NEAR(p.g, g, 3);
  EXPECT_NEAR(p.b, b, 3);
}

// Points in editor pixels at scale 1, read from a screenshot at scale s.
void ProbeEditor(const Picture& shot, float s)
{
  // Reads the middle of the block of device pixels that one editor pixel covers, away from its
  // blended edges: (250, 15) is read at (250, 15) at scale 1 and at (501, 31) at scale 2.
  auto at = [&](int x, int y) { return shot.At(int(x * s + s / 2), int(y * s + s / 2)); };
  ExpectNear(at(250, 15), 35, 35, 35, "top bar");
  ExpectNear(at(360, 26), 15, 15, 15, "preset bar");
  ExpectNear(at(14, 44), 15, 15, 15, "caption band of the operator frame");
  ExpectNear(at(300, 160), 50, 50, 50, "inside the operator frame, between its controls");
  ExpectNear(at(780, 648), 50, 50, 50, "the keyboard strip's frame");
  // The background between the frames: lighter at the top than at the bottom.
  const Pixel top = at(5, 32), bottom = at(5, 716);
  EXPECT_NEAR(top.r, 102, 4);
  EXPECT_NEAR(bottom.r, 75, 4);
  // The captions and the preset name draw light text somewhere over their bands.
  int light = 0;
  for (int x = 200; x < 300; ++x)
    light += at(x, 52).r > 150;
  EXPECT_GT(light, 5) << "the OPERATOR caption";
}
} // namespace

TEST_F(NorvoEditorInHost, OpensAt100PercentAndTheScreenshotShowsTheTopSection)
{
  const std::string shot = std::string(NORVO_SHOT_DIR) + "/norvo-editor-100.png";
  // Removes the picture of an earlier run, so that a run that writes none fails at Ok() instead of
  // passing on old pixels.
  fs::remove(shot);
  int rc = -1;
  const auto lines = Host({"--run", "300", "--shot", shot, "--size"}, rc);
  ASSERT_EQ(rc, 0) << Text(lines);
  EXPECT_TRUE(Has(lines, "attached 1011 718")) << Text(lines);
  EXPECT_TRUE(Has(lines, "size 1011 718")) << Text(lines);

  const Picture picture(shot);
  ASSERT_TRUE(picture.Ok());
  ASSERT_EQ(picture.Width(), 1011);
  ASSERT_EQ(picture.Height(), 718);
  ProbeEditor(picture, 1.f);
}

TEST_F(NorvoEditorInHost, OpensAtTheStoredScaleOf200Percent)
{
  // The scale is stored before the host starts, so the editor must attach at twice 1011 x 718
  // straight away, with no resize step.
  WriteSettings("2", true);
  const std::string shot = std::string(NORVO_SHOT_DIR) + "/norvo-editor-200.png";
  fs::remove(shot);
  int rc = -1;
  const auto lines = Host({"--run", "300", "--shot", shot}, rc);
  ASSERT_EQ(rc, 0) << Text(lines);
  EXPECT_TRUE(Has(lines, "attached 2022 1436")) << Text(lines);

  const Picture picture(shot);
  ASSERT_TRUE(picture.Ok());
  ASSERT_EQ(picture.Width(), 2022);
  ASSERT_EQ(picture.Height(), 1436);
  ProbeEditor(picture, 2.f);
}

TEST_F(NorvoEditorInHost, OtherSizesAndWithoutTheStripTheScreenshotsStayInTheBuildFolder)
{
  struct Case
  {
    const char* scale;
    bool keyboard;
    const char* name;
    int width, height;
  };
  // The sizes are 1011 x 718, or 1011 x 631 without the strip, times the scale and rounded: 1.25
  // gives 1263.75 and 897.5, hence 1264 x 898, and 631 becomes 788.75, hence 789.
  const Case cases[] = {
    {"1.25", true, "norvo-editor-125.png", 1264, 898},
    {"1.25", false, "norvo-editor-125-no-keyboard.png", 1264, 789},
    {"2", false, "norvo-editor-200-no-keyboard.png", 2022, 1262},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    WriteSettings(c.scale, c.keyboard);
    const std::string shot = std::string(NORVO_SHOT_DIR) + "/" + c.name;
    fs::remove(shot);
    int rc = -1;
    const auto lines = Host({"--run", "300", "--shot", shot}, rc);
    ASSERT_EQ(rc, 0) << Text(lines);
    const Picture picture(shot);
    ASSERT_TRUE(picture.Ok());
    EXPECT_EQ(picture.Width(), c.width);
    EXPECT_EQ(picture.Height(), c.height);
  }
}

TEST_F(NorvoEditorInHost, WithoutTheKeyboardStripTheEditorIs631High)
{
  WriteSettings("1", false);
  const std::string shot = std::string(NORVO_SHOT_DIR) + "/norvo-editor-100-no-keyboard.png";
  fs::remove(shot);
  int rc = -1;
  const auto lines = Host({"--run", "300", "--size", "--shot", shot}, rc);
  ASSERT_EQ(rc, 0) << Text(lines);
  EXPECT_TRUE(Has(lines, "size 1011 631")) << Text(lines);

  const Picture picture(shot);
  ASSERT_TRUE(picture.Ok());
  ASSERT_EQ(picture.Height(), 631);
  // The bottom row is the background below the last sections, not the strip's frame.
  const Pixel bottom = picture.At(800, 630);
  // The strip's frame is 50 and the background about 75 at its darkest, so 60 tells them apart.
  EXPECT_GT(bottom.r, 60);
}

TEST_F(NorvoEditorInHost, TheSizeMenuResizesTheHostWindowAndAReopenedEditorKeepsIt)
{
  // After a hundred openings and closings: the cog opens the main menu, hovering "UI Size"
  // (three items and two separators above it) opens the sizes, "125%" is the fifth.
  auto item = [](int i, int separatorsAbove) {
    const float y = PopupMenuMetrics::kPadding + PopupMenuMetrics::kItemHeight * i +
                    PopupMenuMetrics::kSeparatorHeight * separatorsAbove + PopupMenuMetrics::kItemHeight / 2.f;
    return "40," + std::to_string(int(y));
  };
  int rc = -1;
  // The second popup click goes to the submenu that the first one opened. One --size stands before
  // --reopen and one after it, so the same size line has to appear twice.
  const auto lines = Host({"--cycles", "100", "--click", "988,15", "--popup-click", item(3, 2), "--popup-click",
                           item(4, 0), "--size", "--reopen", "--size"},
                          rc);
  ASSERT_EQ(rc, 0) << Text(lines);
  EXPECT_TRUE(Has(lines, "cycles 100")) << Text(lines);
  EXPECT_TRUE(Has(lines, "resize 1264 898")) << Text(lines);
  int sized = 0;
  for (const auto& l : lines)
    sized += l == "size 1264 898";
  EXPECT_EQ(sized, 2) << "the reopened editor keeps 125 %: " << Text(lines);
}

// The preset name's menu opens below the name field (379,3)-(631,27), its items from the top of that window.
TEST_F(NorvoEditorInHost, EveryPresetNameOfTheMenuIsDrawnEvenAfterAMalformedOne)
{
  const fs::path presets = mSettings / "Presets";
  fs::create_directories(presets);
  // The second name holds the bytes FF and FE, which are never valid in UTF-8. The files must
  // exist before the host starts, as the menu lists what it finds in the folder.
  for (const char* name : {"Alpha", "Bad\xff\xfe", "Beta", "Gamma", "Zeta"})
    std::ofstream(presets / (std::string(name) + ".preset")) << "{}";
  const std::string shot = std::string(NORVO_SHOT_DIR) + "/norvo-editor-preset-menu.png";
  fs::remove(shot);
  int rc = -1;
  // The picture is taken between the click that opens the menu and the popup click, while the menu
  // is still up.
  const auto lines = Host({"--click", "505,15", "--shot", shot, "--popup-click", "1,1"}, rc);
  ASSERT_EQ(rc, 0) << Text(lines);
  const Picture picture(shot);
  ASSERT_TRUE(picture.Ok());
  // Each row holds light text pixels over the dark menu, the malformed name's row included.
  for (int row = 0; row < 5; ++row)
  {
    // The menu's window starts at y 27, the lower edge of the name field, so row 0 begins one
    // padding below that.
    const int top = 27 + int(PopupMenuMetrics::kPadding + PopupMenuMetrics::kItemHeight * row);
    int light = 0;
    for (int y = top + 4; y < top + int(PopupMenuMetrics::kItemHeight) - 4; ++y)
      for (int x = 379 + int(PopupMenuMetrics::kCheckWidth); x < 379 + 100; ++x)
        light += picture.At(x, y).g > 150;
    EXPECT_GT(light, 10) << "row " << row;
  }
}

TEST_F(NorvoEditorInHost, ThePresetNameOpensNoMenuWithoutPresets)
{
  fs::create_directories(mSettings / "Presets");
  int rc = -1;
  // The second pair of clicks is the control: it shows that "popup none" comes from the empty
  // preset list and not from clicks that fail to reach the editor.
  const auto lines = Host({"--click", "505,15", "--popup-click", "1,1", "--click", "988,15", "--popup-click", "1,1"},
                          rc);
  ASSERT_EQ(rc, 0) << Text(lines);
  std::vector<std::string> popups;
  for (const auto& l : lines)
    if (l.rfind("popup ", 0) == 0)
      popups.push_back(l);
  ASSERT_EQ(popups.size(), 2u) << Text(lines);
  EXPECT_EQ(popups[0], "popup none") << Text(lines);
  EXPECT_NE(popups[1], "popup none") << "the main menu still opens: " << Text(lines);
}

TEST_F(NorvoEditorInHost, TheMainMenuAndItsSizesStayOverTheWindow)
{
  // The cog's menu opens at (978, 30); hovering "UI Size" (three items, two separators above) opens the sizes.
  const float sizeItemY = PopupMenuMetrics::kPadding + PopupMenuMetrics::kItemHeight * 3.5f +
                          PopupMenuMetrics::kSeparatorHeight * 2;
  const std::string shot = std::string(NORVO_SHOT_DIR) + "/norvo-editor-main-menu.png";
  fs::remove(shot);
  int rc = -1;
  const auto lines = Host({"--click", "988,15", "--popup-click", "40," + std::to_string(int(sizeItemY)), "--shot",
                           shot, "--popup-click", "1,1"},
                          rc);
  ASSERT_EQ(rc, 0) << Text(lines);
  std::vector<std::array<int, 4>> popups;
  for (const auto& l : lines)
  {
    std::array<int, 4> r{};
    // Keeps only lines with all four numbers, x, y, width and height; "popup none" matches none of
    // them and is left out.
    if (std::sscanf(l.c_str(), "popup %d %d %d %d", &r[0], &r[1], &r[2], &r[3]) == 4)
      popups.push_back(r);
  }
  ASSERT_EQ(popups.size(), 2u) << Text(lines);
  const auto& menu = popups[0];
  // The cog begins at x 978, so a menu wider than 33 pixels has to shift left to end within 1011.
  // The next check makes sure that it does not shift clear of the cog.
  EXPECT_LE(menu[0] + menu[2], 1011) << "the main menu ends at the window's right edge: " << Text(lines);
  EXPECT_GT(menu[0] + menu[2], 978) << "and still reaches under the cog";
  EXPECT_EQ(menu[1], 30);
  const auto& sizes = popups[1];
  EXPECT_LE(sizes[0] + sizes[2], menu[0]) << "the sizes open left of the main menu: " << Text(lines);
}

// Middle C, the 22nd white key of the keyboard at (88,631)-(641,706), at scale 1.
constexpr int kMiddleCX = int(88 + 21.5 * (641 - 88) / 36.0);

TEST_F(NorvoEditorInHost, AClickOnAKeyOfTheWindowSoundsANoteThatStopsAfterTheRelease)
{
  // Comes to 418: a white key is 553 / 36, about 15.4 pixels wide, and 21.5 of them right of x 88
  // is the middle of the 22nd. The y of 700 used below is just above the keys' lower edge at 706.
  const int keyX = kMiddleCX;
  int rc = -1;
  const auto lines = Host({"--audio", "--run", "300", "--click", std::to_string(keyX) + ",700", "--run", "500"}, rc);
  ASSERT_EQ(rc, 0) << Text(lines);
  const std::vector<double> levels = Levels(lines);
  // The three steps are the first run, the click and the second run; --audio is a mode and adds no
  // level.
  ASSERT_EQ(levels.size(), 3u) << "one level per step: " << Text(lines);
  EXPECT_LT(levels[0], -60.0) << "silent before the click: " << Text(lines);
  EXPECT_GT(levels[1], -60.0) << "the note sounds: " << Text(lines);
  EXPECT_LT(levels[2], -60.0) << "and stops after the release: " << Text(lines);
}

TEST_F(NorvoEditorInHost, ClosingTheEditorWhileAKeyIsHeldLeavesNoNoteHanging)
{
  const int keyX = kMiddleCX;
  int rc = -1;
  const auto lines =
    Host({"--audio", "--press", std::to_string(keyX) + ",700", "--run", "300", "--reopen", "--run", "500", "--release"},
         rc);
  ASSERT_EQ(rc, 0) << Text(lines);
  const std::vector<double> levels = Levels(lines);
  ASSERT_EQ(levels.size(), 5u) << Text(lines);
  EXPECT_GT(levels[1], -60.0) << "the held note sounds: " << Text(lines);
  EXPECT_LT(levels[3], -60.0) << "and ends with the editor: " << Text(lines);
}

TEST_F(NorvoEditorInHost, DraggingAnOperatorKnobEditsItsParameterForTheHost)
{
  // Operator A's PHASE knob, then operator D's after a click on D's tab: each drag edits its own
  // operator's phase (parameters 4 and 28) in one gesture.
  int rc = -1;
  // The first drag goes up by 50 pixels and the second by 25 from the same point. The click
  // between them brings up operator D's page, whose knob lies in the same place as A's.
  const auto lines = Host({"--drag", "235,98,235,48", "--click", "476,55", "--drag", "235,98,235,73"}, rc);
  ASSERT_EQ(rc, 0) << Text(lines);
  const auto param = [&lines](int id) {
    // The trailing space keeps "param 4 " from matching a line for parameter 42. If no line
    // matches, the result is -1, which fails the checks below.
    const std::string prefix = "param " + std::to_string(id) + " ";
    for (const auto& l : lines)
      if (l.rfind(prefix, 0) == 0)
        return std::atof(l.c_str() + prefix.size());
    return -1.0;
  };
  // The edit has to begin at 0, the phase before the drag.
  EXPECT_TRUE(Has(lines, "edit begin 4 0.000000")) << Text(lines);
  EXPECT_TRUE(Has(lines, "edit begin 28 0.000000")) << Text(lines);
  EXPECT_GT(param(4), 0.1) << Text(lines);
  EXPECT_GT(param(28), 0.03) << Text(lines);
  EXPECT_LT(param(28), param(4)) << "half the way, less phase";
}

// The screen is larger than the default 900 x 700, so that the 2022 x 1436 window of the 200 %
// test fits on it.
int main(int argc, char** argv) { return editortest::RunWithXvfb(argc, argv, 2200, 1600); }
