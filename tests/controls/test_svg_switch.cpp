// The picture switch: stepping, picking the state from the click position, switches of one picture or none, the
// hover report, and its face drawn from the top-left corner of its rectangle.

#include <cmath>

#include "_Shared/Controls/ITWSVGSwitchControl.h"
#include "support/WidgetTestSupport.h"

using namespace widgettest;

namespace {

struct SwitchFixture : ::testing::Test
{
  WidgetDelegate dlg;
  IGraphicsHeadless g{dlg, 120, 60};
  std::vector<int> hovered;
  int actions = 0;

  ITWSVGSwitchControl* Make(const IRECT& r, int param, std::vector<ISVG> svgs, bool clickSelectsState)
  {
    return Attach(g, new ITWSVGSwitchControl(r, svgs, param, [this](int p) { hovered.push_back(p); },
                                             [this](IControl*) { actions++; }, clickSelectsState));
  }
  ISVG Picture(const char* name) { return g.LoadSVG(PicturePath(name).c_str()); }
};

} // namespace

TEST_F(SwitchFixture, ThreeStatesByThirdOrByStepping)
{
  const std::vector<ISVG> three(3, ISVG());
  auto* picker = Make(IRECT(0, 0, 60, 20), WidgetDelegate::kMode, three, true);
  struct Case
  {
    float x;
    int state;
  } cases[] = {{0.f, 0}, {19.9f, 0}, {20.f, 1}, {39.9f, 1}, {40.f, 2}, {59.9f, 2}, {10.f, 0}};
  for (const auto& c : cases)
  {
    g.Click(c.x, 10);
    EXPECT_EQ(dlg.Value(WidgetDelegate::kMode), c.state) << c.x;
    EXPECT_EQ(picker->GetSelectedIdx(), c.state) << c.x;
  }
  EXPECT_EQ(actions, 7); // every click reports, even one that picks the state already shown

  auto* stepper = Make(IRECT(0, 30, 60, 50), WidgetDelegate::kMode, three, false);
  for (int expected : {1, 2, 0, 1})
  {
    g.Click(5, 40); // the left third, which would pick state 0
    EXPECT_EQ(dlg.Value(WidgetDelegate::kMode), expected);
  }
  (void)stepper;
}

TEST_F(SwitchFixture, OnePictureOrNoneNeverDividesByZero)
{
  for (size_t n : {0u, 1u})
  {
    for (bool selects : {true, false})
    {
      auto* sw = Make(IRECT(0, 0, 40, 20), WidgetDelegate::kSwitch, std::vector<ISVG>(n), selects);
      g.Click(30, 10);
      EXPECT_TRUE(std::isfinite(sw->GetValue()));
      EXPECT_EQ(sw->GetValue(), 0.0) << n << " pictures, clickSelectsState " << selects;
      EXPECT_EQ(dlg.Value(WidgetDelegate::kSwitch), 0.0);
      g.DrawAll(); // nothing to draw, and no crash
      g.RemoveAllControls();
    }
  }
}

TEST_F(SwitchFixture, AClickOutsideTheTargetOnlyReleasesTheMouse)
{
  auto* sw = Make(IRECT(0, 0, 40, 20), WidgetDelegate::kSwitch, std::vector<ISVG>(2), true);
  // The graphics never deliver such a click; an owner that forwards one must not change the switch.
  sw->OnMouseDown(50, 10, IMouseMod(true));
  sw->OnMouseDown(40, 10, IMouseMod(true)); // the right edge is outside
  EXPECT_EQ(dlg.Value(WidgetDelegate::kSwitch), 0.0);
  EXPECT_EQ(actions, 0);
}

TEST_F(SwitchFixture, HoverReportsTheParameterIndex)
{
  Make(IRECT(0, 0, 40, 20), WidgetDelegate::kSwitch, std::vector<ISVG>(2), false);
  Make(IRECT(50, 0, 90, 20), kNoParameter, std::vector<ISVG>(2), false);
  g.EnableMouseOver(true);
  g.MouseMove(10, 10);
  g.MouseMove(60, 10);
  ASSERT_EQ(hovered.size(), 2u);
  EXPECT_EQ(hovered[0], WidgetDelegate::kSwitch);
  EXPECT_EQ(hovered[1], kNoParameter);
}

TEST_F(SwitchFixture, TheFaceSitsAtTheTopOfATallerRectangle)
{
  const IColor bg(255, 50, 50, 50);
  g.AttachPanelBackground(bg);
  // The MPE switch's pictures (36 x 18) in a rectangle 8 px taller than they are.
  Make(IRECT(10, 10, 46, 36), WidgetDelegate::kSwitch,
       {Picture("button_mpe_off_36x18.svg"), Picture("button_mpe_on_36x18.svg")}, false);
  g.DrawAll();
  g.WritePNG(OutputPath("svg_switch_off.png").c_str());
  const IRECT face = InkBounds(g, IRECT(0, 0, 120, 60), bg, 4);
  EXPECT_NEAR(face.T, 10.f, 1.f);
  EXPECT_LE(face.B, 28.f + 0.5f);
  EXPECT_NEAR(face.L, 10.f, 1.f);

  g.Click(20, 15);
  g.DrawAll();
  g.WritePNG(OutputPath("svg_switch_on.png").c_str());
  EXPECT_LE(InkBounds(g, IRECT(0, 0, 120, 60), bg, 4).B, 28.5f);
}
