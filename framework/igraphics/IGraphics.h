#pragma once
// The graphics context of an open editor: owns the controls, dispatches mouse and MIDI to them, brackets user
// gestures for the host, and draws with cairo (shapes), FreeType (text) and librsvg (pictures). A platform back end
// (a window, or the headless one for tests) derives from it, supplies the cairo surface and implements the hooks at
// the end: showing popup menus, the file dialog and resizing the window.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "IControl.h"
#include "IEditorDelegate.h"
#include "IGraphicsStructs.h"
#include "ILayer.h"
#include "IPattern.h"
#include "IPopupMenu.h"
#include "ISVG.h"
#include "IText.h"
#include "WDL_String.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_font_face cairo_font_face_t;

namespace iplug {
namespace igraphics {

enum class EFileAction
{
  Open,
  Save
};

/** Fill rule and stroke options of path operations. */
enum class EFillRule
{
  Winding,
  EvenOdd
};

enum class ELineCap
{
  Butt,
  Round,
  Square
};

enum class ELineJoin
{
  Miter,
  Round,
  Bevel
};

struct IFillOptions
{
  EFillRule mFillRule = EFillRule::Winding;
  bool mPreserve = false;
};

struct IStrokeOptions
{
  ELineCap mCapOption = ELineCap::Butt;
  ELineJoin mJoinOption = ELineJoin::Miter;
  float mMiterLimit = 10.f;
  bool mPreserve = false;
  /** On/off lengths in logical pixels; empty means a solid line. */
  std::vector<float> mDash;
  float mDashOffset = 0.f;
};

/** Width and line height of a text as the measurer sees it. */
struct ITextMetrics
{
  float width = 0.f;
  float ascent = 0.f;
  float descent = 0.f;
};

class IGraphics : public IEditorView
{
public:
  /** Replaces the font measurement (tests use 1 unit per character). */
  using TextMeasureFunc = std::function<ITextMetrics(const IText& text, const char* utf8)>;

  static constexpr int kDefaultMinWidth = 337;
  static constexpr int kDefaultMaxWidth = 3033;
  static constexpr int kDefaultMinHeight = 239;
  static constexpr int kDefaultMaxHeight = 2154;

  IGraphics(IEditorDelegate& dlg, int w, int h, int fps = 60, float scale = 1.f);
  ~IGraphics() override;

  IGraphics(const IGraphics&) = delete;
  IGraphics& operator=(const IGraphics&) = delete;

  // ---- Controls --------------------------------------------------------------------------------------------------

  /** Takes ownership; sets the control's graphics and delegate, reads its parameter's value, runs OnAttached then
   *  OnResize. Later controls lie on top. Returns the control. */
  IControl* AttachControl(IControl* pControl, int tag = kNoTag, const char* group = "");
  /** A panel filling the whole editor with a colour or gradient, attached as the bottom-most control; it follows the
   *  editor's size. */
  void AttachPanelBackground(const IPattern& pattern);
  int NControls() const { return static_cast<int>(mControls.size()); }
  /** The control at attach position idx, or null. */
  IControl* GetControl(int idx) const;
  /** The first control attached with this tag, or null (also for kNoTag). */
  IControl* GetControlWithTag(int tag) const;
  /** Attach position of the control, or -1. */
  int GetControlIdx(const IControl* pControl) const;
  /** Deletes every control. */
  void RemoveAllControls();

  void ForAllControls(const std::function<void(IControl&)>& func);
  void ForControlWithParam(int paramIdx, const std::function<void(IControl&)>& func);
  void ForControlInGroup(const char* group, const std::function<void(IControl&)>& func);
  /** Hides or shows every control bound to paramIdx, through its Hide. */
  void HideControl(int paramIdx, bool hide);
  void DisableControl(int paramIdx, bool disable);
  void SetAllControlsDirty();

  // ---- Size and scale --------------------------------------------------------------------------------------------

