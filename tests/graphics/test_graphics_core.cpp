// The graphics context without pixels: geometry, menus, UTF-8, the control list, resizing and mouse dispatch.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <filesystem>
#include <fstream>
#include <limits>

#include "IPanelControl.h"
#include "IPopupMenu.h"
#include "IVStyle.h"
#include "TestDelegate.h"
#include "UTF8.h"

#include <unistd.h>

using namespace gfxtest;

namespace {

/** Records what the graphics context calls on it. */
class ProbeControl : public IControl
{
public:
  // Passing no index leaves the control unbound. The tests about gestures and sent values pass
  // one, because without a parameter there would be nothing to report to the delegate.
  explicit ProbeControl(const IRECT& r, int paramIdx = kNoParameter) : IControl(r, paramIdx) {}

  // Checks GetUI() inside the callback itself, so the flag tells whether the context was already
  // reachable at that moment and not just after attaching had finished.
  void OnAttached() override
  {
    attachedUI = GetUI() != nullptr;
    log += "A";
  }
  void OnResize() override { log += "R"; }
  void Draw(IGraphics&) override {}
  void OnMouseDown(float x, float y, const IMouseMod&) override { log += "D"; lastX = x; lastY = y; }
  void OnMouseUp(float, float, const IMouseMod&) override { log += "U"; }
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod&) override
  {
    log += "G";
    lastX = x;
    lastY = y;
    // The deltas are added up so that a test can compare the total with the distance travelled,
    // however many steps the drag was split into.
    sumDX += dX;
    sumDY += dY;
  }
  void OnMouseDblClick(float, float, const IMouseMod&) override { log += "2"; }
  void OnMouseOver(float x, float y, const IMouseMod& mod) override
  {
    log += "O";
    // The base version still runs beside the log entry, since the hover test also reads
    // GetMouseIsOver() from the control.
    IControl::OnMouseOver(x, y, mod);
  }
  void OnMouseOut() override
  {
    log += "X";
    IControl::OnMouseOut();
  }
  void OnMouseWheel(float, float, const IMouseMod&, float d) override
  {
    log += "W";
    wheel += d;
  }
  void OnMouseCaptureLost() override
  {
    log += "L";
    // The notice comes while the capture is already gone and the gesture still open.
    capturedDuringNotice = GetUI()->GetCapturedControl() == this;
  }

  // One letter per callback, in call order: A attached, R resized, D down, U up, G drag, 2 double
  // click, O over, X out, W wheel, L capture lost. Tests compare the whole string, so an extra,
  // missing or swapped call fails. Draw leaves no letter, and a subclass that overrides a callback
  // without calling the base leaves none either.
  std::string log;
  bool attachedUI = false;
  bool capturedDuringNotice = false;
  float lastX = 0.f, lastY = 0.f, sumDX = 0.f, sumDY = 0.f, wheel = 0.f;
};

// Gives each test a fresh delegate and context. The member order matters: g is built with a
// reference to dlg, and members are destroyed in reverse order, so the delegate is still there
// while the context shuts down and reports open gestures.
struct GraphicsFixture : ::testing::Test
{
  TestDelegate dlg;
  IGraphicsHeadless g{dlg, 200, 100};
};

} // namespace

TEST(IRECTTest, HitTestsAreHalfOpenAndTheZeroRectNeverHits)
{
  const IRECT r(10, 20, 30, 40);
  EXPECT_TRUE(r.Contains(10, 20));
  EXPECT_FALSE(r.Contains(30, 25)); // right edge
  EXPECT_FALSE(r.Contains(15, 40)); // bottom edge
  EXPECT_TRUE(r.ContainsEdge(30, 40));
  EXPECT_FALSE(IRECT().Contains(0, 0));
  // With inclusive edges the point 0,0 would satisfy 0 <= 0 <= 0, so the all-zero rectangle must
  // be ruled out as a case of its own.
  EXPECT_FALSE(IRECT().ContainsEdge(0, 0));
  // A negative-height rectangle keeps its edges and its centre line.
  const IRECT flipped(0, 60, 100, 40);
  // Height is bottom minus top, 40 - 60 = -20, and the centre is 60 - 10 = 50. The point test
  // still fails at y = 50, because no y is both at least 60 and below 40.
  EXPECT_FLOAT_EQ(flipped.H(), -20.f);
  EXPECT_FLOAT_EQ(flipped.MH(), 50.f);
  EXPECT_FALSE(flipped.Contains(50, 50));
}

TEST(IColorTest, AddedRGBClampsAndKeepsAlpha)
{
  // Alpha comes first and stays at 128. Each colour channel is clamped by itself: 250 + 10 stops
  // at 255 while 10 and 0 still gain the full 10. In the next check 5, 10 and 0 less 20 all stop
  // at 0 and do not wrap round.
  EXPECT_EQ(IColor(128, 250, 10, 0).WithAddedRGB(10), IColor(128, 255, 20, 10));
  EXPECT_EQ(IColor(128, 5, 10, 0).WithAddedRGB(-20), IColor(128, 0, 0, 0));
}

