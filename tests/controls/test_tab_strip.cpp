// The tab strip: clicks switch pages and report once, the selection clamps, hiding the strip hides every page, and
// the tab faces are drawn into the caption band.

#include "IPanelControl.h"
#include "_Shared/Controls/ITabStripControl2.h"
#include "support/WidgetTestSupport.h"

using namespace widgettest;

namespace {

const IColor kBg(255, 50, 50, 50);

struct TabStripFixture : ::testing::Test
{
  WidgetDelegate dlg;
  IGraphicsHeadless g{dlg, 120, 80};
  std::vector<int> changes;
  int actions = 0;
  std::vector<IControl*> pages; // one control per page

  /** Two tabs that share an edge at x = 36, each with one control on its page. */
  ITabStripControl2* MakeStrip(int numTabs = 2)
  {
    auto* strip = new ITabStripControl2(IRECT(0, 0, 120, 30), [this](int tab) { changes.push_back(tab); });
    strip->SetActionFunction([this](IControl*) { actions++; });
    for (int i = 0; i < numTabs; i++)
    {
      auto* panel = new ITabPanel;
      IControl* content = Attach(g, new IPanelControl(IRECT(0, 40, 120, 80), IColor(255, 10 * i, 0, 0)));
      panel->mControls.Add(content);
      pages.push_back(content);
      strip->AddTab(panel, ISVG(), ISVG(), IRECT(10 + 26.f * i, 0, 36 + 26.f * i, 18));
    }
    strip->SelectTab(0);
    return Attach(g, strip);
  }

  /** Which pages are shown, as a string of '1' (shown) and '0'. */
  std::string Shown() const
  {
    std::string s;
    for (auto* c : pages) s += c->IsHidden() ? '0' : '1';
    return s;
  }
};

} // namespace

TEST_F(TabStripFixture, AClickOnAnotherTabSwitchesThePageAndReportsOnce)
{
  auto* strip = MakeStrip();
  EXPECT_EQ(Shown(), "10");
  EXPECT_TRUE(strip->GetPanel(1)->mHidden);
  g.DrawAll();

  g.Click(36, 5); // the shared edge belongs to the second tab
  EXPECT_EQ(strip->GetSelectedTab(), 1);
  EXPECT_EQ(Shown(), "01");
  EXPECT_FALSE(strip->GetPanel(1)->mHidden);
  EXPECT_EQ(changes, std::vector<int>{1});
  EXPECT_EQ(actions, 1);
  EXPECT_TRUE(strip->IsDirty());
  g.DrawAll();

  // The selected tab again, a tab's bottom edge, or between tabs: nothing happens.
  for (float x : {50.f, 40.f})
    g.Click(x, 10);
  g.Click(20, 18);
  g.Click(80, 5);
  EXPECT_EQ(strip->GetSelectedTab(), 1);
  EXPECT_EQ(changes.size(), 1u);
  EXPECT_EQ(actions, 1);
  EXPECT_FALSE(strip->IsDirty());

  g.Click(35.9f, 17.9f);
  EXPECT_EQ(Shown(), "10");
  EXPECT_EQ(changes, (std::vector<int>{1, 0}));
}

TEST_F(TabStripFixture, SelectTabClampsAndNeitherReportsNorRedraws)
{
  auto* strip = MakeStrip();
  g.DrawAll();
  strip->SelectTab(5);
  EXPECT_EQ(strip->GetSelectedTab(), 1);
  EXPECT_EQ(Shown(), "01");
  EXPECT_TRUE(changes.empty());
  EXPECT_EQ(actions, 0);
  EXPECT_FALSE(strip->IsDirty());

  // A strip without tabs: no selection, clicks do nothing.
  auto* empty = Attach(g, new ITabStripControl2(IRECT(0, 60, 120, 80)));
  empty->SelectTab(0);
  EXPECT_EQ(empty->GetSelectedTab(), -1);
  g.Click(10, 70);
  EXPECT_EQ(empty->GetSelectedTab(), -1);
}