  /** Logical size (scale 1). */
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  /** Size of the window in screen points: the logical size times the draw scale. */
  int WindowWidth() const;
  int WindowHeight() const;
  /** The editor scale chosen by the user. */
  float GetDrawScale() const { return mDrawScale; }
  /** Device pixels per screen point (a high-density display gives 2). */
  float GetScreenScale() const { return mScreenScale; }
  /** Device pixels per logical pixel. */
  float GetTotalScale() const { return mDrawScale * mScreenScale; }
  int FPS() const { return mFPS; }

  /** Clamps the logical size to the limits and the scale so that the window stays within them; does nothing when
   *  size and scale are unchanged. Otherwise marks everything dirty, tells the delegate the new window size and, when
   *  needsPlatformResize, resizes the window. Controls keep their logical bounds. */
  void Resize(int w, int h, float scale, bool needsPlatformResize = true);
  /** Limits of the window size in screen points; the defaults are 337..3033 by 239..2154. */
  void SetSizeConstraints(int minW, int maxW, int minH, int maxH);
  void SetScreenScale(float scale);

  // ---- Mouse and MIDI dispatch (called by the platform; logical coordinates) -------------------------------------

  void OnMouseDown(float x, float y, const IMouseMod& mod);
  void OnMouseUp(float x, float y, const IMouseMod& mod);
  /** Movement with a button held; goes to the captured control even outside its bounds. */
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod);
  /** The second press of a double click; controls that count double clicks as single get OnMouseDown instead. */
  void OnMouseDblClick(float x, float y, const IMouseMod& mod);
  /** Movement without a button: hover tracking (when enabled and nothing is captured). */
  void OnMouseOver(float x, float y, const IMouseMod& mod);
  /** The pointer left the window. */
  void OnMouseOut();
  /** To the captured control while there is one, else to the control under the pointer. */
  void OnMouseWheel(float x, float y, const IMouseMod& mod, float d);

  /** Takes the capture away from its control, which is told through OnMouseCaptureLost, and ends its gesture. A
   *  mouse-up ends the capture without the notice. */
  void ReleaseMouseCapture();
  IControl* GetCapturedControl() const { return mCapturedControl; }
  /** The topmost visible, mouse-accepting control hit by the point, or null. */
  IControl* GetMouseControl(float x, float y) const;
  void EnableMouseOver(bool enable) { mEnableMouseOver = enable; }
  bool MouseOverEnabled() const { return mEnableMouseOver; }
  /** There is no multi-touch here: the request is refused. */
  bool EnableMultiTouch(bool enable) { (void)enable; return false; }

  // IEditorView
  void SendParameterValueToUI(int paramIdx, double normalizedValue) override;
  void SendMidiToUI(const IMidiMsg& msg) override;

  /** Registers this context with its delegate as the open editor (AttachEditor) / unregisters it. */
  void OpenWindowForDelegate();
  void CloseWindowForDelegate();

  IEditorDelegate& GetDelegate() const { return mDelegate; }

  // ---- Parameter edits from controls -----------------------------------------------------------------------------

  /** Called by IControl::SetDirty(true): sends the control's value to the delegate inside a host gesture and brings
   *  the other controls of that parameter up to date. */
  void SendParameterValueFromControl(IControl& control);
  /** Opens / closes a gesture scope: every parameter a control sends inside it is begun once on first send and ended
   *  when the outermost scope closes. */
  void BeginGesture();
  void EndGesture();

  // ---- Menus and dialogs -----------------------------------------------------------------------------------------

  /** Shows menu for control at anchor. On a choice the menu holding the item gets its chosen index, its function
   *  runs, then control.OnPopupMenuSelection(holding menu, valIdx); on dismissal OnPopupMenuSelection(null, valIdx).
   *  The menu must outlive the request. A menu without items is not shown, and nothing is reported. */
  void CreatePopupMenu(IControl& control, IPopupMenu& menu, const IRECT& anchor, int valIdx = kNoValIdx);
  /** The value prompt of a control: a menu of the display texts of its enumerated parameter. */
  void PromptUserInput(IControl& control, const IRECT& bounds, int valIdx = 0);
  /** Called by the platform when the open menu closed: pMenu is the (sub)menu holding the chosen item and itemIdx
   *  the item's index in it, or pMenu null when dismissed. */
  void SetControlValueAfterPopupMenu(IPopupMenu* pMenu, int itemIdx);
  /** The request being shown, or null. */
  IPopupMenu* GetOpenPopupMenu() const { return mMenuRequest.pMenu; }
  IControl* GetPopupMenuControl() const { return mMenuRequest.pControl; }

