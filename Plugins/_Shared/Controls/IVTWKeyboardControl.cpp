/*
 * Draws a piano keyboard, turns mouse presses and drags into MIDI notes sent through the delegate,
 * and marks keys for notes that arrive in OnMidi. Keys are indexed from 0, which stands for
 * mMinNote, and mIsBlackKey, mKeyLeft and mPressedKeys share that index. RecreateKeyBounds
 * computes the layout, OnResize stretches it, and hit tests and drawing read it. mTouchedKey is
 * the one key held by the mouse; whatever gives it up must also send its note-off, which
 * ReleaseTouchedKey and the drag handler do.
 */
#include "_Shared/Controls/IVTWKeyboardControl.h"

#include <algorithm>
#include <cmath>

namespace iplug {
namespace igraphics {

IColor IVTWKeyboardControl::DEFAULT_WK_COLOR = COLOR_WHITE;
IColor IVTWKeyboardControl::DEFAULT_BK_COLOR = COLOR_BLACK;
IColor IVTWKeyboardControl::DEFAULT_PK_COLOR = COLOR_GRAY;
IColor IVTWKeyboardControl::DEFAULT_FR_COLOR = COLOR_BLACK;
IColor IVTWKeyboardControl::DEFAULT_KF_COLOR = IColor(255, 153, 153, 153);
IColor IVTWKeyboardControl::DEFAULT_HK_COLOR = COLOR_LIGHT_GRAY;

namespace {

constexpr int kNoteOnStatus = 0x90;
constexpr int kNoteOffStatus = 0x80;
constexpr int kHighestNote = 127;
constexpr int kAllNotesOffCC = 123;
constexpr int kMiddleC = 60;
constexpr float kWhiteKeyPressedAlpha = 150.f;
/** The bottom part of a key that plays at full velocity. */
constexpr float kFullVelocityDepth = 0.95f;
/** Clamping inset of hit tests, so that a point on the outline still finds a key. */
constexpr float kHitInset = 2.f;
/** Rim and lip of a black key around its shaded face. */
constexpr float kBlackKeyRim = 2.f;
constexpr float kBlackKeyLip = 7.f;

/** How far a black key reaches left of the white key boundary it sits on, in black key widths. */
float BlackKeyShift(int note)
{
  if (note <= 0) return 0.f;
  switch (note % 12)
  {
    // Offsets differ so that neighbouring black keys spread apart. With a black key 12 wide, note
    // 1 starts 7 left of its boundary and ends 5 right of it, while note 3 starts 5 left and ends
    // 7 right.
    case 1: return 7.f / 12.f;
    case 3: return 5.f / 12.f;
    case 6: return 2.f / 3.f;
    case 8: return 0.5f;
    case 10: return 1.f / 3.f;
    default: return 0.f;
  }
}

/** Clamp that tolerates lo > hi (a rectangle narrower than twice the inset) and keeps NaN out. */
float ClampInside(float v, float lo, float hi)
{
  // A box from 0 to 3 with an inset of 2 gives lo = 2 and hi = 1, so the point goes to the middle,
  // 1.5.
  if (lo > hi) return 0.5f * (lo + hi);
  // The argument order matters. Comparisons with NaN are false, so std::min hands a NaN v on and
  // std::max then returns its first argument, lo; with the arguments of std::max swapped the NaN
  // would come through.
  return std::max(lo, std::min(v, hi));
}

bool ValidNote(int note) { return note >= 0 && note <= kHighestNote; }

} // namespace

IVTWKeyboardControl::IVTWKeyboardControl(const IRECT& bounds, int minNote, int maxNote, bool roundedKeys,
                                         const IColor& whiteKeyColor, const IColor& blackKeyColor,
                                         const IColor& pressedKeyColor, const IColor& frameColor,
                                         const IColor& keyFrameColor, const IColor& highlightKeyColor)
: IControl(bounds, kNoParameter, nullptr), mWhiteKeyColor(whiteKeyColor), mBlackKeyColor(blackKeyColor),
  mPressedKeyColor(pressedKeyColor), mFrameColor(frameColor), mKeyFrameColor(keyFrameColor),
  mHighlightKeyColor(highlightKeyColor), mRoundedKeys(roundedKeys)
{
  // The second press of a quick double click then arrives as an ordinary press, so fast repeats on
  // a key still play.
  mDblAsSingleClick = true;
  // Asks the framework to pass incoming MIDI on to OnMidi.
  mWantsMidi = true;
  mText.mFGColor = mFrameColor;

  const bool hasWidth = bounds.W() > 0.f;
  if (!hasWidth)
  {
    // Bounds without a width get a box as wide as it is high, and the keys are then not fitted to
    // that width.
    mRECT.R = mRECT.L + mRECT.H();
    mTargetRECT = mRECT;
  }
  // Remembers the rectangle the key positions belong to; OnResize needs it to work out the scale.
  mKeysRECT = mRECT;

  if (ValidNote(minNote) && ValidNote(maxNote))
  {
    mMinNote = std::min(minNote, maxNote);
    mMaxNote = std::max(minNote, maxNote);
    mPressedKeys.assign(static_cast<size_t>(mMaxNote - mMinNote + 1), 0);
    RecreateKeyBounds(hasWidth);
  }
}

IVTWKeyboardControl::~IVTWKeyboardControl() = default;

bool IVTWKeyboardControl::IsBlackNote(int note) const
{
  switch (note % 12)
  {
    case 1:
    case 3:
    case 6:
    case 8:
    case 10: return true;
    default: return false;
  }
}

float IVTWKeyboardControl::GetBlackKeyWidth() const
{
  // A keyboard of one key has no neighbour to be narrower than, so even a black key takes the full
  // white width.
  return NumKeys() == 1 ? mWhiteKeyWidth : mWhiteKeyWidth * mBlackKeyWidthRatio;
}

IRECT IVTWKeyboardControl::GetKeyRECT(int key) const
{
  if (!ValidKey(key)) return IRECT();
  const float left = mKeyLeft[static_cast<size_t>(key)];
  if (IsBlackKey(key))
    return IRECT(left, mRECT.T, left + GetBlackKeyWidth(), mRECT.T + mRECT.H() * mBlackKeyHeightRatio);
  return IRECT(left, mRECT.T, left + mWhiteKeyWidth, mRECT.B);
}

// ---- Layout ------------------------------------------------------------------------------------------------------

void IVTWKeyboardControl::SetKeyRange(int minNote, int maxNote, bool fitWidth)
{
  if (!ValidNote(minNote) || !ValidNote(maxNote)) return;
  // The touched key index would name another note in the new range.
  if (mTouchedKey >= 0) ReleaseTouchedKey();
  mHoverKey = -1;
  // From here on an index means a note of the new range: key 3 is note 51 when the range starts at
  // 48 but 63 when it starts at 60. The note-off above therefore has to go out before this line.
  mMinNote = std::min(minNote, maxNote);
  mMaxNote = std::max(minNote, maxNote);
  mPressedKeys.assign(static_cast<size_t>(mMaxNote - mMinNote + 1), 0);
  // The highlight is an index too, so it stays on the same key position and is dropped when the
  // new range has fewer keys.
  if (mHighlightKey >= static_cast<int>(mPressedKeys.size())) mHighlightKey = -1;
  RecreateKeyBounds(fitWidth);
}

void IVTWKeyboardControl::RecreateKeyBounds(bool fitWidth)
{
  if (fitWidth) mWhiteKeyWidth = 0.f;

  const int n = mMinNote >= 0 ? mMaxNote - mMinNote + 1 : 0;
  mIsBlackKey.assign(static_cast<size_t>(n), 0);
  mKeyLeft.assign(static_cast<size_t>(n), 0.f);
  int whiteKeys = 0;
  for (int k = 0; k < n; k++)
  {
    mIsBlackKey[static_cast<size_t>(k)] = IsBlackNote(mMinNote + k) ? 1 : 0;
    if (!mIsBlackKey[static_cast<size_t>(k)]) whiteKeys++;
  }

  // A black key at either end sticks out past the white keys, by these fractions of its width. For
  // notes 61 to 66 there are 3 white keys, padStart is 7/12 and padEnd 1/3. If the width ratio
  // were 0.6, the row would be 3 + 0.6 x 11/12 = 3.55 white keys wide, and a box of 355 would give
  // white keys of 100.
  const float padStart = n > 0 ? BlackKeyShift(mMinNote) : 0.f;
  const float padEnd = (n > 1 && mIsBlackKey[static_cast<size_t>(n - 1)]) ? 1.f - BlackKeyShift(mMaxNote) : 0.f;

  // Fallback from the height, 20 for a box 100 high. It also serves a range that is a single black
  // key, where there is no white key to fit.
  if (mWhiteKeyWidth == 0.f) mWhiteKeyWidth = 0.2f * mRECT.H();
  if (fitWidth && whiteKeys > 0)
    mWhiteKeyWidth = mRECT.W() / (static_cast<float>(whiteKeys) + mBlackKeyWidthRatio * (padStart + padEnd));

  const float bw = mWhiteKeyWidth * mBlackKeyWidthRatio;
  float x = mRECT.L;
  for (int k = 0; k < n; k++)
  {
    float& left = mKeyLeft[static_cast<size_t>(k)];
    if (!mIsBlackKey[static_cast<size_t>(k)])
    {
      left = x;
      x += mWhiteKeyWidth;
    }
    else if (k == 0)
    {
      // The first black key starts at the box edge and x moves on to the boundary it sits on,
      // where the next white key begins. In the example above that is 7/12 x 60 = 35.
      left = mRECT.L;
      x += padStart * bw;
    }
    else
      left = x - BlackKeyShift(mMinNote + k) * bw;
  }

  mTargetRECT = mRECT;
  mKeysRECT = mRECT;
  // False asks for a redraw without running the action function or sending a value.
  SetDirty(false);
}

void IVTWKeyboardControl::OnResize()
{
  // This is a reference, so mKeysRECT may not be overwritten until the key positions have been
  // converted.
  const IRECT& old = mKeysRECT;
  const float oldW = old.W(), newW = mRECT.W();
  if (std::isfinite(oldW) && std::isfinite(newW) && oldW > 0.f && newW > 0.f)
  {
    // Keys keep their place relative to the left edge, stretched with the width.
    const float r = newW / oldW;
    // Scaling instead of fitting anew preserves a layout that was not fitted to the width. If the
    // box goes from left 0, width 400 to left 50, width 800, r is 2 and a key at 100 moves to 50 +
    // 100 x 2 = 250. Black keys follow because their width derives from this one.
    mWhiteKeyWidth *= r;
    for (float& left : mKeyLeft) left = mRECT.L + (left - old.L) * r;
  }
  else if (std::isfinite(newW) && newW > 0.f)
  {
    // Nothing to scale from: lay the keys out anew over the width.
    RecreateKeyBounds(true);
    return;
  }
  else
  {
    // No width to fit into: keep the key sizes and follow the left edge.
    const float dx = mRECT.L - old.L;
    if (std::isfinite(dx))
      for (float& left : mKeyLeft) left += dx;
  }
  mTargetRECT = mRECT;
  mKeysRECT = mRECT;
  SetDirty(false);
}

int IVTWKeyboardControl::GetKeyAtPoint(float x, float y) const
{
  const int n = NumKeys();
  if (n == 0 || !std::isfinite(x) || !std::isfinite(y)) return -1;
  // Points outside the box are pulled in, so a drag beyond the edge still finds the key nearest to
  // it. The result is -1 where the row of keys does not reach the point.
  x = ClampInside(x, mRECT.L + kHitInset, mRECT.R - kHitInset);
  y = ClampInside(y, mRECT.T + kHitInset, mRECT.B - kHitInset);

  const float bw = GetBlackKeyWidth();
  const float blackBottom = mRECT.T + mRECT.H() * mBlackKeyHeightRatio;
  // The right and bottom edges are excluded, so a point on the border between two white keys
  // belongs to the right one alone.
  auto inside = [x, y](float l, float t, float r, float b) { return l <= x && x < r && t <= y && y < b; };

  // Black keys are tested first because they lie over the white ones.
  for (int k = 0; k < n; k++)
  {
    if (!mIsBlackKey[static_cast<size_t>(k)]) continue;
    const float left = mKeyLeft[static_cast<size_t>(k)];
    if (inside(left, mRECT.T, left + bw, blackBottom)) return k;
  }
  for (int k = 0; k < n; k++)
  {
    if (mIsBlackKey[static_cast<size_t>(k)]) continue;
    const float left = mKeyLeft[static_cast<size_t>(k)];
    if (inside(left, mRECT.T, left + mWhiteKeyWidth, mRECT.B)) return k;
  }
  return -1;
}

void IVTWKeyboardControl::SetHighlightKey(int key)
{
  const int k = ValidKey(key) ? key : -1;
  if (k == mHighlightKey) return;
  mHighlightKey = k;
  SetDirty(false);
}

// ---- Notes -------------------------------------------------------------------------------------------------------

int IVTWKeyboardControl::VelocityAt(int key, float y)
{
  // Velocity grows from the top of the key downwards. On a white key 100 high, a point 47.5 below
  // the top gives 47.5 / 95 = 0.5 and is sent as 63; from 95 down it is 127. A black key is
  // measured against its own shorter height.
  float h = mRECT.H();
  if (IsBlackKey(key)) h *= mBlackKeyHeightRatio;
  float v = (y - mRECT.T) / (kFullVelocityDepth * h);
  // A height of zero makes the division infinite or NaN, which then plays at full velocity.
  if (!std::isfinite(v)) v = 1.f;
  v = std::clamp(v, 1.f / 127.f, 1.f);
  mTouchVelocity = v;
  // Truncating 1/127 x 127 in float can give 0, which would be a note-off.
  return std::clamp(static_cast<int>(v * 127.f), 1, 127);
}

void IVTWKeyboardControl::SendNoteOn(int key, int velocity)
{
  if (!mDelegate) return;
  mDelegate->SendMidiMsgFromUI(IMidiMsg(0, kNoteOnStatus, static_cast<uint8_t>(mMinNote + key),
                                        static_cast<uint8_t>(velocity)));
}

void IVTWKeyboardControl::SendNoteOff(int key)
{
  if (!mDelegate) return;
  mDelegate->SendMidiMsgFromUI(IMidiMsg(0, kNoteOffStatus, static_cast<uint8_t>(mMinNote + key), 0));
}

void IVTWKeyboardControl::ReleaseTouchedKey()
{
  const int key = mTouchedKey;
  // The state is cleared before the note-off goes out, so a nested call would find no key left to
  // release. The redraw is left to the callers.
  mTouchedKey = -1;
  mTouchVelocity = 0.f;
  mHoverKey = -1;
  if (!ValidKey(key)) return;
  mPressedKeys[static_cast<size_t>(key)] = 0;
  SendNoteOff(key);
}

// ---- Mouse -------------------------------------------------------------------------------------------------------

void IVTWKeyboardControl::OnMouseDown(float x, float y, const IMouseMod&)
{
  const int k = GetKeyAtPoint(x, y);
  // A press while another key is still held (its release never arrived) ends that note first.
  if (mTouchedKey >= 0 && mTouchedKey != k) ReleaseTouchedKey();
  const int previous = mTouchedKey;
  mTouchedKey = k;
  mHoverKey = k;
  if (k >= 0)
  {
    mPressedKeys[static_cast<size_t>(k)] = 1;
    // Pressing the key that is already held sends no second note-on, since its release will send a
    // single note-off.
    if (k != previous) SendNoteOn(k, VelocityAt(k, y));
  }
  SetDirty(true);
}

void IVTWKeyboardControl::OnMouseDrag(float x, float y, float, float, const IMouseMod&)
{
  const int k = GetKeyAtPoint(x, y);
  // Between keys nothing changes: the key held so far keeps sounding until the next key or the release.
  if (k < 0) return;
  const int previous = mTouchedKey;
  mTouchedKey = k;
  mHoverKey = k;
  mPressedKeys[static_cast<size_t>(k)] = 1;
  if (k != previous)
  {
    // The new note starts before the old one ends, so a glide gives overlapping notes. With
    // mMinNote at 48, moving from key 4 to key 5 sends note-on 53, then note-off 52. If the drag
    // comes from a point without a key, there is nothing to end.
    SendNoteOn(k, VelocityAt(k, y));
    if (previous >= 0)
    {
      SendNoteOff(previous);
      if (ValidKey(previous)) mPressedKeys[static_cast<size_t>(previous)] = 0;
    }
  }
  SetDirty(true);
}

void IVTWKeyboardControl::OnMouseUp(float, float, const IMouseMod&)
{
  if (mTouchedKey < 0) return;
  ReleaseTouchedKey();
  SetDirty(false);
}

void IVTWKeyboardControl::OnMouseOver(float x, float y, const IMouseMod&)
{
  // Hovering matters just for the note read-out, so without it the pointer causes no redraws.
  if (!mShowNoteAndVelocity) return;
  mHoverKey = GetKeyAtPoint(x, y);
  SetDirty(false);
}

void IVTWKeyboardControl::OnMouseOut()
{
  if (mTouchedKey < 0 && !mShowNoteAndVelocity) return;
  // Forgetting a held key here without its note-off would leave the note sounding.
  if (mTouchedKey >= 0) ReleaseTouchedKey();
  mHoverKey = -1;
  SetDirty(false);
}

void IVTWKeyboardControl::OnMouseCaptureLost()
{
  // The mouse-up may not arrive once the capture is gone, so the held note is ended here.
  if (mTouchedKey >= 0) ReleaseTouchedKey();
  mHoverKey = -1;
  SetDirty(false);
}

// ---- MIDI --------------------------------------------------------------------------------------------------------

void IVTWKeyboardControl::OnMidi(const IMidiMsg& msg)
{
  switch (msg.StatusMsg())
  {
    case IMidiMsg::kNoteOff:
    case IMidiMsg::kNoteOn:
    {
      const int key = msg.mData1 - mMinNote;
      // Notes outside the shown range are ignored without a redraw.
      if (mMinNote < 0 || !ValidKey(key)) return;
      // In MIDI a note-on with velocity 0 means note-off.
      const bool on = msg.StatusMsg() == IMidiMsg::kNoteOn && msg.mData2 != 0;
      mPressedKeys[static_cast<size_t>(key)] = on ? 1 : 0;
      break;
    }
    case IMidiMsg::kControlChange:
      if (msg.mData1 != kAllNotesOffCC) return;
      // This clears the marks alone. mTouchedKey stays set, so a key held by the mouse still sends
      // its note-off when released.
      std::fill(mPressedKeys.begin(), mPressedKeys.end(), 0);
      break;
    default: return;
  }
  SetDirty(false);
}

// ---- Drawing -----------------------------------------------------------------------------------------------------

void IVTWKeyboardControl::Draw(IGraphics& g)
{
  const int n = NumKeys();
  const float ww = mWhiteKeyWidth;
  const float T = mRECT.T, B = mRECT.B;
  IColor whitePressed = mPressedKeyColor;
  // The alpha is replaced, so the opacity given with the pressed colour has no effect. The
  // translucent layer goes over the fill and lets a highlighted key show through while it is held.
  whitePressed.A = static_cast<int>(kWhiteKeyPressedAlpha);
  IColor blackPressed = mPressedKeyColor;
  blackPressed.A = static_cast<int>(mBlackKeyAlpha);

  for (int k = 0; k < n; k++)
  {
    if (mIsBlackKey[static_cast<size_t>(k)]) continue;
    const float left = mKeyLeft[static_cast<size_t>(k)];
    const IRECT r(left, T, left + ww, B);
    const IColor& fill = k == mHighlightKey ? mHighlightKeyColor : mWhiteKeyColor;
    const bool held = mPressedKeys[static_cast<size_t>(k)] != 0;
    if (mRoundedKeys)
    {
      g.FillRoundRect(fill, r, 0.f, 0.f, mKeyRoundness, mKeyRoundness, &mBlend);
      if (held) g.FillRoundRect(whitePressed, r, 0.f, 0.f, mKeyRoundness, mKeyRoundness, &mBlend);
    }
    else
    {
      g.FillRect(fill, r, &mBlend);
      if (held) g.FillRect(whitePressed, r, &mBlend);
    }
    // Each line marks the left edge of a white key; the first key is skipped because the outline
    // runs there.
    if (mDrawFrame && k > 0)
    {
      g.DrawLine(mKeyFrameColor, left, T, left, B, &mBlend, mFrameThickness);
      // When the range ends in a black key, no further white key would draw the right edge of the
      // last white one.
      if (k == n - 2 && mIsBlackKey[static_cast<size_t>(n - 1)])
        g.DrawLine(mKeyFrameColor, left + ww, T, left + ww, B, &mBlend, mFrameThickness);
    }
    if (mMinNote + k == kMiddleC) g.DrawText(mText, "C3", IRECT(left, B - 12.f, left + ww, B), &mBlend);
  }

  // Black keys need their own pass after the white ones, or the white key to their right would
  // paint over them.
  const float bw = GetBlackKeyWidth();
  const float bh = mRECT.H() * mBlackKeyHeightRatio;
  for (int k = 0; k < n; k++)
  {
    if (!mIsBlackKey[static_cast<size_t>(k)]) continue;
    const float left = mKeyLeft[static_cast<size_t>(k)];
    const IRECT r(left, T, left + bw, T + bh);
    DrawBlackKey(g, r, k == mHighlightKey ? mHighlightKeyColor : mBlackKeyColor);
    if (mPressedKeys[static_cast<size_t>(k)]) g.FillRect(blackPressed, r, &mBlend);
  }

  // The outline goes on top: it lies on the outermost pixels, which the keys fill.
  if (mDrawFrame) g.DrawRect(mFrameColor, mRECT, &mBlend, mFrameThickness);
}

void IVTWKeyboardControl::DrawBlackKey(IGraphics& g, const IRECT& r, const IColor& color)
{
  if (mRoundedKeys)
    g.FillRoundRect(color, r, 1.f, &mBlend);
  else
    g.FillRect(color, r, &mBlend);

  // The face is inset by the rim at the sides and by the lip at the bottom. For a key 20 wide and
  // 60 high it spans 2 to 18 and ends at 53. It is painted in fixed colours, so the key or
  // highlight colour stays visible on the rim and lip.
  const float faceBottom = r.B - kBlackKeyLip;
  const float cx = 0.5f * ((r.L + 1.f) + (r.R - 1.f));
  g.PathClear();
  g.PathMoveTo(r.L + kBlackKeyRim, r.T);
  g.PathLineTo(r.L + kBlackKeyRim, faceBottom);
  g.PathLineTo(r.R - kBlackKeyRim, faceBottom);
  g.PathLineTo(r.R - kBlackKeyRim, r.T);
  g.PathClose();
  // The gradient runs straight down and reaches its grey at 30% of the face, keeping it from there
  // to the bottom.
  g.PathFill(IPattern::CreateLinearGradient(cx, r.T, cx, faceBottom,
                                            {IColorStop(IColor(255, 0, 0, 0), 0.f),
                                             IColorStop(IColor(255, 102, 102, 102), 0.3f)}),
             IFillOptions(), &mBlend);
}

} // namespace igraphics
} // namespace iplug
