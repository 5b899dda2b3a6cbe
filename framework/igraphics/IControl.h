#pragma once
// The base of every control: bounds, an optional parameter binding through the editor delegate, an action function,
// visibility and the mouse and MIDI handlers the graphics context dispatches to.

#include <functional>
#include <string>

#include "IEditorDelegate.h"
#include "IGraphicsStructs.h"
#include "IMidiMsg.h"
#include "IParam.h"
#include "IText.h"

namespace iplug {
namespace igraphics {

class IGraphics;
class IPopupMenu;

class IControl
{
public:
  using IActionFunction = std::function<void(IControl*)>;

  IControl(const IRECT& bounds, int paramIdx = kNoParameter, IActionFunction actionFunc = nullptr);
  IControl(const IRECT& bounds, IActionFunction actionFunc);
  IControl(const IControl&) = delete;
  IControl& operator=(const IControl&) = delete;
  virtual ~IControl() = default;

  /** Runs once when the control is attached, after the graphics and delegate pointers are set; children may be
   *  attached here. OnResize follows. */
  virtual void OnAttached() {}
  /** After attachment and after every change of the bounds; lays out sub-rectangles. */
  virtual void OnResize() {}

  virtual void Draw(IGraphics& g) = 0;

  /** Hit test in logical coordinates; the target rectangle by default. */
  virtual bool IsHit(float x, float y) const { return mTargetRECT.Contains(x, y); }

  virtual void OnMouseDown(float x, float y, const IMouseMod& mod);
  virtual void OnMouseUp(float x, float y, const IMouseMod& mod);
  virtual void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod);
  virtual void OnMouseDblClick(float x, float y, const IMouseMod& mod);
  /** Every pointer move over the control while mouse-over tracking is on. Sets the mouse-over flag. */
  virtual void OnMouseOver(float x, float y, const IMouseMod& mod);
  /** The pointer left the control (or the window). Clears the mouse-over flag. */
  virtual void OnMouseOut();
  /** d is +1 per notch away from the user (up). */
  virtual void OnMouseWheel(float x, float y, const IMouseMod& mod, float d);
  /** Incoming MIDI on the main thread, for controls that want it. */
  virtual void OnMidi(const IMidiMsg& msg);
  /** A menu opened for this control was closed: pSelectedMenu is the menu holding the chosen item (a submenu when the
   *  choice was nested), null when the menu was dismissed. The default sets the bound parameter from a value prompt
   *  (valIdx >= 0): the chosen item's tag, or its index when the tag is negative, in the parameter's own units. */
  virtual void OnPopupMenuSelection(IPopupMenu* pSelectedMenu, int valIdx);
  /** The control held the mouse capture and lost it without a mouse-up: hidden, disabled or removed while pressed,
   *  a menu opened, a press arrived after a release that never came, or the window lost the pointer. A drag in
   *  progress must end here; the host gesture is still open during the call and ends right after it. */
  virtual void OnMouseCaptureLost() {}

  /** Hidden controls are neither drawn nor given events. Safe on a control that was never attached. */
  virtual void Hide(bool hide);
  /** Disabled controls are drawn (at mBlend's weight) but given no events. Safe before attachment. */
  virtual void SetDisabled(bool disable);
  bool IsHidden() const { return mHide; }
  bool IsDisabled() const { return mDisabled; }

  /** Marks the control for redraw. With triggerAction: the bound parameter's value goes to the plug-in and the host,
   *  other controls of that parameter follow, then the action function runs. Safe before attachment (then only the
   *  action runs). */
  virtual void SetDirty(bool triggerAction = true, int valIdx = kNoValIdx);
  /** After a draw: clean, and the drawn area is remembered so that a later move or hide redraws it too. */
  void SetClean()
  {
    mDirty = false;
    mLastDrawnRECT = mHide ? IRECT() : GetDrawRECT();
  }
  bool IsDirty() const { return mDirty; }
  /** What a redraw of this control must cover: its drawing area and where it was last drawn. */
  IRECT GetDirtyRECT() const { return GetDrawRECT().Union(mLastDrawnRECT); }
  /** The area Draw may paint: the bounds, or more for a control whose drawing reaches past them (marks centred on
   *  its edges). Drawing is clipped to it, and a redraw of the control repaints all of it, so that nothing it drew
   *  before can be left behind. */
  virtual IRECT GetDrawRECT() const { return mRECT; }

