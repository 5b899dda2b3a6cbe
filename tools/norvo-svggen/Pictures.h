#pragma once
// Draws one picture of the table as an SVG document.

#include <string>

#include "PictureTable.h"
#include "SvgDocument.h"

namespace norvo::svggen {

class OutlineFont;

struct PictureFonts
{
  const OutlineFont& label;  // button labels and algorithm numbers
  const OutlineFont& symbol; // operator letters in the algorithm diagrams
};

/** The editor's colours the pictures are drawn in. */
namespace palette {
Rgba Accent(Accent accent);
inline const Rgba kButtonFace{34, 34, 34};   // an off button's face
inline const Rgba kDarkLabel{30, 30, 30};    // labels on a lit face
inline const Rgba kLine{221, 221, 221};      // diagram lines, axis
} // namespace palette

/** The picture as SVG text. */
std::string DrawPicture(const PictureSpec& spec, const PictureFonts& fonts);

} // namespace norvo::svggen
