// The stock controls driven by synthetic mouse input: what reaches the delegate, and one host gesture per user
// gesture.

#include <gtest/gtest.h>

#include "ICaptionControl.h"
#include "ISVGSwitchControl.h"
#include "ITextControl.h"
#include "IVButtonControl.h"
#include "IVKnobControl.h"
#include "IVLabelControl.h"
#include "IWheelControl.h"
#include "TestDelegate.h"

using namespace gfxtest;

namespace {

// Gives each test a fresh delegate and window. dlg must be declared before g: g is built with a
// reference to it and, as the later member, is destroyed first.
struct ControlsFixture : ::testing::Test
{
  TestDelegate dlg;
  IGraphicsHeadless g{dlg, 300, 200};

  double Gain() const { return dlg.GetParam(TestDelegate::kGain)->Value(); }
  /** Every begin has its end, in order, and none is left open. */
  void ExpectBalancedGestures() const
  {
    // Counts gestures that are open at this point of the event list. The parameter index is not
    // compared, so the check covers the order of begin and end but not whether both name the same
    // parameter.
    int open = 0;
    for (const auto& e : dlg.events)
    {
      if (e.kind == 'B') open++;
      if (e.kind == 'E') open--;
      EXPECT_GE(open, 0);
      if (e.kind == 'S')
      {
        EXPECT_GT(open, 0) << "value sent outside a gesture";
      }
    }
    EXPECT_EQ(open, 0);
  }
};

/** A knob whose whole 100 px bounds are its widget, so drags map simply: gearing 4 -> 400 px for the range. */
IVKnobControl* MakeKnob(IGraphics& g, int param = TestDelegate::kGain)
{
  // Without label and value text the widget takes up the whole bounds.
  const IVStyle style = DEFAULT_STYLE.WithShowLabel(false).WithShowValue(false);
  return Attach(g, new IVKnobControl(IRECT(0, 0, 100, 100), param, "", style));
}

} // namespace

TEST_F(ControlsFixture, KnobDragIsGearedAndClippedAndOneGesture)
{
  auto* knob = MakeKnob(g);
  g.MouseDown(50, 50);
  // The drag is split into 4 moves, and each one sends a value within the same gesture, hence four
  // 'S' events below.
  g.MouseDrag(50, 10, IMouseMod(true), 4); // 40 px up
  g.MouseUp(50, 10);
  EXPECT_NEAR(knob->GetValue(), 0.5 + 40.0 / 400.0, 1e-9);
  EXPECT_NEAR(Gain(), 60.0, 1e-9);
  EXPECT_EQ(dlg.Count('B'), 1);
  EXPECT_EQ(dlg.Count('E'), 1);
  EXPECT_EQ(dlg.Count('S'), 4);
  ExpectBalancedGestures();

  // The fine modifier gears down by ten; moving down lowers the value.
  g.MouseDown(50, 50);
  // 40 px down is 0.1 of the range, or 0.01 with the fine modifier, so the gain drops by 1 from
  // 60.
  g.MouseDrag(50, 90, IMouseMod(true, false, true), 2);
  g.MouseUp(50, 90);
  EXPECT_NEAR(Gain(), 60.0 - 1.0, 1e-9);

  // Far beyond the end: clipped, and coming back responds at once.
  g.MouseDown(50, 50);
  // The overshoot is dropped and not stored: 40 px back from the far point lowers the value from
  // 100 to 90 straight away.
  g.MouseDrag(50, -2000);
  EXPECT_DOUBLE_EQ(Gain(), 100.0);
  g.MouseDrag(50, -1960);
  EXPECT_NEAR(Gain(), 90.0, 1e-9);
  g.MouseUp(50, 0);
  ExpectBalancedGestures();
}

