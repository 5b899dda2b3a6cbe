// The on-screen keyboard: key geometry, hit tests, velocities and the MIDI it sends for presses, drags, releases and
// lost captures, the keys that incoming MIDI holds, range changes, resizing and what it draws at 1x and 2x.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "IGraphicsHeadless.h"
#include "_Shared/Controls/IVTWKeyboardControl.h"

using namespace iplug;
using namespace iplug::igraphics;

namespace {

/** Records the MIDI the editor plays. */
class MidiDelegate : public IEditorDelegate
{
public:
  MidiDelegate() : IEditorDelegate(0) {}
  void SendMidiMsgFromUI(const IMidiMsg& msg) override { midi.push_back(msg); }

  /** "on 60 127" / "off 60"; anything else as raw bytes. */
  std::vector<std::string> Log() const
  {
    std::vector<std::string> out;
    for (const auto& m : midi)
    {
      if (m.mStatus == 0x90)
        out.push_back("on " + std::to_string(m.mData1) + " " + std::to_string(m.mData2));
      else if (m.mStatus == 0x80 && m.mData2 == 0)
        out.push_back("off " + std::to_string(m.mData1));
      else
        out.push_back("raw " + std::to_string(m.mStatus) + " " + std::to_string(m.mData1) + " " +
                      std::to_string(m.mData2));
    }
    return out;
  }
  std::vector<IMidiMsg> midi;
};

using Log = std::vector<std::string>;

// The editor's keyboard and colours.
const IRECT kBounds(88, 631, 641, 706);
constexpr IColor kWhite(255, 223, 223, 223);
constexpr IColor kBlack(255, 0, 0, 0);
constexpr IColor kPressed(255, 138, 217, 255);
constexpr IColor kFrame(255, 15, 15, 15);
constexpr IColor kKeyFrame(255, 153, 153, 153);
constexpr IColor kBackground(255, 50, 50, 50);

IVTWKeyboardControl* MakeKeyboard(const IRECT& r = kBounds, int lo = 24, int hi = 84, bool rounded = false)
{
  return new IVTWKeyboardControl(r, lo, hi, rounded, kWhite, kBlack, kPressed, kFrame, kKeyFrame, kPressed);
}

struct KeyboardFixture : ::testing::Test
{
  MidiDelegate dlg;
  std::unique_ptr<IGraphicsHeadless> g = std::make_unique<IGraphicsHeadless>(dlg, 700, 720);
  IVTWKeyboardControl* kb = nullptr;

  void SetUp() override
  {
    kb = MakeKeyboard();
    g->AttachControl(kb);
  }
  int Key(int note) const { return note - kb->mMinNote; }
  /** A point on the white part of a white key, at depth 0..1 of the keyboard's height. */
  std::pair<float, float> WhitePoint(int note, float depth = 0.8f) const
  {
    const IRECT r = kb->GetKeyRECT(Key(note));
    return {r.MW(), kBounds.T + depth * kBounds.H()};
  }
  std::pair<float, float> BlackPoint(int note, float depth = 0.5f) const
  {
    const IRECT r = kb->GetKeyRECT(Key(note));
    return {r.MW(), r.T + depth * r.H()};
  }
};

/** Left and right end of all keys. */
std::pair<float, float> KeySpan(const IVTWKeyboardControl& kb)
{
  float l = 1e9f, r = -1e9f;
  for (int k = 0; k < kb.NumKeys(); k++)
  {
    const IRECT rect = kb.GetKeyRECT(k);
    l = std::min(l, rect.L);
    r = std::max(r, rect.R);
  }
  return {l, r};
}

bool Near(const IColor& a, const IColor& b, int tol)
{
  return std::abs(a.A - b.A) <= tol && std::abs(a.R - b.R) <= tol && std::abs(a.G - b.G) <= tol &&
         std::abs(a.B - b.B) <= tol;
}

::testing::AssertionResult ColorIs(const IColor& got, const IColor& want, int tol = 3)
{
  if (Near(got, want, tol)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << got.A << "," << got.R << "," << got.G << "," << got.B
                                       << ") want (" << want.A << "," << want.R << "," << want.G << "," << want.B
                                       << ")";
}

/** Pixels of r (logical, sampled at every pixel centre) darker than the key frame lines: text or outline. */
int CountDark(const IGraphicsHeadless& g, const IRECT& r)
{
  int n = 0;
  for (float y = r.T + 0.5f; y < r.B; y += 1.f)
    for (float x = r.L + 0.5f; x < r.R; x += 1.f)
      if (g.GetPixel(x, y).R < 120) n++;
  return n;
}

} // namespace

// ---- Geometry ----------------------------------------------------------------------------------------------------

TEST(KeyboardGeometry, FittedRangesFillTheWidthWithAbuttingWhiteKeys)
{
  struct Case
  {
    int lo, hi, keys, whiteKeys;
  };
  // Ranges that start and end on white and on black keys, the full MIDI range and a single key.
  const Case cases[] = {{24, 84, 61, 36}, {25, 46, 22, 12}, {0, 127, 128, 75}, {61, 70, 10, 5}, {60, 60, 1, 1}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::to_string(c.lo) + ".." + std::to_string(c.hi));
    IVTWKeyboardControl kb(kBounds, c.lo, c.hi);
    ASSERT_EQ(kb.NumKeys(), c.keys);
    const auto [l, r] = KeySpan(kb);
    EXPECT_NEAR(l, kBounds.L, 1e-3);
    EXPECT_NEAR(r, kBounds.R, 1e-3);
    float x = kBounds.L;
    int whites = 0;
    for (int k = 0; k < kb.NumKeys(); k++)
    {
      if (kb.IsBlackKey(k)) continue;
      if (whites > 0 || !kb.IsBlackKey(0))
      {
        EXPECT_NEAR(kb.GetKeyLeft(k), x, 1e-3) << "key " << k;
      }
      x = kb.GetKeyLeft(k) + kb.GetWhiteKeyWidth();
      whites++;
    }
    EXPECT_EQ(whites, c.whiteKeys);
  }

