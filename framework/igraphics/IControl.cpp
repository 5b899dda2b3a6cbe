/*
 * Holds the default behaviour shared by controls: a normalized value, its redraw flag and its
 * route to the parameter. User input goes through SetValue and SetDirty(true), which sends the
 * value through IGraphics and then runs the action; values from the delegate use SetDirty(false),
 * so they cause no echo. Hiding or disabling a control also gives up its mouse capture, which
 * closes the gesture held by it.
 */
#include "IControl.h"

#include <cmath>

#include "IGraphics.h"
#include "IPopupMenu.h"

namespace iplug {
namespace igraphics {

IControl::IControl(const IRECT& bounds, int paramIdx, IActionFunction actionFunc)
: mRECT(bounds), mTargetRECT(bounds), mParamIdx(paramIdx), mActionFunc(std::move(actionFunc))
{
}

IControl::IControl(const IRECT& bounds, IActionFunction actionFunc)
: IControl(bounds, kNoParameter, std::move(actionFunc))
{
}

void IControl::OnMouseDown(float, float, const IMouseMod&) {}
void IControl::OnMouseUp(float, float, const IMouseMod&) {}
void IControl::OnMouseDrag(float, float, float, float, const IMouseMod&) {}
void IControl::OnMouseDblClick(float, float, const IMouseMod&) {}
void IControl::OnMouseWheel(float, float, const IMouseMod&, float) {}
void IControl::OnMidi(const IMidiMsg&) {}

void IControl::OnMouseOver(float, float, const IMouseMod&)
{
  if (!mMouseIsOver)
  {
    mMouseIsOver = true;
    SetDirty(false);
  }
}

void IControl::OnMouseOut()
{
  if (mMouseIsOver)
  {
    mMouseIsOver = false;
    SetDirty(false);
  }
}

void IControl::OnPopupMenuSelection(IPopupMenu* pSelectedMenu, int valIdx)
{
  if (!pSelectedMenu || valIdx < 0) return;
  const IParam* pParam = GetParam();
  const IPopupMenu::Item* pItem = pSelectedMenu->GetChosenItem();
  if (!pParam || !pItem) return;
  // IGraphics::PromptUserInput stores the parameter value in the tag, so items with values 0, 2
  // and 5 give 5 for the third, where the index would give 2.
  const int tag = pItem->GetTag();
  const double value = tag >= 0 ? tag : pSelectedMenu->GetChosenItemIdx();
  SetValueFromUserInput(pParam->ToNormalized(value), valIdx);
}

void IControl::Hide(bool hide)
{
  if (mHide == hide) return;
  mHide = hide;
  if (hide)
  {
    mMouseIsOver = false;
    if (mGraphics && mGraphics->GetCapturedControl() == this) mGraphics->ReleaseMouseCapture();
  }
  SetDirty(false);
}

void IControl::SetDisabled(bool disable)
{
  if (mDisabled == disable) return;
  mDisabled = disable;
  mBlend.mWeight = disable ? kDisabledBlendWeight : 1.f;
  if (disable && mGraphics && mGraphics->GetCapturedControl() == this) mGraphics->ReleaseMouseCapture();
  SetDirty(false);
}

void IControl::SetDirty(bool triggerAction, int)
{
  mDirty = true;
  if (!triggerAction) return;
  // The parameter is sent first, so the action function runs after the delegate and the other
  // controls have the new value.
  if (mParamIdx >= 0 && mGraphics) mGraphics->SendParameterValueFromControl(*this);
  if (mActionFunc) mActionFunc(this);
}

void IControl::SetValueFromDelegate(double value, int valIdx)
{
  SetValue(value, valIdx);
  SetDirty(false);
}

void IControl::SetValueFromUserInput(double value, int valIdx)
{
  SetValue(value, valIdx);
  SetDirty(true);
}

void IControl::SetValueToDefault(int)
{
  // A negative mDefaultValue means that no own default was set; without a parameter either,
  // nothing changes and no action runs.
  if (const IParam* pParam = GetParam())
    SetValue(pParam->GetDefault(true));
  else if (mDefaultValue >= 0.0)
    SetValue(mDefaultValue);
  else
    return;
  SetDirty(true);
}

void IControl::SetValue(double value, int)
{
  // std::clamp would let a NaN through, since its comparisons are all false.
  if (!std::isfinite(value)) return;
  mValue = std::clamp(value, 0.0, 1.0);
}

const IParam* IControl::GetParam(int) const
{
  if (mParamIdx < 0 || !mDelegate) return nullptr;
  return mDelegate->GetParam(mParamIdx);
}

void IControl::PromptUserInput(const IRECT& bounds, int valIdx)
{
  if (mDisablePrompt || !mGraphics) return;
  mGraphics->PromptUserInput(*this, bounds, valIdx);
}

void IControl::SetRECT(const IRECT& bounds)
{
  // This compares with the old bounds, so it must come before mRECT is overwritten.
  if (mTargetRECT == mRECT) mTargetRECT = bounds;
  mRECT = bounds;
  OnResize();
  SetDirty(false);
}

void IControl::SetTargetAndDrawRECTs(const IRECT& bounds)
{
  mRECT = bounds;
  mTargetRECT = bounds;
  OnResize();
  SetDirty(false);
}

} // namespace igraphics
} // namespace iplug
