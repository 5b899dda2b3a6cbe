// The keyboard strip at the bottom of the editor and the end of the layout, through the headless
// back end: the strip's controls, the octave arrows, the keyboard's MIDI into the instrument,
// incoming MIDI on the keyboard and wheels, and the envelope fitting of the first opening.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

#include "EditorFixture.h"
#include "IGraphicsHeadless.h"
#include "Norvo.h"
#include "_Shared/Controls/IMessageboxControl.h"
#include "_Shared/Controls/IParamDisplayControl.h"
#include "_Shared/Controls/ITWSVGSwitchControl.h"
#include "_Shared/Controls/ITextActionControl.h"
#include "_Shared/Controls/IVTWKeyboardControl.h"
#include "_Shared/Controls/IVTWKnobControl.h"
#include "_Shared/Controls/IVTWWheelControl.h"
#include "_Shared/Controls/IValueMouseDragControl.h"
#include "controls/IVMultistageEnvelopeControl.h"
#include "editor/EditorLayout.h"
#include "editor/EditorTags.h"

using namespace iplug;
using namespace iplug::igraphics;
using namespace editortest;

namespace
{
// The keyboard spans notes 24 to 84, which is five octaves of seven white keys plus the closing C,
// so 36 white keys. Their width is 553 / 36, about 15.36.
constexpr float kKeyboardL = 88.f, kKeyboardR = 641.f;
constexpr float kWhiteKeyWidth = (kKeyboardR - kKeyboardL) / 36.f;
constexpr float kWhiteRowY = 700.f; // below the black keys
// The arrows are as high as the keyboard and touch its edges: the left one ends at 88, the right
// one starts at 641. Keep them in step with kKeyboardL and kKeyboardR.
const IRECT kOctaveDown(72, 631, 88, 706), kOctaveUp(641, 631, 657, 706);

/** The middle of the i-th white key from the left, in the white-key row. */
float WhiteKeyX(int i) { return kKeyboardL + (static_cast<float>(i) + 0.5f) * kWhiteKeyWidth; }

// The helpers look the controls up through mUI on each call and cache nothing, so after another
// OpenEditor() they give the controls of the new editor. References obtained before that belong to
// the earlier one.
class KeyboardStripTest : public EditorLayoutTest
{
protected:
  // The pitch wheel is the strip's first control, so its index is the base from which the
  // positions of the others are counted.
  int StripIndex() const { return mUI->GetControlIdx(mUI->GetControlWithTag(kCtrlTagPitchWheel)); }

  IVTWKeyboardControl& Keyboard() const
  {
    auto* pKeyboard = dynamic_cast<IVTWKeyboardControl*>(mUI->GetControlWithTag(kCtrlTagKeyboard));
    EXPECT_NE(pKeyboard, nullptr);
    return *pKeyboard;
  }

  IVTWWheelControl& Wheel(int tag) const
  {
    auto* pWheel = dynamic_cast<IVTWWheelControl*>(mUI->GetControlWithTag(tag));
    EXPECT_NE(pWheel, nullptr);
    return *pWheel;
  }

  /** Runs the engine for a while; the peak of the left channel. */
  double Render(int blocks = 20)
  {
    // 256 frames match the block size the sounding tests give to ResetProcessing. The engine
    // writes two channels, so the right buffer is needed although only the left is measured.
    std::vector<double> left(256), right(256);
    double* outputs[2] = {left.data(), right.data()};
    double peak = 0.0;
    // At 48 kHz the default 20 blocks last about 107 ms. The peak covers this call alone, so a
    // later call measures only what still sounds. Tests also use Render(1) to give the engine one
    // block in which to handle the MIDI sent by the editor before they read the echo.
    for (int b = 0; b < blocks; ++b)
    {
      mPlug->ProcessBuffers(outputs, 2, 256);
      for (double s : left)
        peak = std::max(peak, std::fabs(s));
    }
    return peak;
  }

