#pragma once
// A row of picture tabs. Each tab owns an ITabPanel whose controls are shown only while that tab is selected.

#include <functional>
#include <memory>
#include <vector>

#include "IControl.h"
#include "ISVG.h"
#include "_Shared/Controls/ITabPanel.h"

namespace iplug {
namespace igraphics {

class ITabStripControl2 : public IControl
{
public:
  using TabChangedFunc = std::function<void(int)>;

  ITabStripControl2(const IRECT& bounds, TabChangedFunc tabChangedFunc = nullptr);
  /** Frees the panels, not their controls. */
  ~ITabStripControl2() override;

  /** Takes ownership of panel (may be null for a tab without controls). */
  void AddTab(ITabPanel* panel, const ISVG& onSVG, const ISVG& offSVG, const IRECT& tabBounds);
  /** Selects min(index, last tab) and shows only that panel's controls. Neither reports the change nor redraws. */
  void SelectTab(int index);

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void Draw(IGraphics& g) override;
  /** Hiding hides every panel's controls; showing shows the selected panel's only. */
  void Hide(bool hide) override;

  int GetSelectedTab() const { return mSelectedTab; }
  int NTabs() const { return mLastTabIndex + 1; }
  ITabPanel* GetPanel(int index) const;
  const IRECT& GetTabBounds(int index) const { return mTabBounds.at(static_cast<size_t>(index)); }
  void SetTabChangedFunc(TabChangedFunc func) { mTabChangedFunc = std::move(func); }

private:
  static void ShowPanel(ITabPanel& panel, bool show);

  std::vector<std::unique_ptr<ITabPanel>> mPanels;
  std::vector<ISVG> mOnSVGs;
  std::vector<ISVG> mOffSVGs;
  std::vector<IRECT> mTabBounds;
  int mSelectedTab = -1;
  int mLastTabIndex = -1;
  TabChangedFunc mTabChangedFunc;
};

} // namespace igraphics
} // namespace iplug
