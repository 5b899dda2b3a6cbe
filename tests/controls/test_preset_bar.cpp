// The preset bar over a preset tree on disk: its menu, the choice from it and the wrapping arrows.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IGraphicsHeadless.h"
#include "TempDir.h"
#include "UTF8.h"
#include "controls/IPresetNameControl.h"
#include "controls/IVTWDiskPresetManagerControl.h"
#include "presets/DiskPresetManager.h"

using namespace iplug;
using namespace iplug::igraphics;

namespace {

// The bar is 300 wide and 24 high, with an arrow square of 24 at each end. The name field lies
// between them, from 355 + 24 = 379 to 655 - 24 = 631, which are the numbers the tests below spell
// out.
const IRECT kBarBounds(355, 3, 655, 27);
constexpr IColor kBackground(255, 35, 35, 35);
constexpr IColor kBarColor(255, 15, 15, 15);

/** "Folder{...}" for a submenu, "Name#tag" for an entry, "*" after a checked one. */
std::string Describe(const IPopupMenu& menu)
{
  // Recurses into each submenu, so a folder without entries reads "Deeper{}". A folder's own tag
  // and flags are left out. On an entry any set flag gives the star, so an expected string without
  // stars also says that no entry is checked or disabled.
  std::string s;
  for (int i = 0; i < menu.NItems(); i++)
  {
    const IPopupMenu::Item* pItem = menu.GetItem(i);
    if (i > 0) s += ",";
    s += pItem->GetText();
    if (const IPopupMenu* pSub = pItem->GetSubmenu())
      s += "{" + Describe(*pSub) + "}";
    else
      s += "#" + std::to_string(pItem->GetTag()) + (pItem->GetFlags() != 0 ? "*" : "");
  }
  return s;
}

// Members are built in this order and destroyed in reverse: the folder has to exist before the
// tree gets its path, and the graphics refer to the delegate. The callbacks given to the bar write
// to presetIndex and loads, which is how a test sees what a click did.
struct PresetBar : ::testing::Test
{
  TempDir dir;
  std::string home = dir.MakeDir("Presets");
  DiskPresetManager tree{home.c_str(), "preset", false};
  IEditorDelegate dlg{0};
  IGraphicsHeadless g{dlg, 1011, 718};
  IVTWDiskPresetManagerControl* bar = nullptr;
  int presetIndex = 0;    // the plug-in's current preset
  std::vector<int> loads; // what the bar asked to load

  void SetUp() override
  {
    // In menu order these get the indices Deep 0, Sub 1, Saw 2 and Top 3. The text file has
    // another extension and must not take an index.
    for (const char* f : {"Bass/Deep.preset", "Bass/Sub.preset", "Lead/Mono/Hard/Saw.preset", "Top.preset",
                          "Lead/notes.txt"})
      dir.Write("Presets/" + std::string(f), "{}");
    // A folder that holds only another empty folder, so hiding empty folders has to look below the
    // first level.
    dir.MakeDir("Presets/Empty/Deeper");
    // Init reads the disk, so it has to come after the files are written. A test that changes the
    // folder later calls it again.
    tree.Init();
    g.SetResourcePath(NORVO_TEST_RESOURCE_DIR);
    g.LoadFont("RobotoCondensed-Light", "RobotoCondensed-Light.ttf");
    g.LoadFont("ForkAwesome", "forkawesome-webfont.ttf");
    g.AttachPanelBackground(IPattern(kBackground));
  }

  /** As the editor does it: rebuild, select the current preset, hand over the index function, attach. */
  void MakeBar(bool showEmptyFolders = false, bool withIndexFunc = true)
  {
    const IText nameText(20.f, IColor(255, 221, 221, 221), "RobotoCondensed-Light", EAlign::Near);
    bar = new IVTWDiskPresetManagerControl(
      kBarBounds,
      [this](int index) {
        loads.push_back(index);
        // Behaves like a plug-in that loads at once: the next arrow click sees the new index
        // through mGetPresetIndexFunc.
        presetIndex = index;
      },
      IVTWDiskPresetManagerControl::DefaultArrowText(), nameText, kBarColor, showEmptyFolders);
    bar->RebuildPresetMenu(tree);
    bar->mSelectedIndex = presetIndex;
    // With the function set, the arrows start from what it returns. Without it they start from
    // mSelectedIndex.
    if (withIndexFunc) bar->mGetPresetIndexFunc = [this] { return presetIndex; };
    // From here on the graphics own the bar, and the pointer is kept only for looking at it. The
    // name control is used by the tests only after this call.
    g.AttachControl(bar);
  }