TEST_F(ControlsFixture, KnobDoubleClickResetsToTheDefault)
{
  auto* knob = MakeKnob(g);
  // Moves the value off its default so that the reset is visible. The events this causes are
  // cleared before the double click.
  knob->SetValueFromUserInput(0.9);
  EXPECT_DOUBLE_EQ(Gain(), 90.0);
  dlg.Clear();
  g.DoubleClick(50, 50);
  EXPECT_DOUBLE_EQ(Gain(), 50.0);
  EXPECT_DOUBLE_EQ(dlg.LastSent(), 0.5);
  // The first click is a press without change, the second press resets: a gesture each.
  EXPECT_EQ(dlg.Kinds(), "BEBSE");
}

TEST_F(ControlsFixture, KnobWheelStepsByAHundredthOrByTheParametersStep)
{
  auto* knob = MakeKnob(g);
  // One wheel unit is 0.01 of the range. The fine turn below gives -2 * 0.01 / 10 = -0.002, so 51
  // becomes 50.8.
  g.Wheel(50, 50, 1.f);
  EXPECT_NEAR(Gain(), 51.0, 1e-9);
  g.Wheel(50, 50, -2.f, IMouseMod(false, false, true)); // fine
  EXPECT_NEAR(Gain(), 50.8, 1e-9);
  EXPECT_EQ(dlg.Kinds(), "BSEBSE");
  (void)knob;

  // A second window on the same delegate gives the stepped knob a surface of its own.
  IGraphicsHeadless g2(dlg, 300, 200);
  MakeKnob(g2, TestDelegate::kSteps);
  g2.Wheel(50, 50, 1.f);
  g2.Wheel(50, 50, 1.f);
  EXPECT_DOUBLE_EQ(dlg.GetParam(TestDelegate::kSteps)->Value(), 2.0);
  g2.Wheel(50, 50, -5.f);
  EXPECT_DOUBLE_EQ(dlg.GetParam(TestDelegate::kSteps)->Value(), 1.0); // one step per event, whatever its size
}

TEST_F(ControlsFixture, SteppedKnobSnapsButAccumulatesSlowDrags)
{
  MakeKnob(g, TestDelegate::kSteps); // 0..4: one step is 1/4 of the range = 100 px
  g.MouseDown(50, 50);
  // Each 2 px move is 0.005 of the range, far too little to reach the next step by itself. The
  // knob has to add the moves up before snapping: 60 px make 0.15, which is nearer to 0.25 than to
  // 0, so the parameter becomes 1. If the remainder were dropped at each move, the value would
  // never leave 0.
  for (int i = 0; i < 30; i++) g.MouseDrag(50, 50 - 2.f * (i + 1)); // 60 px in 2 px moves
  EXPECT_DOUBLE_EQ(dlg.GetParam(TestDelegate::kSteps)->Value(), 1.0);
  g.MouseUp(50, -10);
  ExpectBalancedGestures();
}

TEST_F(ControlsFixture, KnobTakesItsLabelFromTheParameterAndShowsItsValue)
{
  // No label is passed here, so the knob falls back to the parameter's name.
  auto* knob = Attach(g, new IVKnobControl(IRECT(0, 0, 100, 140), TestDelegate::kGain));
  EXPECT_STREQ(knob->GetLabelStr(), "Gain");
  EXPECT_STREQ(knob->GetValueStr(), "50.0 %");
  // A value coming from the delegate has to refresh the shown text as well.
  knob->SetValueFromDelegate(0.25);
  EXPECT_STREQ(knob->GetValueStr(), "25.0 %");
  // The label box does not take clicks; the widget does.
  EXPECT_FALSE(knob->IsHit(50, knob->GetLabelBounds().MH()));
  EXPECT_TRUE(knob->IsHit(knob->GetWidgetBounds().MW(), knob->GetWidgetBounds().MH()));
}

TEST_F(ControlsFixture, TwoStateSwitchTogglesItsParameter)
{
  int actions = 0;
  auto* sw = Attach(g, new ISVGSwitchControl(IRECT(0, 0, 36, 18), {ISVG(), ISVG()}, TestDelegate::kMono,
                                                   [&](IControl*) { actions++; }));
  // Each click is a complete gesture and also runs the action once.
  g.Click(10, 10);
  EXPECT_DOUBLE_EQ(dlg.GetParam(TestDelegate::kMono)->Value(), 1.0);
  g.Click(10, 10);
  EXPECT_DOUBLE_EQ(dlg.GetParam(TestDelegate::kMono)->Value(), 0.0);
  EXPECT_EQ(actions, 2);
  EXPECT_EQ(dlg.Kinds(), "BSEBSE");
  EXPECT_EQ(static_cast<ISVGSwitchControl*>(sw)->GetSelectedIdx(), 0);
}

