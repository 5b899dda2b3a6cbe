#pragma once
// Owner of one cairo surface (shared by bitmaps and layers).

typedef struct _cairo_surface cairo_surface_t;

namespace iplug {
namespace igraphics {

class CairoSurface
{
public:
  /** Takes over the caller's reference. */
  explicit CairoSurface(cairo_surface_t* pSurface) : mSurface(pSurface) {}
  ~CairoSurface();
  CairoSurface(const CairoSurface&) = delete;
  CairoSurface& operator=(const CairoSurface&) = delete;

  cairo_surface_t* Get() const { return mSurface; }

private:
  cairo_surface_t* mSurface = nullptr;
};

} // namespace igraphics
} // namespace iplug
