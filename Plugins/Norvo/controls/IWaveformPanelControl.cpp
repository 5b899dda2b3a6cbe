#include "controls/IWaveformPanelControl.h"

#include <algorithm>
#include <cmath>

#include "IGraphics.h"
#include "IPattern.h"
#include "dsp/Waveform.h"

namespace iplug {
namespace igraphics {

IWaveformPanelControl::IWaveformPanelControl(const IRECT& bounds, const IColor& bgColor, const IColor& frameColor,
                                             const IColor& rasterColor, const IColor& waveColor,
                                             const double* previewPoints)
: IControl(bounds, kNoParameter), mBgColor(bgColor), mFrameColor(frameColor), mRasterColor(rasterColor),
  mWaveColor(waveColor), mPreviewPoints(previewPoints), mMidY(bounds.T + 0.5f * (bounds.B - bounds.T)),
  mScale(-0.5f * (bounds.B - bounds.T))
{
}

IWaveformPanelControl::IWaveformPanelControl(const IRECT& bounds, const IColor& bgColor, const IColor& frameColor,
                                             const IColor& rasterColor, const IColor& waveColor,
                                             const Waveform* preview)
: IWaveformPanelControl(bounds, bgColor, frameColor, rasterColor, waveColor, static_cast<const double*>(nullptr))
{
  mPreview = preview;
}

double IWaveformPanelControl::Sample(int i) const
{
  const double* points = mPreviewPoints;
  if (mPreview)
  {
    points = i < mPreview->GetNumPoints() ? mPreview->GetPoints() : nullptr;
  }
  if (!points) return 0.0;
  const double v = points[i];
  return std::isfinite(v) ? v : 0.0;
}

void IWaveformPanelControl::Draw(IGraphics& g)
{
  const float L = mRECT.L, T = mRECT.T, R = mRECT.R, B = mRECT.B;
  auto y = [&](int i) { return static_cast<float>(0.5 * (T + B) - 0.5 * (B - T) * Sample(i)); };

  // Samples beyond -1..1 would draw further than the outline's reach.
  g.PathClipRegion(GetDrawRECT().GetPixelAligned(g.GetTotalScale()));
  g.FillRect(mBgColor, mRECT);
  g.DrawLine(mRasterColor, L, mMidY, R, mMidY);
  g.DrawLine(mRasterColor, 0.5f * (L + R), T, 0.5f * (L + R), B);
  g.DrawRect(mFrameColor, mRECT);

  IColor fill = mWaveColor;
  fill.A = static_cast<int>(std::clamp(mFillAlpha, 0.f, 1.f) * 255.f);
  g.PathClear();
  g.PathMoveTo(L, mMidY);
  for (int i = 0; i < mNumDrawPoints; i++) g.PathLineTo(L + i, y(i));
  g.PathLineTo(R, mMidY);
  g.PathClose();
  g.PathFill(IPattern(fill));

  g.PathClear();
  g.PathMoveTo(L, mMidY);
  for (int i = 0; i < mNumDrawPoints; i++) g.PathLineTo(L + i, y(i));
  g.PathLineTo(R, mMidY);
  g.PathStroke(IPattern(mWaveColor), kOutlineWidth);
}

} // namespace igraphics
} // namespace iplug
