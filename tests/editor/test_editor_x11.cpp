// The editor in a host on a private Xvfb display: norvo-host plays the host (top-level window,
// frame with a run loop, attach, synthetic input through XTest, screenshots, removal) for the
// test instrument's editor. Exits with 77 (skipped) when Xvfb is not installed.

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "ProbePlug.h"
#include "PopupMenuWindow.h"
#include "XvfbDisplay.h"

namespace {

using iplug::igraphics::PopupMenuMetrics;
using iplug::igraphics::RunProgram;

using editortest::kScreenW;

struct HostRun {
  int rc = -1;
  std::vector<std::string> lines;

  bool Has(const std::string& line) const
  {
    for (const auto& l : lines)
      if (l == line)
        return true;
    return false;
  }
  // Lines starting with prefix.
  std::vector<std::string> With(const std::string& prefix) const
  {
    std::vector<std::string> out;
    for (const auto& l : lines)
      if (l.rfind(prefix, 0) == 0)
        out.push_back(l);
    return out;
  }
  // The value of "param ID VALUE", or -1.
  double Param(int id) const
  {
    for (const auto& l : With("param " + std::to_string(id) + " "))
      return std::atof(l.c_str() + l.rfind(' ') + 1);
    return -1.0;
  }
  std::string Text() const
  {
    std::string t;
    for (const auto& l : lines)
      t += l + "\n";
    return t;
  }
};

HostRun Host(std::vector<std::string> args)
{
  args.insert(args.begin(), {NORVO_HOST_TOOL, "editor", NORVO_EDITOR_BUNDLE});
  HostRun run;
  std::string out;
  run.rc = RunProgram(args, out);
  std::stringstream s(out);
  for (std::string line; std::getline(s, line);)
    run.lines.push_back(line);
  return run;
}

std::string At(float x, float y, float scale = 1.f)
{
  return std::to_string(int(x * scale)) + "," + std::to_string(int(y * scale));
}

// Centre of item i of a menu without separators above it, inside its window.
std::string MenuItem(int i, int separatorsAbove = 0, float scale = 1.f)
{
  const float y = PopupMenuMetrics::kPadding + PopupMenuMetrics::kItemHeight * i +
                  PopupMenuMetrics::kSeparatorHeight * separatorsAbove + PopupMenuMetrics::kItemHeight / 2.f;
  return At(40.f, y, scale);
}

const float* kKnob = ProbePlug::kKnob;
const float kKnobX = (kKnob[0] + kKnob[2]) / 2.f, kKnobY = (kKnob[1] + kKnob[3]) / 2.f;
const std::string kMenuButton = At((ProbePlug::kMenuButton[0] + ProbePlug::kMenuButton[2]) / 2.f,
                                   (ProbePlug::kMenuButton[1] + ProbePlug::kMenuButton[3]) / 2.f);

struct Pixel {
  int r, g, b;
};

Pixel PixelAt(cairo_surface_t* s, int x, int y)
{
  const unsigned char* d = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s) + x * 4;
  const uint32_t v = *reinterpret_cast<const uint32_t*>(d);
  return {int((v >> 16) & 255), int((v >> 8) & 255), int(v & 255)};
}

} // namespace

TEST(EditorInHost, OpensAtItsSizeAndTheScreenshotShowsIt)
{
  const std::string shot = std::string(NORVO_SHOT_DIR) + "/editor-x11.png";
  std::filesystem::remove(shot);
  const HostRun run = Host({"--run", "300", "--shot", shot, "--size", "--check", "1000,50"});
  ASSERT_EQ(run.rc, 0) << run.Text();
  EXPECT_TRUE(run.Has("attached 400 300")) << run.Text();
  EXPECT_TRUE(run.Has("shot " + shot + " 400 300")) << run.Text();
  EXPECT_TRUE(run.Has("size 400 300"));
  EXPECT_TRUE(run.Has("constraint 400 300")) << "only the editor's own size fits";
  EXPECT_TRUE(run.With("edit ").empty()) << "opening edits nothing";

  cairo_surface_t* png = cairo_image_surface_create_from_png(shot.c_str());
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  ASSERT_EQ(cairo_image_surface_get_width(png), 400);
  // The background's gradient: light blue at the top, dark at the bottom.
  const Pixel top = PixelAt(png, 200, 2), bottom = PixelAt(png, 200, 297);
  EXPECT_NEAR(top.b, 140, 6);
  EXPECT_NEAR(bottom.b, 50, 6);
  EXPECT_GT(top.b, bottom.b);
  // Something other than the background is drawn over the knob's and the button's places.
  int differing = 0;
  for (int y = int(kKnob[1]); y < int(kKnob[3]); y += 4)
    for (int x = int(kKnob[0]); x < int(kKnob[2]); x += 4)
    {
      const Pixel p = PixelAt(png, x, y), bg = PixelAt(png, 5, y);
      differing += std::abs(p.r - bg.r) + std::abs(p.g - bg.g) + std::abs(p.b - bg.b) > 30;
    }
  EXPECT_GT(differing, 20);
  cairo_surface_destroy(png);
}

