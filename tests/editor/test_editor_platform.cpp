// The X11 back end's parts that need no display: the dialog programs' arguments and answers,
// starting programs without a shell, the document opener, and where menus go on the screen.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "FileDialog.h"
#include "OpenDocument.h"
#include "PopupMenuWindow.h"
#include "TempDir.h"

using namespace iplug::igraphics;
namespace fs = std::filesystem;
using Args = std::vector<std::string>;

namespace {

// A folder whose fake helper programs are the only ones on PATH while the fixture lives.
class FakeTools : public ::testing::Test {
protected:
  // Points PATH at a bin folder inside the temporary folder and clears the FAKE_TOOL_ variables
  // that steer the helper. The environment belongs to the whole test process, so answers and exit
  // codes set by one test would otherwise reach the next.
  void SetUp() override
  {
    mDir = mTemp.Path();
    mLog = mDir / "log.txt";
    // Copied into a string before the setenv below, because that call may invalidate the pointer
    // getenv returned.
    if (const char* p = std::getenv("PATH")) mOldPath = p;
    setenv("PATH", (mDir / "bin").c_str(), 1);
    fs::create_directories(mDir / "bin");
    setenv("FAKE_TOOL_LOG", mLog.c_str(), 1);
    unsetenv("FAKE_TOOL_OUT");
    unsetenv("FAKE_TOOL_RC");
    unsetenv("FAKE_TOOL_QUESTION_RC");
    unsetenv("FAKE_TOOL_SLEEP_MS");
  }
  // Puts back PATH alone; the FAKE_TOOL_ variables keep their last values until the next SetUp
  // clears or resets them.
  void TearDown() override
  {
    setenv("PATH", mOldPath.c_str(), 1);
  }
  // One helper binary plays any program: the link's name is what PATH lookup finds and what the
  // tests expect as the first logged argument. create_symlink throws if the link exists, so
  // install a name once per test.
  void Install(const char* name) { fs::create_symlink(NORVO_FAKE_TOOL, mDir / "bin" / name); }
  // Every run's argument lists, in order.
  std::vector<Args> Runs() const
  {
    // The log holds one argument per line and a blank line after each run, so a list is always
    // open to receive the next argument. An empty argument, or one with a line break, would be
    // split here and must not be used in a logged run.
    std::vector<Args> runs(1);
    std::ifstream f(mLog);
    for (std::string line; std::getline(f, line);)
    {
      if (line.empty())
        runs.emplace_back();
      else
        runs.back().push_back(line);
    }
    // Drops the list opened after the last blank line: "zenity", "--question", "" reads as one run
    // plus an empty list. With no log file at all the single starting list goes, and the result is
    // empty.
    runs.pop_back();
    return runs;
  }
  // Joins the dialog logic to real child processes; the lambda leaves out RunProgram's optional
  // callback, so these runs are not observed while they wait.
  static std::string RunReal(const FileDialogRequest& r)
  {
    return RunFileDialog(r, [](const Args& argv, std::string& out) { return RunProgram(argv, out); });
  }

  TempDir mTemp;
  fs::path mDir, mLog;
  std::string mOldPath;
};

} // namespace

// ---- Dialog arguments ------------------------------------------------------------------------------------------------