  /** Synchronous file dialog: fileName gets the full path of the chosen file, empty when cancelled; path is the
   *  folder to start in. Returns false (fileName empty) when no dialog could be shown at all, so that the caller
   *  can say so rather than take it for a cancel. */
  virtual bool PromptForFile(WDL_String& fileName, WDL_String& path, EFileAction action = EFileAction::Open,
                             const char* ext = "");

  // ---- Resources -------------------------------------------------------------------------------------------------

  /** Folder of fonts and pictures; by default the Resources folder of the bundle holding this library. */
  void SetResourcePath(const char* path) { mResourcePath = path ? path : ""; }
  const char* GetResourcePath() const { return mResourcePath.c_str(); }
  /** <bundle>/Contents/Resources for the shared object holding this code, found from its own path; empty when the
   *  code is not inside a bundle. */
  static std::string GetBundleResourcePath();
  /** The Resources folder of the bundle whose Contents/<arch>/ folder holds the module at modulePath, or "" when
   *  there is none. */
  static std::string GetBundleResourcePathForModule(const std::string& modulePath);
  /** A name relative to the resource folder, or an absolute path, to a full path ("" when fileName is empty). */
  std::string ResolveResourcePath(const char* fileName) const;

  /** Identifiers a platform may use to find shared resources; stored only. */
  void SetBundleID(const char* id) { mBundleID = id ? id : ""; }
  const char* GetBundleID() const { return mBundleID.c_str(); }
  void SetAppGroupID(const char* id) { mAppGroupID = id ? id : ""; }
  const char* GetAppGroupID() const { return mAppGroupID.c_str(); }
  void SetSharedResourcesSubPath(const char* path) { mSharedResourcesSubPath = path ? path : ""; }
  const char* GetSharedResourcesSubPath() const { return mSharedResourcesSubPath.c_str(); }

  /** Registers the font in fileName under fontID. Returns false (and registers nothing) when it cannot be read. */
  bool LoadFont(const char* fontID, const char* fileName);
  bool HasFont(const char* fontID) const;
  /** Loads a picture, cached by file name. A missing or broken file gives an invalid picture. */
  ISVG LoadSVG(const char* fileName, const char* units = "px", float dpi = 72.f);

  // ---- Drawing (inside Draw; logical coordinates; a null blend is source-over at weight 1) ------------------------

  void FillRect(const IColor& color, const IRECT& bounds, const IBlend* pBlend = nullptr);
  void DrawRect(const IColor& color, const IRECT& bounds, const IBlend* pBlend = nullptr, float thickness = 1.f);
  void FillRoundRect(const IColor& color, const IRECT& bounds, float cornerRadius, const IBlend* pBlend = nullptr);
  void FillRoundRect(const IColor& color, const IRECT& bounds, float cRTL, float cRTR, float cRBR, float cRBL,
                     const IBlend* pBlend = nullptr);
  void DrawRoundRect(const IColor& color, const IRECT& bounds, float cornerRadius, const IBlend* pBlend = nullptr,
                     float thickness = 1.f);
  void FillCircle(const IColor& color, float cx, float cy, float r, const IBlend* pBlend = nullptr);
  void DrawCircle(const IColor& color, float cx, float cy, float r, const IBlend* pBlend = nullptr,
                  float thickness = 1.f);
  void FillEllipse(const IColor& color, const IRECT& bounds, const IBlend* pBlend = nullptr);
  /** Angles in degrees, 0 at twelve o'clock, clockwise; nothing is drawn unless a1 < a2. */
  void DrawArc(const IColor& color, float cx, float cy, float r, float a1, float a2, const IBlend* pBlend = nullptr,
               float thickness = 1.f);
  void FillArc(const IColor& color, float cx, float cy, float r, float a1, float a2, const IBlend* pBlend = nullptr);
  void DrawLine(const IColor& color, float x1, float y1, float x2, float y2, const IBlend* pBlend = nullptr,
                float thickness = 1.f);
  /** Dashed line: dash on, dash off (logical pixels). */
  void DrawDottedLine(const IColor& color, float x1, float y1, float x2, float y2, const IBlend* pBlend = nullptr,
                      float thickness = 1.f, float dashLen = 2.f);
  /** Line along a radius at angle (degrees, 0 up, clockwise) from rMin to rMax. */
  void DrawRadialLine(const IColor& color, float cx, float cy, float angle, float rMin, float rMax,
                      const IBlend* pBlend = nullptr, float thickness = 1.f);
  void FillTriangle(const IColor& color, float x1, float y1, float x2, float y2, float x3, float y3,
                    const IBlend* pBlend = nullptr);
  void DrawTriangle(const IColor& color, float x1, float y1, float x2, float y2, float x3, float y3,
                    const IBlend* pBlend = nullptr, float thickness = 1.f);
  /** Lines every gridSizeH px across (vertical lines) and every gridSizeV px down (horizontal lines) inside bounds,
   *  not on its edges; a step of 0 or less leaves that direction out. */
  void DrawGrid(const IColor& color, const IRECT& bounds, float gridSizeH, float gridSizeV,
                const IBlend* pBlend = nullptr, float thickness = 1.f);
  void PatternFillRect(const IPattern& pattern, const IRECT& bounds, const IBlend* pBlend = nullptr);