TEST(EditorInHost, DraggingTheKnobEditsItsParameterInOneGesture)
{
  const HostRun plain = Host({"--drag", At(kKnobX, kKnobY) + "," + At(kKnobX, kKnobY - 50)});
  ASSERT_EQ(plain.rc, 0) << plain.Text();
  const auto edits = plain.With("edit ");
  ASSERT_GE(edits.size(), 3u) << plain.Text();
  EXPECT_EQ(edits.front(), "edit begin " + std::to_string(ProbePlug::kLevel) + " 0.000000");
  EXPECT_EQ(edits.back(), "edit end " + std::to_string(ProbePlug::kLevel) + " 0.000000");
  EXPECT_EQ(plain.With("edit begin").size(), 1u);
  EXPECT_GT(plain.Param(ProbePlug::kLevel), 0.55) << plain.Text();

  // Shift is the fine adjustment: the same way moves the knob less.
  const HostRun fine =
    Host({"--hold", "Shift_L", "--drag", At(kKnobX, kKnobY) + "," + At(kKnobX, kKnobY - 50), "--unhold", "Shift_L"});
  ASSERT_EQ(fine.rc, 0) << fine.Text();
  EXPECT_GT(fine.Param(ProbePlug::kLevel), 0.5);
  EXPECT_LT(fine.Param(ProbePlug::kLevel) - 0.5, (plain.Param(ProbePlug::kLevel) - 0.5) / 2.0) << fine.Text();

  // A double click (two presses close in the X server's time) sets the default back.
  const HostRun reset =
    Host({"--drag", At(kKnobX, kKnobY) + "," + At(kKnobX, kKnobY - 50), "--dblclick", At(kKnobX, kKnobY)});
  ASSERT_EQ(reset.rc, 0) << reset.Text();
  EXPECT_NEAR(reset.Param(ProbePlug::kLevel), 0.5, 1e-6) << reset.Text();
}

TEST(EditorInHost, AQuickDragEndsWhereThePointerWasReleasedEvenWithLaterMovesQueued)
{
  // The release and a move after it are queued behind the drag's last move: the knob must still get that move,
  // in the gesture of its own press.
  const HostRun flick = Host({"--flick", At(kKnobX, kKnobY) + "," + At(kKnobX, kKnobY - 50) + "," +
                                             At(kKnobX + 200, kKnobY + 100)});
  ASSERT_EQ(flick.rc, 0) << flick.Text();
  EXPECT_GT(flick.Param(ProbePlug::kLevel), 0.55) << flick.Text();
  EXPECT_EQ(flick.With("edit begin").size(), 1u) << flick.Text();
  EXPECT_EQ(flick.With("edit end").size(), 1u) << flick.Text();
}

TEST(EditorInHost, TheValueMenuOfACaptionSetsTheParameter)
{
  const std::string caption = At((ProbePlug::kCaption[0] + ProbePlug::kCaption[2]) / 2.f,
                                 (ProbePlug::kCaption[1] + ProbePlug::kCaption[3]) / 2.f);
  const HostRun run = Host({"--click", caption, "--popup-click", MenuItem(2), "--popup-click", "1,1"});
  ASSERT_EQ(run.rc, 0) << run.Text();
  ASSERT_EQ(run.With("popup ").size(), 2u) << run.Text();
  EXPECT_NE(run.With("popup ")[0], "popup none");
  EXPECT_EQ(run.With("popup ")[1], "popup none") << "the menu closes after the choice";
  EXPECT_NEAR(run.Param(ProbePlug::kShape), 2.0 / 3.0, 1e-6) << run.Text(); // "Square"
}