TEST(FileDialogArgs, ZenityAndKDialogForEachMode)
{
  // One request with the complete argument list expected from each program. Whole vectors are
  // compared, so an extra, missing or reordered argument fails too.
  struct Case {
    EFileAction action;
    const char* ext;
    const char* folder;
    const char* name;
    Args zenity;
    Args kdialog;
  };
  // The two programs take filters in opposite order: zenity wants label, bar, pattern, and kdialog
  // wants pattern, bar, label. Only letters become bracket pairs, so "Mp3" gives [mM][pP]3. A
  // folder gets a closing slash unless it has one. With no folder zenity's --filename is left out,
  // but kdialog's start folder is positional and becomes ".".
  const Case cases[] = {
    // A file to open matches in any case: DX100.SYX and Mixed.Syx are banks as much as bank.syx.
    {EFileAction::Open, "syx", "/home/u/banks", "", {"zenity", "--file-selection", "--filename=/home/u/banks/",
                                                     "--file-filter=*.syx |*.[sS][yY][xX]"},
     {"kdialog", "--getopenfilename", "/home/u/banks/", "*.[sS][yY][xX] |*.syx"}},
    {EFileAction::Open, "Mp3", "/m", "", {"zenity", "--file-selection", "--filename=/m/",
                                          "--file-filter=*.Mp3 |*.[mM][pP]3"},
     {"kdialog", "--getopenfilename", "/m/", "*.[mM][pP]3 |*.Mp3"}},
    {EFileAction::Save, "preset", "/p/Presets/", "My Sound",
     {"zenity", "--file-selection", "--save", "--confirm-overwrite", "--filename=/p/Presets/My Sound",
      "--file-filter=*.preset"},
     {"kdialog", "--getsavefilename", "/p/Presets/My Sound", "*.preset"}},
    {EFileAction::Open, "", "", "", {"zenity", "--file-selection"}, {"kdialog", "--getopenfilename", "."}},
    // Names are arguments, never parsed: quotes, blanks and a leading dash stay as they are.
    {EFileAction::Save, "envelope", "/t", "-x \"; rm -rf ~",
     {"zenity", "--file-selection", "--save", "--confirm-overwrite", "--filename=/t/-x \"; rm -rf ~",
      "--file-filter=*.envelope"},
     {"kdialog", "--getsavefilename", "/t/-x \"; rm -rf ~", "*.envelope"}},
  };
  for (const auto& c : cases)
  {
    FileDialogRequest r{c.action, c.ext, c.folder, c.name};
    EXPECT_EQ(ZenityFileDialogArgs(r), c.zenity) << c.folder << " " << c.name;
    EXPECT_EQ(KDialogFileDialogArgs(r), c.kdialog) << c.folder << " " << c.name;
  }
}

// ---- Dialog answers through a scripted runner --------------------------------------------------------------------

TEST(FileDialogAnswers, PathsCancelAndMissingPrograms)
{
  struct Case {
    const char* what;
    EFileAction action;
    int zenityRc; // kProgramNotStarted: not installed
    const char* zenityOut;
    int kdialogRc;
    const char* kdialogOut;
    std::string expected;
    bool shown = true; // false: no dialog at all, which the caller must not take for a cancel
  };
  // In the "open cancelled" row kdialog would answer "/never", so an empty result shows that a
  // cancel in zenity ends the matter. Only kProgramNotStarted moves on to kdialog. In the last row
  // the name ".syx" counts as a stem without an extension, so another is appended.
  const Case cases[] = {
    {"open chosen", EFileAction::Open, 0, "/a/b.syx\n", 0, "", "/a/b.syx"},
    {"open cancelled", EFileAction::Open, 1, "", 0, "/never", ""},
    {"relative answer refused", EFileAction::Open, 0, "b.syx\n", 0, "", ""},
    {"only the first line", EFileAction::Open, 0, "/a/one\n/a/two\n", 0, "", "/a/one"},
    {"kdialog when no zenity", EFileAction::Open, kProgramNotStarted, "", 0, "/k/x.syx\n", "/k/x.syx"},
    {"kdialog cancelled", EFileAction::Open, kProgramNotStarted, "", 1, "", ""},
    {"no dialog program", EFileAction::Open, kProgramNotStarted, "", kProgramNotStarted, "", "", false},
    {"no dialog program to save", EFileAction::Save, kProgramNotStarted, "", kProgramNotStarted, "", "", false},
    {"save appends the extension", EFileAction::Save, 0, "/nowhere/norvo-test/Bright\n", 0, "",
     "/nowhere/norvo-test/Bright.syx"},
    {"save keeps the extension", EFileAction::Save, 0, "/nowhere/Bright.syx\n", 0, "", "/nowhere/Bright.syx"},
    {"a bare extension is a name", EFileAction::Save, 0, "/nowhere/.syx\n", 0, "", "/nowhere/.syx.syx"},
  };
  for (const auto& c : cases)
  {
    std::vector<Args> calls;
    auto run = [&](const Args& argv, std::string& out) {
      calls.push_back(argv);
      // The program name in argv[0] picks the scripted reply, so the same runner can serve both
      // attempts of one request.
      const bool zenity = argv[0] == "zenity";
      out = zenity ? c.zenityOut : c.kdialogOut;
      return zenity ? c.zenityRc : c.kdialogRc;
    };
    FileDialogRequest r{c.action, "syx", "/start", "Name"};
    // Starts as the opposite of the expected value, so the check below also fails if RunFileDialog
    // leaves the flag untouched.
    bool shown = !c.shown;
    EXPECT_EQ(RunFileDialog(r, run, &shown), c.expected) << c.what;
    EXPECT_EQ(shown, c.shown) << c.what;
    // An ASSERT, because calls[0] on an empty vector would be undefined behaviour.
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0][0], "zenity") << c.what;
  }
}

