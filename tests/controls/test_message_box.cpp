// The modal message box: word wrap, glyphs, what it draws, and that nothing below it can be reached while it shows.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IGraphicsHeadless.h"
#include "IVButtonControl.h"
#include "UTF8.h"
#include "_Shared/Controls/IMessageboxControl.h"

using namespace iplug;
using namespace iplug::igraphics;

namespace {

// Checks the modal message box on a headless graphics context, where pixels can be read back and
// mouse events sent by hand. The wrap cases call a static function with a fake text measure, so no
// font affects them. The drawing tests attach a box, fill its fields, show it with Hide(false) and
// then sample the picture. The click tests attach two buttons first and the box last, so the box
// lies on top and has to swallow their presses. Both fixtures load the fonts before they attach a
// control.
constexpr IColor kBackground(255, 75, 75, 75);
constexpr IColor kTitleColor(255, 15, 15, 15);
constexpr IColor kBoxColor(255, 50, 50, 50);
constexpr IColor kOverlay(255, 0, 0, 120);
constexpr IColor kButtonFace(255, 34, 34, 34);
constexpr IColor kButtonPressed(255, 200, 30, 30);
// 751 by 180 pixels. The sampled areas and the expected button bounds are offsets from its edges
// and follow it when it moves, but the fixed click point (500, 200) must stay inside it and off
// the button.
const IRECT kBox(130, 120, 881, 300);

const IText kTitleText(20.f, IColor(255, 221, 221, 221), "RobotoCondensed-Light");
const IText kMessageText(16.f, IColor(255, 221, 221, 221), "RobotoCondensed-Light");
const IText kIconText(36.f, IColor(255, 221, 221, 221), "ForkAwesome", EAlign::Near);

IVStyle ButtonStyle()
{
  const IText label(20.f, IColor(255, 138, 217, 255), "RobotoCondensed-Light");
  // Pressed and unpressed faces differ here, so a stuck press shows in the picture.
  return IVStyle(true, false, {IColor(255, 138, 217, 255), kButtonFace, kButtonPressed, kTitleColor}, label, label,
                 true, true, false);
}

// The caller must attach the result, because the graphics context takes ownership of attached
// controls. The default screen is the full editor with the keyboard strip, 718 high; one test
// passes a shorter one.
IMessageboxControl* MakeBox(const IRECT& screen = IRECT(0, 0, 1011, 718))
{
  return new IMessageboxControl(screen, kBox, kTitleText, 29.f, kMessageText, kIconText, kTitleColor, kBoxColor,
                                kOverlay, ButtonStyle());
}

void LoadFonts(IGraphics& g)
{
  // The path must be set before the two loads, which name their files without a folder.
  // ASSERT_TRUE returns from the function it stands in, so this function has to stay void.
  g.SetResourcePath(NORVO_TEST_RESOURCE_DIR);
  ASSERT_TRUE(g.LoadFont("RobotoCondensed-Light", "RobotoCondensed-Light.ttf"));
  ASSERT_TRUE(g.LoadFont("ForkAwesome", "forkawesome-webfont.ttf"));
}

// Compares alpha as well as the colours. With the default tolerance of 2, a channel of 75 matches
// 73 to 77, which absorbs rounding in the blending.
bool Near(const IColor& a, const IColor& b, int tol = 2)
{
  return std::abs(a.A - b.A) <= tol && std::abs(a.R - b.R) <= tol && std::abs(a.G - b.G) <= tol &&
         std::abs(a.B - b.B) <= tol;
}

/** Pixels of r (sampled every pixel) that differ from c. */
int CountOtherThan(const IGraphicsHeadless& g, const IRECT& r, const IColor& c)
{
  // Counts with a tolerance of 8 instead of 2, so slight shading is not taken for ink.
  int n = 0;
  // Starting half a pixel in samples pixel centres: a left edge of 196 gives 196.5, 197.5 and so
  // on, and the right and bottom edges stay excluded.
  for (float y = r.T + 0.5f; y < r.B; y += 1.f)
    for (float x = r.L + 0.5f; x < r.R; x += 1.f)
      if (!Near(g.GetPixel(x, y), c, 8)) n++;
  return n;
}

} // namespace