TEST(EditorInHost, MenusFollowTheKeyboardAndEscapeChoosesNothing)
{
  const HostRun chosen = Host({"--click", kMenuButton, "--key", "Down", "--key", "Return"});
  ASSERT_EQ(chosen.rc, 0) << chosen.Text();
  EXPECT_NEAR(chosen.Param(ProbePlug::kLevel), 1.0, 1e-6) << chosen.Text(); // "Set Level 100%"

  // Down, Down reaches "Size" over the separator; Right opens it, Down Down Return picks "150%".
  const HostRun sub = Host({"--click", kMenuButton, "--key", "Down", "--key", "Down", "--key", "Right", "--key",
                            "Down", "--key", "Return", "--size"});
  ASSERT_EQ(sub.rc, 0) << sub.Text();
  EXPECT_TRUE(sub.Has("size 600 450")) << sub.Text();

  const HostRun dismissed =
    Host({"--click", kMenuButton, "--key", "Down", "--key", "Escape", "--popup-click", "1,1", "--size"});
  ASSERT_EQ(dismissed.rc, 0) << dismissed.Text();
  EXPECT_TRUE(dismissed.Has("popup none")) << dismissed.Text();
  EXPECT_TRUE(dismissed.With("edit ").empty()) << dismissed.Text();
  EXPECT_TRUE(dismissed.Has("size 400 300"));

  // A click beside the menu dismisses it too.
  const HostRun outside = Host({"--click", kMenuButton, "--click", "5,290", "--popup-click", "1,1"});
  ASSERT_EQ(outside.rc, 0) << outside.Text();
  EXPECT_TRUE(outside.Has("popup none")) << outside.Text();
  EXPECT_TRUE(outside.With("edit ").empty());
}

TEST(EditorInHost, TheSizeMenuResizesThroughTheHostAndMenusStayOnScreen)
{
  // Hovering "Size" opens its submenu; the topmost menu window is then the submenu.
  const HostRun run = Host({"--click", kMenuButton, "--popup-click", MenuItem(1, 1), "--popup-click", MenuItem(2),
                            "--size", "--check", "10,10", "--click", At(355, 25, 2.f), "--popup-click", "1,1",
                            "--popup-click", MenuItem(2, 1, 2.f), "--size"});
  ASSERT_EQ(run.rc, 0) << run.Text();
  EXPECT_TRUE(run.Has("resize 800 600")) << run.Text();
  EXPECT_TRUE(run.Has("size 800 600"));
  EXPECT_TRUE(run.Has("constraint 800 600"));
  // At 200 % the menu would reach past the right edge of the 900-pixel screen: it is moved left.
  const auto popups = run.With("popup ");
  ASSERT_GE(popups.size(), 3u) << run.Text();
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_EQ(std::sscanf(popups[2].c_str(), "popup %d %d %d %d", &x, &y, &w, &h), 4) << run.Text();
  EXPECT_LE(x + w, kScreenW);
  EXPECT_LT(x, int(ProbePlug::kMenuButton[2] * 2.f)) << "shifted left of its anchor";
  EXPECT_GE(w, int(PopupMenuMetrics::kMinWidth * 2.f)) << "drawn at the editor's scale";
  // "Toggle Height" keeps the scale and changes the height only.
  EXPECT_TRUE(run.Has("resize 800 480")) << run.Text();
  EXPECT_TRUE(run.With("size ").back() == "size 800 480") << run.Text();
}

TEST(EditorInHost, TheHostsContentScaleIsAppliedOnce)
{
  const std::string start = At(kKnobX, kKnobY, 2.f);
  const std::string end = std::to_string(int(kKnobX * 2.f)) + "," + std::to_string(int(kKnobY * 2.f) - 50);
  const HostRun run = Host({"--scale", "2", "--size", "--drag", start + "," + end, "--click", At(355, 25, 2.f),
                            "--popup-click", MenuItem(2, 1, 2.f), "--size"});
  ASSERT_EQ(run.rc, 0) << run.Text();
  EXPECT_TRUE(run.Has("attached 800 600")) << run.Text();
  // 50 device pixels are 25 editor pixels: the knob moves as far as a 25-pixel drag at scale 1.
  const HostRun half = Host({"--drag", At(kKnobX, kKnobY) + "," + At(kKnobX, kKnobY - 25)});
  ASSERT_GT(half.Param(ProbePlug::kLevel), 0.5);
  EXPECT_NEAR(run.Param(ProbePlug::kLevel), half.Param(ProbePlug::kLevel), 0.02) << run.Text() << half.Text();
  EXPECT_TRUE(run.Has("resize 800 480")) << "the user's size stays 100 %: " << run.Text();
}

TEST(EditorInHost, OpeningAndClosingFiftyTimesWhileAudioRuns)
{
  const HostRun run = Host({"--audio", "--cycles", "50", "--drag",
                            At(kKnobX, kKnobY) + "," + At(kKnobX, kKnobY - 50), "--reopen", "--click", kMenuButton,
                            "--key", "Down", "--key", "Return"});
  ASSERT_EQ(run.rc, 0) << run.Text();
  EXPECT_TRUE(run.Has("cycles 50")) << run.Text();
  EXPECT_EQ(run.With("attached ").size(), 2u);
  EXPECT_NEAR(run.Param(ProbePlug::kLevel), 1.0, 1e-6) << "the reopened editor still edits: " << run.Text();
}

int main(int argc, char** argv) { return editortest::RunWithXvfb(argc, argv); }