// The dialog returns "Pad", a file that does not exist, so its own overwrite check has nothing to
// ask about. Only after the extension is added does the name meet the existing Pad.preset, and
// RunFileDialog has to ask by itself.
TEST(FileDialogAnswers, SaveAsksBeforeReplacingAFileOnlyItsExtensionNames)
{
  TempDir temp;
  const fs::path dir = temp.Path();
  std::ofstream(dir / "Pad.preset") << "{}";

  // The value is the exit code of the question: 0 agrees to replace the file, 1 declines and must
  // give an empty path.
  for (int answer : {0, 1})
  {
    std::vector<Args> calls;
    auto run = [&](const Args& argv, std::string& out) {
      calls.push_back(argv);
      out = (dir / "Pad\n").string();
      // The first call is the file dialog and succeeds; the second is the question and returns the
      // answer under test.
      return calls.size() == 1 ? 0 : answer;
    };
    const std::string got = RunFileDialog({EFileAction::Save, "preset", dir.string(), "Pad"}, run);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1][0], "zenity");
    EXPECT_EQ(calls[1][1], "--question");
    // The question's last argument has to name the full path with the extension, since that is the
    // file at stake and not the one the user typed.
    EXPECT_NE(calls[1].back().find((dir / "Pad.preset").string()), std::string::npos);
    EXPECT_EQ(got, answer == 0 ? (dir / "Pad.preset").string() : "") << "answer " << answer;
  }
}

// ---- Real programs, found on PATH ----------------------------------------------------------------------------------

TEST_F(FakeTools, ZenityRunsWithTheArgumentListAndItsOutputIsTheAnswer)
{
  // Both programs are present, so the single logged run further down shows that kdialog is not
  // started once zenity has answered.
  Install("zenity");
  Install("kdialog");
  setenv("FAKE_TOOL_OUT", "/chosen/file.syx\n", 1);
  EXPECT_EQ(RunReal({EFileAction::Open, "syx", "/my folder", ""}), "/chosen/file.syx");
  const auto runs = Runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0],
            (Args{"zenity", "--file-selection", "--filename=/my folder/", "--file-filter=*.syx |*.[sS][yY][xX]"}));
}

// PATH holds only the fixture's bin folder, so zenity cannot start even on a machine that has it.
// The failed attempt leaves no log entry, which is why two requests give two runs.
TEST_F(FakeTools, KDialogStandsInWhenZenityIsMissing)
{
  Install("kdialog");
  setenv("FAKE_TOOL_OUT", "/k/Bass\n", 1);
  EXPECT_EQ(RunReal({EFileAction::Save, "preset", "/k", "Bass"}), "/k/Bass.preset");
  // An opened file is returned exactly as chosen: the upper-case extension is neither changed nor
  // followed by a second one.
  setenv("FAKE_TOOL_OUT", "/k/DX100.SYX\n", 1);
  EXPECT_EQ(RunReal({EFileAction::Open, "syx", "/k", ""}), "/k/DX100.SYX");
  const auto runs = Runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0], (Args{"kdialog", "--getsavefilename", "/k/Bass", "*.preset"}));
  EXPECT_EQ(runs[1], (Args{"kdialog", "--getopenfilename", "/k/", "*.[sS][yY][xX] |*.syx"}));
}