  // 12 is half an arrow square, so the clicks land in the middle of the arrows, at x = 367 and x =
  // 643.
  void ClickPrevious() { g.Click(kBarBounds.L + 12, kBarBounds.MH()); }
  void ClickNext() { g.Click(kBarBounds.R - 12, kBarBounds.MH()); }
  void ClickName() { g.Click(kBarBounds.MW(), kBarBounds.MH()); }
  // -99 is neither a preset index nor the -1 of the Init sound, so a click that loaded nothing
  // can't match an expected value.
  int LastLoad() const { return loads.empty() ? -99 : loads.back(); }
};

} // namespace

TEST_F(PresetBar, MenuMirrorsTheTreeWithFoldersAsSubmenus)
{
  MakeBar();
  // Indices run depth first through the folders, and the loose file comes after them. The folder
  // without presets and the text file do not appear.
  EXPECT_EQ(Describe(bar->GetMenu()), "Bass{Deep#0,Sub#1},Lead{Mono{Hard{Saw#2}}},Top#3");
  EXPECT_EQ(bar->mLastIndex, 3);
  ASSERT_EQ(bar->NumSortedItems(), 4);
  for (int i = 0; i < 4; i++) EXPECT_EQ(bar->GetSortedItem(i)->GetTag(), i);

  // The children are attached with their tags, the bar itself takes no clicks.
  for (int tag : {1001, 1002, 1003}) EXPECT_NE(g.GetControlWithTag(tag), nullptr) << tag;
  EXPECT_EQ(g.GetControlWithTag(1002), bar->mNameControl);
  EXPECT_STREQ(bar->mNameControl->GetStr(), "Init");
  EXPECT_TRUE(bar->GetIgnoreMouse());
}

TEST_F(PresetBar, EmptyFoldersAreShownOnlyWhenAskedFor)
{
  MakeBar(true);
  // The shown empty folders take no index: Saw is still 2 and Top still 3.
  EXPECT_EQ(Describe(bar->GetMenu()), "Bass{Deep#0,Sub#1},Empty{Deeper{}},Lead{Mono{Hard{Saw#2}}},Top#3");
  EXPECT_EQ(bar->NumSortedItems(), 4);
}

TEST_F(PresetBar, ChoosingAnEntryLoadsItsIndexAtAnyDepth)
{
  MakeBar();
  ClickName();
  ASSERT_TRUE(g.HasOpenMenu());
  // Compares addresses: the bar opens its own menu, not a copy of it.
  EXPECT_EQ(g.GetOpenMenu().pMenu, &bar->GetMenu());
  EXPECT_EQ(g.GetOpenMenu().anchor, bar->mNameControl->GetRECT());
  EXPECT_EQ(bar->mNameControl->GetRECT(), IRECT(379, 3, 631, 27));
  ASSERT_TRUE(g.ChooseMenuItem({"Lead", "Mono", "Hard", "Saw"}));
  // The tag of the entry is loaded, not its position, which would be 0 in the innermost submenu.
  EXPECT_EQ(loads, std::vector<int>{2});
  EXPECT_EQ(bar->mSelectedIndex, 2);

  ClickName();
  ASSERT_TRUE(g.ChooseMenuItem({"Bass", "Sub"}));
  ClickName();
  ASSERT_TRUE(g.ChooseMenuItem({"Top"}));
  EXPECT_EQ(loads, (std::vector<int>{2, 1, 3}));

  ClickName();
  // Dismissing must neither load anything nor move the selection, which stays at 3 from the choice
  // of Top.
  g.DismissMenu();
  EXPECT_EQ(loads.size(), 3u);
  EXPECT_EQ(bar->mSelectedIndex, 3);
}

