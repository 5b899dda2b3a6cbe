/*
 * Builds and edits a tree of menu items, in which each menu owns its items and an item owns its
 * submenu. The AddItem overloads and AddSeparator all end in the one that takes an Item pointer,
 * where ownership passes to the menu. Lookups by index accept out-of-range values and return a
 * neutral result. ExecFunction hands the menu itself to the callback, which can read the choice
 * from it.
 */
#include "IPopupMenu.h"

#include <cstring>

namespace iplug {
namespace igraphics {

IPopupMenu::Item::Item(const char* text, int flags, int tag) : mText(text ? text : ""), mFlags(flags), mTag(tag) {}

IPopupMenu::Item::Item(const char* text, IPopupMenu* pSubmenu, int tag)
: mText(text ? text : ""), mTag(tag), mSubmenu(pSubmenu)
{
}

IPopupMenu::IPopupMenu(const char* rootTitle, int prefix, bool multiCheck, std::initializer_list<const char*> items)
: mRootTitle(rootTitle ? rootTitle : ""), mPrefix(prefix), mMultiCheck(multiCheck)
{
  for (const char* text : items) AddItem(text);
}

IPopupMenu::IPopupMenu(const char* rootTitle, std::initializer_list<const char*> items, MenuFunc func)
: IPopupMenu(rootTitle, 0, false, items)
{
  mMenuFunc = std::move(func);
}

IPopupMenu::Item* IPopupMenu::AddItem(Item* pItem, int index)
{
  if (!pItem) return nullptr;
  // Owned before the insertion, so the item is freed if growing the vector throws.
  std::unique_ptr<Item> owned(pItem);
  // An index equal to NItems() fails this test and is appended, which gives the same position.
  if (index >= 0 && index < NItems())
    mItems.insert(mItems.begin() + index, std::move(owned));
  else
    mItems.push_back(std::move(owned));
  return pItem;
}

IPopupMenu::Item* IPopupMenu::AddItem(const char* text, int tag, int flags)
{
  // The item's constructor takes flags before tag, the reverse of this method's parameters.
  return AddItem(new Item(text, flags, tag));
}

IPopupMenu::Item* IPopupMenu::AddItem(const char* text, IPopupMenu* pSubmenu, int tag)
{
  // Replaces any function the submenu already had. It happens only at this moment: a function set
  // on this menu later does not reach submenus added earlier.
  if (pSubmenu && mMenuFunc) pSubmenu->SetFunction(mMenuFunc);
  return AddItem(new Item(text, pSubmenu, tag));
}

IPopupMenu::Item* IPopupMenu::AddSeparator(int index)
{
  return AddItem(new Item("", Item::kSeparator, -1), index);
}

void IPopupMenu::RemoveItem(int index)
{
  if (index >= 0 && index < NItems()) mItems.erase(mItems.begin() + index);
}

void IPopupMenu::RemoveEmptySubmenus()
{
  // Runs backwards because a removal shifts only the items after it, which have already been
  // visited.
  for (int i = NItems() - 1; i >= 0; i--)
  {
    IPopupMenu* pSub = mItems[static_cast<size_t>(i)]->GetSubmenu();
    if (!pSub) continue;
    // Recursing first lets a submenu that held nothing but empty submenus count as empty itself.
    pSub->RemoveEmptySubmenus();
    if (pSub->NItems() == 0) RemoveItem(i);
  }
}

void IPopupMenu::Clear(bool resetEverything)
{
  mItems.clear();
  // The choice is dropped even when resetEverything is false, since its index would refer to a
  // deleted item.
  mChosenItemIdx = -1;
  if (resetEverything)
  {
    mRootTitle.clear();
    mPrefix = 0;
    mMultiCheck = false;
    mMenuFunc = nullptr;
  }
}

IPopupMenu::Item* IPopupMenu::GetItem(int index) const
{
  if (index < 0 || index >= NItems()) return nullptr;
  return mItems[static_cast<size_t>(index)].get();
}

const char* IPopupMenu::GetItemText(int index) const
{
  const Item* pItem = GetItem(index);
  return pItem ? pItem->GetText() : "";
}

int IPopupMenu::GetIndexOfItem(const char* text) const
{
  if (!text) return -1;
  for (int i = 0; i < NItems(); i++)
    if (std::strcmp(mItems[static_cast<size_t>(i)]->GetText(), text) == 0) return i;
  return -1;
}

bool IPopupMenu::HasSubmenus() const
{
  for (const auto& pItem : mItems)
    if (pItem->GetSubmenu()) return true;
  return false;
}

void IPopupMenu::CheckItem(int index, bool checked)
{
  if (Item* pItem = GetItem(index)) pItem->SetChecked(checked);
}

void IPopupMenu::CheckItemAlone(int index)
{
  // An index out of range matches no item, so it leaves the whole menu unchecked.
  for (int i = 0; i < NItems(); i++) mItems[static_cast<size_t>(i)]->SetChecked(i == index);
}

bool IPopupMenu::IsItemChecked(int index) const
{
  const Item* pItem = GetItem(index);
  return pItem && pItem->GetChecked();
}

void IPopupMenu::SetItemEnabled(int index, bool enabled)
{
  if (Item* pItem = GetItem(index)) pItem->SetEnabled(enabled);
}

void IPopupMenu::ExecFunction()
{
  if (mMenuFunc) mMenuFunc(this);
}

} // namespace igraphics
} // namespace iplug