// ---- Word wrap -----------------------------------------------------------------------------------------------------

struct WrapCase
{
  const char* name;
  // In characters, since the test's measure function gives each character a width of 1.
  float width;
  const char* text;
  std::vector<std::string> lines;
};

TEST(MessageboxWrap, BreaksAtBlanksTabsAndLineBreaksOnWholeCharacters)
{
  // In the tabbed case the tab becomes four blanks, so "    one " is 8 wide and adding "two" would
  // make 11, over the limit of 10. Where the indent ends with its paragraph, "three four" is
  // exactly 10 wide and stays on one line; a leftover indent would break it.
  const std::vector<WrapCase> cases = {
    {"fits", 20, "hello world", {"hello world"}},
    {"wraps at the last blank that fits", 7, "aaa bbb ccc", {"aaa bbb", "ccc"}},
    {"line break", 20, "one\ntwo", {"one", "two"}},
    {"two line breaks leave an empty line", 20, "one\n\ntwo", {"one", "", "two"}},
    {"trailing line break", 20, "one\n", {"one", ""}},
    {"empty message", 20, "", {""}},
    {"a word wider than the line stands alone, no blank line above it", 5, "abcdefghij", {"abcdefghij"}},
    {"a wide word between others", 5, "aaa abcdefghij b", {"aaa ", "abcdefghij", "b"}},
    {"tabbed paragraph indents its continuation lines", 10, "\tone two three",
     {"    one ", "    two ", "    three"}},
    {"a wrap at the paragraph's end is indented too; the indent ends with it", 10, "\tone two\nthree four",
     {"    one ", "    two", "three four"}},
    {"a wrap at a tab is indented", 10, "\tone two\tx", {"    one ", "    two", "    x"}},
    {"two-byte characters count once", 5, "\xC3\xA4\xC3\xA4\xC3\xA4 \xC3\xA4\xC3\xA4\xC3\xA4",
     {"\xC3\xA4\xC3\xA4\xC3\xA4 ", "\xC3\xA4\xC3\xA4\xC3\xA4"}},
    {"three- and four-byte characters", 4, "\xE6\x97\xA5\xE6\x9C\xAC \xE8\xAA\x9E\xF0\x9F\x98\x80x",
     {"\xE6\x97\xA5\xE6\x9C\xAC ", "\xE8\xAA\x9E\xF0\x9F\x98\x80x"}},
    {"a malformed byte becomes one replacement character", 20, "a\xC3 b", {"a\xEF\xBF\xBD b"}},
  };

  IEditorDelegate dlg(0);
  IGraphicsHeadless g(dlg, 200, 100);
  int brokenPieces = 0;
  // One unit per character; a piece that is not whole characters is counted and made conspicuously wide.
  g.SetTextMeasureFunc([&](const IText&, const char* s) {
    ITextMetrics m;
    // Sanitizing leaves well-formed text unchanged, so a difference means a character was cut or a
    // raw bad byte came through. The width of 50 exceeds the largest limit, 20, so such a piece
    // would upset the line breaks too.
    if (SanitizeUTF8(s) != s)
    {
      brokenPieces++;
      m.width = 50.f;
    }
    else
      m.width = static_cast<float>(UTF8Length(s));
    m.ascent = 8.f;
    m.descent = 2.f;
    return m;
  });

  for (const auto& c : cases)
  {
    EXPECT_EQ(IMessageboxControl::WrapText(g, IText(), c.text, c.width), c.lines) << c.name;
  }
  // Catches cut characters that were only measured and never reached a returned line.
  EXPECT_EQ(brokenPieces, 0);
}

// ---- Glyphs and drawing --------------------------------------------------------------------------------------------