TEST_F(FakeTools, CancelAndNoProgramGiveAnEmptyPath)
{
  EXPECT_EQ(RunReal({EFileAction::Open, "syx", "/x", ""}), "");
  Install("zenity");
  setenv("FAKE_TOOL_OUT", "/x/y.syx\n", 1);
  // The program prints a path and still exits with 1; the exit code decides, and the printed path
  // is dropped.
  setenv("FAKE_TOOL_RC", "1", 1);
  EXPECT_EQ(RunReal({EFileAction::Open, "syx", "/x", ""}), "");
}

TEST_F(FakeTools, ReplacingAskedWithTheSameProgram)
{
  Install("zenity");
  std::ofstream(mDir / "Lead.preset") << "{}";
  // The path is a temporary, which is fine here because setenv copies the string.
  setenv("FAKE_TOOL_OUT", (mDir / "Lead\n").c_str(), 1);
  // Applies to the --question run only, so the file dialog itself still succeeds and the refusal
  // comes from the second step.
  setenv("FAKE_TOOL_QUESTION_RC", "1", 1);
  EXPECT_EQ(RunReal({EFileAction::Save, "preset", mDir.string(), "Lead"}), "");
  setenv("FAKE_TOOL_QUESTION_RC", "0", 1);
  EXPECT_EQ(RunReal({EFileAction::Save, "preset", mDir.string(), "Lead"}), (mDir / "Lead.preset").string());
  const auto runs = Runs();
  // Each save makes two runs, the dialog and then the question, so runs[1] is the first question.
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[1][1], "--question");
  std::ifstream f(mDir / "Lead.preset");
  std::string content((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "{}") << "the dialog itself never writes";
}

TEST_F(FakeTools, RunProgramKeepsCallingBackWhileTheProgramRuns)
{
  Install("sleeper");
  setenv("FAKE_TOOL_SLEEP_MS", "300", 1);
  setenv("FAKE_TOOL_OUT", "answer", 1);
  setenv("FAKE_TOOL_RC", "3", 1);
  std::string out;
  // Callbacks about 16 ms apart give some 18 calls in 300 ms; the limit of 8 leaves room for a
  // busy machine.
  int calls = 0;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(RunProgram({"sleeper", "a b", "'c'"}, out, [&] { calls++; }), 3);
  const auto waited = std::chrono::steady_clock::now() - start;
  unsetenv("FAKE_TOOL_SLEEP_MS");
  EXPECT_EQ(out, "answer");
  EXPECT_GE(waited, std::chrono::milliseconds(300));
  // About every 16 ms while the program runs: the editor keeps drawing.
  EXPECT_GE(calls, 8) << "callbacks while waiting";
  EXPECT_EQ(Runs().back(), (Args{"sleeper", "a b", "'c'"}));

  // A missing program is "not started", never a cancel or a crash.
  EXPECT_EQ(RunProgram({"no-such-program-here"}, out), kProgramNotStarted);
  EXPECT_EQ(RunProgram({}, out), kProgramNotStarted);
  EXPECT_EQ(RunProgram({""}, out), kProgramNotStarted);
}