  // The editor's range: 36 white keys of 553/36 px; C#1 sits 7/12 of a black key left of the C-D boundary.
  IVTWKeyboardControl kb(kBounds, 84, 24); // either order
  EXPECT_EQ(kb.mMinNote, 24);
  EXPECT_EQ(kb.mMaxNote, 84);
  const float ww = 553.f / 36.f, bw = 0.6f * ww;
  EXPECT_NEAR(kb.GetWhiteKeyWidth(), ww, 1e-4);
  EXPECT_NEAR(kb.GetKeyLeft(1), kBounds.L + ww - 7.f / 12.f * bw, 1e-3);
  EXPECT_EQ(kb.GetKeyRECT(1), IRECT(kb.GetKeyLeft(1), 631, kb.GetKeyLeft(1) + bw, 631 + 0.6f * 75));
}

TEST(KeyboardGeometry, DegenerateBoundsAndNotesMakeNoKeysOrASquare)
{
  IVTWKeyboardControl square(IRECT(10, 20, 10, 70), 60, 72);
  EXPECT_EQ(square.GetRECT(), IRECT(10, 20, 60, 70));
  EXPECT_EQ(square.GetTargetRECT(), square.GetRECT());
  EXPECT_NEAR(square.GetWhiteKeyWidth(), 0.2f * 50, 1e-4); // not fitted: keys run past the square

  for (auto [lo, hi] : {std::pair{-1, 60}, std::pair{60, 128}, std::pair{-5, -1}})
  {
    IVTWKeyboardControl none(kBounds, lo, hi);
    EXPECT_EQ(none.NumKeys(), 0);
    EXPECT_EQ(none.GetKeyAtPoint(300, 650), -1);
  }
}

TEST_F(KeyboardFixture, HitTestsFindBlackKeysFirstAndClampToTheBounds)
{
  const float bottomOfBlack = kBounds.T + 0.6f * kBounds.H();
  const IRECT cs = kb->GetKeyRECT(Key(25));
  EXPECT_EQ(kb->GetKeyAtPoint(cs.MW(), bottomOfBlack - 1), Key(25));
  EXPECT_EQ(kb->GetKeyAtPoint(cs.MW(), bottomOfBlack + 1), cs.MW() < kb->GetKeyLeft(Key(26)) ? Key(24) : Key(26));
  // Outside the keyboard the point is pulled 2 px inside: left of it the first key, right of it the last.
  EXPECT_EQ(kb->GetKeyAtPoint(kBounds.L - 50, 700), 0);
  EXPECT_EQ(kb->GetKeyAtPoint(kBounds.R + 50, 700), kb->NumKeys() - 1);
  EXPECT_EQ(kb->GetKeyAtPoint(cs.MW(), kBounds.T - 40), Key(25));
  EXPECT_EQ(kb->GetKeyAtPoint(NAN, 650), -1);
  // Every point of the editor's keyboard lies on a key.
  for (float x = kBounds.L; x < kBounds.R; x += 0.5f)
    for (float y : {kBounds.T, kBounds.T + 30, kBounds.B - 0.1f})
      ASSERT_GE(kb->GetKeyAtPoint(x, y), 0) << x << "," << y;
}