TEST(Messagebox, GlyphPerType)
{
  // The last three rows pin the fallback: -1, 4 and 99 all give the info glyph.
  const std::vector<std::pair<int, const char*>> cases = {
    {kMessageboxInfo, "\xEF\x81\x9A"},     {kMessageboxQuestion, "\xEF\x81\x99"}, {kMessageboxWarning, "\xEF\x81\xAA"},
    {kMessageboxError, "\xEF\x81\x97"},    {-1, "\xEF\x81\x9A"},                  {4, "\xEF\x81\x9A"},
    {99, "\xEF\x81\x9A"},
  };
  for (const auto& [type, glyph] : cases) EXPECT_STREQ(IMessageboxControl::GetIconGlyph(type), glyph) << type;
}

struct MessageboxScreen : ::testing::Test
{
  // The delegate is declared before the graphics context because the context is built from it and
  // must be destroyed first.
  IEditorDelegate dlg{0};
  IGraphicsHeadless g{dlg, 1011, 718};
  IMessageboxControl* box = nullptr;

  void SetUp() override
  {
    LoadFonts(g);
    g.AttachPanelBackground(IPattern(kBackground));
    box = static_cast<IMessageboxControl*>(g.AttachControl(MakeBox()));
  }

  // Starts one pixel inside the box, so the outline is not counted together with the title.
  IRECT Band() const { return IRECT(kBox.L + 1, kBox.T + 1, kBox.R - 1, kBox.T + 29); }
  IRECT IconArea() const { return IRECT(kBox.L + 16, kBox.T + 35, kBox.L + 50, kBox.T + 85); }
  // Works out to (196, 160) to (865, 185), only 25 pixels high. Later lines of a message fall into
  // BelowMessageArea, which ends at x = 731, left of the button at 745.
  IRECT MessageArea() const { return IRECT(kBox.L + 66, kBox.T + 40, kBox.R - 16, kBox.T + 65); }
  /** Between the message area's bottom and the button's top. */
  IRECT BelowMessageArea() const { return IRECT(kBox.L + 66, kBox.T + 66, kBox.R - 150, kBox.B - 4); }
};

TEST_F(MessageboxScreen, StartsHiddenAndDrawsNothing)
{
  EXPECT_TRUE(box->IsHidden());
  g.DrawAll();
  EXPECT_TRUE(Near(g.GetPixel(500, 200), kBackground));
}

TEST_F(MessageboxScreen, DrawsOverlayBoxTitleIconMessageAndButton)
{
  box->mType = kMessageboxError;
  box->mTitle.Set("Sysex Import");
  box->mMessage.Set("The sysex file format was not recognized.\nPlease provide a DX21, DX100, V50 or TX81z "
                    "compatible sysex bank file.");
  box->Hide(false);
  g.DrawAll();
  ASSERT_TRUE(g.WritePNG(NORVO_TEST_OUTPUT_DIR "/message_box_error.png"));

  // Overlay at weight 0.9 over the whole editor, keyboard strip included.
  const IColor dimmed(255, (kOverlay.R * 9 + kBackground.R) / 10, (kOverlay.G * 9 + kBackground.G) / 10,
                      (kOverlay.B * 9 + kBackground.B) / 10);
  // Red and green come to (0 * 9 + 75) / 10 = 7, blue to (120 * 9 + 75) / 10 = 115. The points lie
  // near the editor's edges, outside the box.
  for (const auto& [x, y] : std::vector<std::pair<float, float>>{{2, 2}, {1008, 100}, {500, 715}, {10, 640}})
    EXPECT_TRUE(Near(g.GetPixel(x, y), dimmed)) << x << "," << y;

  EXPECT_TRUE(Near(g.GetPixel(kBox.L + 3, kBox.T + 3), kTitleColor));
  EXPECT_TRUE(Near(g.GetPixel(kBox.L + 3, kBox.B - 3), kBoxColor));
  EXPECT_TRUE(Near(g.GetPixel(kBox.L + 0.5f, kBox.T + 100), kTitleColor)); // outline
  EXPECT_GT(CountOtherThan(g, Band(), kTitleColor), 50);                   // the title
  EXPECT_GT(CountOtherThan(g, IconArea(), kBoxColor), 100);                // the glyph
  EXPECT_GT(CountOtherThan(g, MessageArea(), kBoxColor), 100);             // first line
  EXPECT_GT(CountOtherThan(g, BelowMessageArea(), kBoxColor), 100);        // second line, below the area
  const IRECT& button = box->GetButtonBounds();
  // With kBox this is (745, 248) to (865, 284), a button of 120 by 36.
  EXPECT_EQ(button, IRECT(kBox.R - 136, kBox.B - 52, kBox.R - 16, kBox.B - 16));
  EXPECT_TRUE(Near(g.GetPixel(button.L + 4, button.T + 4), kButtonFace));
  EXPECT_GT(CountOtherThan(g, button.GetPadded(-2), kButtonFace), 30); // "OK"
}

