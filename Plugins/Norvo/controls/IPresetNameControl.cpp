#include "controls/IPresetNameControl.h"

#include <vector>

#include "IGraphics.h"
#include "UTF8.h"

namespace iplug {
namespace igraphics {

namespace {
const char kEllipsis[] = "\xE2\x80\xA6"; // U+2026
}

std::string IPresetNameControl::FitToWidth(const IGraphics& g, const IText& text, const char* str, float width)
{
  const std::string clean = SanitizeUTF8(str);
  auto widthOf = [&](const std::string& s) { return g.GetTextMetrics(text, s.c_str()).width; };
  if (clean.empty() || widthOf(clean) <= width) return clean;

  // Character starts; the longest beginning that fits with the ellipsis is found by bisection, since a longer
  // beginning is never narrower.
  std::vector<size_t> ends;
  for (size_t i = 1; i < clean.size(); i++)
    if ((static_cast<unsigned char>(clean[i]) & 0xC0) != 0x80) ends.push_back(i);
  auto shortened = [&](size_t n) {
    std::string s = clean.substr(0, n);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s + kEllipsis;
  };
  size_t lo = 0, hi = ends.size(); // ends[0, lo) fit, ends[hi, size) do not
  while (lo < hi)
  {
    const size_t mid = (lo + hi) / 2;
    if (widthOf(shortened(ends[mid])) <= width)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo == 0 ? std::string(kEllipsis) : shortened(ends[lo - 1]);
}

void IPresetNameControl::Draw(IGraphics& g)
{
  if (!mBGColor.IsTransparent()) g.FillRect(mBGColor, mRECT, &mBlend);
  if (mStr.GetLength() == 0) return;
  const std::string shown = FitToWidth(g, mText, mStr.Get(), mRECT.W());
  // Glyphs may still overhang their advance; the field is all this control repaints.
  g.PathClipRegion(mRECT);
  g.DrawText(mText, shown.c_str(), mRECT, &mBlend);
  g.PathClipRegion();
}

} // namespace igraphics
} // namespace iplug