TEST_F(PresetBar, ArrowsStepFromTheCurrentPresetAndWrap)
{
  MakeBar();
  struct Case
  {
    int current, next, previous;
  };
  // -1 is the Init sound, 42 an index the tree no longer has: both count as no current preset.
  for (const Case& c : {Case{-1, 0, 3}, Case{0, 1, 3}, Case{1, 2, 0}, Case{3, 0, 2}, Case{42, 0, 3}})
  {
    presetIndex = c.current;
    ClickNext();
    EXPECT_EQ(LastLoad(), c.next) << "next from " << c.current;
    // The click on the next arrow has changed presetIndex through the load callback, so it is set
    // back before the other direction is tried.
    presetIndex = c.current;
    ClickPrevious();
    EXPECT_EQ(LastLoad(), c.previous) << "previous from " << c.current;
  }
  // Five cases with two clicks each: every click loads exactly once.
  EXPECT_EQ(loads.size(), 10u);
}

TEST_F(PresetBar, WithoutAnIndexFunctionTheArrowsStepFromTheSelection)
{
  // Set before MakeBar, which copies it into the bar's selection. With no index function the
  // clicks then go from 3 to 0, 1, 0, 3 and 2.
  presetIndex = 3;
  MakeBar(false, false);
  ClickNext();
  ClickNext();
  ClickPrevious();
  ClickPrevious();
  ClickPrevious();
  EXPECT_EQ(loads, (std::vector<int>{0, 1, 0, 3, 2}));
  EXPECT_EQ(bar->mSelectedIndex, 2);
}

TEST_F(PresetBar, EmptyTreeGivesAnEmptyMenuAndIdleArrows)
{
  // Removes the preset folder itself, so Init meets a missing folder and not just an empty one.
  std::filesystem::remove_all(home);
  tree.Init();
  presetIndex = -1;
  MakeBar();
  EXPECT_EQ(bar->GetMenu().NItems(), 0);
  // The last index is one less than the number of presets, so -1 stands for none. The arrows must
  // not wrap around such a range.
  EXPECT_EQ(bar->mLastIndex, -1);
  ClickNext();
  ClickPrevious();
  EXPECT_TRUE(loads.empty());
  EXPECT_EQ(bar->mSelectedIndex, -1);
  ClickName();
  EXPECT_FALSE(g.HasOpenMenu()) << "a menu without items is not opened";
  g.DismissMenu();
  EXPECT_TRUE(loads.empty());
}

TEST_F(PresetBar, AfterARescanTheMenuHoldsTheNewPresetAndTheArrowsStepFromIt)
{
  MakeBar();
  // Mid sorts between Deep and Sub and takes index 1, which moves Sub to 2, Saw to 3 and Top to 4.
  // An index kept from before the rescan may therefore mean another preset.
  const std::string saved = dir.Write("Presets/Bass/Mid.preset", "{}");
  tree.Init();
  bar->RebuildPresetMenu(tree);
  // 0 is still Deep, not the file just saved: rebuilding does not select the new preset, so its
  // index is looked up by path and set by hand.
  EXPECT_EQ(bar->mSelectedIndex, 0);
  presetIndex = tree.GetPresetIndexByPath(WDL_String(saved.c_str()));
  bar->mSelectedIndex = presetIndex;
  EXPECT_EQ(presetIndex, 1);
  EXPECT_EQ(Describe(bar->GetMenu()), "Bass{Deep#0,Mid#1,Sub#2},Lead{Mono{Hard{Saw#3}}},Top#4");
  EXPECT_EQ(bar->mLastIndex, 4);

  ClickNext();
  EXPECT_EQ(LastLoad(), 2);
  // The click before moved the current preset to 2. Going back to 1 lets the previous arrow step
  // from Mid to Deep.
  presetIndex = 1;
  ClickPrevious();
  EXPECT_EQ(LastLoad(), 0);
  ClickName();
  ASSERT_TRUE(g.ChooseMenuItem({"Bass", "Mid"}));
  EXPECT_EQ(LastLoad(), 1);
}

