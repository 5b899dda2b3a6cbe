/*
 * Draws a multistage envelope as a zoomable, scrollable curve and lets the mouse edit it. Update
 * turns the stages into mCoords, the screen points that hit testing, dragging and drawing work on;
 * point 0 is the start and point i the end of stage i - 1. mZoom is pixels per millisecond and
 * mScroll the pixels hidden at the left. Mouse handlers change the envelope under mModelLock and
 * refresh the points, while Draw copies the values it needs under that lock and paints afterwards.
 * A press decides whether the following drag moves a node or zooms and scrolls.
 */
#include "controls/IVMultistageEnvelopeControl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace iplug {
namespace igraphics {

namespace {

constexpr float kReadoutRowHeight = 14.f;
constexpr float kLabelHalfWidth = 20.f;
constexpr float kLabelHalfHeight = 6.f;
// Grid lines closer than this are thinned out: below the drag zoom's range they would only grey the graph, and a fit
// to an absurdly long envelope would otherwise draw millions of them.
constexpr float kMinGridSpacing = 1.f;

bool Finite(float v) { return std::isfinite(v); }

/** y on the segment a-b at x (a.x < b.x). */
float YAt(const EnvCoord& a, const EnvCoord& b, float x)
{
  // From (0, 100) to (10, 50), x = 4 gives 100 - 50 * 4 / 10 = 80. Equal x values would divide by
  // zero, so callers pass only segments that cross x.
  return a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
}

} // namespace

IVMultistageEnvelopeControl::IVMultistageEnvelopeControl(const IRECT& bounds, EnvelopeParameter* envelope,
                                                         std::recursive_mutex& modelLock,
                                                         const std::vector<ISVG>& sustainSVGs,
                                                         const std::vector<ISVG>& loopSVGs, const IColor& lineColor,
                                                         const IColor& valueFgColor, const IColor& valueBgColor,
                                                         const IColor& labelFgColor, const IColor& labelBgColor,
                                                         const IColor& bgColor, const IColor& frameColor,
                                                         const IColor& selectColor)
: IControl(bounds, kNoParameter, nullptr)
, mEnvelope(envelope)
, mModelLock(modelLock)
, mSustainSVGs(sustainSVGs)
, mLoopSVGs(loopSVGs)
, mBgColor(bgColor)
, mLineColor(lineColor)
, mFrameColor(frameColor)
, mSelectColor(selectColor)
, mLabelBgColor(labelBgColor)
, mLabelFgColor(labelFgColor)
, mValueBgColor(valueBgColor)
, mValueFgColor(valueFgColor)
{
  const float L = bounds.L, T = bounds.T, R = bounds.R, B = bounds.B;
  // mPadding is ordered left, right, top, bottom.
  mGraphRect = IRECT(L + mPadding[0], T + mPadding[2], R - mPadding[1], B - mPadding[3]);
  // The two buttons are 26 by 14 and hang from the bottom right corner, so they keep their size
  // whatever the bounds are.
  mSustainRect = IRECT(R - 35.f, B - 42.5f, R - 9.f, B - 28.5f);
  mLoopRect = IRECT(R - 35.f, B - 22.5f, R - 9.f, B - 8.5f);
  Update();
}

float IVMultistageEnvelopeControl::SampleRate() const
{
  // Falls back to 44100 when there is no envelope or its rate is zero, negative or not finite,
  // because Update and Draw divide by the result.
  const float sr = mEnvelope ? mEnvelope->mSampleRate : 0.f;
  return sr > 0.f && Finite(sr) ? sr : 44100.f;
}

void IVMultistageEnvelopeControl::FitToGraph()
{
  Update();
  const IRECT graph = GetGraphRect();
  // A point one pixel inside the corner makes the double-click handler take its fitting branch
  // instead of treating this as a press.
  OnMouseDblClick(graph.L + 1.f, graph.T + 1.f, IMouseMod());
}

void IVMultistageEnvelopeControl::Update()
{
  // Handlers such as OnMouseDown already hold this lock when they call here, so it has to be
  // recursive.
  std::lock_guard<std::recursive_mutex> lock(mModelLock);
  mCoords.clear();
  const IRECT& G = mGraphRect;
  // The first point sits on the bottom line whatever start level the first stage has.
  EnvCoord p{G.L - mScroll, G.B};
  mCoords.push_back(p);
  if (mEnvelope)
  {
    const float msPerSample = 1000.f / SampleRate();
    for (int i = 0; i < mEnvelope->NumStages(); ++i)
    {
      const EnvelopeStageParameter* s = mEnvelope->GetStage(i);
      // Each stage starts where the last one ended. At 44100 Hz a length of 4410 samples is 100
      // ms, which at a zoom of 0.5 adds 50 pixels.
      p.x += mZoom * (static_cast<float>(s->mLength) * msPerSample);
      p.y = G.B - (G.B - G.T) * s->mEndLevel;
      mCoords.push_back(p);
    }
  }
  // The envelope may have been replaced by a shorter one.
  if (mSelectedNode >= static_cast<int>(mCoords.size()))
  {
    // An index past the end would make later code read outside mCoords, and a drag of that node
    // has nothing left to move.
    mSelectedNode = -1;
    mDragNode = false;
  }
}

// Notices only a changed stage count, so code that alters lengths or levels must refresh mCoords
// itself. Call it with mModelLock held, since the count is read before Update takes the lock.
void IVMultistageEnvelopeControl::SyncWithEnvelope()
{
  // A replacement that nobody announced with Update leaves the points out of step with the stages.
  if (mEnvelope && mCoords.size() != static_cast<size_t>(mEnvelope->NumStages()) + 1)
    Update();
}

bool IVMultistageEnvelopeControl::NodeHit(int i, float x, float y) const
{
  const EnvCoord& c = mCoords[static_cast<size_t>(i)];
  // Only a drawn node takes presses: one scrolled out of the graph would hide the buttons and the graph's edge
  // under a square nobody sees.
  if (c.x < mGraphRect.L || c.x > mGraphRect.R)
    return false;
  // The hit area is the same square that DrawNodes paints, 2 * mNodeSize on a side.
  return IRECT(c.x - mNodeSize, c.y - mNodeSize, c.x + mNodeSize, c.y + mNodeSize).Contains(x, y);
}

void IVMultistageEnvelopeControl::EndDrags()
{
  mDragNode = false;
  mGraphDrag = false;
}

void IVMultistageEnvelopeControl::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  std::lock_guard<std::recursive_mutex> lock(mModelLock);
  SyncWithEnvelope();
  const int n = static_cast<int>(mCoords.size());
  if (n >= 2)
  {
    if (mod.L)
    {
      // The search starts at 1 because the envelope's start cannot be moved. Where nodes overlap,
      // a left press takes the lowest index.
      for (int i = 1; i < n; ++i)
      {
        if (NodeHit(i, x, y))
        {
          mSelectedNode = i;
          mDragNode = true;
          SetDirty(false);
          return;
        }
      }
    }
    else if (mod.R)
    {
      for (int i = 1; i < n; ++i)
      {
        if (NodeHit(i, x, y))
        {
          mSelectedNode = i;
          // The last point is never removed, and removal stops at three stages: with four stages
          // one can go, then no more.
          if (mEnvelope && i < mEnvelope->NumStages() && mEnvelope->NumStages() > 3)
          {
            mEnvelope->RemoveStage(i);
            // Removal shifts the later indices, so the old selection would point at a different
            // node.
            mSelectedNode = -1;
            Update();
          }
          // The press ends here even when nothing was removed; otherwise it would go on to split a
          // stage right at the node.
          SetDirty(false);
          return;
        }
      }
    }
    else
    {
      // A press with neither left nor right button only selects, without returning. It searches
      // from the end, so among overlapping nodes it takes the one drawn on top.
      for (int i = n - 1; i >= 1; --i)
      {
        if (NodeHit(i, x, y))
        {
          mSelectedNode = i;
          break;
        }
      }
    }
  }