TEST(IVStyleTest, DefaultsAndShortColourListsKeepTheRemainingDefaults)
{
  const IVStyle s;
  EXPECT_TRUE(s.showLabel && s.showValue && s.drawFrame && s.drawShadows && s.hideCursor);
  EXPECT_FALSE(s.emboss);
  EXPECT_EQ(s.colorSpec.GetColor(kFG), IColor(255, 200, 200, 200));
  EXPECT_EQ(s.colorSpec.GetColor(kHL), IColor(10, 0, 0, 0));
  EXPECT_EQ(s.labelText.mSize, 19.f);
  EXPECT_EQ(s.labelText.mVAlign, EVAlign::Top);
  EXPECT_EQ(s.valueText.mVAlign, EVAlign::Bottom);
  EXPECT_EQ(s.valueText.mFont, "Roboto-Regular");

  // The list fills the slots in order, so the second entry lands in kFG. Slots beyond the list,
  // such as kPR and kX3, keep their default colours.
  const IVColorSpec two{COLOR_BLACK, COLOR_RED};
  EXPECT_EQ(two.GetColor(kFG), COLOR_RED);
  EXPECT_EQ(two.GetColor(kPR), IColor(255, 240, 240, 240));
  EXPECT_EQ(two.GetColor(kX3), COLOR_BLUE);
  const IText t;
  EXPECT_EQ(t.mTextEntryBGColor, COLOR_WHITE);
  EXPECT_EQ(t.mTextEntryFGColor, COLOR_BLACK);
  EXPECT_EQ(t.mSize, 14.f);
}

TEST(IPopupMenuTest, BuildingInsertingAndCheckingItems)
{
  IPopupMenu menu("", 0, false);
  menu.AddItem("A", 10);
  menu.AddItem("C", 12);
  // Inserting at 1 gives A, B, C, and the separator at 0 then moves them to 1, 2 and 3. That is
  // why B is looked up at index 2 below. The item is handed over as a raw pointer and not deleted
  // here.
  menu.AddItem(new IPopupMenu::Item("B", IPopupMenu::Item::kChecked, 11), 1);
  menu.AddSeparator(0);
  ASSERT_EQ(menu.NItems(), 4);
  EXPECT_TRUE(menu.GetItem(0)->GetIsSeparator());
  EXPECT_EQ(menu.GetItem(0)->GetTag(), -1);
  // The flags are compared as plain numbers, 8 for a separator and 4 for a checked item, so
  // renumbering the enum breaks this test.
  EXPECT_EQ(menu.GetItem(0)->GetFlags(), 8);
  EXPECT_STREQ(menu.GetItemText(2), "B");
  EXPECT_EQ(menu.GetItem(2)->GetFlags(), 4);
  EXPECT_EQ(menu.GetItem(99), nullptr);
  menu.AddItem(new IPopupMenu::Item("Z"), 99); // beyond the end appends
  EXPECT_STREQ(menu.GetItemText(4), "Z");

  // Checking C at index 3 also has to clear the mark that B at index 2 was created with.
  menu.CheckItemAlone(3);
  EXPECT_FALSE(menu.IsItemChecked(2));
  EXPECT_TRUE(menu.IsItemChecked(3));
  EXPECT_EQ(menu.GetChosenItem(), nullptr);
  // The menu holds five items, indexes 0 to 4, so 7 is stored without complaint but yields no
  // item.
  menu.SetChosenItemIdx(7);
  EXPECT_EQ(menu.GetChosenItem(), nullptr);
}

TEST(IPopupMenuTest, SubmenusInheritTheFunctionOnlyWhenAddedAfterIt)
{
  int calls = 0;
  IPopupMenu root;
  auto* early = new IPopupMenu;
  early->AddItem("x");
  root.AddItem("Early", early);
  // Setting the function does not reach back into submenus that are already there. A submenu takes
  // the function over at the moment it is added, so callers set it on the root first and add
  // submenus afterwards.
  root.SetFunction([&](IPopupMenu*) { calls++; });
  auto* late = new IPopupMenu;
  late->AddItem("y");
  root.AddItem("Late", late);
  EXPECT_FALSE(early->GetFunction());
  ASSERT_TRUE(late->GetFunction());
  late->ExecFunction();
  EXPECT_EQ(calls, 1);
  // Index 1 is "Late". An entry that opens a submenu carries tag -1 and cannot be chosen itself; a
  // choice is made among the items inside it.
  EXPECT_EQ(root.GetItem(1)->GetTag(), -1);
  EXPECT_FALSE(root.GetItem(1)->GetIsChoosable());
}

TEST(IPopupMenuTest, RemoveEmptySubmenusWorksAtEveryDepth)
{
  IPopupMenu root;
  auto* outer = new IPopupMenu;
  outer->AddItem("Inner", new IPopupMenu); // empty, so outer becomes empty too
  root.AddItem("Outer", outer);
  auto* kept = new IPopupMenu;
  kept->AddItem("leaf");
  root.AddItem("Kept", kept);
  root.AddItem("Plain");
  // The cleanup has to work from the inside out: removing "Inner" leaves "Outer" without items,
  // and then "Outer" must go as well. A pass that judged "Outer" first would keep it. "Plain" has
  // no submenu at all and is no candidate, so two entries remain.
  root.RemoveEmptySubmenus();
  ASSERT_EQ(root.NItems(), 2);
  EXPECT_STREQ(root.GetItemText(0), "Kept");
  root.Clear();
  EXPECT_EQ(root.NItems(), 0);
}

