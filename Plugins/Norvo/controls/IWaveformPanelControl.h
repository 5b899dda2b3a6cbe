#pragma once
// The oscilloscope-like panel that draws the patch's waveform preview: one sample per pixel column, +1 at the top
// edge and -1 at the bottom, as a translucent area under a solid outline.

#include "IControl.h"

class Waveform;

namespace iplug {
namespace igraphics {

class IWaveformPanelControl : public IControl
{
public:
  static constexpr int kNumDrawPoints = 408;
  static constexpr float kOutlineWidth = 1.5f;
  static constexpr float kOutlineReach = 8.f; // miter limit 10 x half the outline width, whole pixels

  /** previewPoints: the preview's sample array, read at every draw (at least kNumDrawPoints samples; null draws a
   *  flat line). It must outlive the panel. */
  IWaveformPanelControl(const IRECT& bounds, const IColor& bgColor, const IColor& frameColor,
                        const IColor& rasterColor, const IColor& waveColor, const double* previewPoints);
  /** The same, reading the preview itself, so that a preview with fewer points than the panel draws is never read
   *  past its end. */
  IWaveformPanelControl(const IRECT& bounds, const IColor& bgColor, const IColor& frameColor,
                        const IColor& rasterColor, const IColor& waveColor, const Waveform* preview);

  void Draw(IGraphics& g) override;
  /** The outline's mitred corners reach up to ten half line widths past the samples, which span the bounds. */
  IRECT GetDrawRECT() const override { return mRECT.GetPadded(kOutlineReach); }

  float GetMidY() const { return mMidY; }
  float GetScale() const { return mScale; }

protected:
  IColor mBgColor;
  IColor mFrameColor;
  IColor mRasterColor;
  IColor mWaveColor;
  const double* mPreviewPoints = nullptr;
  const Waveform* mPreview = nullptr;
  float mMidY;
  float mScale;
  int mNumDrawPoints = kNumDrawPoints;
  float mFillAlpha = 0.2f;

private:
  /** Sample i of the preview, 0 where there is none. */
  double Sample(int i) const;
};

} // namespace igraphics
} // namespace iplug