  if (mEnvelope)
  {
    if (mLoopRect.Contains(x, y))
    {
      mEnvelope->mLoop = !mEnvelope->mLoop;
      SetDirty(false);
    }
    else if (mSustainRect.Contains(x, y))
    {
      mEnvelope->mSustain = !mEnvelope->mSustain;
      SetDirty(false);
    }
  }

  // No node was grabbed, so a drag from here on zooms and scrolls, provided the press lies in the
  // graph.
  mDragNode = false;
  if (mGraphRect.Contains(x, y))
    mGraphDrag = true;

  if (mod.R && mEnvelope && mGraphRect.ContainsEdge(x, y) && n <= kMaxSplitPoints)
  {
    // Finds the last point left of x, which is also the index of the stage under the pointer. With
    // points at 10, 60 and 110, x = 75 gives u = 1, the stage from 60 to 110.
    int u = -1;
    for (int i = 0; i < n; ++i)
      if (mCoords[static_cast<size_t>(i)].x < x)
        u = i;
    // To the right of the last point u is n - 1, where no stage exists to split.
    if (u >= 0 && u < n - 1)
    {
      const IRECT& G = mGraphRect;
      const float level = G.H() > 0.f ? (G.B - y) / G.H() : 0.f;
      // The offset into the stage is passed in milliseconds: 15 pixels at a zoom of 0.5 are 30 ms.
      mEnvelope->SplitStage(u, level, (x - mCoords[static_cast<size_t>(u)].x) / mZoom);
      Update();
      SetDirty(false);
    }
  }
}