  /** The MIDI the instrument echoed since the last call. */
  std::vector<IMidiMsg> TakeEcho()
  {
    std::vector<IMidiMsg> msgs;
    IMidiQueue& out = mPlug->GetMidiOutput();
    // Each message is copied before it is removed from the queue. The queue is left empty, so the
    // next call returns only newer messages and tests can check exact counts.
    while (!out.Empty())
    {
      msgs.push_back(out.Peek());
      out.Remove();
    }
    return msgs;
  }
};
} // namespace

TEST_F(KeyboardStripTest, TheStripAttachesItsControlsInOrderWithTagsPlacesAndParameters)
{
  IGraphicsHeadless& g = OpenEditor();
  const int first = StripIndex();
  ASSERT_GE(first, mPlug->mFirstPatchControlIdx) << g.DumpControls();
  // The table is in attachment order: entry i is compared with the control at first + i. A control
  // inserted in the middle of the strip moves all the entries behind it.
  const std::vector<Expected> expected = {
    {typeid(IVTWWheelControl), IRECT(12, 631, 32, 706), kCtrlTagPitchWheel},
    {typeid(IVTWWheelControl), IRECT(40, 631, 60, 706), kCtrlTagModWheel},
    {typeid(ITextActionControl), kOctaveDown, kNoTag},
    {typeid(ITextActionControl), kOctaveUp, kNoTag},
    {typeid(IVTWKeyboardControl), IRECT(88, 631, 641, 706), kCtrlTagKeyboard},
    {typeid(IValueMouseDragControl), IRECT(677, 660, 741, 698), kCtrlTagTranspose},
    {typeid(IValueMouseDragControl), IRECT(747, 660, 811, 698), kCtrlTagPitchBendRange},
    {typeid(ITWSVGSwitchControl), IRECT(677, 639, 707, 653), kNoTag},
    {typeid(ITWSVGSwitchControl), IRECT(711, 639, 741, 653), kNoTag},
    {typeid(IVTWKnobControl), IRECT(817, 639, 871, 698), kNoTag},
    {typeid(IVTWKnobControl), IRECT(877, 639, 931, 698), kNoTag},
    {typeid(IVTWKnobControl), IRECT(937, 639, 991, 698), kNoTag},
  };
  // Runs parallel to the table above, entry by entry. The wheels, arrows and keyboard are bound to
  // no parameter; the last seven controls are.
  const int params[] = {kNoParameter,     kNoParameter,     kNoParameter,     kNoParameter,
                        kNoParameter,     kParamTranspose,  kParamPitchBendRange,
                        kParamMonophonic, kParamVintageDAC, kParamPitchDrift, kParamGlideTime, kParamGain};
  // The assertion on pControl stops the test before the null pointer would be used, while the
  // other checks go on and report each wrong control by its position.
  for (size_t i = 0; i < expected.size(); ++i)
  {
    ExpectControl(g, first + static_cast<int>(i), expected[i]);
    const IControl* pControl = g.GetControl(first + static_cast<int>(i));
    ASSERT_NE(pControl, nullptr);
    EXPECT_EQ(pControl->GetParamIdx(), params[i]) << "control " << i;
    EXPECT_FALSE(pControl->IsHidden()) << "control " << i;
    EXPECT_FALSE(pControl->IsDisabled()) << "control " << i;
  }
  // The message box follows the strip and is the last control.
  EXPECT_EQ(g.NControls(), first + static_cast<int>(expected.size()) + 1) << g.DumpControls();
  // With twelve strip controls the message box sits at first + 12, which makes the total first +
  // 13. Anything attached after it would break both checks.
  EXPECT_TRUE(Is<IMessageboxControl>(g.GetControl(g.NControls() - 1)));

  EXPECT_FALSE(Wheel(kCtrlTagPitchWheel).UsesWheelMouseDown()) << "no bend-range menu on the pitch wheel";
  EXPECT_TRUE(Wheel(kCtrlTagModWheel).UsesWheelMouseDown());
  EXPECT_EQ(Wheel(kCtrlTagModWheel).GetBendRange(), 2);
  // Both ends are inclusive: 24 to 84 makes 61 keys. The other tests turn a note into a key index
  // by subtracting this 24.
  EXPECT_EQ(Keyboard().mMinNote, 24);
  EXPECT_EQ(Keyboard().mMaxNote, 84);
  EXPECT_FLOAT_EQ(Keyboard().GetKeyLeft(Keyboard().NumKeys() - 1) + Keyboard().GetWhiteKeyWidth(), kKeyboardR)
    << "the 36 white keys fill the keyboard's width";

  // Parameter controls show their parameter in the read-out.
  g.MouseMove(904, 668);
  // The pointer is at the middle of the glide knob, whose rectangle runs from 877 to 931 across
  // and from 639 to 698 down.
  EXPECT_STREQ(mPlug->mParamDisplay->mParamNameLine.Get(), mPlug->GetParam(kParamGlideTime)->GetName());
  g.MouseMove(779, 690);
  EXPECT_STREQ(mPlug->mParamDisplay->mParamNameLine.Get(), mPlug->GetParam(kParamPitchBendRange)->GetName());
}