TEST(UTF8Test, MalformedInputIsReplacedAndCharactersAreNeverSplit)
{
  EXPECT_EQ(SanitizeUTF8("abc"), "abc");
  EXPECT_EQ(SanitizeUTF8("\xC3\xA9"), "\xC3\xA9");                       // é
  // The literal is split before the b because a hex escape takes in as many hex digits as follow,
  // and b is one of them.
  EXPECT_EQ(SanitizeUTF8("a\xFF" "b"), "a\xEF\xBF\xBD" "b");             // stray byte
  // E2 announces three bytes but the string ends after two. Both bytes together become a single
  // U+FFFD, not one for each byte.
  EXPECT_EQ(SanitizeUTF8("\xE2\x82"), "\xEF\xBF\xBD");                   // truncated sequence
  EXPECT_EQ(SanitizeUTF8("\xC0\xAF" "b"), "\xEF\xBF\xBD" "b");            // overlong: one replacement
  // These three bytes would decode to U+D800, a surrogate, which is not valid in UTF-8. The whole
  // sequence gives one replacement character.
  EXPECT_EQ(SanitizeUTF8("\xED\xA0\x80"), "\xEF\xBF\xBD");               // surrogate
  EXPECT_EQ(SanitizeUTF8(nullptr), "");

  std::string s = "a\xC3\xA9\xEF\x83\x87"; // a, é, U+F0C7
  // Counts characters and not bytes: the string holds 1 + 2 + 3 = 6 bytes but three characters.
  // Removing the last one must therefore take three bytes at once, and the next removal two.
  EXPECT_EQ(UTF8Length(s.c_str()), 3u);
  UTF8PopBack(s);
  EXPECT_EQ(s, "a\xC3\xA9");
  UTF8PopBack(s);
  EXPECT_EQ(s, "a");
  UTF8PopBack(s);
  // The string is already empty here, and a further removal must leave it empty.
  UTF8PopBack(s);
  EXPECT_EQ(s, "");
}

TEST_F(GraphicsFixture, AttachRunsOnAttachedThenOnResizeAndKeepsOrderAndTags)
{
  auto* a = new ProbeControl(IRECT(0, 0, 10, 10));
  EXPECT_EQ(g.AttachControl(a, 7, "grp"), a);
  // OnAttached comes before OnResize, so a control can do its setup in the first and rely on it in
  // the second.
  EXPECT_EQ(a->log, "AR");
  EXPECT_TRUE(a->attachedUI);
  auto* b = Attach(g, new ProbeControl(IRECT(0, 0, 10, 10)), 8);
  EXPECT_EQ(g.NControls(), 2);
  EXPECT_EQ(g.GetControl(1), b);
  EXPECT_EQ(g.GetControl(2), nullptr);
  EXPECT_EQ(g.GetControlWithTag(7), a);
  EXPECT_EQ(g.GetControlWithTag(99), nullptr);
  EXPECT_EQ(g.GetControlWithTag(kNoTag), nullptr);
  EXPECT_STREQ(a->GetGroup(), "grp");
  EXPECT_EQ(a->GetDelegate(), &dlg);

  // A tag already in use: the control is attached all the same and lookups keep finding the first one.
  auto* c = Attach(g, new ProbeControl(IRECT(0, 0, 10, 10)), 7);
  EXPECT_EQ(g.NControls(), 3);
  EXPECT_EQ(c->GetTag(), 7);
  EXPECT_EQ(g.GetControlWithTag(7), a);

  g.AttachPanelBackground(COLOR_BLACK);
  // Putting the background at index 0 moves the others up by one, so an index noted before this
  // call now names a different control.
  EXPECT_EQ(g.NControls(), 4);
  EXPECT_EQ(g.GetControl(1), a); // the background goes to the bottom
}

TEST_F(GraphicsFixture, AttachReadsTheParameterValue)
{
  // Set before attaching, because attaching is what copies the value over. The control holds it
  // normalised: 25 becomes 0.25.
  dlg.GetParam(TestDelegate::kGain)->Set(25.0);
  auto* c = Attach(g, new ProbeControl(IRECT(0, 0, 10, 10), TestDelegate::kGain));
  EXPECT_DOUBLE_EQ(c->GetValue(), 0.25);
}

TEST_F(GraphicsFixture, HideControlReachesEveryControlOfTheParameter)
{
  auto* a = Attach(g, new ProbeControl(IRECT(0, 0, 10, 10), TestDelegate::kGain));
  auto* b = Attach(g, new ProbeControl(IRECT(20, 0, 30, 10), TestDelegate::kGain));
  auto* other = Attach(g, new ProbeControl(IRECT(40, 0, 50, 10), TestDelegate::kWave));
  g.HideControl(TestDelegate::kGain, true);
  EXPECT_TRUE(a->IsHidden());
  EXPECT_TRUE(b->IsHidden());
  EXPECT_FALSE(other->IsHidden());
  g.HideControl(TestDelegate::kGain, false);
  EXPECT_FALSE(a->IsHidden() || b->IsHidden());
  g.HideControl(kNoParameter, true); // unbound controls are not "bound to -1"
  EXPECT_FALSE(other->IsHidden());
}

TEST_F(GraphicsFixture, ControlsThatWereNeverAttachedAreSafeToUse)
{
  int actions = 0;
  // Lives on the stack and is never handed to g, so it has a parameter index but no context and no
  // delegate.
  ProbeControl loose(IRECT(0, 0, 10, 10), TestDelegate::kGain);
  loose.SetActionFunction([&](IControl*) { actions++; });
  loose.Hide(true);
  loose.SetDisabled(true);
  loose.SetDirty(true);
  loose.SetValueToDefault();
  EXPECT_EQ(actions, 1); // the action runs, nothing is sent anywhere
  // The index alone is not enough to find a parameter while the control has no delegate to look it
  // up in.
  EXPECT_EQ(loose.GetParam(), nullptr);
  EXPECT_TRUE(dlg.events.empty());
}