TEST_F(TabStripFixture, HidingTheStripHidesEveryPageAndShowingRestoresTheSelectedOne)
{
  auto* strip = MakeStrip(3);
  strip->SelectTab(2);
  strip->Hide(true);
  EXPECT_EQ(Shown(), "000");
  EXPECT_TRUE(strip->IsHidden());
  for (int i = 0; i < 3; i++) EXPECT_TRUE(strip->GetPanel(i)->mHidden);
  strip->Hide(false);
  EXPECT_EQ(Shown(), "001");
  EXPECT_FALSE(strip->IsHidden());
  EXPECT_FALSE(strip->GetPanel(2)->mHidden);
}

TEST_F(TabStripFixture, AnAllZeroTabNeverHits)
{
  auto* strip = new ITabStripControl2(IRECT(0, 0, 120, 30), [this](int tab) { changes.push_back(tab); });
  strip->AddTab(new ITabPanel, ISVG(), ISVG(), IRECT(0, 0, 20, 20));
  strip->AddTab(new ITabPanel, ISVG(), ISVG(), IRECT());
  strip->SelectTab(0);
  Attach(g, strip);
  g.Click(0, 0);
  EXPECT_TRUE(changes.empty());
  EXPECT_EQ(strip->GetSelectedTab(), 0);
}

TEST_F(TabStripFixture, OperatorTabsDrawTheirFacesInsideTheCaptionBand)
{
  // The operator strip of the editor: the band is (12,42)-(491,63), the tab rectangles are 27 px tall for 18 px
  // pictures. Drawn in a canvas of the editor's width.
  IGraphicsHeadless editor(dlg, 500, 80, 60, 2.f);
  editor.AttachPanelBackground(kBg);
  auto* strip = new ITabStripControl2(IRECT(12, 42, 491, 63));
  const char* names[4][2] = {{"button_A_on_yellow_26x18.svg", "button_A_off_yellow_26x18.svg"},
                             {"button_B_on_lilac_26x18.svg", "button_B_off_lilac_26x18.svg"},
                             {"button_C_on_green_26x18.svg", "button_C_off_green_26x18.svg"},
                             {"button_D_on_pink_26x18.svg", "button_D_off_pink_26x18.svg"}};
  for (int i = 0; i < 4; i++)
  {
    const ISVG on = editor.LoadSVG(PicturePath(names[i][0]).c_str());
    const ISVG off = editor.LoadSVG(PicturePath(names[i][1]).c_str());
    ASSERT_TRUE(on.IsValid() && off.IsValid()) << names[i][0];
    strip->AddTab(new ITabPanel, on, off, IRECT(382 + 27.f * i, 43, 408 + 27.f * i, 70));
  }
  strip->SelectTab(0);
  Attach(editor, strip);
  editor.DrawAll();
  ASSERT_TRUE(editor.WritePNG(OutputPath("tab_strip_operators_x2.png").c_str()));

  for (int i = 0; i < 4; i++)
  {
    const IRECT tab(382 + 27.f * i, 43, 408 + 27.f * i, 70);
    const IRECT face = InkBounds(editor, tab, kBg, 4);
    ASSERT_FALSE(face.Empty()) << i;
    EXPECT_NEAR(face.T, 43.f, 1.f) << i;
    EXPECT_LE(face.B, 62.f) << i; // inside the band
  }
  // Selecting B swaps the faces of A and B.
  const IColor aSelected = editor.GetPixel(395, 52);
  const IColor bUnselected = editor.GetPixel(422, 52);
  editor.Click(422, 50);
  editor.DrawAll();
  EXPECT_EQ(strip->GetSelectedTab(), 1);
  EXPECT_FALSE(Near(editor.GetPixel(395, 52), aSelected, 8));
  EXPECT_FALSE(Near(editor.GetPixel(422, 52), bUnselected, 8));
  editor.WritePNG(OutputPath("tab_strip_operators_b_x2.png").c_str());
}