TEST_F(ControlsFixture, ManyStateSwitchWithoutParameterCyclesAndWraps)
{
  std::vector<int> states;
  auto* sw = Attach(g, new ISVGSwitchControl(IRECT(0, 0, 30, 30), {ISVG(), ISVG(), ISVG()}, kNoParameter,
                                          [&](IControl* c) {
                                            states.push_back(static_cast<ISVGSwitchControl*>(c)->GetSelectedIdx());
                                          }));
  // Starting from state 0, the clicks give 1 and 2, wrap to 0 and end at 1.
  for (int i = 0; i < 4; i++) g.Click(5, 5);
  EXPECT_EQ(states, (std::vector<int>{1, 2, 0, 1}));
  // The value is the index over the last index: state 1 of 0..2 gives 0.5.
  EXPECT_DOUBLE_EQ(sw->GetValue(), 0.5);
  EXPECT_TRUE(dlg.events.empty()); // no parameter, nothing for the host
}

TEST_F(ControlsFixture, CaptionOffersTheEnumValuesAndSetsTheChoice)
{
  // Set before the control is attached, so that "Saw" is the item the menu has to show as checked.
  dlg.GetParam(TestDelegate::kWave)->Set(1.0);
  auto* cap = Attach(g, new ICaptionControl(IRECT(0, 0, 100, 20), TestDelegate::kWave));
  EXPECT_GT(cap->GetTriangleRect().W(), 0.f);
  EXPECT_GT(cap->GetTriangleRect().L, 80.f); // in the right fifth
  g.Click(10, 10);
  ASSERT_TRUE(g.HasOpenMenu());
  const IPopupMenu& menu = *g.GetOpenMenu().pMenu;
  ASSERT_EQ(menu.NItems(), 4);
  EXPECT_STREQ(menu.GetRootTitle(), "Wave");
  EXPECT_FALSE(menu.IsItemChecked(0));
  EXPECT_TRUE(menu.IsItemChecked(1));
  // Events are cleared after the menu has opened, so the full "BSE" below shows that the gesture
  // belongs to the choice and not to the click that opened the menu.
  dlg.Clear();
  ASSERT_TRUE(g.ChooseMenuItem({"Square"}));
  EXPECT_DOUBLE_EQ(dlg.GetParam(TestDelegate::kWave)->Value(), 2.0);
  // Index 2 of 0..3 is 2/3 as a normalised value.
  EXPECT_NEAR(cap->GetValue(), 2.0 / 3.0, 1e-12);
  EXPECT_EQ(dlg.Kinds(), "BSE");

  g.Click(10, 10);
  dlg.Clear();
  // Closing the menu without a choice must send no value and leave no gesture open.
  g.DismissMenu();
  EXPECT_DOUBLE_EQ(dlg.GetParam(TestDelegate::kWave)->Value(), 2.0);
  EXPECT_EQ(dlg.Count('S'), 0);
  ExpectBalancedGestures();
}

TEST_F(ControlsFixture, CaptionOverANonEnumParameterOpensNoMenu)
{
  auto* cap = Attach(g, new ICaptionControl(IRECT(0, 0, 100, 20), TestDelegate::kGain));
  // A parameter without a list of values gets no triangle, so nothing hints at a menu.
  EXPECT_EQ(cap->GetTriangleRect().W(), 0.f);
  g.Click(10, 10);
  EXPECT_FALSE(g.HasOpenMenu());
}