TEST_F(GraphicsFixture, ResizeClampsToTheLimitsAndIgnoresUnchangedRequests)
{
  IGraphicsHeadless editor(dlg, 1011, 718);
  editor.Resize(1011, 718, 1.f, true);
  EXPECT_EQ(editor.NumPlatformResizes(), 0);

  editor.Resize(1011, 631, 1.25f, true);
  EXPECT_EQ(editor.Height(), 631);
  EXPECT_FLOAT_EQ(editor.GetDrawScale(), 1.25f);
  EXPECT_EQ(editor.NumPlatformResizes(), 1);
  // The window size is the logical size times the scale, rounded: 1011 * 1.25 = 1263.75 becomes
  // 1264.
  EXPECT_EQ(dlg.GetEditorWidth(), 1264);
  editor.Resize(1011, 631, 1.25f, true);
  EXPECT_EQ(editor.NumPlatformResizes(), 1);

  editor.Resize(1011, 718, 10.f, true); // 3033 x 2154 is the largest window
  EXPECT_FLOAT_EQ(editor.GetDrawScale(), 3.f);
  // The scale must satisfy both minimums. 337 / 1011 is about 0.3333 and 239 / 718 about 0.3329,
  // so the larger one, from the width, decides.
  editor.Resize(1011, 718, 0.1f, false); // 337 x 239 the smallest
  EXPECT_NEAR(editor.GetDrawScale(), 337.f / 1011.f, 1e-6);
  // Still 2: the request at 1.25 and the one clamped to 3 each resized the platform window, while
  // the last one passed false and changed only the scale.
  EXPECT_EQ(editor.NumPlatformResizes(), 2);
  // Comparisons with NaN are false, so a plain range check could let it through. It has to be
  // caught before it becomes the scale.
  editor.Resize(1011, 718, std::numeric_limits<float>::quiet_NaN(), true); // keeps the scale
  EXPECT_NEAR(editor.GetDrawScale(), 337.f / 1011.f, 1e-6);
  editor.AttachPanelBackground(COLOR_BLACK);
  editor.Resize(1011, 631, 1.f, true);
  EXPECT_EQ(editor.GetControl(0)->GetRECT(), IRECT(0, 0, 1011, 631)); // the background follows the size
  // Width and height are clamped separately, so the proportions of the request are not kept.
  editor.Resize(50000, 10, 1.f, true);
  EXPECT_EQ(editor.Width(), 3033);
  EXPECT_EQ(editor.Height(), 239);
}

TEST_F(GraphicsFixture, ClickDragGoesToTheCapturedControlEvenOutsideIt)
{
  auto* c = Attach(g, new ProbeControl(IRECT(10, 10, 20, 20)));
  g.MouseDown(15, 15);
  // Three steps from (15,15) to (150,5) give three G entries. Their deltas add up to 150 - 15 =
  // 135 and 5 - 15 = -10, although the pointer has left the control's rectangle.
  g.MouseDrag(150, 5, IMouseMod(true), 3);
  g.MouseUp(150, 5);
  EXPECT_EQ(c->log, "ARDGGGU");
  EXPECT_FLOAT_EQ(c->sumDX, 135.f);
  EXPECT_FLOAT_EQ(c->sumDY, -10.f);
  EXPECT_FLOAT_EQ(c->lastX, 150.f);
  EXPECT_EQ(g.GetCapturedControl(), nullptr);
  g.MouseDrag(160, 5); // nothing captured any more
  EXPECT_EQ(c->log, "ARDGGGU");
}

TEST_F(GraphicsFixture, AControlMayGiveUpTheCaptureDuringItsPress)
{
  struct Refuser : ProbeControl
  {
    using ProbeControl::ProbeControl;
    void OnMouseDown(float x, float y, const IMouseMod& mod) override
    {
      ProbeControl::OnMouseDown(x, y, mod);
      // The capture ends while the context is still inside its own press handling, so that code
      // cannot assume the control is still captured once OnMouseDown returns.
      GetUI()->ReleaseMouseCapture();
    }
  };
  auto* c = Attach(g, new Refuser(IRECT(0, 0, 50, 50), TestDelegate::kGain));
  c->log.clear();
  g.MouseDown(5, 5);
  g.MouseDrag(5, 40);
  g.MouseUp(5, 40);
  EXPECT_EQ(c->log, "DL"); // told, like any other end of the capture without a release
  // B and E mark the begin and end of a gesture. The press opened one for the bound parameter, and
  // giving up the capture has to close it, or the host would see the parameter as still held.
  EXPECT_EQ(dlg.Kinds(), "BE");
}

