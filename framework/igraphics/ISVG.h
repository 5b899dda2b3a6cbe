#pragma once
// A loaded SVG document. Copies share the document; an invalid picture (missing or unreadable file) draws nothing.

#include <memory>

namespace iplug {
namespace igraphics {

class SVGDocument;

struct ISVG
{
  std::shared_ptr<SVGDocument> mDoc;

  ISVG() = default;
  explicit ISVG(std::shared_ptr<SVGDocument> doc) : mDoc(std::move(doc)) {}

  bool IsValid() const { return mDoc != nullptr; }
  /** Size of the document in pixels at the dpi it was loaded with; 0 when invalid. */
  float W() const;
  float H() const;
};

} // namespace igraphics
} // namespace iplug