TEST_F(ControlsFixture, PitchWheelSendsBendAndSpringsBackToTheCentre)
{
  Attach(g, new IWheelControl(IRECT(0, 0, 20, 100)));
  g.MouseDown(10, 50);
  EXPECT_TRUE(dlg.midi.empty()); // no jump on press
  g.MouseDrag(10, 10); // 40 px of the 81 px track
  ASSERT_EQ(dlg.midi.size(), 1u);
  // Refers into dlg.midi, so it may be used only until the next message is stored: the release
  // below appends one, which can move the vector's elements.
  const IMidiMsg& bend = dlg.midi.back();
  EXPECT_EQ(bend.StatusMsg(), IMidiMsg::kPitchWheel);
  EXPECT_EQ(bend.Channel(), 0);
  // The wheel stands at 0.5 + 40/81, about 0.994, which is a bend of about 0.988 on the -1..1
  // scale. The tolerance is one step of the 14-bit message.
  EXPECT_NEAR(bend.PitchWheel(), 2.0 * (0.5 + 40.0 / 81.0) - 1.0, 1.0 / 8192);
  g.MouseUp(10, 10);
  // The release sends a message of its own that puts the bend back to the centre.
  ASSERT_EQ(dlg.midi.size(), 2u);
  EXPECT_EQ(dlg.midi.back().mData1, 0);    // 8192 = 0x2000: LSB 0
  EXPECT_EQ(dlg.midi.back().mData2, 0x40); // MSB 64
  EXPECT_TRUE(dlg.events.empty());
}

TEST_F(ControlsFixture, ModWheelSendsItsControllerAndStaysWhereReleased)
{
  auto* wheel = Attach(g, new IWheelControl(IRECT(0, 0, 20, 100), IMidiMsg::kModWheel));
  EXPECT_DOUBLE_EQ(wheel->GetValue(), 0.0);
  g.MouseDown(10, 90);
  // From y = 90 to y = 9 is 81 px, the full track, so the value goes from 0 to 1 and the
  // controller to 127.
  g.MouseDrag(10, 9); // the whole track
  g.MouseUp(10, 9);
  // A single message also shows that the release sends nothing and the wheel keeps its position.
  ASSERT_EQ(dlg.midi.size(), 1u);
  EXPECT_EQ(dlg.midi.back().StatusMsg(), IMidiMsg::kControlChange);
  EXPECT_EQ(dlg.midi.back().ControlChangeIdx(), IMidiMsg::kModWheel);
  EXPECT_EQ(dlg.midi.back().mData2, 127);
  EXPECT_DOUBLE_EQ(wheel->GetValue(), 1.0);
}

TEST_F(ControlsFixture, IncomingMidiMovesTheWheelsWithoutSendingAnything)
{
  auto* pitch = Attach(g, new IWheelControl(IRECT(0, 0, 20, 100)));
  auto* mod = Attach(g, new IWheelControl(IRECT(30, 0, 50, 100), IMidiMsg::kModWheel));
  IMidiMsg msg;
  // Sent on channel 3, while the wheel itself sends on channel 0: the channel of an incoming
  // message does not matter to it.
  msg.MakePitchWheelMsg(1.0, 3);
  g.SendMidiToUI(msg);
  msg.MakeControlChangeMsg(IMidiMsg::kModWheel, 0.5, 0);
  g.SendMidiToUI(msg);
  msg.MakeControlChangeMsg(IMidiMsg::kChannelVolume, 1.0, 0); // not the wheel's controller
  g.SendMidiToUI(msg);
  EXPECT_NEAR(pitch->GetValue(), 1.0, 1e-3);
  // A controller value has 7 bits, so 0.5 arrives as 64 of 127 and not as an exact half.
  EXPECT_NEAR(mod->GetValue(), 64.0 / 127.0, 1e-9);
  EXPECT_TRUE(dlg.midi.empty());
}

