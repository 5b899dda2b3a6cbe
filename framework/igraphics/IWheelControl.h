#pragma once
// A pitch-bend or controller wheel: a vertical slider whose changes go out as MIDI on channel 1. The pitch wheel
// springs back to the centre when released. Incoming MIDI of its kind moves it without sending anything.

#include "IMidiMsg.h"
#include "ISliderControlBase.h"

namespace iplug {
namespace igraphics {

class IWheelControl : public ISliderControlBase
{
public:
  static constexpr float kHandleSize = 19.f;

  /** cc kNoCC makes a pitch wheel (starting at the centre); any other controller starts at 0. */
  IWheelControl(const IRECT& bounds, IMidiMsg::EControlChangeMsg cc = IMidiMsg::kNoCC, int initBendRange = 12);

  void Draw(IGraphics& g) override;
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  /** The pitch wheel springs back as on a mouse-up, so no bend is left hanging. */
  void OnMouseCaptureLost() override;
  void OnMidi(const IMidiMsg& msg) override;
  /** With triggerAction the value is sent as MIDI before the action runs. */
  void SetDirty(bool triggerAction = true, int valIdx = kNoValIdx) override;

  bool IsPitchWheel() const { return mCC == IMidiMsg::kNoCC; }
  IMidiMsg::EControlChangeMsg GetCC() const { return mCC; }
  int GetBendRange() const { return mBendRange; }
  void SetBendRange(int semitones) { mBendRange = semitones; }

protected:
  IMidiMsg::EControlChangeMsg mCC;
  int mBendRange;
};

} // namespace igraphics
} // namespace iplug
