/*
 * Lays out and paints a rotary knob, and keeps per-slot modulation offsets as two running totals
 * for a second arc around it. OnResize turns the control rectangle into widget, label and value
 * boxes and builds the gradients from the style colours; the drawing methods only read these, so a
 * change of bounds, style flags or gradient colours needs another OnResize. Draw paints the
 * widget, label and value first and the modulation arc last, and that arc appears only once
 * SetDrawMod has been called.
 */
#include "_Shared/Controls/IVTWKnobControl.h"

#include <algorithm>
#include <cmath>

#include "IGraphics.h"

namespace iplug {
namespace igraphics {

// ---- IModControl -------------------------------------------------------------------------------------------------

void IModControl::SetDrawMod(int numSlots)
{
  // Clamp before the cast: a negative int would turn into a huge size_t and the resize would fail.
  const size_t n = static_cast<size_t>(std::max(numSlots, 0));
  mModMin.resize(n, 0.f);
  mModMax.resize(n, 0.f);
  mDrawMod = true;
  // Dropped slots must leave the ring too.
  RecomputeModSums();
}

void IModControl::SetModRange(int slot, float lower, float upper)
{
  // Until SetDrawMod has sized the lists they are empty, so every slot is rejected here.
  if (slot < 0 || slot >= static_cast<int>(mModMin.size())) return;
  mModMin[static_cast<size_t>(slot)] = lower;
  mModMax[static_cast<size_t>(slot)] = upper;
  RecomputeModSums();
}

// Sums from scratch instead of adding differences, so rounding errors don't build up over many
// updates.
void IModControl::RecomputeModSums()
{
  mModMinSum = 0.f;
  mModMaxSum = 0.f;
  for (float v : mModMin) mModMinSum += v;
  for (float v : mModMax) mModMaxSum += v;
}

// ---- IVTWKnobControl ---------------------------------------------------------------------------------------------

IVTWKnobControl::IVTWKnobControl(const IRECT& bounds, float knobRadius, float labelHeight, float valueHeight,
                                 float labelValueGap, int paramIdx, const char* label, const IVStyle& style,
                                 MouseOverFunc mouseOverFunc, EKnobStyle knobStyle, bool valueIsEditable,
                                 bool valueInWidget, bool labelAbove, float a1, float a2, float aAnchor,
                                 EDirection direction, int knobFlags, double gearing, float modArcThickness,
                                 bool disablePrompt)
: IVKnobControl(bounds, paramIdx, label, style, valueIsEditable, valueInWidget, a1, a2, aAnchor, direction, gearing,
                2.f),
  mModArcThickness(modArcThickness), mKnobFlags(knobFlags), mKnobRadius(knobRadius), mLabelHeight(labelHeight),
  mValueHeight(valueHeight), mLabelValueGap(labelValueGap), mOuterGradient(EPatternType::Linear),
  mInnerGradient(EPatternType::Linear), mKnobStyle(knobStyle), mMouseOverFunc(std::move(mouseOverFunc)),
  mLabelAbove(labelAbove), mLabelWidgetGap(0.f)
{
  DisablePrompt(disablePrompt);
}

void IVTWKnobControl::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  IVKnobControl::OnMouseOver(x, y, mod);
  // Calling an empty std::function throws, so a knob built without a callback has to skip this.
  if (mMouseOverFunc) mMouseOverFunc(GetParamIdx());
}

void IVTWKnobControl::OnResize()
{
  const float L = mRECT.L, T = mRECT.T, R = mRECT.R, B = mRECT.B;
  const float cx = 0.5f * (L + R), r = mKnobRadius;
  mWidgetBounds = IRECT(cx - r, T, cx + r, T + 2.f * r);
  // Emptied first so that a box switched off in the style has no height; DrawLabel tests for that.
  mValueBounds = IRECT();
  mLabelBounds = IRECT();
  if (mStyle.showValue) mValueBounds = IRECT(L, B - mValueHeight, R, B);
  if (mStyle.showLabel)
  {
    if (mLabelAbove)
    {
      mLabelBounds = IRECT(L, T, R, T + mLabelHeight);
      const float top = mLabelBounds.B + mLabelWidgetGap;
      mWidgetBounds = IRECT(cx - r, top, cx + r, top + 2.f * r);
    }
    else
    {
      // For a control 100 high with label and value heights of 15 and a gap of 2, the value starts
      // at 85 and the label spans 68 to 83. Without a value box the label sits on the bottom edge
      // and the gap is not used.
      const float bottom = mStyle.showValue ? mValueBounds.T - mLabelValueGap : B;
      mLabelBounds = IRECT(L, bottom - mLabelHeight, R, bottom);
    }
  }

  // Read only now, because a label above has moved the widget down; the gradients use absolute
  // coordinates and must match its final place.
  const float wt = mWidgetBounds.T, wb = mWidgetBounds.B;
  mOuterGradient = IPattern::CreateLinearGradient(cx, wt, cx, wb);
  mOuterGradient.AddStop(GetColor(kX2), 0.f);
  mOuterGradient.AddStop(GetColor(kX1), 0.99f);
  mInnerGradient = IPattern::CreateLinearGradient(cx, wt, cx, wb);
  mInnerGradient.AddStop(GetColor(kX3), 0.f);
  mInnerGradient.AddStop(GetColor(kX1), 0.99f);
  SetDirty(false);
}

double IVTWKnobControl::GetDrawnValue() const
{
  double v = GetValue();
  const IParam* pParam = GetParam();
  if ((mKnobFlags & kKnobFlagStepped) && pParam)
  {
    // Below one whole step across the range there is nothing to snap to (and a zero range must not divide).
    const double n = pParam->GetMax() - pParam->GetMin();
    // With a range of 4, a value of 0.3 becomes round(1.2) / 4 = 0.25. Only the drawing snaps; the
    // control's own value stays as it is.
    if (n >= 1.0 && std::isfinite(n)) v = std::round(v * n) / n;
  }
  return v;
}

void IVTWKnobControl::Draw(IGraphics& g)
{
  DrawWidget(g);
  DrawLabel(g);
  DrawValue(g, mValueMouseOver);
  if (!mDrawMod) return;

  const double v = GetValue();
  // A value of 0.8 with sums of -0.3 and 0.5 gives 0.5 to 1.0; the clamp keeps the ring inside the
  // knob's sweep.
  const double lo = std::clamp(v + mModMinSum, 0.0, 1.0);
  const double hi = std::clamp(v + mModMaxSum, 0.0, 1.0);
  // Always a larger radius than the value arc's: with a knob radius of 20 and a thickness of 2 it
  // is 19.48 against 16.4.
  const float r = (mKnobRadius + 3.f) * 0.76f + mModArcThickness;
  g.DrawArc(GetColor(kSH), mWidgetBounds.MW(), mWidgetBounds.MH(), r, GetAngleForValue(lo),
            std::max(GetAngleForValue(hi), mAnchorAngle), nullptr, mModArcThickness);
}

void IVTWKnobControl::DrawWidget(IGraphics& g)
{
  const float cx = mWidgetBounds.MW(), cy = mWidgetBounds.MH(), r = mKnobRadius;
  const bool stepped = (mKnobFlags & kKnobFlagStepped) != 0;
  const IParam* pParam = GetParam();
  const double n = pParam ? pParam->GetMax() - pParam->GetMin() : 0.0;
  const double v = GetDrawnValue();
  const float a = GetAngleForValue(v);

  float arcFrom, arcTo;
  // Both branches put the smaller angle first. On a sweep of -135 to 135 degrees, 0.25 draws from
  // -67.5 to 0 and 0.75 from 0 to 67.5.
  if (mKnobStyle == EKnobStyle::Bipolar)
  {
    arcFrom = v < 0.5 ? a : 0.f;
    arcTo = v < 0.5 ? 0.f : a;
  }
  else
  {
    arcFrom = std::min(a, mAnchorAngle);
    arcTo = std::max(a, mAnchorAngle);
  }

  const bool disabled = IsDisabled();
  const IBlend blend(EBlend::Default, disabled ? 0.5f : 1.f);
  if (!disabled)
    g.DrawArc(GetColor(kFG), cx, cy, 0.72f * r + mModArcThickness, arcFrom, arcTo, nullptr, mModArcThickness);

  const IColor& tick = GetColor(kFR);
  g.DrawRadialLine(tick, cx, cy, 225.f, 0.93f * r, r, nullptr, 1.f);
  g.DrawRadialLine(tick, cx, cy, 135.f, 0.93f * r, r, nullptr, 1.f);
  if (stepped)
  {
    // The end ticks are already drawn, so inner ones need a range of at least 2; an infinite range
    // would never end the loop. A range of 4 gives 292.5, 360 and 427.5 degrees.
    if (n - 1.0 >= 1.0 && std::isfinite(n))
      for (int k = 1; k <= n - 1.0; k++)
        g.DrawRadialLine(tick, cx, cy, 225.f + static_cast<float>(k * 270.0 / n), 0.93f * r, r, nullptr, 1.f);
  }
  else
  {
    g.DrawRadialLine(tick, cx, cy, 0.f, 0.95f * r, r, nullptr, 1.f);
  }

  // The discs go from largest to smallest, each leaving a rim of the one before visible.
  g.FillCircle(GetColor(kBG), cx, cy, 0.7f * r, &blend);
  g.PathClear();
  g.PathCircle(cx, cy, 0.65f * r);
  g.PathFill(mOuterGradient, IFillOptions(), &blend);
  g.PathClear();
  g.PathCircle(cx, cy, 0.52f * r);
  g.PathFill(mInnerGradient, IFillOptions(), &blend);
  g.FillCircle(GetColor(kHL), cx, cy, 0.48f * r, &blend);

  if (!disabled) g.DrawRadialLine(tick, cx, cy, a, 0.15f * r, 0.49f * r, nullptr, 2.f);
}

void IVTWKnobControl::DrawLabel(IGraphics& g)
{
  // The flag is tested as well as the box, since the box dates from the last OnResize.
  if (mLabelBounds.H() == 0.f || !mStyle.showLabel) return;
  const IBlend blend(EBlend::Default, IsDisabled() ? 0.25f : 1.f);
  g.FillRect(mStyle.labelText.mTextEntryBGColor, mLabelBounds, &blend);
  if (mLabelStr.GetLength() > 0) g.DrawText(mStyle.labelText, mLabelStr.Get(), mLabelBounds, &blend);
}

void IVTWKnobControl::DrawValue(IGraphics& g, bool)
{
  if (!mStyle.showValue) return;
  g.FillRect(mStyle.valueText.mTextEntryBGColor, mValueBounds);
  if (mValueStr.GetLength() > 0) g.DrawText(mStyle.valueText, mValueStr.Get(), mValueBounds);
}

} // namespace igraphics
} // namespace iplug