// The bend range is read once, while the editor is being laid out. The value must therefore be set
// before OpenEditor(), and a change made later shows only at the next opening.
TEST_F(KeyboardStripTest, ThePitchWheelTakesTheBendRangeOfTheOpening)
{
  IParam& range = *mPlug->GetParam(kParamPitchBendRange);
  range.Set(7.0);
  OpenEditor();
  EXPECT_EQ(Wheel(kCtrlTagPitchWheel).GetBendRange(), 7);
  range.Set(3.0);
  // Passes the change to the editor in the way a parameter change arrives there, so the unchanged
  // 7 below is not just the result of a missing notification.
  mPlug->OnParamChangeUI(kParamPitchBendRange);
  EXPECT_EQ(Wheel(kCtrlTagPitchWheel).GetBendRange(), 7) << "a later change does not reach the wheel";
  OpenEditor();
  EXPECT_EQ(Wheel(kCtrlTagPitchWheel).GetBendRange(), 3);
}

TEST_F(KeyboardStripTest, AnOpeningWithMpeOnStartsWithTheBendRangeFieldDisabled)
{
  // On comes first, so that the second opening also shows that the disabled state is not carried
  // over from the first.
  for (const bool mpe : {true, false})
  {
    SCOPED_TRACE(mpe ? "MPE on" : "MPE off");
    mPlug->GetParam(kParamMPE)->Set(mpe ? 1. : 0.);
    IGraphicsHeadless& g = OpenEditor();
    IControl* pRange = g.GetControlWithTag(kCtrlTagPitchBendRange);
    ASSERT_NE(pRange, nullptr);
    EXPECT_EQ(pRange->IsDisabled(), mpe);
  }
}

TEST_F(KeyboardStripTest, TheOctaveArrowsShiftTheRangeAndStopAtTheirEnds)
{
  IGraphicsHeadless& g = OpenEditor();
  struct Step
  {
    // Refers to one of the two constant rectangles at the top, which outlive the table.
    const IRECT& arrow;
    int min, max;
    bool changes;
  };
  // From 24..84 two clicks down reach 0..60, and a third would need notes below 0. Five clicks up
  // then reach 60..120, and a sixth would end at 132, above MIDI's highest note 127. The steps
  // build on each other, so their order matters.
  const Step steps[] = {
    {kOctaveDown, 12, 72, true}, {kOctaveDown, 0, 60, true},   {kOctaveDown, 0, 60, false},
    {kOctaveUp, 12, 72, true},   {kOctaveUp, 24, 84, true},    {kOctaveUp, 36, 96, true},
    {kOctaveUp, 48, 108, true},  {kOctaveUp, 60, 120, true},   {kOctaveUp, 60, 120, false},
  };
  for (const Step& s : steps)
  {
    SCOPED_TRACE(std::to_string(s.min) + ".." + std::to_string(s.max));
    // Drawing first clears the dirty flags left by the opening or the previous step. Without it
    // IsDirty() below could not tell whether this click asked for a redraw.
    g.DrawAll();
    g.Click(s.arrow.MW(), s.arrow.MH());
    EXPECT_EQ(Keyboard().mMinNote, s.min);
    EXPECT_EQ(Keyboard().mMaxNote, s.max);
    // Moving by whole octaves keeps the pattern of white and black keys, so the number of keys and
    // the left edge stay the same at each step.
    EXPECT_EQ(Keyboard().NumKeys(), 61);
    EXPECT_EQ(Keyboard().IsDirty(), s.changes) << "a click at the end does not redraw";
    EXPECT_FLOAT_EQ(Keyboard().GetKeyLeft(0), kKeyboardL);
  }
  // The echo is read before and after a block: the first read catches messages already in the
  // output, the second those that were still waiting for the engine.
  EXPECT_TRUE(TakeEcho().empty());
  Render(1);
  EXPECT_TRUE(TakeEcho().empty()) << "the arrows send no MIDI";

  // A new opening starts at the original range.
  OpenEditor();
  // The steps above ended at 60..120, so finding 24 here shows that the shift belongs to one
  // opening and is not stored in the plug-in.
  EXPECT_EQ(Keyboard().mMinNote, 24);
  EXPECT_EQ(Keyboard().mMaxNote, 84);
}

