#pragma once
// The preset bar: a previous arrow, the current preset's name and a next arrow. The name opens a menu of the preset
// tree, folders as submenus; a choice or an arrow asks the owner to load a preset by its index. The bar knows nothing
// of the plug-in: it reads the tree it is given and reports through function objects.

#include <functional>

#include "IControl.h"
#include "IPopupMenu.h"
#include "WDL_PtrList.h"
#include "_Shared/Controls/ITextActionControl.h"
#include "presets/DiskPresetManager.h"

namespace iplug {
namespace igraphics {

class IVTWDiskPresetManagerControl : public IControl
{
public:
  using LoadPresetFunc = std::function<void(int index)>;
  using GetPresetIndexFunc = std::function<int()>;

  static constexpr int kDefaultPrevTag = 1001;
  static constexpr int kDefaultNameTag = 1002;
  static constexpr int kDefaultNextTag = 1003;

  /** The default arrow style: "ForkAwesome" 15, light grey, centred both ways. */
  static IText DefaultArrowText();

  IVTWDiskPresetManagerControl(const IRECT& bounds, LoadPresetFunc loadPresetFunc,
                               const IText& arrowText = DefaultArrowText(), const IText& nameText = IText(),
                               const IColor& bgColor = IColor(255, 15, 15, 15), bool showEmptyFolders = false);
  ~IVTWDiskPresetManagerControl() override;

  /** Makes and attaches the three children: previous arrow, name, next arrow. */
  void OnAttached() override;
  void OnPopupMenuSelection(IPopupMenu* pSelectedMenu, int valIdx) override;
  void Draw(IGraphics& g) override;
  /** Disables or enables the three children together with the bar. */
  void SetDisabled(bool disabled) override;

  /** Makes the menu agree with the tree; needed after every rescan of it. The selection becomes the first preset. */
  void RebuildPresetMenu(const DiskPresetManager& manager);
  /** Appends the sub-folders of folder (as submenus) and then its presets to menu, recursively. */
  void SetupMenu(const DiskPresetDirectory& folder, IPopupMenu& menu);
  /** Appends the preset entries of menu and its submenus to mSortedItems, in menu order. */
  void CollectSortedItems(IPopupMenu* pMenu);

  /** What the arrows and the name do when pressed. */
  void SelectPrevious();
  void SelectNext();
  void OpenMenu();

  IPopupMenu& GetMenu() { return mMenu; }
  int NumSortedItems() const { return mSortedItems.GetSize(); }
  const IPopupMenu::Item* GetSortedItem(int position) const { return mSortedItems.Get(position); }

  int mPrevTag = kDefaultPrevTag;
  int mNameTag = kDefaultNameTag;
  int mNextTag = kDefaultNextTag;
  /** Position of the current preset in the sorted entries; -1 for none. */
  int mSelectedIndex = 0;
  /** Number of presets minus one; -1 for an empty tree. The arrows wrap at it. */
  int mLastIndex = -1;
  /** Returns the current preset index; when set, the arrows step from it rather than from mSelectedIndex. */
  GetPresetIndexFunc mGetPresetIndexFunc;
  /** The name child, null until attached; the owner writes the current preset's name into it. */
  ITextActionControl* mNameControl = nullptr;

private:
  /** Position in mSortedItems of the current preset, or -1 when none is current. */
  int CurrentPosition() const;
  void LoadAt(int position);

  IPopupMenu mMenu;
  WDL_PtrList<IPopupMenu::Item> mSortedItems; // entries of mMenu, not owned
  LoadPresetFunc mLoadPresetFunc;
  float mArrowWidth = 24.f;
  const char* mPrevGlyph = "\xEF\x83\x99"; // U+F0D9
  const char* mNextGlyph = "\xEF\x83\x9A"; // U+F0DA
  IText mArrowText;
  IText mNameText;
  IColor mBgColor;
  bool mShowEmptyFolders;
};

} // namespace igraphics
} // namespace iplug