void IVMultistageEnvelopeControl::OnMouseUp(float x, float y, const IMouseMod& mod)
{
  (void)x;
  (void)y;
  (void)mod;
  EndDrags();
}

void IVMultistageEnvelopeControl::OnMouseCaptureLost()
{
  EndDrags();
  SetDirty(false);
}

// Moves the selected node, changing the stage that ends there and the one that starts there. The
// caller holds mModelLock.
void IVMultistageEnvelopeControl::DragNode(float dX, float dY)
{
  // Has to come before the checks: it may rebuild the points and, if the selected one is gone,
  // clear mDragNode.
  SyncWithEnvelope();
  if (!mEnvelope || !mDragNode)
    return;

  const int k = mSelectedNode;
  const int n = static_cast<int>(mCoords.size());
  if (k < 1 || k >= n)
  {
    mDragNode = false;
    return;
  }
  const IRECT& G = mGraphRect;
  const float f = mEnvelope->mRateFactor;
  const int maxLength = EnvelopeParameter::MaxLength(f);
  EnvCoord& P = mCoords[static_cast<size_t>(k)];
  const EnvCoord& prev = mCoords[static_cast<size_t>(k - 1)];
  EnvelopeStageParameter* before = mEnvelope->GetStage(k - 1);
  EnvelopeStageParameter* after = mEnvelope->GetStage(k); // null for the last point

  // The last point has no following stage, so its level stays as it is and only its time can be
  // dragged.
  if (after)
  {
    P.y = std::clamp(P.y + dY, G.T, G.B);
    const float level = EnvelopeParameter::ClampLevel(G.H() > 0.f ? (G.B - P.y) / G.H() : 0.f);
    // Both stages get the same level at the node, which keeps the curve joined.
    before->SetLevels(before->mStartLevel, level);
    after->SetLevels(level, after->mEndLevel);
    // A new level can turn a rising stage into a falling one or back, and the minimum length
    // depends on that, so both lengths are bounded again.
    for (EnvelopeStageParameter* s : {before, after})
      s->SetLength(EnvelopeParameter::BoundLength(s->mLength, EnvelopeParameter::MinLength(s->IsFalling(), f),
                                                  maxLength));
  }

  // A purely vertical move keeps the time: converting the position back to samples could lose one.
  float newX = P.x + dX;
  // A move past the previous node or out of the graph is dropped, not clamped; the level change
  // above still holds.
  if (dX != 0.f && newX >= prev.x && newX >= G.L && newX <= G.R)
  {
    const float maxWidth = kMaxDragStageMs * mZoom;
    if (newX - prev.x > maxWidth)
      newX = prev.x + maxWidth;
    // Measured after the width cap, so the later points move by the distance really taken and
    // their stages keep their widths.
    const float shift = newX - P.x;
    P.x = newX;
    // Pixels to milliseconds to samples: 50 pixels at a zoom of 0.5 are 100 ms, or 4410 samples at
    // 44100 Hz.
    const double samples = static_cast<double>((newX - prev.x) / mZoom * SampleRate() * 0.001f);
    before->SetLength(EnvelopeParameter::BoundLength(samples, EnvelopeParameter::MinLength(before->IsFalling(), f),
                                                     maxLength));
    for (int i = k + 1; i < n; ++i)
      mCoords[static_cast<size_t>(i)].x += shift;
  }
}

void IVMultistageEnvelopeControl::ZoomAndScroll(float dX, float dY)
{
  float width = mCoords.size() >= 2 ? mCoords.back().x - mCoords.front().x : 0.f;
  // Written as a negated comparison so that NaN also becomes 0; the scroll clamp below needs a
  // usable upper limit.
  if (!(width > 0.f) || !Finite(width))
    width = 0.f;
  // Dragging up zooms in: 40 pixels upwards add 0.1.
  mZoom = std::clamp(mZoom - 0.0025f * dY, kMinZoom, kMaxZoom);
  // Dragging right lowers the scroll, so the curve follows the pointer. The limits stop it at its
  // start on one side and at the width measured above on the other.
  mScroll = std::clamp(mScroll - dX, 0.f, width);
  Update();
}

