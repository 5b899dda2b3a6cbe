#pragma once
// A one-line caption of an enumerated parameter: its value (or a short text per value), a drop-down triangle, and on
// a click a menu of all values with the current one checked.

#include <functional>
#include <string>
#include <vector>

#include "ICaptionControl.h"
#include "IPopupMenu.h"
#include "ISVG.h"
#include "WDL_String.h"

namespace iplug {
namespace igraphics {

class ITWCaptionControl : public ICaptionControl
{
public:
  using MouseOverFunc = std::function<void(int paramIdx)>;

  /** Values first..last (own units) listed in a submenu called name. */
  struct SubmenuGroup
  {
    std::string name;
    int first = 0;
    int last = -1;
  };

  /** itemTexts: the text shown for value i; values without one, or an empty list, show the display text.
   *  separatorPositions: menu positions that get a separator. */
  ITWCaptionControl(const IRECT& bounds, int paramIdx, MouseOverFunc mouseOverFunc, const IText& text,
                    const IColor& bgColor, bool showParamLabel, const std::vector<std::string>& itemTexts,
                    const IColor& arrowColor, const IColor& arrowHoverColor,
                    const std::vector<int>& separatorPositions);

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  void OnResize() override;
  void OnPopupMenuSelection(IPopupMenu* pSelectedMenu, int valIdx) override;
  void Draw(IGraphics& g) override;

  /** One item per display text, tag = its index, the current one checked; then the separators. */
  void BuildFlatMenu(const IParam* pParam, int count, const WDL_String& current);
  /** As BuildFlatMenu, with the values of each group moved into a submenu at the group's first position. */
  void BuildGroupedMenu(const IParam* pParam, int count, const WDL_String& current);

  const IPopupMenu& GetMenu() const { return mMenu; }
  /** The text Draw shows for the current value. */
  std::string GetCaptionText() const;
  const IRECT& GetItemSVGBounds() const { return mItemSVGBounds; }

  /** A picture per value, drawn in place of its text; empty in the editor. */
  std::vector<ISVG> mItemSVGs;
  std::vector<SubmenuGroup> mGroups;

protected:
  /** The current value in the parameter's own units, cut to an integer. */
  int CurrentItem() const;

  IColor mArrowColor;
  IColor mArrowHoverColor;
  IPopupMenu mMenu;
  std::vector<int> mSeparatorPositions;
  MouseOverFunc mMouseOverFunc;
  std::vector<WDL_String> mItemTexts;
  IRECT mItemSVGBounds;
};

} // namespace igraphics
} // namespace iplug