TEST_F(FakeTools, OpenDocumentStartsTheOpenerOnlyForRegularFilesAndLeavesNoZombie)
{
  Install("xdg-open");
  const fs::path manual = mDir / "Norvo Manual.pdf";
  std::ofstream(manual) << "%PDF";
  const fs::path dashed = mDir / "-dash.pdf";
  std::ofstream(dashed) << "%PDF";

  // The refused inputs come first, while the log is still empty, so the check after them can tell
  // that no opener was started for any of them.
  EXPECT_FALSE(OpenDocument(nullptr));
  EXPECT_FALSE(OpenDocument(""));
  EXPECT_FALSE(OpenDocument((mDir / "missing.pdf").c_str()));
  EXPECT_FALSE(OpenDocument(mDir.c_str())) << "a folder is not a document";
  EXPECT_FALSE(OpenDocument("/dev/null")) << "nor a device";
  EXPECT_TRUE(Runs().empty());

  EXPECT_TRUE(OpenDocument(manual.c_str()));
  // Relative to the working folder, so that the opener cannot take the name for an option.
  const fs::path cwd = fs::current_path();
  // The working folder is shared by the whole process, so it is changed for this one call and put
  // back right after.
  fs::current_path(mDir);
  EXPECT_TRUE(OpenDocument("-dash.pdf"));
  fs::current_path(cwd);

  // Both started without waiting; once they have ended, reaping leaves no child behind.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The openers run on their own, so the test polls until no started program is outstanding, and
  // the deadline keeps a stuck one from hanging it.
  while (ReapFinishedPrograms() > 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(ReapFinishedPrograms(), 0);
  int status = 0;
  // With no children left waitpid returns -1. It would return 0 for a child still running and a
  // process id for an ended one that nobody had reaped.
  EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1) << "a child is left over";

  // The two openers ran side by side: their order is open.
  auto runs = Runs();
  // Sorting fixes the order: both lists start with "xdg-open", and "./-dash.pdf" sorts before an
  // absolute path because '.' precedes '/'.
  std::sort(runs.begin(), runs.end());
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0], (Args{"xdg-open", "./-dash.pdf"}));
  EXPECT_EQ(runs[1], (Args{"xdg-open", manual.string()}));
}

// A plug-in shares its process with a host, whose SIGCHLD handler may collect the dialog's exit
// status before RunProgram can. The result must then still be right: printed output counts as a
// choice, and no output as a cancel.
TEST_F(FakeTools, AHostThatReapsEveryChildStillGetsTheAnswer)
{
  Install("zenity");
  struct sigaction reaper{}, previous{};
  reaper.sa_handler = [](int) {
    while (waitpid(-1, nullptr, WNOHANG) > 0) {}
  };
  sigemptyset(&reaper.sa_mask);
  // Lets system calls that support it resume after the handler instead of failing with EINTR.
  reaper.sa_flags = SA_RESTART;
  sigaction(SIGCHLD, &reaper, &previous);
  setenv("FAKE_TOOL_OUT", "/reaped/answer.syx\n", 1);
  const std::string chosen = RunReal({EFileAction::Open, "syx", "/reaped", ""});
  unsetenv("FAKE_TOOL_OUT");
  const std::string cancelled = RunReal({EFileAction::Open, "syx", "/reaped", ""});
  // Restored before the checks, so that later tests wait for their children without this handler
  // taking them.
  sigaction(SIGCHLD, &previous, nullptr);
  EXPECT_EQ(chosen, "/reaped/answer.syx");
  EXPECT_EQ(cancelled, "");
}

// The document is a regular file and passes the checks, so the false result comes from the start
// itself: no xdg-open is on PATH.
TEST_F(FakeTools, OpenDocumentWithoutAnOpenerFails)
{
  const fs::path doc = mDir / "doc.pdf";
  std::ofstream(doc) << "%PDF";
  EXPECT_FALSE(OpenDocument(doc.c_str()));
}

// ---- Menu placement and keys -----------------------------------------------------------------------------------------