void IVMultistageEnvelopeControl::OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod)
{
  (void)x;
  (void)y;
  (void)mod;
  // DragNode takes no lock of its own and relies on this one.
  std::lock_guard<std::recursive_mutex> lock(mModelLock);
  if (mDragNode && mSelectedNode >= 1)
    DragNode(dX, dY);
  else if (mGraphDrag)
    ZoomAndScroll(dX, dY);
  SetDirty(false);
}

void IVMultistageEnvelopeControl::OnMouseDblClick(float x, float y, const IMouseMod& mod)
{
  // Outside the graph a quick second press is one more press (on the buttons); it holds no capture, so it starts
  // no drag.
  if (!mGraphRect.Contains(x, y))
  {
    OnMouseDown(x, y, mod);
    EndDrags();
    return;
  }
  std::lock_guard<std::recursive_mutex> lock(mModelLock);
  Update(); // fit what the envelope holds now
  const float width = mCoords.size() >= 2 ? mCoords.back().x - mCoords.front().x : 0.f;
  const float graphWidth = mGraphRect.W();
  if (width > 0.f && Finite(width) && graphWidth > 0.f && Finite(graphWidth))
  {
    // Width grows in proportion to zoom, so one step is enough: at zoom 0.5 a 400 pixel curve in a
    // 200 pixel graph gets 0.2375 and fills 190 pixels. The result is not held to kMinZoom and
    // kMaxZoom, but the next drag or wheel step clamps it.
    const float zoom = mZoom * 0.95f * graphWidth / width;
    if (zoom > 0.f && Finite(zoom))
      mZoom = zoom;
  }
  mScroll = 0.f;
  Update();
  SetDirty(false);
}

void IVMultistageEnvelopeControl::OnMouseWheel(float x, float y, const IMouseMod& mod, float d)
{
  (void)x;
  (void)y;
  (void)mod;
  // std::clamp lets NaN through, which would then spread from mZoom into the points.
  if (!Finite(d))
    return;
  // Zooms even while a node is dragged, and leaves the drag as it was.
  std::lock_guard<std::recursive_mutex> lock(mModelLock);
  // Borrows the vertical drag: one wheel unit counts as ten pixels upwards and adds 0.025 to the
  // zoom.
  ZoomAndScroll(0.f, -10.f * d);
  SetDirty(false);
}

// ---- Drawing -------------------------------------------------------------------------------------------------------

void IVMultistageEnvelopeControl::Draw(IGraphics& g)
{
  bool sustain = false, loop = false;
  int sustainIndex = -1;
  float level = 0.f, timeMs = 0.f;
  bool readout = false;
  {
    // Copies what the painting needs, so that the lock is not held during the drawing calls.
    std::lock_guard<std::recursive_mutex> lock(mModelLock);
    if (mEnvelope)
    {
      SyncWithEnvelope();
      sustain = mEnvelope->mSustain;
      loop = mEnvelope->mLoop;
      sustainIndex = mEnvelope->mSustainIndex;
      // Node i is the end of stage i - 1. Without a selection or a matching stage no readout is
      // drawn.
      if (const EnvelopeStageParameter* s = mSelectedNode >= 1 ? mEnvelope->GetStage(mSelectedNode - 1) : nullptr)
      {
        readout = true;
        level = s->mEndLevel;
        timeMs = static_cast<float>(s->mLength) * 1000.f / SampleRate();
      }
    }
  }

  g.PathClipRegion(GetDrawRECT().GetPixelAligned(g.GetTotalScale()));
  const IRECT& G = mGraphRect;
  g.FillRect(mBgColor, mRECT);
  g.DrawRect(mFrameColor, G, nullptr, 1.f);

  // Rounded down to whole pixels: a height of 150 puts lines at 37, 74 and 111. A graph under four
  // pixels high gets none.
  const float step = std::floor(G.H() * 0.25f);
  const IBlend quarter(EBlend::Default, 0.25f);
  if (step > 0.f)
    for (int i = 1; i <= 3; ++i)
      g.DrawLine(mFrameColor, G.L, G.T + i * step, G.R, G.T + i * step, &quarter, 1.f);

  DrawTimeGrid(g);
  DrawCurve(g);
  if (readout)
    DrawReadout(g, level, timeMs);

  // Picture 0 shows the switch off and picture 1 on; a list too short for the index draws nothing.
  const size_t sustainPicture = sustain ? 1 : 0, loopPicture = loop ? 1 : 0;
  if (sustainPicture < mSustainSVGs.size())
    g.DrawSVG(mSustainSVGs[sustainPicture], mSustainRect);
  if (loopPicture < mLoopSVGs.size())
    g.DrawSVG(mLoopSVGs[loopPicture], mLoopRect);

  // Comes last so that the nodes lie over the curve and its fill.
  DrawNodes(g, sustain, loop, sustainIndex);
}

