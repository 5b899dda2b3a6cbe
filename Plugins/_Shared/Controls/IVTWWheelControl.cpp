#include "_Shared/Controls/IVTWWheelControl.h"

#include <cmath>

namespace iplug {
namespace igraphics {

namespace {

constexpr float kWellRoundness = 5.f;
constexpr float kWellInset = 2.f;
constexpr float kRibSpacing = 5.f;
constexpr float kRibThickness = 2.f;
/** Share of the inner height the handle travels; the handle itself is the remaining tenth. */
constexpr float kHandleTravel = 0.9f;

} // namespace

IVTWWheelControl::IVTWWheelControl(const IRECT& bounds, IMidiMsg::EControlChangeMsg cc, int initBendRange)
: IWheelControl(bounds, cc, initBendRange), mUseWheelMouseDown(cc != IMidiMsg::kNoCC)
{
}

IVTWWheelControl::~IVTWWheelControl() = default;

void IVTWWheelControl::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  if (mUseWheelMouseDown)
    IWheelControl::OnMouseDown(x, y, mod);
  else
    ISliderControlBase::OnMouseDown(x, y, mod);
}

IRECT IVTWWheelControl::RibStripRECT() const
{
  const IRECT inner = mRECT.GetPadded(-kWellInset);
  const float h = inner.H(), cy = inner.MH();
  // On whole pixels, so that the ribs inside fall on the pixel grid and stay crisp.
  return IRECT(inner.L, std::floor(cy - 1.1f * h), inner.R, std::ceil(cy + 1.1f * h));
}

void IVTWWheelControl::Draw(IGraphics& g)
{
  const IRECT inner = mRECT.GetPadded(-kWellInset);
  const float h = inner.H();
  const float v = static_cast<float>(GetValue());

  g.FillRoundRect(mWellColor, mRECT, kWellRoundness, &mBlend);

  // The layer is in logical coordinates like everything else; the graphics context supplies the device scale.
  const IRECT ribs = RibStripRECT();
  if (!g.CheckLayer(mLayer) || mLayer->Bounds() != ribs)
  {
    g.StartLayer(this, ribs);
    g.DrawGrid(mRibColor, ribs, 0.f, kRibSpacing, nullptr, kRibThickness);
    mLayer = g.EndLayer();
  }

  g.PatternFillRect(IPattern::CreateLinearGradient(inner.L, inner.T, inner.L, inner.T + 0.5f * h,
                                                   {IColorStop(mEdgeColor, 0.f), IColorStop(mMidColor, 1.f)}),
                    IRECT(inner.L, inner.T, inner.R, inner.T + 0.5f * h), &mBlend);
  g.PatternFillRect(IPattern::CreateLinearGradient(inner.L, inner.B - 0.51f * h, inner.L, inner.B,
                                                   {IColorStop(mMidColor, 0.f), IColorStop(mEdgeColor, 1.f)}),
                    IRECT(inner.L, inner.B - 0.51f * h, inner.R, inner.B), &mBlend);

  if (mLayer) g.DrawBitmap(mLayer->GetBitmap(), inner, 0, static_cast<int>(kHandleTravel * h * v), &mBlend);

  const float offset = kHandleTravel * h * v;
  const IRECT handle(inner.L, inner.B - 0.1f * h - offset, inner.R, inner.B - offset);
  const float d = 2.f * std::fabs(v - 0.5f);
  const IColor top = mEdgeColor.WithAddedRGB(static_cast<int>(0.5f * d * 255.f));
  const IColor bottom = mEdgeColor.WithAddedRGB(static_cast<int>((0.5f - 0.5f * d) * 255.f));
  g.PatternFillRect(IPattern::CreateLinearGradient(handle.L, handle.T, handle.L, handle.B,
                                                   {IColorStop(top, 0.f), IColorStop(bottom, 1.f)}),
                    handle, &mBlend);

  // The edge lines sit on the pixels just outside the handle, alike on both sides at every scale; the outline of
  // the inner rectangle covers its own outermost pixels.
  g.DrawLine(mLineColor, handle.L - 0.5f, handle.T, handle.L - 0.5f, handle.B, &mBlend);
  g.DrawLine(mLineColor, handle.R + 0.5f, handle.T, handle.R + 0.5f, handle.B, &mBlend);
  g.DrawRect(mLineColor, inner, &mBlend);
}

} // namespace igraphics
} // namespace iplug
