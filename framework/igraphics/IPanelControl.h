#pragma once
// A rectangle filled with a colour or a gradient, optionally framed.

#include "IControl.h"
#include "IPattern.h"

namespace iplug {
namespace igraphics {

class IPanelControl : public IControl
{
public:
  IPanelControl(const IRECT& bounds, const IPattern& pattern, bool drawFrame = false);
  IPanelControl(const IRECT& bounds, const IColor& color, bool drawFrame = false);

  void Draw(IGraphics& g) override;

  void SetPattern(const IPattern& pattern);
  const IPattern& GetPattern() const { return mPattern; }

private:
  IPattern mPattern;
  bool mDrawFrame;
};

} // namespace igraphics
} // namespace iplug