TEST_F(KeyboardStripTest, AnOctaveShiftShowsNoKeyPressed)
{
  IGraphicsHeadless& g = OpenEditor();
  IMidiMsg incoming;
  incoming.MakeNoteOnMsg(50, 100, 0);
  mPlug->ProcessMidiMsgFromHost(incoming);
  mPlug->OnIdleTick();
  // Must hold before the click, or the loop below would pass without a key ever having been shown
  // as pressed.
  ASSERT_TRUE(Keyboard().IsKeyPressed(50 - 24));

  g.Click(kOctaveUp.MW(), kOctaveUp.MH());
  // After the shift to 36..96 the held note 50 would be key 14, while the old index 26 would mean
  // note 62. Checking each key rules out both a key that moved along and one that stayed behind.
  for (int k = 0; k < Keyboard().NumKeys(); ++k)
    EXPECT_FALSE(Keyboard().IsKeyPressed(k)) << k;
}

TEST_F(KeyboardStripTest, AKeyPressPlaysTheInstrumentAndItsReleaseEndsTheNote)
{
  mPlug->ResetProcessing(48000.0, 256);
  IGraphicsHeadless& g = OpenEditor();
  // An untouched engine must give exact zeros, so that the peak measured after the press can come
  // only from the note.
  EXPECT_EQ(Render(), 0.0);

  // Middle C, near the bottom of the key: full velocity.
  g.MouseDown(WhiteKeyX(21), 705);
  // White key 21 is the first of the fourth octave, since 3 * 7 = 21. It lies 36 semitones above
  // note 24, which gives note 60 and key index 36.
  EXPECT_TRUE(Keyboard().IsKeyPressed(60 - 24));
  EXPECT_GT(Render(), 0.001) << "the note sounds";
  std::vector<IMidiMsg> echo = TakeEcho();
  // Exactly one message after 20 blocks: holding the key does not repeat the note-on.
  ASSERT_EQ(echo.size(), 1u);
  EXPECT_EQ(echo[0].StatusMsg(), IMidiMsg::kNoteOn);
  EXPECT_EQ(echo[0].NoteNumber(), 60);
  EXPECT_EQ(echo[0].Velocity(), 127);
  EXPECT_EQ(echo[0].Channel(), 0);

  g.MouseUp(WhiteKeyX(21), 705);
  EXPECT_FALSE(Keyboard().IsKeyPressed(60 - 24));
  // 400 blocks of 256 frames are about 2.1 seconds at 48 kHz. The peak of this call is ignored
  // because it still contains the end of the note; the Render() further down measures the silence.
  Render(400); // the release stage runs out
  echo = TakeEcho();
  ASSERT_EQ(echo.size(), 1u);
  EXPECT_EQ(echo[0].StatusMsg(), IMidiMsg::kNoteOff);
  EXPECT_EQ(echo[0].NoteNumber(), 60);
  EXPECT_LT(Render(), 0.001) << "silent after the release";
}

