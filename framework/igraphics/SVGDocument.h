#pragma once
// A parsed SVG file (librsvg) with its size at the dpi it was loaded with.

#include <memory>
#include <string>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _RsvgHandle RsvgHandle;

namespace iplug {
namespace igraphics {

class SVGDocument
{
public:
  /** Null when the file is missing, unreadable, not SVG or has no usable size. */
  static std::shared_ptr<SVGDocument> Load(const std::string& path, float dpi);
  ~SVGDocument();
  SVGDocument(const SVGDocument&) = delete;
  SVGDocument& operator=(const SVGDocument&) = delete;

  float W() const { return mW; }
  float H() const { return mH; }
  /** Renders the document into the rectangle (x, y, w, h) of cr's user space. */
  void Render(cairo_t* cr, double x, double y, double w, double h) const;
  /** The document drawn into an image of pw x ph device pixels, kept for later calls of that size:
      an editor draws each picture at one or two sizes, and drawing a kept image costs far less than
      parsing the paths again. Null when the size is not positive or the image cannot be made. */
  cairo_surface_t* Raster(int pw, int ph) const;

private:
  SVGDocument(RsvgHandle* pHandle, float w, float h) : mHandle(pHandle), mW(w), mH(h) {}

  struct RasterImage
  {
    int w, h;
    cairo_surface_t* surface;
  };
  static constexpr size_t kMaxRasters = 4;

  RsvgHandle* mHandle = nullptr;
  mutable std::vector<RasterImage> mRasters; // newest last
  float mW = 0.f;
  float mH = 0.f;
};

} // namespace igraphics
} // namespace iplug
