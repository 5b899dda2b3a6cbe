#pragma once

#include "WDL_PtrList.h"
#include "WDL_String.h"

namespace iplug::igraphics
{

/** One preset file of the tree. */
class DiskPresetItem
{
public:
  /** Null pointers leave the name or path empty. */
  DiskPresetItem(const char* name, const char* path);

  /** Sets mCategory to the name of the folder that holds mPath. */
  void SetCategoryName();

  /** The text between the last and the second-to-last separator ("/" or a
   *  backslash) of path; the whole text before the last one when there is no
   *  further separator, the whole path when there is none. */
  static void CategoryFromPath(const char* path, WDL_String& category);

  WDL_String mName;     // display name
  WDL_String mPath;     // full path of the file
  WDL_String mCategory; // holding folder's name; empty directly in the home folder
  int mIndex = -1;      // position in DiskPresetManager::mPresetItems
};

/** One folder node: sub-folders ordered by name, items by path, both ignoring case. */
class DiskPresetDirectory
{
public:
  explicit DiskPresetDirectory(const char* name = nullptr);
  ~DiskPresetDirectory();
  DiskPresetDirectory(const DiskPresetDirectory&) = delete;
  DiskPresetDirectory& operator=(const DiskPresetDirectory&) = delete;

  /** Deletes the sub-folder nodes (last to first), then the items. */
  void Clear();

  WDL_PtrList<DiskPresetDirectory> mSubDirectories; // owned
  WDL_PtrList<DiskPresetItem> mItems;               // owned
  WDL_String mName;
};

/**
 * The tree of preset files below one or more folders, and the same files as a
 * flat list whose positions (indices) identify presets everywhere else.
 *
 * Index order is depth-first: a folder's sub-folders (by name) come before its
 * own files (by file name). Each Init() discards the previous tree, so item
 * pointers and indices taken before it are invalid afterwards.
 */
class DiskPresetManager
{
public:
  /** Folders nested deeper than this below a scanned path are not entered. */
  static constexpr int kMaxScanDepth = 32;

  /** Does not scan; the owner calls Init(). */
  DiskPresetManager(const char* path, const char* extension, bool keepExtension);
  ~DiskPresetManager();
  DiskPresetManager(const DiskPresetManager&) = delete;
  DiskPresetManager& operator=(const DiskPresetManager&) = delete;

  /** Adds a folder to scan; the first one added is the home folder. */
  void AddPath(const char* path);
  /** Rebuilds the tree and the item list from the file system. */
  void Init();
  /** Adds the contents of folder to node, recursively. */
  void ScanDirectory(const char* folder, DiskPresetDirectory& node, int depth = 0);
  /** Numbers the items below node depth-first and appends them to mPresetItems. */
  void UpdatePresetItems(DiskPresetDirectory& node, int& counter);

  /** Index of the item with this path (SamePath); 0 when none matches. */
  int GetPresetIndexByPath(WDL_String path) const;
  /** Index of the item with this path (SamePath); -1 when none matches. */
  int FindPresetIndexByPath(const char* path) const;

  int NumPresetItems() const { return mPresetItems.GetSize(); }
  /** The item at index, or null outside 0..NumPresetItems() - 1. */
  DiskPresetItem* GetPresetItem(int index) const { return mPresetItems.Get(index); }

  /**
   * The file-name rule of the tree: a file is taken when its name ends with
   * `extension` (case-sensitive) and at least one character precedes it. Its
   * display name drops the extension and the one character before it (the dot,
   * normally), except that a single preceding character keeps the whole name;
   * with keepExtension the whole name is kept. Names starting with "." are not
   * taken. Returns whether the file is taken and then sets `name`.
   */
  static bool MatchFileName(const char* fileName, const char* extension, bool keepExtension, WDL_String& name);

  DiskPresetDirectory* mRoot;               // owned; named after the first path
  WDL_String mExtension;                    // without the dot
  bool mKeepExtension;
  WDL_PtrList<WDL_String> mPaths;           // owned copies, home folder first
  WDL_PtrList<DiskPresetItem> mPresetItems; // not owned, in index order
};

} // namespace iplug::igraphics