TEST_F(KeyboardStripTest, ThePressHeightGivesTheVelocityOnWhiteAndBlackKeys)
{
  mPlug->ResetProcessing(48000.0, 256);
  IGraphicsHeadless& g = OpenEditor();
  // The keyboard is 75 high, its black keys 45; the bottom 5 % of either plays at full velocity.
  struct Case
  {
    int key;
    float y;
    int velocity;
  };
  // The velocity grows with the distance from the key's top, up to 95 % of its height. For the
  // white key at 668.5 that is 37.5 / 71.25, about 0.526, and 0.526 * 127 is 66.8, expected as 66.
  // The black key at 653.5 has the same ratio, 22.5 / 42.75. The very top gives 1 and not 0, as a
  // note-on with velocity 0 counts as a note-off in MIDI.
  const Case cases[] = {
    {0, 631.f, 1},    {0, 668.5f, 66}, {0, 703.f, 127}, // C1, white
    {1, 653.5f, 66},  {1, 674.f, 127},                  // C#1, black
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::to_string(c.key) + " at " + std::to_string(c.y));
    const float x = Keyboard().GetKeyRECT(c.key).MW();
    g.MouseDown(x, c.y);
    // Press and release both happen before the engine runs, so one block has to deliver the two
    // messages, with the note-on first.
    g.MouseUp(x, c.y);
    Render(1);
    const std::vector<IMidiMsg> echo = TakeEcho();
    ASSERT_EQ(echo.size(), 2u);
    EXPECT_EQ(echo[0].StatusMsg(), IMidiMsg::kNoteOn);
    EXPECT_EQ(echo[0].NoteNumber(), 24 + c.key);
    EXPECT_EQ(echo[0].Velocity(), c.velocity);
    EXPECT_EQ(echo[1].StatusMsg(), IMidiMsg::kNoteOff);
  }
}

TEST_F(KeyboardStripTest, TheWheelsSendPitchBendAndTheModulationController)
{
  mPlug->ResetProcessing(48000.0, 256);
  IGraphicsHeadless& g = OpenEditor();

  g.MouseDown(50, 700);
  g.MouseDrag(50, 631, IMouseMod(true), 4);
  g.MouseUp(50, 631);
  Render(1);
  std::vector<IMidiMsg> echo = TakeEcho();
  ASSERT_FALSE(echo.empty());
  // The drag may send several messages on its way up. Each must be the modulation controller, but
  // only the last one tells where the wheel came to rest.
  for (const IMidiMsg& m : echo)
  {
    EXPECT_EQ(m.StatusMsg(), IMidiMsg::kControlChange);
    EXPECT_EQ(m.ControlChangeIdx(), IMidiMsg::kModWheel);
  }
  // The echo was read after the mouse button was released, so a high last value means that no
  // message took the wheel back to zero.
  EXPECT_GT(echo.back().ControlChange(IMidiMsg::kModWheel), 0.9) << "the modulation wheel stays up";

  g.MouseDown(22, 668);
  g.MouseDrag(22, 631, IMouseMod(true), 4);
  // The bend is rendered and read while the button is still down. Otherwise the message that
  // returns the wheel to the centre would be the last one in the echo.
  Render(1);
  echo = TakeEcho();
  ASSERT_FALSE(echo.empty());
  EXPECT_EQ(echo.back().StatusMsg(), IMidiMsg::kPitchWheel);
  EXPECT_GT(echo.back().PitchWheel(), 0.5);
  g.MouseUp(22, 631);
  Render(1);
  echo = TakeEcho();
  ASSERT_EQ(echo.size(), 1u);
  EXPECT_EQ(echo[0].StatusMsg(), IMidiMsg::kPitchWheel);
  EXPECT_NEAR(echo[0].PitchWheel(), 0.0, 1e-3) << "the pitch wheel springs back";
}