TEST_F(GraphicsFixture, EveryWayOfLosingTheCaptureTellsTheControlOnceAndEndsTheGesture)
{
  struct Case
  {
    const char* name;
    std::function<void(IGraphicsHeadless&, ProbeControl&)> lose;
  };
  IPopupMenu menu;
  // The menu needs an item: an empty one is not opened and would leave the capture where it is.
  menu.AddItem("One", 0);
  const Case cases[] = {
    {"hidden", [](IGraphicsHeadless&, ProbeControl& c) { c.Hide(true); }},
    {"disabled", [](IGraphicsHeadless&, ProbeControl& c) { c.SetDisabled(true); }},
    {"menu opens", [&](IGraphicsHeadless& gr, ProbeControl& c) { gr.CreatePopupMenu(c, menu, c.GetRECT()); }},
    {"press after a lost release", [](IGraphicsHeadless& gr, ProbeControl&) { gr.MouseDown(150, 50); }},
    {"released by the platform", [](IGraphicsHeadless& gr, ProbeControl&) { gr.ReleaseMouseCapture(); }},
  };
  for (const Case& tc : cases)
  {
    SCOPED_TRACE(tc.name);
    // Each case gets its own delegate and context, so that events or an open menu from one case
    // cannot show up in the next.
    TestDelegate d;
    IGraphicsHeadless gr{d, 200, 100};
    auto* c = Attach(gr, new ProbeControl(IRECT(0, 0, 50, 50), TestDelegate::kGain));
    // Covers the point (150,50), so the second press in "press after a lost release" lands on
    // another control. It has no parameter and therefore adds no gesture to the events counted
    // below.
    Attach(gr, new ProbeControl(IRECT(100, 0, 200, 100)));
    c->log.clear();
    gr.MouseDown(5, 5);
    gr.MouseDrag(5, 20);
    tc.lose(gr, *c);
    gr.MouseDrag(5, 40);
    gr.MouseUp(5, 40);
    EXPECT_EQ(c->log, "DGL") << "no drag and no release after the loss";
    EXPECT_FALSE(c->capturedDuringNotice);
    EXPECT_EQ(d.Kinds(), "BE") << "the gesture ends with the capture, once";
  }

  // A normal release is no loss, and neither is hiding a control that holds nothing.
  auto* c = Attach(g, new ProbeControl(IRECT(0, 0, 50, 50)));
  c->log.clear();
  g.Click(5, 5);
  c->Hide(true);
  c->Hide(false);
  EXPECT_EQ(c->log, "DU");
}

TEST_F(GraphicsFixture, RemovingTheControlsOrClosingTheEditorEndsADragInProgress)
{
  auto* c = Attach(g, new ProbeControl(IRECT(0, 0, 50, 50), TestDelegate::kGain));
  std::string seen;
  struct Watcher : ProbeControl
  {
    using ProbeControl::ProbeControl;
    std::string* seen = nullptr;
    // Writes to a string owned by the test, because the control's own log can no longer be read
    // once the controls are removed or the editor is gone. The pointer starts as null and must be
    // set before the press.
    void OnMouseCaptureLost() override { *seen += "L"; }
  };
  (void)c;
  auto* w = new Watcher(IRECT(60, 0, 100, 50), TestDelegate::kSteps);
  w->seen = &seen;
  g.AttachControl(w);
  g.MouseDown(70, 5);
  g.RemoveAllControls();
  EXPECT_EQ(seen, "L");
  EXPECT_EQ(dlg.Kinds(), "BE");

  // Drops the events of the first half, so the second "BE" can come only from closing the editor.
  dlg.Clear();
  std::string seenAtClose;
  {
    // The editor is destroyed at the end of this block with the button still down. Its destructor
    // must deliver the notice and the gesture end while the controls and the delegate still exist.
    IGraphicsHeadless editor{dlg, 200, 100};
    auto* w2 = new Watcher(IRECT(0, 0, 50, 50), TestDelegate::kGain);
    w2->seen = &seenAtClose;
    editor.AttachControl(w2);
    editor.MouseDown(5, 5);
  }
  EXPECT_EQ(seenAtClose, "L");
  EXPECT_EQ(dlg.Kinds(), "BE");
}

TEST_F(GraphicsFixture, TheWheelGoesToTheCapturedControlNotToTheOneUnderThePointer)
{
  auto* dragged = Attach(g, new ProbeControl(IRECT(0, 0, 50, 50), TestDelegate::kGain));
  auto* other = Attach(g, new ProbeControl(IRECT(100, 0, 200, 100), TestDelegate::kSteps));
  dragged->log.clear();
  other->log.clear();
  g.MouseDown(5, 5);
  g.MouseDrag(150, 50);
  g.Wheel(150, 50, 1.f);
  g.MouseUp(150, 50);
  g.Wheel(150, 50, -1.f); // released: the pointer decides again
  EXPECT_EQ(dragged->log, "DGWU");
  EXPECT_EQ(other->log, "W");
  // The first pair is the drag on kGain, and the wheel turn within it opens no gesture of its own.
  // The second pair belongs to the turn after the release. No S appears because the probe only
  // adds up the wheel and changes no value.
  EXPECT_EQ(dlg.Kinds(), "BEBE") << "the wheel during the drag stays inside its gesture";
  EXPECT_EQ(dlg.events[0].idx, TestDelegate::kGain);
  EXPECT_EQ(dlg.events[2].idx, TestDelegate::kSteps);
}

TEST_F(GraphicsFixture, TheTopmostHitControlWinsAndHiddenOrMouseIgnoringOnesAreSkipped)
{
  auto* below = Attach(g, new ProbeControl(IRECT(0, 0, 50, 50)));
  auto* above = Attach(g, new ProbeControl(IRECT(0, 0, 50, 50)));
  below->log.clear();
  above->log.clear();
  g.Click(5, 5);
  EXPECT_EQ(above->log, "DU");
  EXPECT_EQ(below->log, "");
  above->SetIgnoreMouse(true);
  g.Click(5, 5);
  EXPECT_EQ(below->log, "DU");
  above->SetIgnoreMouse(false);
  above->Hide(true);
  g.Click(5, 5);
  g.Wheel(5, 5, 1.f);
  EXPECT_EQ(above->log, "DU");
  // Two clicks and the wheel turn reach it, once the control above ignores the mouse and then once
  // it is hidden. Ignoring and hiding both let events fall through.
  EXPECT_EQ(below->log, "DUDUW");
}