void IVMultistageEnvelopeControl::DrawTimeGrid(IGraphics& g)
{
  const IRECT& G = mGraphRect;
  const float p = mZoom * 100.f; // pixels per 100 ms
  if (!(p > 0.f) || !Finite(p) || !Finite(mScroll) || !(G.W() > 0.f))
    return;

  // Labels go on every a-th line, with a growing 1, 2, 5, 10, 20, 40 until they are 40 pixels
  // apart, the width of a label box. At 3 pixels per 100 ms a becomes 20, a label every 2000 ms.
  long long a = 1;
  while (static_cast<float>(a) * p < 40.f && a < (1LL << 40))
    a = a == 2 ? 5 : 2 * a;
  // Thin out lines that would crowd closer than a couple of pixels, keeping every fifth line's brightness.
  long long stride = 1;
  while (static_cast<float>(stride) * p < kMinGridSpacing && stride < (1LL << 40))
    stride *= 5;

  // Lines are counted from the envelope's start, not the graph's edge, so they scroll with the
  // curve. With p = 100 and a scroll of 250 the first visible line is number 3.
  const float origin = G.L - mScroll;
  const float kFirst = std::ceil((G.L - origin) / p);
  const float kLast = std::floor((G.R - origin) / p);
  if (!Finite(kFirst) || !Finite(kLast) || kLast < kFirst)
    return;
  long long k = static_cast<long long>(kFirst);
  // Rounds up to a multiple of the stride, 7 to 10 for a stride of 5, so the same lines survive
  // thinning at any scroll position.
  k = (k + stride - 1) / stride * stride;
  const long long last = static_cast<long long>(kLast);

  const IBlend bright(EBlend::Default, 0.5f);
  const IBlend dim(EBlend::Default, 0.25f);
  const IText labelText(12.f, mFrameColor, "Roboto-Regular", EAlign::Center, EVAlign::Middle);
  const float mid = (G.T + G.B) * 0.5f;
  for (; k <= last; k += stride)
  {
    const float x = origin + static_cast<float>(k) * p;
    if (x < G.L || x > G.R)
      continue;
    g.DrawLine(mFrameColor, x, G.T, x, G.B, k % 5 == 0 ? &bright : &dim, 1.f);
    // A label is left out unless its whole box lies inside the graph.
    if (k % a == 0 && x - kLabelHalfWidth > G.L && x + kLabelHalfWidth < G.R)
    {
      char label[16];
      std::snprintf(label, 9, "%lldms", k * 100);
      g.DrawText(labelText, label,
                 IRECT(x - kLabelHalfWidth, mid - kLabelHalfHeight, x + kLabelHalfWidth, mid + kLabelHalfHeight));
    }
  }
}