TEST_F(KeyboardStripTest, ClosingTheEditorDuringAPressSendsTheNoteOff)
{
  mPlug->ResetProcessing(48000.0, 256);
  IGraphicsHeadless& g = OpenEditor();
  g.MouseDown(WhiteKeyX(10), kWhiteRowY);
  Render(1);
  // No MouseUp comes before this, so the note-off can only be caused by the closing. The reference
  // g must not be used from here on.
  CloseEditor();
  // A second block after the closing lets the engine handle the note-off, which was sent while the
  // editor went away.
  Render(1);
  const std::vector<IMidiMsg> echo = TakeEcho();
  ASSERT_EQ(echo.size(), 2u);
  EXPECT_EQ(echo[0].StatusMsg(), IMidiMsg::kNoteOn);
  EXPECT_EQ(echo[1].StatusMsg(), IMidiMsg::kNoteOff);
  EXPECT_EQ(echo[1].NoteNumber(), echo[0].NoteNumber());
}

TEST_F(KeyboardStripTest, IncomingMidiShowsOnTheKeyboardAndWheelsAtTheIdleStep)
{
  OpenEditor();
  IMidiMsg msgs[4];
  msgs[0].MakeNoteOnMsg(60, 90, 0);
  msgs[1].MakeNoteOnMsg(100, 90, 0); // outside the range: nothing
  msgs[2].MakeControlChangeMsg(IMidiMsg::kModWheel, 1.0);
  msgs[3].MakePitchWheelMsg(1.0);
  for (const IMidiMsg& m : msgs)
    mPlug->ProcessMidiMsgFromHost(m);
  EXPECT_FALSE(Keyboard().IsKeyPressed(60 - 24)) << "shown by the idle step, not from the audio thread";

  // The messages stand waiting until this call moves them to the controls. This keeps the
  // controls, which belong to the user interface, out of the reach of the audio thread.
  mPlug->OnIdleTick();
  EXPECT_TRUE(Keyboard().IsKeyPressed(60 - 24));
  int pressed = 0;
  for (int k = 0; k < Keyboard().NumKeys(); ++k)
    pressed += Keyboard().IsKeyPressed(k);
  // One key in total proves that note 100 was dropped and not clamped to the top key or folded
  // into another octave.
  EXPECT_EQ(pressed, 1);
  EXPECT_NEAR(Wheel(kCtrlTagModWheel).GetValue(), 1.0, 1e-3);
  EXPECT_NEAR(Wheel(kCtrlTagPitchWheel).GetValue(), 1.0, 1e-3);

  IMidiMsg off;
  off.MakeNoteOffMsg(60, 0);
  mPlug->ProcessMidiMsgFromHost(off);
  mPlug->OnIdleTick();
  EXPECT_FALSE(Keyboard().IsKeyPressed(60 - 24));
}

TEST_F(KeyboardStripTest, WithTheStripHiddenItsControlsStayAttachedBelowTheWindow)
{
  mPlug->mShowKeyboard = false;
  IGraphicsHeadless& g = OpenEditor();
  // 631 is the top edge of the strip. Hiding it cuts the window there instead of removing
  // controls, which is why the keyboard can still be found by its tag.
  EXPECT_EQ(g.Height(), 631);
  EXPECT_NE(mUI->GetControlWithTag(kCtrlTagKeyboard), nullptr);
  EXPECT_EQ(g.NumPlatformResizes(), 0) << "the strip's resize repeats the size in force";
  ChooseFromMainMenu({"Toggle Keyboard"});
  // The strip adds 87 to the height, 631 + 87 = 718, and needs no new opening to appear.
  EXPECT_EQ(g.Height(), 718);
  g.Click(kOctaveUp.MW(), kOctaveUp.MH());
  EXPECT_EQ(Keyboard().mMinNote, 36) << "the strip works once shown";
}

