#pragma once
// The vector knob: an arc from the anchor angle to the value, a pointer, a label above and the value below.

#include "IKnobControlBase.h"
#include "IVectorBase.h"

namespace iplug {
namespace igraphics {

class IVKnobControl : public IKnobControlBase, public IVectorBase
{
public:
  /** Angles in degrees, 0 at twelve o'clock, clockwise. */
  IVKnobControl(const IRECT& bounds, int paramIdx, const char* label = "", const IVStyle& style = DEFAULT_STYLE,
                bool valueIsEditable = false, bool valueInWidget = false, float a1 = -135.f, float a2 = 135.f,
                float aAnchor = -135.f, EDirection direction = EDirection::Vertical,
                double gearing = DEFAULT_GEARING, float trackSize = 2.f);

  void OnAttached() override;
  void OnResize() override;
  void Draw(IGraphics& g) override;
  void DrawWidget(IGraphics& g) override;
  /** The widget; also the value box while the value is editable and prompts are enabled. */
  bool IsHit(float x, float y) const override;
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  void OnMouseOut() override;
  /** Refreshes the value string from the parameter, then marks dirty. */
  void SetDirty(bool triggerAction = true, int valIdx = kNoValIdx) override;

  /** Angle of a normalized value. */
  float GetAngleForValue(double v) const { return mAngle1 + static_cast<float>(v) * (mAngle2 - mAngle1); }

protected:
  float mAngle1, mAngle2, mAnchorAngle;
  float mTrackSize;
  bool mValueIsEditable;
  bool mValueMouseOver = false;
};

} // namespace igraphics
} // namespace iplug