  // Paths. Points with a non-finite coordinate are dropped.
  void PathClear();
  void PathMoveTo(float x, float y);
  void PathLineTo(float x, float y);
  void PathClose();
  void PathRect(const IRECT& bounds);
  void PathRoundRect(const IRECT& bounds, float cRTL, float cRTR, float cRBR, float cRBL);
  void PathCircle(float cx, float cy, float r);
  void PathArc(float cx, float cy, float r, float a1, float a2);
  void PathFill(const IPattern& pattern, const IFillOptions& options = IFillOptions(), const IBlend* pBlend = nullptr);
  void PathStroke(const IPattern& pattern, float thickness, const IStrokeOptions& options = IStrokeOptions(),
                  const IBlend* pBlend = nullptr);

  /** Clip further drawing of the current Draw to bounds (until PathClipRegion() with an empty rect), within the
   *  region being redrawn. */
  void PathClipRegion(const IRECT& bounds = IRECT());

  // Text.
  /** Draws UTF-8 text aligned in bounds (invalid byte sequences show as U+FFFD). A font id that was not loaded is
   *  drawn in "Roboto-Regular" or another loaded font; with no font loaded nothing is drawn and widths are 0. */
  void DrawText(const IText& text, const char* utf8, const IRECT& bounds, const IBlend* pBlend = nullptr);
  /** Returns the advance width; bounds becomes the text's box (advance width by ascent + descent) aligned inside the
   *  given bounds as DrawText would place it. */
  float MeasureText(const IText& text, const char* utf8, IRECT& bounds) const;
  ITextMetrics GetTextMetrics(const IText& text, const char* utf8) const;
  void SetTextMeasureFunc(TextMeasureFunc func) { mTextMeasureFunc = std::move(func); }

  // Pictures.
  /** Draws the picture scaled uniformly to fit bounds, placed at bounds' top-left corner. */
  void DrawSVG(const ISVG& svg, const IRECT& bounds, const IBlend* pBlend = nullptr);

  // Layers and bitmaps.
  /** Redirects drawing to an offscreen surface covering r, at the current device scale. */
  void StartLayer(IControl* pControl, const IRECT& r);
  /** Ends the innermost layer and returns it (null without StartLayer). */
  ILayerPtr EndLayer();
  /** True when the layer exists, is valid and was drawn at the current device scale. */
  bool CheckLayer(const ILayerPtr& layer) const;
  void DrawLayer(const ILayerPtr& layer, const IBlend* pBlend = nullptr);
  /** Draws the bitmap so that its point (srcX, srcY) lands on bounds' top-left corner, clipped to bounds. */
  void DrawBitmap(const IBitmap& bitmap, const IRECT& bounds, int srcX, int srcY, const IBlend* pBlend = nullptr);

  // ---- Frames (called by the platform) ---------------------------------------------------------------------------

