/*
 * Keeps a row of picture tabs and the visibility of their controls in step. AddTab fills four
 * lists that share one index; SelectTab, clicks and Hide then go through ShowPanel to show or hide
 * controls. Adding a tab changes no visibility, so SelectTab has to follow once the tabs are in
 * place.
 */
#include "_Shared/Controls/ITabStripControl2.h"

#include <algorithm>

#include "IGraphics.h"

namespace iplug {
namespace igraphics {

ITabStripControl2::ITabStripControl2(const IRECT& bounds, TabChangedFunc tabChangedFunc)
: IControl(bounds, kNoParameter), mTabChangedFunc(std::move(tabChangedFunc))
{
  mDblAsSingleClick = true;
}

ITabStripControl2::~ITabStripControl2() = default;

void ITabStripControl2::AddTab(ITabPanel* panel, const ISVG& onSVG, const ISVG& offSVG, const IRECT& tabBounds)
{
  mPanels.emplace_back(panel);
  mOnSVGs.push_back(onSVG);
  mOffSVGs.push_back(offSVG);
  mTabBounds.push_back(tabBounds);
  mLastTabIndex++;
}

ITabPanel* ITabStripControl2::GetPanel(int index) const
{
  if (index < 0 || index > mLastTabIndex) return nullptr;
  return mPanels[static_cast<size_t>(index)].get();
}

IRECT ITabStripControl2::GetTabBounds(int index) const
{
  if (index < 0 || index > mLastTabIndex) return IRECT();
  return mTabBounds[static_cast<size_t>(index)];
}

void ITabStripControl2::ShowPanel(ITabPanel& panel, bool show)
{
  panel.mHidden = !show;
  for (int i = 0; i < panel.mControls.GetSize(); i++)
    if (IControl* pControl = panel.mControls.Get(i)) pControl->Hide(!show);
}

void ITabStripControl2::SelectTab(int index)
{
  // With 3 tabs, 7 becomes 2 and a negative index becomes -1, which selects none and hides the
  // controls of every panel.
  mSelectedTab = std::max(std::min(index, mLastTabIndex), -1);
  // Panels are handled in order, so a control listed in two of them ends in the state set by the
  // later one.
  for (int i = 0; i <= mLastTabIndex; i++)
    if (ITabPanel* pPanel = GetPanel(i)) ShowPanel(*pPanel, i == mSelectedTab);
}

void ITabStripControl2::OnMouseDown(float x, float y, const IMouseMod&)
{
  for (int i = 0; i <= mLastTabIndex; i++)
  {
    const IRECT& r = mTabBounds[static_cast<size_t>(i)];
    // The all-zero rectangle never hits; a click on the selected tab changes nothing.
    if (i == mSelectedTab || !r.Contains(x, y)) continue;
    SelectTab(i);
    // The selection is already updated here, so the callback can read it through GetSelectedTab.
    if (mTabChangedFunc) mTabChangedFunc(mSelectedTab);
    SetDirty(true);
    return;
  }
}

void ITabStripControl2::Draw(IGraphics& g)
{
  for (int i = 0; i <= mLastTabIndex; i++)
  {
    const size_t k = static_cast<size_t>(i);
    g.DrawSVG(i == mSelectedTab ? mOnSVGs[k] : mOffSVGs[k], mTabBounds[k]);
  }
}

void ITabStripControl2::Hide(bool hide)
{
  // mSelectedTab is left alone, so showing the strip again brings back the same page.
  for (int i = 0; i <= mLastTabIndex; i++)
    if (ITabPanel* pPanel = GetPanel(i)) ShowPanel(*pPanel, !hide && i == mSelectedTab);
  IControl::Hide(hide);
}

} // namespace igraphics
} // namespace iplug