// ---- Playing -----------------------------------------------------------------------------------------------------

TEST_F(KeyboardFixture, PressVelocityRisesDownTheKeyAndIsNeverZero)
{
  const float H = kBounds.H(), bh = 0.6f * H;
  struct Case
  {
    int note;
    float y;
    int velocity;
  };
  const Case cases[] = {
    {60, kBounds.T, 1},                              // the very top: 1/127 exactly
    {60, kBounds.T - 30, 1},                          // above the keyboard: clamped
    {60, kBounds.T + 0.475f * H, 63},                 // half of 95 %
    {60, kBounds.T + 0.95f * H, 127},                 // the bottom 5 %
    {60, kBounds.B - 0.5f, 127},
    {61, kBounds.T, 1},                               // black keys: the same over their own height
    {61, kBounds.T + 0.475f * bh, 63},
    {61, kBounds.T + 0.95f * bh, 127},
  };
  for (const Case& c : cases)
  {
    dlg.midi.clear();
    const float x = kb->GetKeyRECT(Key(c.note)).MW();
    kb->OnMouseDown(x, c.y, IMouseMod(true)); // directly: some points lie outside the control

    ASSERT_EQ(dlg.midi.size(), 1u) << "note " << c.note << " y " << c.y;
    EXPECT_EQ(dlg.midi[0].mStatus, 0x90); // channel 1
    EXPECT_EQ(dlg.midi[0].mOffset, 0);
    EXPECT_EQ(dlg.midi[0].mData1, c.note);
    EXPECT_EQ(dlg.midi[0].mData2, c.velocity) << "note " << c.note << " y " << c.y;
    kb->OnMouseUp(x, c.y, IMouseMod(true));
  }

  // No press anywhere on (or just around) any key gives velocity 0, which would be a note-off.
  for (int k = 0; k < kb->NumKeys(); k++)
    for (float y = kBounds.T - 2; y <= kBounds.B + 2; y += 0.25f)
    {
      dlg.midi.clear();
      const IRECT r = kb->GetKeyRECT(k);
      kb->OnMouseDown(r.L + 0.5f, y, IMouseMod(true));
      kb->OnMouseUp(r.L + 0.5f, y, IMouseMod(true));
      ASSERT_EQ(dlg.midi.size(), 2u);
      ASSERT_GE(dlg.midi[0].mData2, 1) << "key " << k << " y " << y;
      ASSERT_LE(dlg.midi[0].mData2, 127);
    }
}

TEST_F(KeyboardFixture, PressHoldsTheKeyAndReleaseSendsItsNoteOff)
{
  const auto [x, y] = WhitePoint(60);
  g->MouseDown(x, y);
  EXPECT_TRUE(kb->IsKeyPressed(Key(60)));
  EXPECT_EQ(kb->GetTouchedKey(), Key(60));
  EXPECT_NEAR(kb->GetTouchVelocity(), 0.8f / 0.95f, 1e-4);
  g->MouseUp(x, y);
  EXPECT_EQ(dlg.Log(), (Log{"on 60 106", "off 60"}));
  EXPECT_FALSE(kb->IsKeyPressed(Key(60)));
  EXPECT_EQ(kb->GetTouchedKey(), -1);
  EXPECT_EQ(kb->GetTouchVelocity(), 0.f);

  // A double click plays twice: its second press counts as a single one.
  dlg.midi.clear();
  g->DoubleClick(x, y);
  EXPECT_EQ(dlg.Log(), (Log{"on 60 106", "off 60", "on 60 106", "off 60"}));
}

