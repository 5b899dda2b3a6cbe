#pragma once
// Offscreen drawing: a bitmap at the device scale it was drawn for, and a layer that caches a control's drawing.

#include <memory>

#include "IGraphicsStructs.h"

namespace iplug {
namespace igraphics {

class IControl;
class CairoSurface;

/** Pixels of an offscreen surface. W and H are logical; Scale is the device pixels per logical pixel. */
class IBitmap
{
public:
  IBitmap() = default;
  IBitmap(std::shared_ptr<CairoSurface> surface, float w, float h, float scale)
  : mSurface(std::move(surface)), mW(w), mH(h), mScale(scale)
  {
  }

  bool IsValid() const { return mSurface != nullptr; }
  float W() const { return mW; }
  float H() const { return mH; }
  float GetScale() const { return mScale; }
  CairoSurface* GetSurface() const { return mSurface.get(); }

private:
  std::shared_ptr<CairoSurface> mSurface;
  float mW = 0.f, mH = 0.f, mScale = 1.f;
};

/** A bitmap with the control and rectangle it was drawn for. Invalidated when the drawing scale changes. */
class ILayer
{
public:
  ILayer(IBitmap bitmap, const IRECT& bounds, IControl* pControl)
  : mBitmap(std::move(bitmap)), mRECT(bounds), mControl(pControl)
  {
  }

  const IBitmap& GetBitmap() const { return mBitmap; }
  const IRECT& Bounds() const { return mRECT; }
  IControl* GetControl() const { return mControl; }
  void Invalidate() { mInvalid = true; }
  bool IsInvalid() const { return mInvalid; }

private:
  IBitmap mBitmap;
  IRECT mRECT;
  IControl* mControl = nullptr;
  bool mInvalid = false;
};

using ILayerPtr = std::unique_ptr<ILayer>;

} // namespace igraphics
} // namespace iplug