TEST(PopupMenuPlacement, RootMenusStayOnTheScreen)
{
  struct Case {
    int ax, ay, w, h, sw, sh;
    MenuPosition expected;
    // The defaults put no limit on the columns beyond the screen itself.
    int keepL = 0, keepR = INT_MAX; // the owner window's columns
  };
  // Worked through: 978 + 146 passes 1011, so x becomes 1011 - 146 = 865. For the window from -200
  // to 1500 the visible part ends at 1500, giving 1354. For 1850 to 1950 only 70 columns are on
  // screen, fewer than 146, so the screen's edge applies: 1920 - 146 = 1774.
  const Case cases[] = {
    {100, 50, 200, 300, 1920, 1080, {100, 50}},      // room below and right
    {1800, 50, 200, 300, 1920, 1080, {1720, 50}},    // shifted left to the edge
    {100, 900, 200, 300, 1920, 1080, {100, 600}},    // opens upwards from the anchor
    {1900, 1000, 200, 300, 1920, 1080, {1720, 700}}, // both
    {100, 100, 200, 2000, 1920, 1080, {100, 0}},     // taller than the screen: from the top
    {100, 50, 3000, 300, 1920, 1080, {0, 50}},       // wider than the screen: from the left
    {-50, -20, 200, 300, 1920, 1080, {0, 0}},        // anchor off screen
    // Kept over the owner's window: the main menu from the cog at 978 of a 1011-pixel window.
    {978, 30, 146, 176, 2200, 1600, {865, 30}, 0, 1011},
    {1167, 30, 146, 176, 1200, 800, {1054, 30}, 189, 1200},    // the window at the screen's right edge
    {1450, 30, 146, 176, 1920, 1080, {1354, 30}, -200, 1500},  // partly off the screen: its visible part
    {100, 30, 146, 176, 1920, 1080, {100, 30}, 0, 1011},       // room in the window: unmoved
    {1900, 30, 146, 176, 1920, 1080, {1774, 30}, 1850, 1950},  // window narrower than the menu: the screen
    {10, 30, 146, 176, 1920, 1080, {10, 30}, -500, 60},        // little of the window on screen: the screen
  };
  for (const auto& c : cases)
  {
    const MenuPosition p = PlaceRootMenu(c.ax, c.ay, c.w, c.h, c.sw, c.sh, c.keepL, c.keepR);
    EXPECT_EQ(p.x, c.expected.x) << c.ax << "," << c.ay;
    EXPECT_EQ(p.y, c.expected.y) << c.ax << "," << c.ay;
  }
}

TEST(PopupMenuPlacement, SubmenusOpenRightOrElseLeftOfTheirParent)
{
  // The arguments are the parent's left and right edges, the wanted top, the submenu's size and
  // the screen's size. At 1800 + 150 the right side overflows 1920, so x is 1600 - 150 = 1450; a
  // top of 1000 moves up to 1080 - 200 = 880. When neither side fits, x stops at 0.
  EXPECT_EQ(PlaceSubmenu(100, 300, 40, 150, 200, 1920, 1080).x, 300);
  EXPECT_EQ(PlaceSubmenu(100, 300, 40, 150, 200, 1920, 1080).y, 40);
  EXPECT_EQ(PlaceSubmenu(1600, 1800, 40, 150, 200, 1920, 1080).x, 1450);
  EXPECT_EQ(PlaceSubmenu(1600, 1800, 1000, 150, 200, 1920, 1080).y, 880);
  EXPECT_EQ(PlaceSubmenu(50, 1900, 40, 150, 200, 1920, 1080).x, 0);
  // Over the owner's window: the sizes beside the main menu at the window's right edge open to its left.
  EXPECT_EQ(PlaceSubmenu(865, 1011, 120, 120, 200, 2200, 1600, 0, 1011).x, 745);
  EXPECT_EQ(PlaceSubmenu(300, 446, 120, 120, 200, 2200, 1600, 0, 1011).x, 446);
}