TEST_F(KeyboardFixture, DragPlaysEachNewKeyBeforeReleasingTheOldWithThePressVelocity)
{
  const float H = kBounds.H();
  const auto [x0, y0] = WhitePoint(60, 0.2f);
  g->MouseDown(x0, y0);
  // Along the same key: nothing new.
  g->MouseDrag(x0 + 1, y0 + 3);
  // Onto the black key, near its bottom: the note-on takes the black key's own velocity scale.
  const auto [x1, y1] = BlackPoint(61, 0.95f);
  g->MouseDrag(x1, y1);
  EXPECT_TRUE(kb->IsKeyPressed(Key(61)));
  EXPECT_FALSE(kb->IsKeyPressed(Key(60)));
  // Then down onto the white key below it: the velocity comes from the drag point again.
  const float y2 = kBounds.T + 0.7f * H;
  g->MouseDrag(x1, y2);
  g->MouseUp(x1, y2);
  const int v0 = static_cast<int>(0.2f / 0.95f * 127.f);
  const int v2 = static_cast<int>(0.7f / 0.95f * 127.f);
  const int white = kb->GetKeyAtPoint(x1, y2) + kb->mMinNote;
  EXPECT_EQ(dlg.Log(), (Log{"on 60 " + std::to_string(v0), "on 61 127", "off 60", "on " + std::to_string(white) + " " +
                                                                                    std::to_string(v2),
                            "off 61", "off " + std::to_string(white)}));
  for (int k = 0; k < kb->NumKeys(); k++) EXPECT_FALSE(kb->IsKeyPressed(k));
}

TEST(KeyboardGaps, PointsWithoutAKeySendNothingAndLoseNoNoteOff)
{
  MidiDelegate dlg;
  IGraphicsHeadless g(dlg, 400, 100);
  // Bounds without width become a 50 px square whose keys are not fitted: C, C#, D cover its first 20 px.
  auto* kb = new IVTWKeyboardControl(IRECT(0, 0, 0, 50), 60, 62);
  g.AttachControl(kb);
  ASSERT_NEAR(kb->GetWhiteKeyWidth(), 10.f, 1e-4);
  ASSERT_EQ(kb->GetKeyAtPoint(35, 40), -1);

  // Press, drag into the gap and release there: the held key's note-off still comes.
  g.MouseDown(5, 40);
  g.MouseDrag(35, 40);
  EXPECT_TRUE(kb->IsKeyPressed(0));
  g.MouseUp(35, 40);
  EXPECT_EQ(dlg.Log(), (Log{"on 60 106", "off 60"}));

  // Press, into the gap, then onto D: D starts, C ends.
  dlg.midi.clear();
  g.MouseDown(5, 40);
  g.MouseDrag(35, 40);
  g.MouseDrag(15, 40);
  g.MouseUp(15, 40);
  EXPECT_EQ(dlg.Log(), (Log{"on 60 106", "on 62 106", "off 60", "off 62"}));

  // A press in the gap plays nothing; dragging onto a key plays only that key.
  dlg.midi.clear();
  g.MouseDown(40, 40);
  EXPECT_EQ(kb->GetTouchedKey(), -1);
  g.MouseUp(40, 40);
  EXPECT_TRUE(dlg.midi.empty());
  g.MouseDown(40, 40);
  g.MouseDrag(15, 40);
  g.MouseUp(15, 40);
  EXPECT_EQ(dlg.Log(), (Log{"on 62 106", "off 62"}));
}