TEST_F(MessageboxScreen, EmptyTitleAndMessageDrawOnlyTheBand)
{
  // The type is left at its default, which has to show the info glyph.
  box->Hide(false);
  g.DrawAll();
  EXPECT_EQ(CountOtherThan(g, Band(), kTitleColor), 0);
  EXPECT_EQ(CountOtherThan(g, MessageArea(), kBoxColor), 0);
  EXPECT_EQ(CountOtherThan(g, BelowMessageArea(), kBoxColor), 0);
  EXPECT_GT(CountOtherThan(g, IconArea(), kBoxColor), 100); // the info glyph still shows
}

TEST_F(MessageboxScreen, LongMessageWrapsInsideTheBoxWidth)
{
  std::string message;
  // 360 characters without a line break, so a second line can come only from wrapping.
  for (int i = 0; i < 40; i++) message += "wrapping ";
  box->mMessage.Set(message.c_str());
  box->Hide(false);
  g.DrawAll();
  ASSERT_TRUE(g.WritePNG(NORVO_TEST_OUTPUT_DIR "/message_box_long.png"));
  EXPECT_GT(CountOtherThan(g, BelowMessageArea(), kBoxColor), 100);
  // Nothing runs past the message area's right edge.
  EXPECT_EQ(CountOtherThan(g, IRECT(kBox.R - 15, kBox.T + 40, kBox.R - 2, kBox.T + 110), kBoxColor), 0);
}

TEST_F(MessageboxScreen, LinesThatRunPastTheBoxAreClippedToItsInside)
{
  // The picture with an empty message is the reference. It is stored row by row, so pixel (x, y)
  // sits at y * width + x, the index used in the comparison below.
  box->Hide(false);
  g.DrawAll();
  std::vector<IColor> empty;
  for (int y = 0; y < g.ImageHeight(); y++)
    for (int x = 0; x < g.ImageWidth(); x++) empty.push_back(g.GetDevicePixel(x, y));

  std::string manyLines;
  for (int i = 0; i < 30; i++) manyLines += "line " + std::to_string(i) + "\n";
  const std::pair<const char*, std::string> cases[] = {
    {"a very long word", "Folder: " + std::string(300, 'W')},
    {"more lines than the box holds", manyLines},
  };
  // One pixel smaller on each side, which makes the outline count as outside, where nothing may
  // change.
  const IRECT inside = kBox.GetPadded(-1.f);
  for (const auto& [what, message] : cases)
  {
    SCOPED_TRACE(what);
    box->mMessage.Set(message.c_str());
    g.DrawAll();
    int outside = 0, within = 0;
    for (int y = 0; y < g.ImageHeight(); y++)
      for (int x = 0; x < g.ImageWidth(); x++)
      {
        // The bool adds 0 or 1 to whichever counter the pixel's centre belongs to.
        const bool differs = g.GetDevicePixel(x, y) != empty[static_cast<size_t>(y * g.ImageWidth() + x)];
        (inside.Contains(x + 0.5f, y + 0.5f) ? within : outside) += differs;
      }
    EXPECT_EQ(outside, 0) << "the overlay and the outline stay as without a message";
    EXPECT_GT(within, 100) << "the message is drawn";
  }
  ASSERT_TRUE(g.WritePNG(NORVO_TEST_OUTPUT_DIR "/message_box_clipped.png"));
}

// ---- Modality and the OK button ------------------------------------------------------------------------------------

struct MessageboxClicks : ::testing::Test
{
  IEditorDelegate dlg{0};
  IGraphicsHeadless g{dlg, 1011, 631}; // opened without the keyboard strip
  int topPresses = 0, stripPresses = 0;