TEST(PopupMenuLayout, ItemsStackInColumnsThatFitTheScreen)
{
  // Seven pixels per character stands in for real text measuring, so the expected sizes need no
  // font.
  auto width = [](const char* text) { return 7.f * float(std::strlen(text)); };
  using M = PopupMenuMetrics;

  IPopupMenu small;
  small.AddItem("Init Preset", 0);
  small.AddSeparator();
  small.AddItem("A much longer item text than the others", 1);
  int w = 0, h = 0;
  // At scale 1 the padding is 4, an item 22 and a separator 9 pixels high, hence tops of 4, 26 and
  // 35. The separator has a box of its own, so boxes and menu items share their indices.
  auto boxes = LayoutMenuItems(small, 1.f, 1000, width, w, h);
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].top, 4);
  EXPECT_EQ(boxes[1].top, 26);
  EXPECT_EQ(boxes[2].top, 35);
  EXPECT_EQ(h, 35 + 22 + 4);
  EXPECT_EQ(w, int(std::ceil(width(small.GetItemText(2)) + M::kCheckWidth + M::kArrowWidth)));
  EXPECT_EQ(boxes[0].right, w) << "one column spans the menu";

  IPopupMenu bank;
  for (int i = 0; i < 100; i++)
    bank.AddItem(("Voice " + std::to_string(i)).c_str(), i);
  // Scale 2 doubles the sizes: 700 less two paddings of 8 leaves 684, room for 15 items of 44, and
  // 100 items then need 7 columns.
  boxes = LayoutMenuItems(bank, 2.f, 700, width, w, h);
  EXPECT_LE(h, 700);
  int columns = 1;
  for (size_t i = 1; i < boxes.size(); i++)
  {
    // A changed left edge marks a new column, which must touch the previous one and start again at
    // the top padding; otherwise the box must sit directly under its predecessor.
    const bool next = boxes[i].left != boxes[i - 1].left;
    columns += next;
    if (next)
    {
      EXPECT_EQ(boxes[i].left, boxes[i - 1].right) << i;
      EXPECT_EQ(boxes[i].top, 8) << i;
    }
    else
    {
      EXPECT_EQ(boxes[i].top, boxes[i - 1].bottom) << i;
    }
    EXPECT_LE(boxes[i].bottom + 8, 700) << i;
  }
  EXPECT_EQ(columns, 7) << "15 rows of 44 pixels per column";
  EXPECT_EQ(w, boxes.back().right);

  // A screen lower than one item still makes progress: one item per column.
  boxes = LayoutMenuItems(bank, 1.f, 10, width, w, h);
  EXPECT_EQ(boxes[1].left, boxes[0].right);
  EXPECT_GE(h, 22);
}

TEST(PopupMenuKeys, NavigationSkipsSeparatorsTitlesAndDisabledItemsAndWraps)
{
  IPopupMenu menu;
  menu.AddItem("Title", -1, IPopupMenu::Item::kTitle); // 0
  menu.AddItem("Init Preset", 0);                      // 1
  menu.AddSeparator();                                 // 2
  menu.AddItem("Off", 3, IPopupMenu::Item::kDisabled); // 3
  menu.AddItem("UI Size", new IPopupMenu());           // 4
  menu.AddSeparator();                                 // 5

  // An index of -1 means nothing is highlighted: going forward the search begins at the first
  // item, going backward at the last.
  EXPECT_EQ(NextSelectableMenuItem(menu, -1, 1), 1);
  EXPECT_EQ(NextSelectableMenuItem(menu, 1, 1), 4) << "submenus can be highlighted";
  EXPECT_EQ(NextSelectableMenuItem(menu, 4, 1), 1) << "wraps";
  EXPECT_EQ(NextSelectableMenuItem(menu, -1, -1), 4);
  // Going back from 1 passes the title at 0, wraps to the separator at 5 and stops at 4.
  EXPECT_EQ(NextSelectableMenuItem(menu, 1, -1), 4);
  EXPECT_EQ(NextSelectableMenuItem(menu, 99, 1), 1) << "an index out of range starts over";

  IPopupMenu empty;
  EXPECT_EQ(NextSelectableMenuItem(empty, -1, 1), -1);
  IPopupMenu onlySeparators;
  onlySeparators.AddSeparator();
  // With nothing to select the search has to end after one round and return -1 instead of circling
  // forever.
  EXPECT_EQ(NextSelectableMenuItem(onlySeparators, 0, 1), -1);
}