TEST(KeyboardCapture, EveryWayOfLosingTheMouseSendsTheHeldKeysNoteOffOnce)
{
  struct Case
  {
    const char* name;
    std::function<void(IGraphicsHeadless&, IVTWKeyboardControl&)> lose;
  };
  const Case cases[] = {
    {"capture released", [](IGraphicsHeadless& g, IVTWKeyboardControl&) { g.ReleaseMouseCapture(); }},
    {"hidden", [](IGraphicsHeadless&, IVTWKeyboardControl& kb) { kb.Hide(true); }},
    {"disabled", [](IGraphicsHeadless&, IVTWKeyboardControl& kb) { kb.SetDisabled(true); }},
    {"press elsewhere", [](IGraphicsHeadless& g, IVTWKeyboardControl&) { g.MouseDown(650, 10); }},
    {"pointer left", [](IGraphicsHeadless&, IVTWKeyboardControl& kb) { kb.OnMouseOut(); }},
    {"range changed", [](IGraphicsHeadless&, IVTWKeyboardControl& kb) { kb.SetKeyRange(36, 96); }},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    MidiDelegate dlg;
    IGraphicsHeadless g(dlg, 700, 720);
    auto* kb = MakeKeyboard();
    g.AttachControl(kb);
    const float x = kb->GetKeyRECT(60 - 24).MW();
    g.MouseDown(x, 705);
    c.lose(g, *kb);
    EXPECT_EQ(kb->GetTouchedKey(), -1);
    for (int k = 0; k < kb->NumKeys(); k++) EXPECT_FALSE(kb->IsKeyPressed(k));
    g.MouseUp(x, 705);
    EXPECT_EQ(dlg.Log(), (Log{"on 60 127", "off 60"}));
  }

  // The editor closes in the middle of a press.
  MidiDelegate dlg;
  {
    IGraphicsHeadless g(dlg, 700, 720);
    auto* kb = MakeKeyboard();
    g.AttachControl(kb);
    g.MouseDown(kb->GetKeyRECT(0).MW(), 705);
  }
  EXPECT_EQ(dlg.Log(), (Log{"on 24 127", "off 24"}));
}

// ---- Incoming MIDI and the range -------------------------------------------------------------------------------

TEST_F(KeyboardFixture, IncomingMidiHoldsAndReleasesKeysInsideTheRange)
{
  auto send = [&](uint8_t s, uint8_t d1, uint8_t d2) { g->SendMidiToUI(IMidiMsg(0, s, d1, d2)); };
  send(0x90, 60, 100);
  send(0x93, 61, 1); // any channel
  send(0x90, 62, 100);
  EXPECT_TRUE(kb->IsKeyPressed(Key(60)));
  EXPECT_TRUE(kb->IsKeyPressed(Key(61)));
  send(0x90, 60, 0); // note-on with velocity 0 is a release
  send(0x80, 62, 64);
  EXPECT_FALSE(kb->IsKeyPressed(Key(60)));
  EXPECT_FALSE(kb->IsKeyPressed(Key(62)));
  EXPECT_TRUE(kb->IsKeyPressed(Key(61)));

  send(0xB0, 7, 0); // another controller: nothing
  EXPECT_TRUE(kb->IsKeyPressed(Key(61)));
  send(0x90, 24, 90);
  send(0xB5, 123, 0); // all notes off
  for (int k = 0; k < kb->NumKeys(); k++) EXPECT_FALSE(kb->IsKeyPressed(k));

  // Outside the range nothing changes, at either end.
  for (uint8_t n : {0, 23, 85, 127}) send(0x90, n, 100);
  for (int k = 0; k < kb->NumKeys(); k++) EXPECT_FALSE(kb->IsKeyPressed(k));
  EXPECT_TRUE(dlg.midi.empty()); // nothing is played back
}

TEST_F(KeyboardFixture, RangeChangeClearsTheDisplayAndRefitsWithoutNoteOffs)
{
  g->SendMidiToUI(IMidiMsg(0, 0x90, 60, 100));
  kb->SetKeyRange(36, 96);
  EXPECT_EQ(kb->mMinNote, 36);
  EXPECT_EQ(kb->mMaxNote, 96);
  EXPECT_EQ(kb->NumKeys(), 61);
  for (int k = 0; k < kb->NumKeys(); k++) EXPECT_FALSE(kb->IsKeyPressed(k));
  EXPECT_TRUE(dlg.midi.empty());
  const auto [l, r] = KeySpan(*kb);
  EXPECT_NEAR(l, kBounds.L, 1e-3);
  EXPECT_NEAR(r, kBounds.R, 1e-3);

  // Invalid ranges are ignored; the order of the notes does not matter.
  for (auto [lo, hi] : {std::pair{-12, 48}, std::pair{72, 132}})
  {
    kb->SetKeyRange(lo, hi);
    EXPECT_EQ(kb->mMinNote, 36);
    EXPECT_EQ(kb->mMaxNote, 96);
  }
  kb->SetKeyRange(127, 67);
  EXPECT_EQ(kb->mMinNote, 67);
  EXPECT_EQ(kb->mMaxNote, 127);
  const auto [x, y] = WhitePoint(127, 0.99f);
  g->Click(x, y);
  EXPECT_EQ(dlg.Log(), (Log{"on 127 127", "off 127"}));
}