  void SetUp() override
  {
    LoadFonts(g);
    g.AttachPanelBackground(IPattern(kBackground));
    g.AttachControl(new IVButtonControl(IRECT(10, 10, 100, 40), [this](IControl*) { topPresses++; }));
    // Lies at y 640 to 700, below the 631 pixel window, so it can be reached only after a test
    // resizes the editor to 718.
    g.AttachControl(new IVButtonControl(IRECT(10, 640, 100, 700), [this](IControl*) { stripPresses++; }));
  }

  void ClickEverywhereButOK(const IMessageboxControl& box)
  {
    // The points hit the top button, the strip button, the box itself and the far corner of the
    // enlarged editor. Checking after each one names the point that closed the box.
    for (const auto& [x, y] : std::vector<std::pair<float, float>>{{50, 25}, {50, 660}, {500, 200}, {1005, 715}})
    {
      g.Click(x, y);
      g.Wheel(x, y, 1.f);
      g.DoubleClick(x, y);
      EXPECT_FALSE(box.IsHidden()) << x << "," << y;
    }
  }
  static void ClickOK(IGraphicsHeadless& g, const IMessageboxControl& box)
  {
    const IRECT& b = box.GetButtonBounds();
    g.Click(b.MW(), b.MH());
  }
};

TEST_F(MessageboxClicks, SwallowsEveryPressBelowItAndOKHidesIt)
{
  // Attached after both buttons, which puts it above them for the mouse.
  auto* box = static_cast<IMessageboxControl*>(g.AttachControl(MakeBox()));
  g.Resize(1011, 718, 1.f); // the keyboard strip is switched on while the editor is open
  box->Hide(false);

  ClickEverywhereButOK(*box);
  EXPECT_EQ(topPresses, 0);
  EXPECT_EQ(stripPresses, 0);

  g.Click(box->GetButtonBounds().L - 1, box->GetButtonBounds().MH()); // just outside the button
  EXPECT_FALSE(box->IsHidden());
  ClickOK(g, *box);
  EXPECT_TRUE(box->IsHidden());

  // Hidden, it lets everything through.
  g.Click(50, 25);
  // Each counter must reach exactly 1, which also proves that both buttons worked and that the
  // zeros above came from the box.
  g.Click(50, 660);
  EXPECT_EQ(topPresses, 1);
  EXPECT_EQ(stripPresses, 1);
}

TEST_F(MessageboxClicks, CoversTheWholeEditorEvenWithShorterBounds)
{
  // Bounds taken from a window opened without the strip.
  auto* box = static_cast<IMessageboxControl*>(g.AttachControl(MakeBox(IRECT(0, 0, 1011, 631))));
  g.Resize(1011, 718, 1.f);
  box->Hide(false);
  ClickEverywhereButOK(*box);
  EXPECT_EQ(stripPresses, 0);
  g.DrawAll();
  // y = 700 lies below the box's own bounds, which end at 631, so the overlay has to be drawn past
  // them.
  EXPECT_FALSE(Near(g.GetPixel(500, 700), kBackground));
}

TEST_F(MessageboxClicks, OKButtonIsUnpressedEachTimeTheBoxShows)
{
  auto* box = static_cast<IMessageboxControl*>(g.AttachControl(MakeBox()));
  const IRECT& b = box->GetButtonBounds();
  // Two rounds are needed, because a press left over from the first closing would show only when
  // the box opens again.
  for (int round = 0; round < 2; round++)
  {
    box->Hide(false);
    EXPECT_EQ(box->GetButton()->GetValue(), 0.0) << round;
    g.DrawAll();
    EXPECT_TRUE(Near(g.GetPixel(b.L + 4, b.T + 4), kButtonFace)) << round;
    g.MouseDown(b.MW(), b.MH()); // the press hides the box; the release reaches nobody
    EXPECT_TRUE(box->IsHidden());
    g.MouseUp(b.MW(), b.MH());
    EXPECT_EQ(box->GetButton()->GetValue(), 0.0) << round;
  }
}
