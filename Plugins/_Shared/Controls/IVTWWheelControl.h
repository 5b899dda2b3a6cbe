#pragma once
// A pitch-bend or modulation wheel drawn as a shaded drum with scrolling ribs and a handle; the behaviour (MIDI out,
// spring back of the pitch wheel, incoming MIDI) is the framework wheel's.

#include "IGraphics.h"
#include "IWheelControl.h"

namespace iplug {
namespace igraphics {

class IVTWWheelControl : public IWheelControl
{
public:
  /** cc kNoCC makes a pitch wheel. Only controller wheels use the framework wheel's own press handling; the pitch
   *  wheel takes the plain slider press. */
  IVTWWheelControl(const IRECT& bounds, IMidiMsg::EControlChangeMsg cc = IMidiMsg::kNoCC, int initBendRange = 12);
  ~IVTWWheelControl() override;

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void Draw(IGraphics& g) override;

  bool UsesWheelMouseDown() const { return mUseWheelMouseDown; }
  /** The cached rib strip (null before the first draw). */
  const ILayerPtr& GetRibLayer() const { return mLayer; }

private:
  /** The rib strip's rectangle in logical coordinates: 2.2 wheel heights around the centre. */
  IRECT RibStripRECT() const;

  ILayerPtr mLayer;
  bool mUseWheelMouseDown;
  IColor mWellColor = DEFAULT_SHADOW_COLOR;
  IColor mEdgeColor = COLOR_BLACK;
  IColor mMidColor = COLOR_MID_GRAY;
  IColor mRibColor = IColor(128, 0, 0, 0);
  IColor mLineColor = COLOR_BLACK;
};

} // namespace igraphics
} // namespace iplug