TEST_F(KeyboardFixture, ResizeStretchesAndMovesTheKeysAndSurvivesAZeroWidth)
{
  // Moved and twice as wide at once.
  kb->SetTargetAndDrawRECTs(IRECT(20, 600, 20 + 2 * 553, 700));
  EXPECT_NEAR(kb->GetWhiteKeyWidth(), 2 * 553.f / 36.f, 1e-3);
  auto [l, r] = KeySpan(*kb);
  EXPECT_NEAR(l, 20, 1e-3);
  EXPECT_NEAR(r, 20 + 2 * 553, 1e-2);
  EXPECT_EQ(kb->GetKeyAtPoint(21, 690), 0);

  // No width: nothing divides by zero, and a later width is filled again.
  kb->SetTargetAndDrawRECTs(IRECT(30, 600, 30, 700));
  EXPECT_TRUE(std::isfinite(kb->GetWhiteKeyWidth()));
  for (int k = 0; k < kb->NumKeys(); k++) ASSERT_TRUE(std::isfinite(kb->GetKeyLeft(k)));
  g->DrawAll(); // drawing a keyboard without width is harmless
  kb->SetTargetAndDrawRECTs(IRECT(10, 600, 310, 700));
  std::tie(l, r) = KeySpan(*kb);
  EXPECT_NEAR(l, 10, 1e-3);
  EXPECT_NEAR(r, 310, 1e-3);
  EXPECT_EQ(kb->GetTargetRECT(), IRECT(10, 600, 310, 700));
}

// ---- Drawing -----------------------------------------------------------------------------------------------------

struct KeyboardRender : ::testing::TestWithParam<float>
{
  MidiDelegate dlg;
  IGraphicsHeadless g{dlg, 700, 720, 60, GetParam()};
  IVTWKeyboardControl* kb = nullptr;