TEST_F(ControlsFixture, HiddenAndDisabledStockControlsGetNoEvents)
{
  auto* knob = MakeKnob(g);
  auto* sw = Attach(g, new ISVGSwitchControl(IRECT(150, 0, 200, 50), {ISVG(), ISVG()}, TestDelegate::kMono));
  auto* wheel = Attach(g, new IWheelControl(IRECT(250, 0, 270, 100)));
  // The controls are switched off in three ways: hidden through the window by parameter index,
  // disabled, and hidden directly.
  g.HideControl(TestDelegate::kGain, true);
  sw->SetDisabled(true);
  wheel->Hide(true);
  // One x position inside each of the three controls.
  for (float x : {50.f, 175.f, 260.f})
  {
    g.MouseDown(x, 50);
    g.MouseDrag(x, 0);
    g.MouseUp(x, 0);
    g.DoubleClick(x, 50);
    g.Wheel(x, 50, 1.f);
  }
  EXPECT_TRUE(dlg.events.empty());
  EXPECT_TRUE(dlg.midi.empty());
  EXPECT_DOUBLE_EQ(knob->GetValue(), 0.5);
  EXPECT_DOUBLE_EQ(sw->GetValue(), 0.0);
}

TEST_F(ControlsFixture, ALostMouseUpDoesNotLeaveAGestureOpen)
{
  MakeKnob(g);
  g.MouseDown(50, 50);
  g.MouseDrag(50, 40);
  // The second press has to end the first gesture before it begins a new one, which gives two
  // complete "BSE" groups.
  g.MouseDown(50, 50); // the window never saw the release
  g.MouseDrag(50, 30);
  g.MouseUp(50, 30);
  EXPECT_EQ(dlg.Kinds(), "BSEBSE");
  ExpectBalancedGestures();
}

TEST_F(ControlsFixture, HidingTheControlBeingDraggedEndsItsGesture)
{
  auto* knob = MakeKnob(g);
  g.MouseDown(50, 50);
  g.MouseDrag(50, 40);
  // Hiding ends the gesture at once. The value stays at 0.5 + 10/400 = 0.525, and the drag and
  // release that follow are ignored.
  knob->Hide(true);
  g.MouseDrag(50, 0);
  g.MouseUp(50, 0);
  EXPECT_NEAR(Gain(), 52.5, 1e-9);
  EXPECT_EQ(dlg.Kinds(), "BSE");
}

TEST_F(ControlsFixture, AWheelTurnDuringAKnobDragMovesTheDragOnFromTheNewValue)
{
  auto* knob = MakeKnob(g);
  g.MouseDown(50, 50);
  // The pointer ends at x = 250, outside the 100 px knob, but the pressed knob goes on receiving
  // the mouse input.
  g.MouseDrag(250, 10); // +0.1, ending outside the knob
  g.Wheel(250, 10, 1.f); // still the knob's: +0.01
  EXPECT_NEAR(knob->GetValue(), 0.61, 1e-9);
  // The drag goes on from 0.61 and adds 4/400, giving 0.62. A drag that worked from its starting
  // point would have given 0.5 + 44/400 = 0.61 and lost the wheel turn.
  g.MouseDrag(250, 6); // +0.01 more, not back to where the drag alone would be
  g.MouseUp(250, 6);
  EXPECT_NEAR(Gain(), 62.0, 1e-9);
  // The wheel turn joins the open drag gesture and starts none of its own.
  EXPECT_EQ(dlg.Count('B'), 1);
  EXPECT_EQ(dlg.Count('E'), 1);
}

TEST_F(ControlsFixture, StockControlsLetGoWhenTheCaptureIsLost)
{
  auto* knob = MakeKnob(g);
  g.MouseDown(50, 50);
  g.MouseDrag(50, 40);
  ASSERT_TRUE(knob->GetMouseDown());
  // No mouse-up follows, so the end event must come from the loss of the capture.
  g.ReleaseMouseCapture();
  EXPECT_FALSE(knob->GetMouseDown());
  EXPECT_EQ(dlg.Kinds(), "BSE");

  // The pitch wheel springs back as if released, so no bend stays behind.
  auto* pitch = Attach(g, new IWheelControl(IRECT(150, 0, 170, 100)));
  g.MouseDown(160, 50);
  g.MouseDrag(160, 10);
  // Disabling the wheel in mid-drag counts as letting go: the second message carries the centre
  // position.
  pitch->SetDisabled(true);
  EXPECT_DOUBLE_EQ(pitch->GetValue(), 0.5);
  ASSERT_EQ(dlg.midi.size(), 2u);
  EXPECT_EQ(dlg.midi.back().mData2, 0x40);
  EXPECT_FALSE(pitch->GetMouseDown());

  auto* button = static_cast<IVButtonControl*>(
    g.AttachControl(new IVButtonControl(IRECT(200, 150, 300, 200), [](IControl*) {}, "OK")));
  g.MouseDown(250, 175);
  // Hiding a pressed button must also release it, or it would still look pressed when shown again.
  button->Hide(true);
  EXPECT_DOUBLE_EQ(button->GetValue(), 0.0);
}