TEST_F(GraphicsFixture, DisabledControlsGetNoEventsAndShieldWhatLiesBelow)
{
  auto* below = Attach(g, new ProbeControl(IRECT(0, 0, 50, 50)));
  auto* c = Attach(g, new ProbeControl(IRECT(0, 0, 50, 50), TestDelegate::kGain));
  // Hover tracking is off by default. Without this line the missing O below would prove nothing
  // about the disabled state.
  g.EnableMouseOver(true);
  below->log.clear();
  c->log.clear();
  c->SetDisabled(true);
  EXPECT_FLOAT_EQ(c->GetBlend()->mWeight, kDisabledBlendWeight);
  g.MouseMove(5, 5);
  g.Click(5, 5);
  g.MouseDrag(5, 40);
  g.DoubleClick(5, 5);
  g.Wheel(5, 5, 1.f);
  EXPECT_EQ(c->log, "");
  // Unlike a hidden control, a disabled one is still found by the hit test. The event stops there
  // and does not reach the control beneath it.
  EXPECT_EQ(below->log, "");
  EXPECT_TRUE(dlg.events.empty());
  c->SetDisabled(false);
  EXPECT_FLOAT_EQ(c->GetBlend()->mWeight, 1.f);
}

TEST_F(GraphicsFixture, DoubleClickReplacesTheSecondPressUnlessCountedAsSingle)
{
  auto* c = Attach(g, new ProbeControl(IRECT(0, 0, 50, 50)));
  c->log.clear();
  g.DoubleClick(5, 5);
  // The first click arrives as D and U, then 2 takes the place of a second D. With the
  // single-click flag set, the second press is an ordinary one with its own release, hence DUDU.
  EXPECT_EQ(c->log, "DU2");
  c->log.clear();
  c->SetMouseDblAsSingleClick(true);
  g.DoubleClick(5, 5);
  EXPECT_EQ(c->log, "DUDU");
}

TEST_F(GraphicsFixture, HoverInAndOutAndNoneWhileCaptured)
{
  auto* a = Attach(g, new ProbeControl(IRECT(0, 0, 50, 50)));
  auto* b = Attach(g, new ProbeControl(IRECT(60, 0, 100, 50)));
  a->log.clear();
  b->log.clear();
  g.MouseMove(5, 5); // tracking is off until enabled
  EXPECT_EQ(a->log, "");
  g.EnableMouseOver(true);
  g.MouseMove(5, 5);
  g.MouseMove(6, 5);
  // Moving within the same control calls OnMouseOver again each time, so code in that callback
  // must cope with repeats.
  EXPECT_EQ(a->log, "OO");
  EXPECT_TRUE(a->GetMouseIsOver());
  g.MouseMove(70, 5);
  EXPECT_EQ(a->log, "OOX");
  EXPECT_FALSE(a->GetMouseIsOver());
  EXPECT_EQ(b->log, "O");
  g.MouseDown(70, 5);
  g.MouseMove(5, 5); // captured: no hover changes
  EXPECT_EQ(a->log, "OOX");
  g.MouseUp(70, 5);
  g.MouseLeave();
  // The move to (5,5) during the press left the hover with b, so it is b that gets the X when the
  // pointer leaves the window.
  EXPECT_EQ(b->log, "ODUX");
}

TEST_F(GraphicsFixture, NonFiniteEventsAreDropped)
{
  auto* c = Attach(g, new ProbeControl(IRECT(0, 0, 50, 50)));
  c->log.clear();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  g.OnMouseDown(nan, 5, IMouseMod(true));
  g.OnMouseWheel(5, 5, IMouseMod(), nan);
  EXPECT_EQ(c->log, "");
  g.MouseDown(5, 5);
  // The position is valid and just one delta is NaN, yet the whole drag is dropped. The capture
  // survives, so the release still arrives.
  g.OnMouseDrag(5, 5, nan, 1.f, IMouseMod(true));
  g.MouseUp(5, 5);
  EXPECT_EQ(c->log, "DU");
}

TEST_F(GraphicsFixture, ValuesFromTheDelegateReachBoundControlsWithoutBeingSentBack)
{
  auto* a = Attach(g, new ProbeControl(IRECT(0, 0, 10, 10), TestDelegate::kGain));
  int actions = 0;
  a->SetActionFunction([&](IControl*) { actions++; });
  g.OpenWindowForDelegate();
  dlg.GetParam(TestDelegate::kGain)->Set(80.0);
  // The value is passed as 80 with false, so it is in the parameter's own range and the control
  // receives it as 0.8. Running the action or sending from here would echo the host's own change
  // back to it.
  dlg.SendParameterValueFromDelegate(TestDelegate::kGain, 80.0, false);
  EXPECT_DOUBLE_EQ(a->GetValue(), 0.8);
  EXPECT_EQ(actions, 0);
  EXPECT_TRUE(dlg.events.empty());
  g.CloseWindowForDelegate();
  EXPECT_EQ(dlg.GetUI(), nullptr);
}

