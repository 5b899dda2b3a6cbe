/*
 * Shows a bound parameter's value as text and opens its value menu on a click. Draw refreshes the
 * string from the parameter before the base class paints it, so a value change needs only a
 * redraw. OnResize decides whether the menu triangle exists, and Draw reads that from the
 * rectangle's width.
 */
#include "ICaptionControl.h"

#include "IGraphics.h"

namespace iplug {
namespace igraphics {

ICaptionControl::ICaptionControl(const IRECT& bounds, int paramIdx, const IText& text, const IColor& bgColor,
                                 bool showParamLabel)
: ITextControl(bounds, "", text, bgColor), mShowParamLabel(showParamLabel)
{
  mParamIdx = paramIdx;
  // IGraphics::GetMouseControl passes over controls that ignore the mouse, so clicks need this
  // off.
  mIgnoreMouse = false;
}

void ICaptionControl::OnResize()
{
  mTri = IRECT();
  const IParam* pParam = GetParam();
  if (pParam && pParam->Type() == IParam::kTypeEnum)
  {
    // An 8 x 5 triangle centred in the right fifth of the bounds.
    const float cx = mRECT.R - 0.1f * mRECT.W();
    const float cy = mRECT.MH();
    mTri = IRECT(cx - 4.f, cy - 2.5f, cx + 4.f, cy + 2.5f);
  }
  SetDirty(false);
}

void ICaptionControl::UpdateStrFromParam()
{
  const IParam* pParam = GetParam();
  // Without a parameter the previous string stays.
  if (!pParam) return;
  WDL_String display;
  pParam->GetDisplay(GetValue(), true, display);
  if (mShowParamLabel && pParam->GetLabel()[0])
  {
    display.Append(" ");
    display.Append(pParam->GetLabel());
  }
  mStr.Set(display.Get());
}

void ICaptionControl::Draw(IGraphics& g)
{
  UpdateStrFromParam();
  ITextControl::Draw(g);
  if (mTri.W() > 0.f)
  {
    const IBlend half(EBlend::Default, 0.5f * BlendWeight(&mBlend));
    g.FillTriangle(mText.mFGColor, mTri.L, mTri.T, mTri.R, mTri.T, mTri.MW(), mTri.B,
                   mMouseIsOver ? &mBlend : &half);
  }
}

void ICaptionControl::OnMouseDown(float, float, const IMouseMod& mod)
{
  if (mod.L || mod.R) PromptUserInput(mRECT);
}

} // namespace igraphics
} // namespace iplug
