#include "controls/IVTWDiskPresetManagerControl.h"

#include <utility>

#include "IGraphics.h"
#include "controls/IPresetNameControl.h"

namespace iplug {
namespace igraphics {

IText IVTWDiskPresetManagerControl::DefaultArrowText()
{
  return IText(15.f, IColor(255, 221, 221, 221), "ForkAwesome", EAlign::Center, EVAlign::Middle);
}

IVTWDiskPresetManagerControl::IVTWDiskPresetManagerControl(const IRECT& bounds, LoadPresetFunc loadPresetFunc,
                                                           const IText& arrowText, const IText& nameText,
                                                           const IColor& bgColor, bool showEmptyFolders)
: IControl(bounds), mLoadPresetFunc(std::move(loadPresetFunc)), mArrowText(arrowText), mNameText(nameText),
  mBgColor(bgColor), mShowEmptyFolders(showEmptyFolders)
{
  mIgnoreMouse = true; // the children take the clicks
}

IVTWDiskPresetManagerControl::~IVTWDiskPresetManagerControl() = default;

void IVTWDiskPresetManagerControl::OnAttached()
{
  IGraphics* pGraphics = GetUI();
  if (!pGraphics) return;
  const IRECT& r = mRECT;
  const float w = mArrowWidth;
  pGraphics->AttachControl(new ITextActionControl(IRECT(r.L, r.T, r.L + w, r.B), mPrevGlyph,
                                                  [this](IControl*) { SelectPrevious(); }, mArrowText,
                                                  COLOR_TRANSPARENT, false),
                           mPrevTag);
  mNameControl = new IPresetNameControl(IRECT(r.L + w, r.T, r.R - w, r.B), "Init", [this](IControl*) { OpenMenu(); },
                                        mNameText, COLOR_TRANSPARENT, false);
  pGraphics->AttachControl(mNameControl, mNameTag);
  pGraphics->AttachControl(new ITextActionControl(IRECT(r.R - w, r.T, r.R, r.B), mNextGlyph,
                                                  [this](IControl*) { SelectNext(); }, mArrowText, COLOR_TRANSPARENT,
                                                  false),
                           mNextTag);
}

void IVTWDiskPresetManagerControl::Draw(IGraphics& g) { g.FillRect(mBgColor, mRECT, &mBlend); }

void IVTWDiskPresetManagerControl::SetDisabled(bool disabled)
{
  if (IGraphics* pGraphics = GetUI())
  {
    for (int tag : {mPrevTag, mNameTag, mNextTag})
      if (IControl* pChild = pGraphics->GetControlWithTag(tag)) pChild->SetDisabled(disabled);
  }
  IControl::SetDisabled(disabled);
}

void IVTWDiskPresetManagerControl::RebuildPresetMenu(const DiskPresetManager& manager)
{
  mLastIndex = manager.mPresetItems.GetSize() - 1;
  mSortedItems.Empty(); // the entries belong to the menu
  mMenu.Clear(true);
  mSelectedIndex = 0;
  if (manager.mRoot) SetupMenu(*manager.mRoot, mMenu);
  CollectSortedItems(&mMenu);
}

void IVTWDiskPresetManagerControl::SetupMenu(const DiskPresetDirectory& folder, IPopupMenu& menu)
{
  for (int i = 0; i < folder.mSubDirectories.GetSize(); i++)
  {
    const DiskPresetDirectory* pSub = folder.mSubDirectories.Get(i);
    auto* pSubmenu = new IPopupMenu();
    menu.AddItem(pSub->mName.Get(), pSubmenu, -1);
    SetupMenu(*pSub, *pSubmenu);
  }
  for (int i = 0; i < folder.mItems.GetSize(); i++)
  {
    const DiskPresetItem* pItem = folder.mItems.Get(i);
    menu.AddItem(pItem->mName.Get(), pItem->mIndex, IPopupMenu::Item::kNoFlags);
  }
  // Sub-folders are finished first, so a folder holding only empty folders goes too.
  if (!mShowEmptyFolders) menu.RemoveEmptySubmenus();
}

void IVTWDiskPresetManagerControl::CollectSortedItems(IPopupMenu* pMenu)
{
  if (!pMenu) return;
  for (int i = 0; i < pMenu->NItems(); i++)
  {
    IPopupMenu::Item* pItem = pMenu->GetItem(i);
    if (IPopupMenu* pSubmenu = pItem->GetSubmenu())
      CollectSortedItems(pSubmenu);
    else
      mSortedItems.Add(pItem);
  }
}

int IVTWDiskPresetManagerControl::CurrentPosition() const
{
  if (!mGetPresetIndexFunc) return mSelectedIndex;
  const int index = mGetPresetIndexFunc();
  for (int i = 0; i < mSortedItems.GetSize(); i++)
    if (mSortedItems.Get(i)->GetTag() == index) return i;
  return -1;
}

void IVTWDiskPresetManagerControl::LoadAt(int position)
{
  mSelectedIndex = position;
  if (position < 0) return; // empty tree
  if (const IPopupMenu::Item* pItem = mSortedItems.Get(position))
  {
    if (mLoadPresetFunc) mLoadPresetFunc(pItem->GetTag());
  }
}

void IVTWDiskPresetManagerControl::SelectPrevious()
{
  const int p = CurrentPosition();
  LoadAt(p < 1 ? mLastIndex : p - 1);
}

void IVTWDiskPresetManagerControl::SelectNext()
{
  const int p = CurrentPosition();
  LoadAt(p < mLastIndex ? p + 1 : 0);
}

void IVTWDiskPresetManagerControl::OpenMenu()
{
  IGraphics* pGraphics = GetUI();
  if (!pGraphics || !mNameControl) return;
  pGraphics->CreatePopupMenu(*this, mMenu, mNameControl->GetRECT());
}

void IVTWDiskPresetManagerControl::OnPopupMenuSelection(IPopupMenu* pSelectedMenu, int)
{
  if (!pSelectedMenu) return; // dismissed
  IPopupMenu::Item* pChosen = pSelectedMenu->GetChosenItem();
  if (!pChosen) return;
  const int position = mSortedItems.Find(pChosen);
  mSelectedIndex = position;
  if (position >= 0 && mLoadPresetFunc) mLoadPresetFunc(pChosen->GetTag());
}

} // namespace igraphics
} // namespace iplug