TEST_F(PresetBar, DisablingTheBarDisablesItsChildren)
{
  MakeBar();
  bar->SetDisabled(true);
  for (int tag : {1001, 1002, 1003}) EXPECT_TRUE(g.GetControlWithTag(tag)->IsDisabled()) << tag;
  EXPECT_TRUE(bar->IsDisabled());
  ClickNext();
  ClickName();
  EXPECT_TRUE(loads.empty());
  EXPECT_FALSE(g.HasOpenMenu());

  bar->SetDisabled(false);
  for (int tag : {1001, 1002, 1003}) EXPECT_FALSE(g.GetControlWithTag(tag)->IsDisabled()) << tag;
  ClickNext();
  // One step from 0 to 1: the clicks made while disabled have left nothing behind.
  EXPECT_EQ(loads, std::vector<int>{1});
}

TEST_F(PresetBar, DrawsItsBandArrowsAndName)
{
  MakeBar();
  bar->mNameControl->SetStr("Deep Bass \xC3\xA4");
  g.DrawAll();
  ASSERT_TRUE(g.WritePNG(NORVO_TEST_OUTPUT_DIR "/preset_bar.png"));

  // Samples the centre of each unit square, so a 24 by 24 arrow gives 576 samples. The low limits
  // below prove that something is drawn without fixing the exact shape of the glyphs.
  auto inkIn = [&](const IRECT& r) {
    int n = 0;
    for (float y = r.T + 0.5f; y < r.B; y++)
      for (float x = r.L + 0.5f; x < r.R; x++)
        if (g.GetPixel(x, y) != kBarColor) n++;
    return n;
  };
  EXPECT_EQ(g.GetPixel(kBarBounds.L + 1, kBarBounds.T + 1), kBarColor);
  EXPECT_EQ(g.GetPixel(kBarBounds.R - 1, kBarBounds.B - 1), kBarColor);
  EXPECT_EQ(g.GetPixel(kBarBounds.L - 1, kBarBounds.MH()), kBackground);
  EXPECT_GT(inkIn(IRECT(355, 3, 379, 27)), 10); // previous caret
  EXPECT_GT(inkIn(IRECT(631, 3, 655, 27)), 10); // next caret
  EXPECT_GT(inkIn(IRECT(379, 3, 631, 27)), 50); // the name
}

namespace {

/** Every device pixel of the image, row by row. */
std::vector<IColor> Pixels(const IGraphicsHeadless& g)
{
  std::vector<IColor> out;
  // Row by row means that pixel (x, y) is at y * width + x, the index Differing uses.
  for (int y = 0; y < g.ImageHeight(); y++)
    for (int x = 0; x < g.ImageWidth(); x++) out.push_back(g.GetDevicePixel(x, y));
  return out;
}

/** Pixels that differ between a and b, outside the rectangle spared (in device pixels). */
int Differing(const IGraphicsHeadless& g, const std::vector<IColor>& a, const std::vector<IColor>& b,
              const IRECT& spared = IRECT())
{
  // Both lists must come from an image of the present size, or the index runs past their end. The
  // default rectangle is empty and contains no pixel centre, so without an argument the whole
  // image is compared.
  int n = 0;
  for (int y = 0; y < g.ImageHeight(); y++)
    for (int x = 0; x < g.ImageWidth(); x++)
    {
      const size_t i = static_cast<size_t>(y) * static_cast<size_t>(g.ImageWidth()) + static_cast<size_t>(x);
      if (!spared.Contains(x + 0.5f, y + 0.5f) && a[i] != b[i]) n++;
    }
  return n;
}

} // namespace

