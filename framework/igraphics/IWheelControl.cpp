/*
 * Draws a wheel and converts between its slider value of 0 to 1 and MIDI. A user's change ends in
 * SetDirty, which sends the value and then hands over to the slider base. OnMidi goes the other
 * way: it stores the received value and calls the base SetDirty without the trigger.
 */
#include "IWheelControl.h"

#include "IGraphics.h"

namespace iplug {
namespace igraphics {

IWheelControl::IWheelControl(const IRECT& bounds, IMidiMsg::EControlChangeMsg cc, int initBendRange)
: ISliderControlBase(bounds, kNoParameter, nullptr, EDirection::Vertical, kHandleSize), mCC(cc),
  mBendRange(initBendRange)
{
  mWantsMidi = true;
  mDefaultValue = IsPitchWheel() ? 0.5 : 0.0;
  SetValue(mDefaultValue);
}

void IWheelControl::Draw(IGraphics& g)
{
  g.FillRoundRect(DEFAULT_SHADOW_COLOR, mRECT, 5.f, &mBlend);
  const IRECT inner = mRECT.GetPadded(-2.f);
  const float travel = inner.H() - kHandleSize;
  // Value 0 rests the handle on the bottom edge and 1 on the top: with an inner height of 96 the
  // travel is 77, so 0.5 lifts it by 38.5.
  const float top = inner.B - kHandleSize - travel * static_cast<float>(GetValue());
  g.FillRect(COLOR_GRAY, IRECT(inner.L, top, inner.R, top + kHandleSize), &mBlend);
  g.DrawRect(COLOR_BLACK, inner, &mBlend);
}

void IWheelControl::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  ISliderControlBase::OnMouseDown(x, y, mod);
}

void IWheelControl::OnMouseUp(float x, float y, const IMouseMod& mod)
{
  if (IsPitchWheel())
  {
    mMouseDown = false;
    SetValue(0.5);
    // Goes through the override, so the centre is sent as a bend of 2 * 0.5 - 1 = 0.
    SetDirty(true);
    return;
  }
  ISliderControlBase::OnMouseUp(x, y, mod);
}

void IWheelControl::OnMouseCaptureLost()
{
  // With no press in progress there is no bend to undo, so no centre message goes out.
  if (IsPitchWheel() && mMouseDown)
  {
    mMouseDown = false;
    SetValue(0.5);
    SetDirty(true);
    return;
  }
  ISliderControlBase::OnMouseCaptureLost();
}

void IWheelControl::OnMidi(const IMidiMsg& msg)
{
  if (IsPitchWheel() && msg.StatusMsg() == IMidiMsg::kPitchWheel)
  {
    SetValue(0.5 * (msg.PitchWheel() + 1.0));
    ISliderControlBase::SetDirty(false);
  }
  else if (!IsPitchWheel() && msg.StatusMsg() == IMidiMsg::kControlChange && msg.ControlChangeIdx() == mCC)
  {
    SetValue(msg.ControlChange(mCC));
    ISliderControlBase::SetDirty(false);
  }
}

void IWheelControl::SetDirty(bool triggerAction, int valIdx)
{
  if (triggerAction && mDelegate)
  {
    IMidiMsg msg;
    // Inverse of the scaling in OnMidi: value 0.75 leaves as bend 0.5.
    if (IsPitchWheel())
      msg.MakePitchWheelMsg(2.0 * GetValue() - 1.0, 0, 0);
    else
      msg.MakeControlChangeMsg(mCC, GetValue(), 0, 0);
    mDelegate->SendMidiMsgFromUI(msg);
  }
  ISliderControlBase::SetDirty(triggerAction, valIdx);
}

} // namespace igraphics
} // namespace iplug
