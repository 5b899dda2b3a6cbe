#pragma once
// A text label dressed by a vector style: its BG role fills the bounds, its label text draws the string.

#include "ITextControl.h"
#include "IVectorBase.h"

namespace iplug {
namespace igraphics {

class IVLabelControl : public ITextControl, public IVectorBase
{
public:
  IVLabelControl(const IRECT& bounds, const char* label, const IVStyle& style = DEFAULT_STYLE);

  void Draw(IGraphics& g) override;
};

} // namespace igraphics
} // namespace iplug