void IVMultistageEnvelopeControl::DrawCurve(IGraphics& g)
{
  const IRECT& G = mGraphRect;
  const size_t n = mCoords.size();
  if (n < 2)
    return;

  // The visible part of the polyline, clipped to the graph's width.
  std::vector<EnvCoord> visible;
  visible.reserve(n + 1);
  bool cutAtRight = false;
  for (size_t i = 0; i + 1 < n; ++i)
  {
    const EnvCoord& a = mCoords[i];
    const EnvCoord& b = mCoords[i + 1];
    if (b.x < G.L)
      continue;
    // The points never run backwards in x, so no later segment can be visible either.
    if (a.x > G.R)
      break;
    // Here a lies left of the edge and b on or right of it, so YAt gets a segment of nonzero
    // width.
    const EnvCoord from = a.x < G.L ? EnvCoord{G.L, YAt(a, b, G.L)} : a;
    if (visible.empty())
      visible.push_back(from);
    if (b.x > G.R)
    {
      visible.push_back(EnvCoord{G.R, YAt(a, b, G.R)});
      cutAtRight = true;
      break;
    }
    // Only the first visible segment adds its start; after that the previous end serves as the
    // next start.
    visible.push_back(b);
  }
  if (visible.size() < 2)
    return;

  // The fill closes along the graph's bottom, dropping straight down where the curve ends.
  g.PathClear();
  g.PathMoveTo(G.L, G.B);
  for (const EnvCoord& c : visible)
    g.PathLineTo(c.x, c.y);
  g.PathLineTo(cutAtRight ? G.R : visible.back().x, G.B);
  g.PathClose();
  const IBlend fill(EBlend::Default, 0.2f);
  g.PathFill(IPattern(mLineColor), IFillOptions(), &fill);

  // The outline is drawn segment by segment, so the edges that close the fill stay without a line.
  for (size_t i = 0; i + 1 < visible.size(); ++i)
    g.DrawLine(mLineColor, visible[i].x, visible[i].y, visible[i + 1].x, visible[i + 1].y, nullptr, 1.f);
}

void IVMultistageEnvelopeControl::DrawReadout(IGraphics& g, float level, float timeMs)
{
  const IRECT& G = mGraphRect;
  // The readout stands in the strip to the right of the graph, so it needs enough right padding
  // there.
  const float left = G.R + 2.f, right = mRECT.R - 2.f;
  const auto row = [&](float top, const char* text, const IColor& bg, const IColor& fg) {
    const IRECT r(left, top, right, top + kReadoutRowHeight);
    g.FillRect(bg, r);
    g.DrawText(IText(14.f, fg, "Roboto-Regular", EAlign::Center, EVAlign::Middle), text, r);
  };
  row(G.T, "LEVEL", mLabelBgColor, mLabelFgColor);
  // mTextBuf serves both values, so the level must be drawn before the time is formatted.
  std::snprintf(mTextBuf, sizeof(mTextBuf), "%4.2f", static_cast<double>(level));
  row(G.T + 16.f, mTextBuf, mValueBgColor, mValueFgColor);
  row(G.T + 36.f, "TIME", mLabelBgColor, mLabelFgColor);
  std::snprintf(mTextBuf, sizeof(mTextBuf), "%4.0fms", static_cast<double>(timeMs));
  row(G.T + 52.f, mTextBuf, mValueBgColor, mValueFgColor);
}

void IVMultistageEnvelopeControl::DrawNodes(IGraphics& g, bool sustain, bool loop, int sustainIndex)
{
  const IRECT& G = mGraphRect;
  const int n = static_cast<int>(mCoords.size());
  for (int i = 0; i < n; ++i)
  {
    const EnvCoord& c = mCoords[static_cast<size_t>(i)];
    // The same limits as in NodeHit, so a node that is not drawn cannot be pressed. A sustain node
    // outside them loses its dotted lines too.
    if (c.x < G.L || c.x > G.R)
      continue;
    // sustainIndex counts points, not stages: 3 marks the end of stage 2.
    const bool sustainNode = sustain && i == sustainIndex;
    if (sustainNode)
    {
      g.DrawDottedLine(mLineColor, c.x, c.y, c.x, G.B, nullptr, 1.f, 2.f);
      if (loop && n >= 2)
      {
        const EnvCoord& first = mCoords[0];
        const EnvCoord& second = mCoords[1];
        // Runs back to the envelope's start, or to the graph's left edge when the start is
        // scrolled out.
        g.DrawDottedLine(mLineColor, c.x, c.y, std::max(first.x, G.L), c.y, nullptr, 1.f, 2.f);
        // Where a loop goes on: back at the sustain level, up the line to point 1.
        if (second.x > G.L)
        {
          EnvCoord start{first.x, c.y};
          // The start lies left of the edge and point 1 right of it, so the line can be cut there
          // with YAt.
          if (start.x < G.L)
            start = EnvCoord{G.L, YAt(start, second, G.L)};
          g.DrawDottedLine(mLineColor, start.x, start.y, second.x, second.y, nullptr, 1.f, 2.f);
        }
      }
    }
    const IRECT node(c.x - mNodeSize, c.y - mNodeSize, c.x + mNodeSize, c.y + mNodeSize);
    g.FillRect(i == mSelectedNode ? mLineColor : mBgColor, node);
    g.DrawRect(sustainNode ? mSelectColor : mLineColor, node, nullptr, 1.f);
  }
}

} // namespace igraphics
} // namespace iplug
