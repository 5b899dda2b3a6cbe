#pragma once
// The graphical editor of one multistage envelope of the sound model: a filled polyline of the stages over a time
// grid with square nodes to drag, a read-out of the selected node's level and time, and the sustain and loop
// buttons. It edits the envelope in place, under the model's lock; voices take the change at their next note.

#include <mutex>
#include <vector>

#include "IControl.h"
#include "IGraphics.h"
#include "ISVG.h"
#include "model/EnvelopeParameter.h"

namespace iplug {
namespace igraphics {

/** One node position in pixels. */
struct EnvCoord
{
  float x = 0.f;
  float y = 0.f;
};

class IVMultistageEnvelopeControl : public IControl
{
public:
  static constexpr IColor DEFAULT_BG_COLOR{255, 30, 30, 30};
  static constexpr IColor DEFAULT_LN_COLOR{255, 138, 217, 255};
  static constexpr IColor DEFAULT_FR_COLOR{255, 102, 102, 102};
  static constexpr IColor DEFAULT_SL_COLOR{180, 255, 255, 255};
  static constexpr IColor DEFAULT_LBL_BG_COLOR{255, 20, 20, 20};
  static constexpr IColor DEFAULT_LBL_FG_COLOR{180, 221, 221, 221};
  static constexpr IColor DEFAULT_VAL_BG_COLOR{255, 25, 25, 25};
  static constexpr IColor DEFAULT_VAL_FG_COLOR{255, 138, 217, 255};

  static constexpr float kMinZoom = 0.015f;   // pixels per millisecond
  static constexpr float kMaxZoom = 4.f;
  static constexpr float kMaxDragStageMs = 5000.f;
  static constexpr int kMaxSplitPoints = 16;  // a split needs at most this many points

  /** modelLock is the lock of the sound model that holds envelope (GlobalParams::mMutex); every read and change of
   *  the envelope is made under it. Picture lists: [0] off, [1] on. */
  IVMultistageEnvelopeControl(const IRECT& bounds, EnvelopeParameter* envelope, std::recursive_mutex& modelLock,
                              const std::vector<ISVG>& sustainSVGs, const std::vector<ISVG>& loopSVGs,
                              const IColor& lineColor = DEFAULT_LN_COLOR,
                              const IColor& valueFgColor = DEFAULT_VAL_FG_COLOR,
                              const IColor& valueBgColor = DEFAULT_VAL_BG_COLOR,
                              const IColor& labelFgColor = DEFAULT_LBL_FG_COLOR,
                              const IColor& labelBgColor = DEFAULT_LBL_BG_COLOR,
                              const IColor& bgColor = DEFAULT_BG_COLOR, const IColor& frameColor = DEFAULT_FR_COLOR,
                              const IColor& selectColor = DEFAULT_SL_COLOR);
  ~IVMultistageEnvelopeControl() override = default;

  /** Rebuilds the node positions from the envelope, the zoom and the scroll. Call it after the envelope was replaced:
   *  a selected node past the last point is dropped, and with it any node drag. */
  void Update();
  /** Update, then what a double click just inside the graph's top-left corner does: the whole
   *  envelope fitted into the view, scrolled to its start. */
  void FitToGraph();

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const IMouseMod& mod) override;
  void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override;
  /** A press that never saw its release (hidden, a menu opened, the window lost the pointer) ends both drags. */
  void OnMouseCaptureLost() override;
  void Draw(IGraphics& g) override;
  /** The node squares on the graph's edges reach half a pixel past the bounds. */
  IRECT GetDrawRECT() const override { return mRECT.GetPadded(1.f); }

  const std::vector<EnvCoord>& GetCoords() const { return mCoords; }
  const IRECT& GetGraphRect() const { return mGraphRect; }
  const IRECT& GetSustainRect() const { return mSustainRect; }
  const IRECT& GetLoopRect() const { return mLoopRect; }
  int GetSelectedNode() const { return mSelectedNode; }
  bool IsDraggingNode() const { return mDragNode; }
  bool IsDraggingGraph() const { return mGraphDrag; }
  float GetZoom() const { return mZoom; }
  float GetScroll() const { return mScroll; }
  EnvelopeParameter* GetEnvelope() const { return mEnvelope; }

private:
  /** Ends both drags (mouse-up, or the capture went elsewhere). */
  void EndDrags();
  /** Update, when the envelope's stage count no longer matches the points. */
  void SyncWithEnvelope();
  bool NodeHit(int i, float x, float y) const;
  /** The envelope's sample rate, or 44100 where it is unusable. */
  float SampleRate() const;
  /** Zoom by dY (up zooms in) and scroll by dX, within their limits. */
  void ZoomAndScroll(float dX, float dY);
  void DragNode(float dX, float dY);
  void DrawTimeGrid(IGraphics& g);
  void DrawCurve(IGraphics& g);
  void DrawReadout(IGraphics& g, float level, float timeMs);
  void DrawNodes(IGraphics& g, bool sustain, bool loop, int sustainIndex);

  EnvelopeParameter* mEnvelope; // not owned; lives in the sound model
  std::recursive_mutex& mModelLock;
  std::vector<EnvCoord> mCoords;
  IRECT mGraphRect;
  IRECT mSustainRect;
  IRECT mLoopRect;
  float mPadding[4] = {4.5f, 45.f, 4.5f, 4.5f}; // left, right, top, bottom
  float mNodeSize = 5.f;
  int mSelectedNode = 1;
  bool mDragNode = false;
  bool mGraphDrag = false;
  float mZoom = 0.2f;
  float mScroll = 0.f;
  char mTextBuf[16] = {};
  std::vector<ISVG> mSustainSVGs;
  std::vector<ISVG> mLoopSVGs;
  IColor mBgColor;
  IColor mLineColor;
  IColor mFrameColor;
  IColor mSelectColor;
  IColor mLabelBgColor;
  IColor mLabelFgColor;
  IColor mValueBgColor;
  IColor mValueFgColor;
};

} // namespace igraphics
} // namespace iplug