TEST_F(ControlsFixture, ButtonRunsItsActionOnPressAttachedOrNot)
{
  int presses = 0;
  auto* button = static_cast<IVButtonControl*>(g.AttachControl(
    new IVButtonControl(IRECT(0, 0, 120, 36), [&](IControl*) { presses++; }, "OK")));
  g.MouseDown(10, 10);
  // The action has already run before the button is released.
  EXPECT_EQ(presses, 1);
  EXPECT_DOUBLE_EQ(button->GetValue(), 1.0);
  g.MouseUp(10, 10);
  EXPECT_DOUBLE_EQ(button->GetValue(), 0.0);

  // A button that is laid out and pressed by its owner without ever being attached.
  IVButtonControl loose(IRECT(0, 0, 120, 36), [&](IControl*) { presses++; }, "OK");
  // Nothing lays out a button that was never attached, so the owner calls OnResize before passing
  // on the press.
  loose.OnResize();
  loose.OnMouseDown(10, 10, IMouseMod(true));
  EXPECT_EQ(presses, 2);
  EXPECT_TRUE(dlg.events.empty());
}

TEST_F(ControlsFixture, TextControlsIgnoreTheMouseAndRedrawOnlyOnChange)
{
  auto* below = MakeKnob(g);
  auto* text = Attach(g, new ITextControl(IRECT(0, 0, 100, 100), "NORVO"));
  auto* label = Attach(g, new IVLabelControl(IRECT(0, 0, 100, 100), "ENVELOPE"));
  // Text and label were attached later and cover the knob completely, yet the mouse still finds
  // the knob below them.
  EXPECT_EQ(g.GetMouseControl(50, 50), below);
  g.DrawAll();
  // Setting the same text again must not cause a redraw. DrawAll has just cleared the dirty state,
  // so any mark found next would come from this call.
  text->SetStr("NORVO");
  IRECT region;
  EXPECT_FALSE(g.IsDirty(region));
  text->SetStr("TALLOWERK");
  EXPECT_TRUE(text->IsDirty());
  EXPECT_STREQ(text->GetStr(), "TALLOWERK");
  EXPECT_STREQ(label->GetStr(), "ENVELOPE");
}

TEST_F(ControlsFixture, ValuePromptIsAMenuOnlyForEnumParameters)
{
  auto* knob = MakeKnob(g, TestDelegate::kWave);
  // For an enum parameter the prompt is a menu of its values; choosing "Tri" sets index 3 within a
  // balanced gesture.
  knob->PromptUserInput(knob->GetRECT());
  ASSERT_TRUE(g.HasOpenMenu());
  ASSERT_TRUE(g.ChooseMenuItem({"Tri"}));
  EXPECT_DOUBLE_EQ(dlg.GetParam(TestDelegate::kWave)->Value(), 3.0);
  ExpectBalancedGestures();

  auto* gain = MakeKnob(g, TestDelegate::kGain);
  gain->PromptUserInput(gain->GetRECT());
  EXPECT_FALSE(g.HasOpenMenu());
  gain->DisablePrompt(true);
  // Once its prompt is disabled, even the enum knob, which opened a menu above, opens none.
  knob->DisablePrompt(true);
  knob->PromptUserInput(knob->GetRECT());
  EXPECT_FALSE(g.HasOpenMenu());
}
