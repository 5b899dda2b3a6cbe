#pragma once
// The rotary knob of the continuous parameters: a flat face of two gradient discs, a value arc, scale ticks, a
// pointer, a label box and an optional value box, and through IModControl a second arc, the modulation ring, that
// marks how far the modulation matrix currently moves the parameter. Mouse handling, value and label strings are
// the framework knob's.

#include <functional>
#include <vector>

#include "IPattern.h"
#include "IVKnobControl.h"

namespace iplug {
namespace igraphics {

/** The ring of a modulation destination: one range per modulation slot, shown as their sums around the value. */
class IModControl
{
public:
  /** numSlots entries (new ones 0, surplus ones dropped; negative counts as 0) and the ring switched on. */
  virtual void SetDrawMod(int numSlots);
  /** Offsets from the current value in normalized units (lower 0 or below, upper 0 or above) for one slot; a slot
   *  outside the list is ignored. Does not redraw: the caller marks the control dirty. */
  virtual void SetModRange(int slot, float lower, float upper);

  bool GetDrawMod() const { return mDrawMod; }
  int NModSlots() const { return static_cast<int>(mModMin.size()); }
  float GetModMinSum() const { return mModMinSum; }
  float GetModMaxSum() const { return mModMaxSum; }

protected:
  // Never deleted through this interface; the control that mixes it in owns it.
  ~IModControl() = default;

  void RecomputeModSums();

  bool mDrawMod = false;
  std::vector<float> mModMin;
  std::vector<float> mModMax;
  float mModMinSum = 0.f;
  float mModMaxSum = 0.f;
};

enum class EKnobStyle : int
{
  Unipolar = 0, // the value arc runs from the anchor angle to the value
  Bipolar = 1   // the value arc runs from the top (0 degrees) to the value
};

/** Bits of IVTWKnobControl::mKnobFlags. */
enum EKnobFlags : int
{
  kKnobFlagNone = 0,
  kKnobFlagStepped = 2 // drawn snapped to the parameter's whole steps, one tick per step
};

class IVTWKnobControl : public IVKnobControl, public IModControl
{
public:
  using MouseOverFunc = std::function<void(int paramIdx)>;

  IVTWKnobControl(const IRECT& bounds, float knobRadius, float labelHeight, float valueHeight, float labelValueGap,
                  int paramIdx, const char* label, const IVStyle& style, MouseOverFunc mouseOverFunc,
                  EKnobStyle knobStyle, bool valueIsEditable, bool valueInWidget, bool labelAbove, float a1,
                  float a2, float aAnchor, EDirection direction, int knobFlags, double gearing,
                  float modArcThickness, bool disablePrompt);

  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  void OnResize() override;
  void Draw(IGraphics& g) override;
  void DrawWidget(IGraphics& g) override;
  void DrawLabel(IGraphics& g) override;
  void DrawValue(IGraphics& g, bool mouseOver) override;

  /** The normalized value as drawn: snapped to whole steps on a stepped knob over a range of at least 1. */
  double GetDrawnValue() const;
  float GetKnobRadius() const { return mKnobRadius; }
  EKnobStyle GetKnobStyle() const { return mKnobStyle; }

  /** Line width of the value arc and of the modulation ring. */
  float mModArcThickness;
  /** EKnobFlags bits. */
  int mKnobFlags;

protected:
  float mKnobRadius;
  float mLabelHeight;
  float mValueHeight;
  float mLabelValueGap;
  IPattern mOuterGradient;
  IPattern mInnerGradient;
  EKnobStyle mKnobStyle;
  MouseOverFunc mMouseOverFunc;
  bool mLabelAbove;
  float mLabelWidgetGap;
};

} // namespace igraphics
} // namespace iplug