  /** True when some control needs drawing; region becomes the union of their rectangles. */
  bool IsDirty(IRECT& region) const;
  /** Draws every visible control that meets region (clipped to it) onto cr, whose user space is device pixels, and
   *  marks the controls clean. */
  void DrawRegion(cairo_t* cr, const IRECT& region);
  /** Draws all visible controls onto cr. */
  void DrawAllControls(cairo_t* cr);
  /** The context drawing is directed to during a frame (null outside one). */
  cairo_t* GetDrawContext() const;

protected:
  // ---- Platform hooks --------------------------------------------------------------------------------------------

  /** Show the menu; the platform calls SetControlValueAfterPopupMenu when it closes (now or later). */
  virtual void CreatePlatformPopupMenu(IPopupMenu& menu, const IRECT& anchor) { (void)menu; (void)anchor; }
  /** The window must become WindowWidth() x WindowHeight() screen points. */
  virtual void PlatformResize() {}

private:
  struct MenuRequest
  {
    IPopupMenu* pMenu = nullptr;
    IControl* pControl = nullptr;
    int valIdx = kNoValIdx;
  };

  struct LayerFrame
  {
    cairo_t* cr = nullptr;
    std::shared_ptr<CairoSurface> surface;
    IRECT bounds;
    IControl* pControl = nullptr;
  };

  bool ControlAcceptsEvents(const IControl* pControl) const;
  /** Ends the capture and its gesture; tells the control when it did not end with a mouse-up. */
  void EndMouseCapture(bool lost);
  void BeginControlGesture(IControl& control);
  void SetHoverControl(IControl* pControl);
  void DrawControls(const IRECT* pRegion);

  // Drawing helpers (IGraphicsCairo.cpp).
  bool BeginPaint(const IBlend* pBlend);
  void EndPaint(const IBlend* pBlend);
  void SetSourceColor(const IColor& color, const IBlend* pBlend);
  void SetSourcePattern(const IPattern& pattern, const IBlend* pBlend);
  void StrokeCurrent(const IColor& color, float thickness, const IBlend* pBlend,
                     const IStrokeOptions& options = IStrokeOptions());
  /** Strokes the current path with the current source. */
  void StrokeWithSource(float thickness, const IStrokeOptions& options);
  void FillCurrent(const IColor& color, const IBlend* pBlend, EFillRule rule = EFillRule::Winding);
  float SnapCoordinate(float v, float thickness) const;
  cairo_font_face_t* FindFontFace(const char* fontID) const;
  /** Selects text's font (or a loaded stand-in) and size on cr; false when no font is loaded at all. */
  bool SelectFont(cairo_t* cr, const IText& text) const;
  ITextMetrics FontMetrics(const IText& text, const char* utf8) const;
  void ReleaseFonts();

  IEditorDelegate& mDelegate;
  int mWidth;
  int mHeight;
  int mFPS;
  float mDrawScale;
  float mScreenScale = 1.f;
  int mMinWidth = kDefaultMinWidth, mMaxWidth = kDefaultMaxWidth;
  int mMinHeight = kDefaultMinHeight, mMaxHeight = kDefaultMaxHeight;

  std::vector<std::unique_ptr<IControl>> mControls;
  IControl* mBackgroundPanel = nullptr;
  IControl* mCapturedControl = nullptr;
  IControl* mHoverControl = nullptr;
  bool mEnableMouseOver = false;

  int mGestureDepth = 0;
  std::vector<int> mGestureParams;

  MenuRequest mMenuRequest;
  IPopupMenu mPromptMenu;

  std::string mResourcePath;
  std::string mBundleID, mAppGroupID, mSharedResourcesSubPath;
  std::map<std::string, cairo_font_face_t*> mFonts;
  std::map<std::string, ISVG> mSVGCache;
  TextMeasureFunc mTextMeasureFunc;

  cairo_t* mCairo = nullptr;
  /** The region a partial redraw is painting; empty while everything is drawn. */
  IRECT mRedrawRegion;
  mutable cairo_t* mMeasureCairo = nullptr;
  std::vector<LayerFrame> mLayerStack;
};

} // namespace igraphics
} // namespace iplug
