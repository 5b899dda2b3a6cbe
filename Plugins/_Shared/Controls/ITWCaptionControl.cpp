/*
 * Shows an enumerated parameter's current value as a caption or a picture and lets the user change
 * it from a popup menu. A press rebuilds mMenu from the parameter's display texts, flat or with
 * submenus depending on mGroups, and the choice comes back through OnPopupMenuSelection, which
 * turns the item's tag into a normalized value. Drawing starts from CurrentItem, whose integer
 * indexes mItemSVGs and mItemTexts. mGroups and mItemSVGs are read at press and draw time, so they
 * may be filled after construction.
 */
#include "_Shared/Controls/ITWCaptionControl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "IGraphics.h"

namespace iplug {
namespace igraphics {

ITWCaptionControl::ITWCaptionControl(const IRECT& bounds, int paramIdx, MouseOverFunc mouseOverFunc,
                                     const IText& text, const IColor& bgColor, bool showParamLabel,
                                     const std::vector<std::string>& itemTexts, const IColor& arrowColor,
                                     const IColor& arrowHoverColor, const std::vector<int>& separatorPositions)
: ICaptionControl(bounds, paramIdx, text, bgColor, showParamLabel), mArrowColor(arrowColor),
  mArrowHoverColor(arrowHoverColor), mSeparatorPositions(separatorPositions),
  mMouseOverFunc(std::move(mouseOverFunc))
{
  mItemTexts.reserve(itemTexts.size());
  for (const std::string& t : itemTexts) mItemTexts.emplace_back(t.c_str());
}

void ITWCaptionControl::OnMouseDown(float, float, const IMouseMod& mod)
{
  if (!(mod.L || mod.R)) return;
  const IParam* pParam = GetParam();
  if (!pParam || !GetUI()) return;
  const int n = pParam->NDisplayTexts();
  WDL_String current;
  // The builders compare this formatted text, not the number, so two values with the same text
  // would both be checked.
  pParam->GetDisplay(GetValue(), true, current, true);
  mMenu.Clear();
  if (mGroups.empty())
    BuildFlatMenu(pParam, n, current);
  else
    BuildGroupedMenu(pParam, n, current);
  mMenu.SetTitle(pParam->GetName());
  GetUI()->CreatePopupMenu(*this, mMenu, mRECT, 0);
}

void ITWCaptionControl::BuildFlatMenu(const IParam* pParam, int count, const WDL_String& current)
{
  if (!pParam) return;
  for (int i = 0; i < count; i++)
  {
    const char* text = pParam->GetDisplayTextAtIdx(i);
    if (!text) text = "";
    const int flags = std::strcmp(text, current.Get()) == 0 ? IPopupMenu::Item::kChecked : IPopupMenu::Item::kNoFlags;
    // The tag carries the text's index past separators and submenus. OnPopupMenuSelection takes it
    // as the parameter value, so text i must belong to value i.
    mMenu.AddItem(text, i, flags);
  }
  // Inserting from the back keeps the lower positions valid, which needs an ascending list. With
  // {3, 6}, inserting at 3 first would move value 6 to position 7, and the second separator would
  // land before value 5.
  for (auto it = mSeparatorPositions.rbegin(); it != mSeparatorPositions.rend(); ++it)
    if (*it >= 0 && *it < count) mMenu.AddSeparator(*it);
}

void ITWCaptionControl::BuildGroupedMenu(const IParam* pParam, int count, const WDL_String& current)
{
  if (!pParam) return;
  // Each group's submenu goes where its first value would stand.
  std::vector<IPopupMenu*> submenus(mGroups.size(), nullptr);
  for (int i = 0; i < count; i++)
  {
    const char* text = pParam->GetDisplayTextAtIdx(i);
    if (!text) text = "";
    const int flags = std::strcmp(text, current.Get()) == 0 ? IPopupMenu::Item::kChecked : IPopupMenu::Item::kNoFlags;
    // The first group that contains i wins, and a range with last below first matches nothing.
    size_t g = 0;
    while (g < mGroups.size() && !(i >= mGroups[g].first && i <= mGroups[g].last)) g++;
    if (g == mGroups.size())
    {
      mMenu.AddItem(text, i, flags);
      continue;
    }
    if (!submenus[g])
    {
      // The pointer kept here is for adding the group's further values; the menu item takes over
      // the submenu.
      submenus[g] = new IPopupMenu(mGroups[g].name.c_str());
      mMenu.AddItem(mGroups[g].name.c_str(), submenus[g]);
    }
    submenus[g]->AddItem(text, i, flags);
  }
  // Positions count top-level entries, a group being one: with values 2 to 5 grouped, value 6
  // stands at 3.
  for (auto it = mSeparatorPositions.rbegin(); it != mSeparatorPositions.rend(); ++it)
    if (*it >= 0 && *it < mMenu.NItems()) mMenu.AddSeparator(*it);
}

void ITWCaptionControl::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  ICaptionControl::OnMouseOver(x, y, mod);
  if (mMouseOverFunc) mMouseOverFunc(GetParamIdx());
}

void ITWCaptionControl::OnResize()
{
  // The base class has to place mTri first, because the picture ends 2 units left of it, or 2
  // units inside the right edge when there is no triangle.
  ICaptionControl::OnResize();
  const float right = mTri.W() > 0.f ? mTri.L - 2.f : mRECT.R - 2.f;
  mItemSVGBounds = IRECT(mRECT.L + 2.f, mRECT.T, right, mRECT.B);
}

void ITWCaptionControl::OnPopupMenuSelection(IPopupMenu* pSelectedMenu, int valIdx)
{
  const IParam* pParam = GetParam();
  if (!pSelectedMenu || valIdx < 0 || !pParam || mDisablePrompt) return;
  const int chosen = pSelectedMenu->GetChosenItemIdx();
  const IPopupMenu::Item* pItem = pSelectedMenu->GetChosenItem();
  if (!pItem) return;
  int value = pItem->GetTag();
  if (value < 0)
  {
    // An untagged item counts by its position, less the separators before it.
    const int before = static_cast<int>(std::count_if(mSeparatorPositions.begin(), mSeparatorPositions.end(),
                                                      [chosen](int s) { return s >= 0 && s <= chosen; }));
    value = chosen - before;
    if (value < 0) return;
  }
  SetValueFromUserInput(IParam::ConstrainNormalized(pParam->ToNormalized(pParam->Constrain(value))), valIdx);
}

int ITWCaptionControl::CurrentItem() const
{
  const IParam* pParam = GetParam();
  if (!pParam) return -1;
  return static_cast<int>(pParam->FromNormalized(GetValue()));
}

std::string ITWCaptionControl::GetCaptionText() const
{
  const IParam* pParam = GetParam();
  if (!pParam) return {};
  const int v = CurrentItem();
  std::string text;
  // A list shorter than the values is allowed: with three texts, value 3 falls through to its
  // display text.
  if (v >= 0 && v < static_cast<int>(mItemTexts.size()))
  {
    text = mItemTexts[static_cast<size_t>(v)].Get();
  }
  else
  {
    WDL_String display;
    pParam->GetDisplay(GetValue(), true, display, true);
    text = display.Get();
  }
  if (mShowParamLabel)
  {
    text += " ";
    // A value that has a display text names itself; the unit label only follows plain numbers, as in the
    // framework's GetDisplayWithLabel (else a source reads "LFO 1 SOURCE").
    if (!pParam->GetDisplayText(pParam->FromNormalized(GetValue()))) text += pParam->GetLabel();
  }
  return text;
}

void ITWCaptionControl::Draw(IGraphics& g)
{
  if (!GetParam()) return;
  const int v = CurrentItem();
  const bool picture = v >= 0 && v < static_cast<int>(mItemSVGs.size()) && mItemSVGs[static_cast<size_t>(v)].IsValid();
  // An empty string makes the text control paint just its background under the picture.
  mStr.Set(picture ? "" : GetCaptionText().c_str());
  ITextControl::Draw(g);
  if (picture) g.DrawSVG(mItemSVGs[static_cast<size_t>(v)], mItemSVGBounds, &mBlend);
  if (mTri.W() > 0.f)
  {
    const IBlend half(EBlend::Default, 0.5f);
    g.FillTriangle(mMouseIsOver ? mArrowHoverColor : mArrowColor, mTri.L, mTri.T, mTri.R, mTri.T, mTri.MW(), mTri.B,
                   mMouseIsOver ? nullptr : &half);
  }
}

} // namespace igraphics
} // namespace iplug