TEST_F(KeyboardStripTest, AHiddenStripShowsNoPixelInTheWindowsLastRow)
{
  // At these scales 631 rows do not make whole device rows: the last device row reaches past the
  // editor's bottom edge, where the strip begins.
  for (const float scale : {1.25f, 0.9f, 0.8f})
  {
    SCOPED_TRACE(scale);
    mPlug->mUIScale = scale;
    mPlug->mShowKeyboard = false;
    IGraphicsHeadless& g = OpenEditor();
    // Makes sure that the case exists at this scale: 631 * 1.25 is 788.75, so the image needs a
    // 789th row that is only partly covered by the editor. The other scales give 567.9 and 504.8.
    ASSERT_GT(g.ImageHeight(), 631 * scale);
    const int last = g.ImageHeight() - 1;
    // Each call draws again before it reads, so that the second reading shows the effect of hiding
    // the controls.
    auto lastRow = [&] {
      g.DrawAll();
      std::vector<IColor> row;
      for (int x = 0; x < g.ImageWidth(); ++x)
        row.push_back(g.GetDevicePixel(x, last));
      return row;
    };
    const std::vector<IColor> shown = lastRow();
    // The same row with every control below the editor's bottom edge hidden.
    for (int i = 0; i < g.NControls(); ++i)
      if (g.GetControl(i)->GetRECT().T >= 631.f)
        g.GetControl(i)->Hide(true);
    // If the strip had left anything in the shared row, hiding its controls would change at least
    // one pixel.
    EXPECT_EQ(shown, lastRow());
  }
}

TEST_F(KeyboardStripTest, TheStripLooksRight)
{
  IGraphicsHeadless& g = OpenEditor();
  IMidiMsg note;
  note.MakeNoteOnMsg(61, 100, 0); // a held black key
  mPlug->ProcessMidiMsgFromHost(note);
  mPlug->OnIdleTick();
  g.DrawAll();
  EXPECT_TRUE(g.WritePNG(NORVO_TEST_OUTPUT_DIR "/editor-keyboard-strip.png"));

  // Allows a difference of 3 in each colour channel, which leaves room for rounding in the
  // drawing.
  auto near = [](const IColor& c, const IColor& want) {
    return std::abs(c.R - want.R) <= 3 && std::abs(c.G - want.G) <= 3 && std::abs(c.B - want.B) <= 3;
  };
  EXPECT_TRUE(near(g.GetPixel(WhiteKeyX(3), kWhiteRowY), IColor(255, 223, 223, 223))) << "a white key";
  EXPECT_TRUE(near(g.GetPixel(kOctaveDown.MW(), 640), Norvo::ColorFrame)) << "the arrow's background";
  // The held black key is tinted with the primary colour over its black.
  const IRECT held = Keyboard().GetKeyRECT(61 - 24);
  const IRECT idle = Keyboard().GetKeyRECT(63 - 24);
  // Both samples are taken at the same offset from the corner of a black key, C# against D#, so
  // the shading of the key cancels out. The margin of 30 is for the sum of the three channels.
  const IColor a = g.GetPixel(held.L + 1, held.T + 5), b = g.GetPixel(idle.L + 1, idle.T + 5);
  EXPECT_GT(a.R + a.G + a.B, b.R + b.G + b.B + 30);

  // At 200 % for a look at the details.
  mPlug->mUIScale = 2.f;
  IGraphicsHeadless& large = OpenEditor();
  // The note is sent again because the new opening has its own keyboard control, and this picture
  // should show a held key too.
  mPlug->ProcessMidiMsgFromHost(note);
  mPlug->OnIdleTick();
  large.DrawAll();
  EXPECT_TRUE(large.WritePNG(NORVO_TEST_OUTPUT_DIR "/editor-keyboard-strip-200.png"));
}

// ---- The end of the layout ---------------------------------------------------------------------

namespace
{
/** An envelope editor with the view its construction gives it, not fitted to its graph. */
IVMultistageEnvelopeControl* AttachUnfittedEnvelope(Norvo& plug, IGraphics& g, int tag, EnvelopeParameter& env)
{
  auto* pEnvelope = new IVMultistageEnvelopeControl(IRECT(20, 100, 480, 300), &env, plug.mGlobalParams->mMutex, {},
                                                    {});
  // The graphics context owns the control from here on and deletes it. The returned pointer is
  // valid only as long as g exists.
  g.AttachControl(pEnvelope, tag);
  return pEnvelope;
}
} // namespace