  void SetUp() override
  {
    g.SetResourcePath(NORVO_TEST_RESOURCE_DIR);
    ASSERT_TRUE(g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf"));
    g.AttachPanelBackground(kBackground);
    kb = MakeKeyboard();
    g.AttachControl(kb);
  }
  std::string Png(const char* base) const
  {
    return std::string(NORVO_TEST_OUTPUT_DIR) + "/" + base + "_x" + std::to_string(static_cast<int>(GetParam())) +
           ".png";
  }
  /** The text strip at the bottom of a white key, inside its separator lines. */
  IRECT LabelStrip(int k) const
  {
    const IRECT r = kb->GetKeyRECT(k);
    return IRECT(r.L + 2, r.B - 12, r.R - 2, r.B - 2);
  }
  int KeysWithText() const
  {
    int n = 0;
    for (int k = 0; k < kb->NumKeys(); k++)
      if (!kb->IsBlackKey(k) && CountDark(g, LabelStrip(k)) > 0) n++;
    return n;
  }
};

TEST_P(KeyboardRender, KeysFramesHeldKeysAndTheMiddleCLabel)
{
  const int c3 = 60 - 24, cs3 = 61 - 24, d3 = 62 - 24;
  g.MouseDown(kb->GetKeyRECT(c3).MW(), 700); // held by the mouse
  g.SendMidiToUI(IMidiMsg(0, 0x90, 61, 90)); // held by MIDI
  g.DrawAll();
  ASSERT_TRUE(g.WritePNG(Png("keyboard").c_str()));

  const IRECT white = kb->GetKeyRECT(d3), black = kb->GetKeyRECT(cs3 + 5), cs = kb->GetKeyRECT(cs3);
  EXPECT_TRUE(ColorIs(g.GetPixel(white.MW(), 680), kWhite));
  // A line in the key frame colour on the boundary between two white keys.
  const float s = g.GetTotalScale();
  EXPECT_TRUE(ColorIs(g.GetDevicePixel(static_cast<int>(std::floor(white.L * s)), static_cast<int>(690 * s)),
                      kKeyFrame, 4));
  // A black key: 2 px rim in its colour, then the face shading from black to grey 102 and a 7 px lip.
  EXPECT_TRUE(ColorIs(g.GetPixel(black.L + 0.5f, black.MH()), kBlack));
  EXPECT_TRUE(ColorIs(g.GetPixel(black.MW(), black.B - 9), IColor(255, 102, 102, 102), 4));
  EXPECT_TRUE(ColorIs(g.GetPixel(black.MW(), black.B - 3), kBlack));
  // Held keys: the pressed colour over the key, at alpha 150 on white keys and 100 on black ones.
  auto over = [](const IColor& base, const IColor& top, float a) {
    auto mix = [a](int b, int t) { return static_cast<int>(std::lround(b + (t - b) * a)); };
    return IColor(255, mix(base.R, top.R), mix(base.G, top.G), mix(base.B, top.B));
  };
  EXPECT_TRUE(ColorIs(g.GetPixel(kb->GetKeyRECT(c3).MW(), 680), over(kWhite, kPressed, 150.f / 255.f), 4));
  EXPECT_TRUE(ColorIs(g.GetPixel(cs.L + 0.5f, cs.MH()), over(kBlack, kPressed, 100.f / 255.f), 4));
  // The keyboard's outline in the frame colour.
  EXPECT_TRUE(ColorIs(g.GetPixel(300, kBounds.B - 0.25f), kFrame, 4));
  EXPECT_TRUE(ColorIs(g.GetPixel(kBounds.L + 0.25f, 690), kFrame, 4));

  // "C3" is written on note 60 and on no other key.
  EXPECT_GT(CountDark(g, LabelStrip(c3)), 5);
  EXPECT_EQ(KeysWithText(), 1);
  // After an octave shift the held keys are gone; note 60 is still labelled where it now is.
  kb->SetKeyRange(36, 96);
  g.DrawAll();
  const IRECT cs1 = kb->GetKeyRECT(61 - 36);
  EXPECT_TRUE(ColorIs(g.GetPixel(cs1.L + 0.5f, cs1.MH()), kBlack, 12));
  EXPECT_TRUE(ColorIs(g.GetPixel(kb->GetKeyRECT(60 - 36).MW(), 680), kWhite));
  EXPECT_GT(CountDark(g, LabelStrip(60 - 36)), 5);
  EXPECT_EQ(KeysWithText(), 1);
  // Without note 60 in the range there is no label.
  kb->SetKeyRange(61, 121);
  g.DrawAll();
  ASSERT_TRUE(g.WritePNG(Png("keyboard_61_121").c_str()));
  EXPECT_EQ(KeysWithText(), 0);
}

TEST_P(KeyboardRender, RoundedKeysAndTheHighlightedKey)
{
  // A range without note 60, so that no label lies in the corners.
  g.RemoveAllControls();
  g.AttachPanelBackground(kBackground);
  auto* rounded = MakeKeyboard(IRECT(20, 20, 320, 120), 62, 86, true);
  g.AttachControl(rounded);
  rounded->SetHighlightKey(64 - 62);
  rounded->SetHighlightKey(200); // out of range: none
  rounded->SetHighlightKey(64 - 62);
  g.DrawAll();
  ASSERT_TRUE(g.WritePNG(Png("keyboard_rounded").c_str()));
  const IRECT e = rounded->GetKeyRECT(64 - 62), f = rounded->GetKeyRECT(65 - 62);
  EXPECT_TRUE(ColorIs(g.GetPixel(e.MW(), 110), kPressed)); // the highlight colour
  EXPECT_TRUE(ColorIs(g.GetPixel(f.MW(), 110), kWhite));
  // The bottom corners are cut: the background shows through at the corners, above the outline.
  auto corners = [&](IVTWKeyboardControl& k) {
    int n = 0;
    for (int i = 0; i < k.NumKeys(); i++)
      if (!k.IsBlackKey(i))
      {
        const IRECT r = k.GetKeyRECT(i);
        for (float y = 114.5f; y < 119.f; y += 0.5f)
          for (float x = r.L; x < r.R; x += 0.5f)
            if (Near(g.GetPixel(x, y), kBackground, 20)) n++;
      }
    return n;
  };
  EXPECT_GE(corners(*rounded), 14 * 2); // 15 white keys, two corners each
  rounded->Hide(true);
  auto* square = MakeKeyboard(IRECT(20, 20, 320, 120), 62, 86, false);
  g.AttachControl(square);
  g.DrawAll();
  EXPECT_EQ(corners(*square), 0);
}

INSTANTIATE_TEST_SUITE_P(Scales, KeyboardRender, ::testing::Values(1.f, 2.f));
