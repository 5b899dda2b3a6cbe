/*
 * Loads an SVG through librsvg, settles its size once, and draws it either straight into a cairo
 * context or into a small cache of images. Load hands the parsed handle to the document, which
 * holds it until destruction. Raster calls Render only for a pixel size it has not kept, and the
 * cached surfaces stay owned by the document.
 */
#include "SVGDocument.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cmath>

#include "ISVG.h"

namespace iplug {
namespace igraphics {

float ISVG::W() const { return mDoc ? mDoc->W() : 0.f; }
float ISVG::H() const { return mDoc ? mDoc->H() : 0.f; }

std::shared_ptr<SVGDocument> SVGDocument::Load(const std::string& path, float dpi)
{
  if (path.empty()) return nullptr;
  GError* pError = nullptr;
  RsvgHandle* pHandle = rsvg_handle_new_from_file(path.c_str(), &pError);
  if (pError) g_error_free(pError);
  if (!pHandle) return nullptr;
  // Must precede the size query, which uses the dpi to convert physical units: a width of 1in at
  // 96 dpi gives 96 pixels.
  rsvg_handle_set_dpi(pHandle, std::isfinite(dpi) && dpi > 0.f ? dpi : 72.0);

  gdouble w = 0.0, h = 0.0;
  if (!rsvg_handle_get_intrinsic_size_in_pixels(pHandle, &w, &h))
  {
    // No absolute width and height: fall back to the view box.
    gboolean hasW, hasH, hasViewBox;
    RsvgLength lw, lh;
    RsvgRectangle viewBox;
    rsvg_handle_get_intrinsic_dimensions(pHandle, &hasW, &lw, &hasH, &lh, &hasViewBox, &viewBox);
    if (hasViewBox)
    {
      w = viewBox.width;
      h = viewBox.height;
    }
  }
  // The negated comparison also rejects NaN, which w <= 0.0 would let through.
  if (!(w > 0.0) || !(h > 0.0) || !std::isfinite(w) || !std::isfinite(h))
  {
    g_object_unref(pHandle);
    return nullptr;
  }
  return std::shared_ptr<SVGDocument>(new SVGDocument(pHandle, static_cast<float>(w), static_cast<float>(h)));
}

SVGDocument::~SVGDocument()
{
  for (const RasterImage& r : mRasters) cairo_surface_destroy(r.surface);
  if (mHandle) g_object_unref(mHandle);
}

// The caller gets no reference of its own and must not destroy the surface; it can vanish once
// later calls for new sizes push it out.
cairo_surface_t* SVGDocument::Raster(int pw, int ph) const
{
  if (pw <= 0 || ph <= 0 || !mHandle) return nullptr;
  for (const RasterImage& r : mRasters)
    if (r.w == pw && r.h == ph) return r.surface;
  cairo_surface_t* pSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
  if (cairo_surface_status(pSurface) != CAIRO_STATUS_SUCCESS)
  {
    cairo_surface_destroy(pSurface);
    return nullptr;
  }
  cairo_t* cr = cairo_create(pSurface);
  Render(cr, 0.0, 0.0, pw, ph);
  cairo_destroy(cr);
  // Drops the oldest image made, not the least recently used, since a hit does not reorder the
  // list. With four sizes kept, a fifth destroys the first.
  if (mRasters.size() >= kMaxRasters)
  {
    cairo_surface_destroy(mRasters.front().surface);
    mRasters.erase(mRasters.begin());
  }
  mRasters.push_back({pw, ph, pSurface});
  return pSurface;
}

void SVGDocument::Render(cairo_t* cr, double x, double y, double w, double h) const
{
  if (!cr || !mHandle) return;
  const RsvgRectangle viewport{x, y, w, h};
  GError* pError = nullptr;
  rsvg_handle_render_document(mHandle, cr, &viewport, &pError);
  if (pError) g_error_free(pError);
}

} // namespace igraphics
} // namespace iplug