TEST_F(PresetBar, ALongNameStaysInItsFieldAndAShorterOneAfterItLeavesNothing)
{
  const IRECT field(379, 3, 631, 27);
  MakeBar();
  bar->mNameControl->SetStr("Deep Bass");
  g.DrawAll();
  // The reference picture: both comparisons below are made against it.
  const std::vector<IColor> fresh = Pixels(g);

  // Drawn whole, as a window exposure or a redraw of many controls at once paints it.
  bar->mNameControl->SetStr(std::string(240, 'W').c_str());
  g.DrawAll();
  ASSERT_TRUE(g.WritePNG(NORVO_TEST_OUTPUT_DIR "/preset_bar_long_name.png"));
  EXPECT_EQ(Differing(g, fresh, Pixels(g), field), 0) << "nothing drawn outside the name field";
  int inkAtTheEnd = 0;
  for (float x = field.R - 30; x < field.R; x++)
    for (float y = field.T + 0.5f; y < field.B; y++) inkAtTheEnd += g.GetPixel(x, y) != kBarColor;
  EXPECT_GT(inkAtTheEnd, 10) << "the shortened name reaches the end of its field";

  bar->mNameControl->SetStr("Deep Bass");
  // Redraws only what is marked as changed, so the bar has to clear its own field. A full redraw
  // would paint the background again and hide leftovers.
  ASSERT_TRUE(g.DrawDirty());
  EXPECT_EQ(Differing(g, fresh, Pixels(g)), 0) << "the shorter name leaves no pixel of the longer one";
}

TEST_F(PresetBar, ANameTooWideForItsFieldIsShortenedWithAnEllipsis)
{
  // Same font and size as in MakeBar, so the widths measured here are those of the real name
  // control.
  const IText style(20.f, IColor(255, 221, 221, 221), "RobotoCondensed-Light", EAlign::Near);
  const std::string ellipsis = "\xE2\x80\xA6";
  auto widthOf = [&](const std::string& s) { return g.GetTextMetrics(style, s.c_str()).width; };
  std::string umlauts;
  // Two bytes per character: a cut at an arbitrary byte could split one.
  for (int i = 0; i < 120; i++) umlauts += "\xC3\xA4";
  struct Case
  {
    std::string name;
    float width;
  };
  // 252 is the width of the name field, 631 - 379. The width of 40 puts the cut near the run of
  // blanks, and 2 is too narrow for even the ellipsis.
  const Case cases[] = {
    {"", 252.f},
    {"Deep Bass", 252.f},
    {"Bad\xff\xfe", 252.f},
    {std::string(240, 'W'), 252.f},
    {umlauts, 252.f},
    {"Strings and Brass in a Big Hall with a Long Tail and Some Chorus on Top of It All", 252.f},
    {"Pad   " + std::string(60, 'x'), 40.f},
    {"Pad", 2.f},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    const std::string clean = SanitizeUTF8(c.name.c_str());
    const std::string shown = IPresetNameControl::FitToWidth(g, style, c.name.c_str(), c.width);
    // Cleaning the result again changes nothing only if it is valid UTF-8, so a character cut in
    // half would show here.
    EXPECT_EQ(SanitizeUTF8(shown.c_str()), shown) << "whole characters only";
    if (widthOf(clean) <= c.width)
    {
      EXPECT_EQ(shown, clean) << "a name that fits is drawn as it is";
      continue;
    }
    ASSERT_GE(shown.size(), ellipsis.size());
    ASSERT_EQ(shown.substr(shown.size() - ellipsis.size()), ellipsis);
    const std::string kept = shown.substr(0, shown.size() - ellipsis.size());
    EXPECT_EQ(clean.compare(0, kept.size(), kept), 0) << "the name's beginning";
    // With no character kept, the ellipsis stands alone and may itself be wider than the field, so
    // the width is not checked.
    if (kept.empty()) continue;
    EXPECT_NE(kept.back(), ' ');
    EXPECT_LE(widthOf(shown), c.width);
    // One more character would not fit.
    size_t next = kept.size();
    while (next < clean.size() && clean[next] == ' ') next++;
    // Steps over one whole character: its first byte here, then the continuation bytes, whose top
    // two bits are 10. Blanks dropped before the ellipsis were skipped first, since they alone
    // would not count as more text.
    next++;
    while (next < clean.size() && (static_cast<unsigned char>(clean[next]) & 0xC0) == 0x80) next++;
    EXPECT_GT(widthOf(clean.substr(0, next) + ellipsis), c.width);
  }
}