  /** A value from the host, a preset or another control (normalized): stored and redrawn, no action. */
  virtual void SetValueFromDelegate(double value, int valIdx = 0);
  /** A value the user entered or picked (normalized): stored, then SetDirty(true). */
  virtual void SetValueFromUserInput(double value, int valIdx = 0);
  /** The bound parameter's default (or the control's own default), then SetDirty(true). */
  virtual void SetValueToDefault(int valIdx = kNoValIdx);

  /** Normalized value 0..1. */
  double GetValue(int valIdx = 0) const { (void)valIdx; return mValue; }
  /** Stores a normalized value, clamped to 0..1 (non-finite values are refused). */
  void SetValue(double value, int valIdx = 0);
  int NVals() const { return 1; }
  void SetDefaultValue(double value) { mDefaultValue = value; }

  int GetParamIdx(int valIdx = 0) const { (void)valIdx; return mParamIdx; }
  /** Binds the control to a parameter (before attachment); the value is read from the delegate at attachment. */
  void SetParamIdx(int paramIdx) { mParamIdx = paramIdx; }
  /** The bound parameter, or null (no parameter, not attached, or an index the delegate does not know). */
  const IParam* GetParam(int valIdx = 0) const;

  /** Opens the value prompt over bounds: for an enumerated parameter a menu of its display texts with the current one
   *  checked; nothing for other parameters. */
  void PromptUserInput(const IRECT& bounds, int valIdx = 0);

  const IRECT& GetRECT() const { return mRECT; }
  const IRECT& GetTargetRECT() const { return mTargetRECT; }
  /** Sets the draw bounds (the target follows when it was equal) and runs OnResize. */
  void SetRECT(const IRECT& bounds);
  void SetTargetRECT(const IRECT& bounds) { mTargetRECT = bounds; }
  void SetTargetAndDrawRECTs(const IRECT& bounds);

  void SetActionFunction(IActionFunction actionFunc) { mActionFunc = std::move(actionFunc); }
  const IActionFunction& GetActionFunction() const { return mActionFunc; }

  IGraphics* GetUI() const { return mGraphics; }
  IEditorDelegate* GetDelegate() const { return mDelegate; }
  /** Set by IGraphics::AttachControl. */
  void SetDelegate(IEditorDelegate& dlg) { mDelegate = &dlg; }
  void SetGraphics(IGraphics* pGraphics) { mGraphics = pGraphics; }

  int GetTag() const { return mTag; }
  void SetTag(int tag) { mTag = tag; }
  const char* GetGroup() const { return mGroup.c_str(); }
  void SetGroup(const char* group) { mGroup = group ? group : ""; }

  bool GetIgnoreMouse() const { return mIgnoreMouse; }
  void SetIgnoreMouse(bool ignore) { mIgnoreMouse = ignore; }
  bool GetMouseDblAsSingleClick() const { return mDblAsSingleClick; }
  void SetMouseDblAsSingleClick(bool single) { mDblAsSingleClick = single; }
  bool GetWantsMidi() const { return mWantsMidi; }
  void SetWantsMidi(bool wants) { mWantsMidi = wants; }
  bool GetMouseIsOver() const { return mMouseIsOver; }
  bool GetPromptShowing() const { return false; }
  void DisablePrompt(bool disable) { mDisablePrompt = disable; }

  const IText& GetText() const { return mText; }
  void SetText(const IText& text) { mText = text; }
  const IBlend* GetBlend() const { return &mBlend; }

protected:
  IRECT mRECT;
  IRECT mTargetRECT;
  IRECT mLastDrawnRECT;
  int mParamIdx = kNoParameter;
  double mValue = 0.0;
  double mDefaultValue = -1.0;
  int mTag = kNoTag;
  std::string mGroup;
  IText mText;
  IBlend mBlend;
  bool mHide = false;
  bool mDisabled = false;
  bool mDirty = true;
  bool mMouseIsOver = false;
  bool mIgnoreMouse = false;
  bool mDblAsSingleClick = false;
  bool mWantsMidi = false;
  bool mDisablePrompt = false;
  IActionFunction mActionFunc;
  IGraphics* mGraphics = nullptr;
  IEditorDelegate* mDelegate = nullptr;
};

/** Blend weight applied to disabled controls (mBlend). */
constexpr float kDisabledBlendWeight = 0.25f;

} // namespace igraphics
} // namespace iplug