TEST_F(GraphicsFixture, SetDirtySendsUpdatesPeersThenRunsTheActionInsideOneGesture)
{
  auto* a = Attach(g, new ProbeControl(IRECT(0, 0, 10, 10), TestDelegate::kGain));
  auto* peer = Attach(g, new ProbeControl(IRECT(20, 0, 30, 10), TestDelegate::kGain));
  // Starts outside the 0 to 1 range, so the check below also fails if the action does not run at
  // all.
  double peerValueSeenByAction = -1.0;
  a->SetActionFunction([&](IControl*) { peerValueSeenByAction = peer->GetValue(); });
  a->SetValue(0.3);
  a->SetDirty(true);
  EXPECT_EQ(dlg.Kinds(), "BSE");
  EXPECT_DOUBLE_EQ(dlg.GetParam(TestDelegate::kGain)->Value(), 30.0);
  EXPECT_DOUBLE_EQ(peer->GetValue(), 0.3);
  EXPECT_DOUBLE_EQ(peerValueSeenByAction, 0.3);
  dlg.Clear();
  // With false the control is marked for redrawing but nothing is sent and no gesture opens.
  a->SetDirty(false);
  EXPECT_TRUE(dlg.events.empty());
}

TEST_F(GraphicsFixture, ADragIsOneGestureWhateverItSends)
{
  // A control that sends on every drag step, also for a second parameter.
  class Sender : public ProbeControl
  {
  public:
    using ProbeControl::ProbeControl;
    IControl* second = nullptr;
    void OnMouseDrag(float, float, float, float dY, const IMouseMod&) override
    {
      // Moving up gives a negative dY, which raises the value. From y = 40 to 10 in three steps,
      // each step adds 0.1.
      SetValue(GetValue() - dY / 100.0);
      SetDirty(true);
      second->SetValue(0.5);
      second->SetDirty(true);
    }
  };
  auto* s = new Sender(IRECT(0, 0, 50, 50), TestDelegate::kGain);
  s->second = Attach(g, new ProbeControl(IRECT(60, 0, 70, 10), TestDelegate::kSteps));
  g.AttachControl(s);
  g.MouseDown(5, 40);
  g.MouseDrag(5, 10, IMouseMod(true), 3);
  EXPECT_EQ(dlg.Count('E'), 0); // still held
  g.MouseUp(5, 10);
  EXPECT_EQ(dlg.Count('B', TestDelegate::kGain), 1);
  EXPECT_EQ(dlg.Count('E', TestDelegate::kGain), 1);
  // The second parameter is sent on each step too, but its gesture opens once, at the first send,
  // and stays open until the release closes both.
  EXPECT_EQ(dlg.Count('B', TestDelegate::kSteps), 1);
  EXPECT_EQ(dlg.Count('E', TestDelegate::kSteps), 1);
  EXPECT_EQ(dlg.Count('S', TestDelegate::kGain), 3);
  EXPECT_EQ(dlg.events.front().kind, 'B');
  EXPECT_EQ(dlg.events.back().kind, 'E');
}

TEST_F(GraphicsFixture, ChoosingANestedItemReachesTheHoldingMenuAndItsFunction)
{
  auto* c = Attach(g, new ProbeControl(IRECT(0, 0, 10, 10)));
  IPopupMenu root;
  IPopupMenu* seen = nullptr;
  root.SetFunction([&](IPopupMenu* m) { seen = m; });
  root.AddItem("Init", 0);
  auto* sizes = new IPopupMenu;
  sizes->AddItem("100%", 12);
  sizes->AddItem("125%", 13);
  root.AddItem("UI Size", sizes); // inherits the function
  root.AddSeparator();

  struct Receiver : ProbeControl
  {
    using ProbeControl::ProbeControl;
    // Starts at an address that is compared but not dereferenced, so a call with null can be told
    // apart from no call.
    IPopupMenu* got = reinterpret_cast<IPopupMenu*>(1);
    void OnPopupMenuSelection(IPopupMenu* m, int) override { got = m; }
  };
  auto* r = new Receiver(IRECT(20, 0, 30, 10));
  g.AttachControl(r);
  (void)c;

  g.CreatePopupMenu(*r, root, IRECT(978, 30, 978, 30), 0);
  ASSERT_TRUE(g.HasOpenMenu());
  EXPECT_FLOAT_EQ(g.GetOpenMenu().anchor.L, 978.f);
  EXPECT_FALSE(g.ChooseMenuItem({"UI Size"}));    // a submenu is not an item to pick
  EXPECT_FALSE(g.ChooseMenuItem({"Nope"}));
  EXPECT_FALSE(g.ChooseMenuItemAt({2}));         // the separator
  // The refused choices above must have left the menu open for this one to succeed. Both the
  // function and the control then receive the submenu that holds the item, not the root, and so
  // can read the chosen item from it directly.
  ASSERT_TRUE(g.ChooseMenuItem({"UI Size", "125%"}));
  EXPECT_EQ(seen, sizes);
  EXPECT_EQ(r->got, sizes);
  EXPECT_EQ(sizes->GetChosenItem()->GetTag(), 13);
  EXPECT_FALSE(g.HasOpenMenu());

  seen = nullptr;
  g.CreatePopupMenu(*r, root, IRECT(), 0);
  g.DismissMenu();
  EXPECT_EQ(seen, nullptr); // no function on dismissal
  // Dismissing still tells the control, with null instead of a menu, so it can drop any state it
  // kept for the open menu.
  EXPECT_EQ(r->got, nullptr);
}

TEST_F(GraphicsFixture, AMenuWithoutItemsIsNotOpenedAndThePressKeepsItsRelease)
{
  auto* c = Attach(g, new ProbeControl(IRECT(0, 0, 50, 50)));
  IPopupMenu empty;
  bool ran = false;
  empty.SetFunction([&](IPopupMenu*) { ran = true; });
  c->log.clear();
  g.MouseDown(5, 5);
  // Opening a menu takes the capture away. The check for an empty menu must come before that, or
  // the control would get an L in place of its release.
  g.CreatePopupMenu(*c, empty, c->GetRECT());
  EXPECT_FALSE(g.HasOpenMenu());
  EXPECT_EQ(g.GetOpenPopupMenu(), nullptr);
  g.MouseUp(5, 5);
  EXPECT_EQ(c->log, "DU") << "no capture lost to a menu that never opened";
  EXPECT_FALSE(ran);
}

