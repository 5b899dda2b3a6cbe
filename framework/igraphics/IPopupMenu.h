#pragma once
// The model of a popup menu: items with flags and tags, owned submenus and the function run on a choice. Showing it
// is the graphics context's job (IGraphics::CreatePopupMenu).

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace iplug {
namespace igraphics {

class IPopupMenu
{
public:
  using MenuFunc = std::function<void(IPopupMenu*)>;

  class Item
  {
  public:
    enum Flags
    {
      kNoFlags = 0,
      kDisabled = 1 << 0,
      kTitle = 1 << 1,
      kChecked = 1 << 2,
      kSeparator = 1 << 3
    };

    Item(const char* text, int flags = kNoFlags, int tag = -1);
    /** Takes ownership of pSubmenu. */
    Item(const char* text, IPopupMenu* pSubmenu, int tag = -1);

    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;

    const char* GetText() const { return mText.c_str(); }
    void SetText(const char* text) { mText = text ? text : ""; }
    int GetFlags() const { return mFlags; }
    int GetTag() const { return mTag; }
    void SetTag(int tag) { mTag = tag; }

    bool GetEnabled() const { return !(mFlags & kDisabled); }
    bool GetChecked() const { return (mFlags & kChecked) != 0; }
    bool GetIsTitle() const { return (mFlags & kTitle) != 0; }
    bool GetIsSeparator() const { return (mFlags & kSeparator) != 0; }
    /** An item the user can pick: not a separator, title or disabled entry, and not a submenu. */
    bool GetIsChoosable() const { return GetEnabled() && !GetIsTitle() && !GetIsSeparator() && !mSubmenu; }

    void SetEnabled(bool enabled) { SetFlag(kDisabled, !enabled); }
    void SetChecked(bool checked) { SetFlag(kChecked, checked); }
    void SetTitle(bool title) { SetFlag(kTitle, title); }

    IPopupMenu* GetSubmenu() const { return mSubmenu.get(); }
    /** Replaces (and deletes) the owned submenu. */
    void SetSubmenu(IPopupMenu* pSubmenu) { mSubmenu.reset(pSubmenu); }

  private:
    void SetFlag(int flag, bool on) { mFlags = on ? (mFlags | flag) : (mFlags & ~flag); }

    std::string mText;
    int mFlags = kNoFlags;
    int mTag = -1;
    std::unique_ptr<IPopupMenu> mSubmenu;
  };

  explicit IPopupMenu(const char* rootTitle = "", int prefix = 0, bool multiCheck = false,
                      std::initializer_list<const char*> items = {});
  IPopupMenu(const char* rootTitle, std::initializer_list<const char*> items, MenuFunc func);

  IPopupMenu(const IPopupMenu&) = delete;
  IPopupMenu& operator=(const IPopupMenu&) = delete;

  /** Takes ownership of pItem and inserts it at position index, or appends it when index is outside 0..NItems(). A
   *  null item is ignored. Returns the item. */
  Item* AddItem(Item* pItem, int index = -1);
  /** Appends an item with this text, tag and flags. */
  Item* AddItem(const char* text, int tag = -1, int flags = Item::kNoFlags);
  /** Appends an item opening pSubmenu (owned from now on). The submenu inherits this menu's function if it has one. */
  Item* AddItem(const char* text, IPopupMenu* pSubmenu, int tag = -1);
  /** A separator: empty text, flags kSeparator, tag -1; at position index, or appended. */
  Item* AddSeparator(int index = -1);

  void RemoveItem(int index);
  /** Removes, at every depth, submenu items whose submenus hold no items (after their own empty submenus went). */
  void RemoveEmptySubmenus();
  /** Deletes every item and submenu. With resetEverything also the title, prefix, check mode, function and choice. */
  void Clear(bool resetEverything = true);

  int NItems() const { return static_cast<int>(mItems.size()); }
  /** The item at index, or null. */
  Item* GetItem(int index) const;
  const char* GetItemText(int index) const;
  /** Index of the first item with this text, or -1. */
  int GetIndexOfItem(const char* text) const;
  bool HasSubmenus() const;

  int GetChosenItemIdx() const { return mChosenItemIdx; }
  void SetChosenItemIdx(int index) { mChosenItemIdx = index; }
  /** The chosen item, or null when nothing (or an index out of range) is chosen. */
  Item* GetChosenItem() const { return GetItem(mChosenItemIdx); }

  void CheckItem(int index, bool checked);
  /** Checks the item at index and unchecks every other item of this menu. */
  void CheckItemAlone(int index);
  bool IsItemChecked(int index) const;
  void SetItemEnabled(int index, bool enabled);

  const char* GetRootTitle() const { return mRootTitle.c_str(); }
  void SetRootTitle(const char* title) { mRootTitle = title ? title : ""; }
  void SetTitle(const char* title) { SetRootTitle(title); }

  int GetPrefix() const { return mPrefix; }
  void SetPrefix(int prefix) { mPrefix = prefix; }
  bool GetMultiCheck() const { return mMultiCheck; }
  void SetMultiCheck(bool multiCheck) { mMultiCheck = multiCheck; }

  void SetFunction(MenuFunc func) { mMenuFunc = std::move(func); }
  const MenuFunc& GetFunction() const { return mMenuFunc; }
  /** Runs the function with this menu, if there is one. */
  void ExecFunction();

private:
  std::vector<std::unique_ptr<Item>> mItems;
  std::string mRootTitle;
  int mPrefix = 0;
  bool mMultiCheck = false;
  int mChosenItemIdx = -1;
  MenuFunc mMenuFunc;
};

} // namespace igraphics
} // namespace iplug
