#pragma once
// An on-screen piano keyboard: mouse presses and drags play notes through the editor delegate as if they came from
// a MIDI input, and held keys (by the mouse or by incoming MIDI) are shown pressed. The note range can be moved.

#include <cstdint>
#include <vector>

#include "IControl.h"
#include "IGraphics.h"

namespace iplug {
namespace igraphics {

class IVTWKeyboardControl : public IControl
{
public:
  static IColor DEFAULT_WK_COLOR;
  static IColor DEFAULT_BK_COLOR;
  static IColor DEFAULT_PK_COLOR;
  static IColor DEFAULT_FR_COLOR;
  /** The product's theme sets this before any editor exists. */
  static IColor DEFAULT_KF_COLOR;
  static IColor DEFAULT_HK_COLOR;

  /** Bounds without a positive width become a square of the bounds' height. Notes outside 0..127 leave the
   *  keyboard without keys until SetKeyRange gives it a valid range. */
  IVTWKeyboardControl(const IRECT& bounds, int minNote, int maxNote, bool roundedKeys = false,
                      const IColor& whiteKeyColor = DEFAULT_WK_COLOR, const IColor& blackKeyColor = DEFAULT_BK_COLOR,
                      const IColor& pressedKeyColor = DEFAULT_PK_COLOR, const IColor& frameColor = DEFAULT_FR_COLOR,
                      const IColor& keyFrameColor = DEFAULT_KF_COLOR,
                      const IColor& highlightKeyColor = DEFAULT_HK_COLOR);
  ~IVTWKeyboardControl() override;

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  void OnMouseOut() override;
  /** The held key's note-off is sent: without a mouse-up it would never come. */
  void OnMouseCaptureLost() override;
  void OnResize() override;
  void OnMidi(const IMidiMsg& msg) override;
  void Draw(IGraphics& g) override;

  /** Shows the notes low..high (either order; both 0..127, else ignored). Every pressed flag is cleared without a
   *  note-off, except that a key held by the mouse gets its note-off first. */
  void SetKeyRange(int minNote, int maxNote, bool fitWidth = true);
  /** Lays the keys out from the left edge; with fitWidth the white keys share the whole width. */
  void RecreateKeyBounds(bool fitWidth);
  /** The key under the point (clamped 2 px inside the bounds), black keys first; -1 when none. */
  int GetKeyAtPoint(float x, float y) const;

  /** Draws key index key (-1: none) in the highlight colour. */
  void SetHighlightKey(int key);

  int NumKeys() const { return static_cast<int>(mKeyLeft.size()); }
  bool IsBlackKey(int key) const { return ValidKey(key) && mIsBlackKey[static_cast<size_t>(key)] != 0; }
  bool IsKeyPressed(int key) const { return ValidKey(key) && mPressedKeys[static_cast<size_t>(key)] != 0; }
  float GetKeyLeft(int key) const { return ValidKey(key) ? mKeyLeft[static_cast<size_t>(key)] : 0.f; }
  float GetWhiteKeyWidth() const { return mWhiteKeyWidth; }
  float GetBlackKeyWidth() const;
  /** The key's drawn rectangle (black keys are the upper part of the height); empty for an invalid index. */
  IRECT GetKeyRECT(int key) const;
  int GetTouchedKey() const { return mTouchedKey; }
  float GetTouchVelocity() const { return mTouchVelocity; }
  int GetHoverKey() const { return mHoverKey; }

  int mMinNote = -1;
  int mMaxNote = -1;

protected:
  void DrawBlackKey(IGraphics& g, const IRECT& r, const IColor& color);

private:
  bool ValidKey(int key) const { return key >= 0 && key < NumKeys(); }
  bool IsBlackNote(int note) const;
  /** Velocity 1..127 of a press at y on key; sets mTouchVelocity. */
  int VelocityAt(int key, float y);
  void SendNoteOn(int key, int velocity);
  void SendNoteOff(int key);
  /** Clears the mouse-held key's flag and sends its note-off; the touch state is reset. */
  void ReleaseTouchedKey();

  IColor mWhiteKeyColor;
  IColor mBlackKeyColor;
  IColor mPressedKeyColor;
  IColor mFrameColor;
  IColor mKeyFrameColor;
  IColor mHighlightKeyColor;
  bool mRoundedKeys = false;
  float mKeyRoundness = 5.f;
  bool mDrawFrame = true;
  float mFrameThickness = 1.f;
  bool mShowNoteAndVelocity = false;
  float mWhiteKeyWidth = 0.f;
  float mBlackKeyWidthRatio = 0.6f;
  float mBlackKeyHeightRatio = 0.6f;
  float mBlackKeyAlpha = 100.f;
  int mTouchedKey = -1;
  float mTouchVelocity = 0.f;
  int mHoverKey = -1;
  std::vector<uint8_t> mIsBlackKey;
  std::vector<uint8_t> mPressedKeys;
  std::vector<float> mKeyLeft;
  int mHighlightKey = -1;
  /** The bounds the key layout was made for: the base class updates the target rectangle before OnResize, so the
   *  old width must be kept here. */
  IRECT mKeysRECT;
};

} // namespace igraphics
} // namespace iplug