TEST_F(GraphicsFixture, TheFileDialogIsAnsweredSynchronously)
{
  WDL_String file("Init"), folder("/presets");
  // The file argument goes both ways: "Init" is read as the proposed name, and then the same
  // string is overwritten with the answer, empty on cancel.
  g.PromptForFile(file, folder, EFileAction::Save, "preset");
  EXPECT_STREQ(file.Get(), ""); // cancelled by default
  EXPECT_TRUE(g.GetLastFileRequest().asked);
  EXPECT_EQ(g.GetLastFileRequest().action, EFileAction::Save);
  EXPECT_EQ(g.GetLastFileRequest().ext, "preset");
  EXPECT_EQ(g.GetLastFileRequest().proposedName, "Init");
  EXPECT_EQ(g.GetLastFileRequest().startFolder, "/presets");
  g.SetFileDialogAnswer("/tmp/bank.syx");
  g.PromptForFile(file, folder, EFileAction::Open, "syx");
  EXPECT_STREQ(file.Get(), "/tmp/bank.syx");
}

TEST_F(GraphicsFixture, TheControlListDumpNamesClassRectTagParameterAndState)
{
  Attach(g, new IPanelControl(IRECT(0, 0, 200, 30), COLOR_BLACK), 5);
  auto* p = Attach(g, new ProbeControl(IRECT(1.5f, 2, 3, 4), TestDelegate::kWave));
  p->Hide(true);
  p->SetDisabled(true);
  // The class name appears without its namespace, -1 stands for no tag or no parameter, and
  // coordinates print without trailing zeros, so 1.5 sits next to a plain 2.
  EXPECT_EQ(g.DumpControls(), "0 IPanelControl [0,0,200,30] tag=5 param=-1 hidden=0 disabled=0\n"
                              "1 ProbeControl [1.5,2,3,4] tag=-1 param=1 hidden=1 disabled=1\n");
}

TEST_F(GraphicsFixture, DirtyTrackingCoversChangedAndNewlyHiddenControls)
{
  auto* a = Attach(g, new ProbeControl(IRECT(0, 0, 10, 10)));
  auto* b = Attach(g, new ProbeControl(IRECT(50, 50, 60, 60)));
  IRECT region;
  EXPECT_TRUE(g.IsDirty(region)); // new controls need drawing
  g.DrawAll();
  EXPECT_FALSE(g.IsDirty(region));
  // A hidden control no longer draws itself, but its old area must still be repainted to uncover
  // what lies behind it.
  b->Hide(true);
  ASSERT_TRUE(g.IsDirty(region));
  EXPECT_EQ(region, IRECT(50, 50, 60, 60));
  a->SetDirty(false);
  // Asking for the region does not clear it. The area of b is still pending, so the result is the
  // union of both rectangles, from (0,0) to (60,60); drawing is what resets the state.
  g.IsDirty(region);
  EXPECT_EQ(region, IRECT(0, 0, 60, 60));
  EXPECT_TRUE(g.DrawDirty());
  EXPECT_FALSE(g.DrawDirty());
}

TEST(IGraphicsResources, TheResourceFolderIsFoundFromTheModulesPlaceInItsBundle)
{
  namespace fs = std::filesystem;
  // The process id keeps test runs going on at the same time out of each other's folders.
  const fs::path root = fs::temp_directory_path() / ("norvo_gfx_bundle_" + std::to_string(::getpid()));
  const fs::path arch = root / "Norvo.vst3" / "Contents" / "x86_64-linux";
  fs::create_directories(arch);
  std::ofstream(arch / "Norvo.so") << "x";
  // Only the module's place matters, not what the file contains. Resources is expected beside the
  // architecture folder, and an empty string is returned until it exists.
  EXPECT_EQ(IGraphics::GetBundleResourcePathForModule((arch / "Norvo.so").string()), ""); // no Resources yet
  fs::create_directories(root / "Norvo.vst3" / "Contents" / "Resources");
  EXPECT_EQ(IGraphics::GetBundleResourcePathForModule((arch / "Norvo.so").string()),
            fs::weakly_canonical(root / "Norvo.vst3" / "Contents" / "Resources").string());
  EXPECT_EQ(IGraphics::GetBundleResourcePathForModule((root / "Norvo.so").string()), "");
  EXPECT_EQ(IGraphics::GetBundleResourcePathForModule(""), "");
  // The test program is no bundle: a graphics context starts without a resource folder.
  EXPECT_EQ(IGraphics::GetBundleResourcePath(), "");
  fs::remove_all(root);

  TestDelegate dlg;
  IGraphicsHeadless g(dlg, 100, 100);
  g.SetResourcePath("/res");
  // A relative name is joined to the resource folder and an absolute one is left as it is. An
  // empty name stays empty and does not turn into the folder itself.
  EXPECT_EQ(g.ResolveResourcePath("a.svg"), "/res/a.svg");
  EXPECT_EQ(g.ResolveResourcePath("/abs/a.svg"), "/abs/a.svg");
  EXPECT_EQ(g.ResolveResourcePath(""), "");
}