TEST_F(KeyboardStripTest, EveryLayoutFitsTheEnvelopeEditors)
{
  // The strip's function alone over a context that holds two of the six envelope editors.
  EnvelopeParameter& opB = mPlug->mGlobalParams->mOp[1].mEnvelope;
  EnvelopeParameter& mod2 = mPlug->mGlobalParams->mModEnv[1];
  for (int opening = 0; opening < 2; ++opening)
  {
    SCOPED_TRACE(opening);
    // Built directly and not through OpenEditor(), so that none of the other sections can have
    // fitted the envelopes. It ends with each pass, and the next one starts with new, unfitted
    // controls.
    IGraphicsHeadless g(*mPlug, 1011, 718);
    g.SetResourcePath(ResourceFolder().c_str());
    auto* pB = AttachUnfittedEnvelope(*mPlug, g, kCtrlTagOpBEnvelope, opB);
    auto* pMod2 = AttachUnfittedEnvelope(*mPlug, g, kCtrlTagModEnv2, mod2);
    // The envelope editors must be attached before this call, because it fits those it finds in
    // the context. It also has to cope with the other four being absent.
    NorvoEditor::LayoutKeyboardStrip(*mPlug, g);
    for (auto* pEnvelope : {pB, pMod2})
    {
      // Fitted: the last point at 95 % of the graph width, no scroll.
      const IRECT& graph = pEnvelope->GetGraphRect();
      EXPECT_EQ(pEnvelope->GetScroll(), 0.f);
      // The last coordinate is the end of the envelope. With a graph 400 wide starting at 20, for
      // example, it would be at 20 + 380 = 400; 1.5 pixels are allowed for rounding.
      EXPECT_NEAR(pEnvelope->GetCoords().back().x, graph.L + 0.95f * graph.W(), 1.5f);
    }
  }
}

TEST_F(KeyboardStripTest, AReopenedEditorShowsEachWholeEnvelope)
{
  // Five seconds on every envelope: the default zoom shows about two of them.
  for (int e = 0; e < kNumEnvelopes; ++e)
  {
    // The same mutex is handed to the envelope controls, so stages are changed only while it is
    // held. It is released after each envelope.
    std::lock_guard<std::recursive_mutex> lock(mPlug->mGlobalParams->mMutex);
    EnvelopeParameter* pEnv = mPlug->mGlobalParams->GetEnvelope(e);
    // The three stages have to exist before they are filled in. Each starts at the level where the
    // one before it ends: 0 to 1, 1 to 0.5, 0.5 to 0.
    pEnv->InitStages(3);
    pEnv->GetStage(0)->SetLevels(0.f, 1.f);
    pEnv->GetStage(1)->SetLevels(1.f, 0.5f);
    pEnv->GetStage(2)->SetLevels(0.5f, 0.f);
    // Stage lengths are counted in samples. At 48 kHz each stage would get 80000 of them, and the
    // three together 240000, which is five seconds.
    for (int i = 0; i < 3; ++i)
      pEnv->GetStage(i)->SetLength(static_cast<int>(pEnv->mSampleRate * 5.f / 3.f));
  }
  for (int opening = 0; opening < 3; ++opening)
  {
    SCOPED_TRACE(opening);
    IGraphicsHeadless& g = OpenEditor();
    for (int tag : kEnvelopeCtrlTags)
    {
      auto* pEnvelope = dynamic_cast<IVMultistageEnvelopeControl*>(g.GetControlWithTag(tag));
      ASSERT_NE(pEnvelope, nullptr) << "tag " << tag;
      const IRECT& graph = pEnvelope->GetGraphRect();
      EXPECT_EQ(pEnvelope->GetScroll(), 0.f) << "tag " << tag;
      EXPECT_NEAR(pEnvelope->GetCoords().back().x, graph.L + 0.95f * graph.W(), 1.5f) << "tag " << tag;
    }
    // Opening 1 is the first reopening, so one picture of that state is enough.
    if (opening == 1)
    {
      g.DrawAll();
      EXPECT_TRUE(g.WritePNG(NORVO_TEST_OUTPUT_DIR "/editor-reopened-envelopes.png"));
    }
    // Closes the editor explicitly, so that each further pass starts from a closed editor and is a
    // real reopening.
    CloseEditor();
  }
}
