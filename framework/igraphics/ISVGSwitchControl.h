#pragma once
// A switch drawn as one picture per state.

#include <initializer_list>
#include <vector>

#include "ISVG.h"
#include "ISwitchControlBase.h"

namespace iplug {
namespace igraphics {

class ISVGSwitchControl : public ISwitchControlBase
{
public:
  /** One state per picture (off first for two). */
  ISVGSwitchControl(const IRECT& bounds, const std::vector<ISVG>& svgs, int paramIdx = kNoParameter,
                    IActionFunction actionFunc = nullptr);
  ISVGSwitchControl(const IRECT& bounds, std::initializer_list<ISVG> svgs, int paramIdx = kNoParameter,
                    IActionFunction actionFunc = nullptr);

  void Draw(IGraphics& g) override;

  const std::vector<ISVG>& GetSVGs() const { return mSVGs; }

protected:
  std::vector<ISVG> mSVGs;
};

} // namespace igraphics
} // namespace iplug
