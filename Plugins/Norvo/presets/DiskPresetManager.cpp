/*
 * Scans the registered folders into one tree of directories and presets and numbers the presets in
 * a flat list. The constructor only records the first path; Init must run, after any further
 * AddPath, before the list holds anything. The tree owns the items while mPresetItems merely
 * points at them, so the two are always emptied and rebuilt together.
 */
#include "presets/DiskPresetManager.h"

#include <cstring>
#include <strings.h>
#include <sys/stat.h>

#include "WDL_DirScan.h"

namespace iplug::igraphics
{

namespace
{
// Linux file systems tell names apart by case: "bass.preset" and "Bass.preset" are two presets.
// The tree is still sorted without regard to case, as a listing reads best.
bool SamePath(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// The range is half-open: p[-1] is tested, so end itself is never read and an empty range gives
// null.
const char* FindLastSeparator(const char* begin, const char* end)
{
  for (const char* p = end; p > begin; --p)
  {
    if (p[-1] == '/' || p[-1] == '\\')
      return p - 1;
  }
  return nullptr;
}

/** Position of the binary-search lower bound: before the first entry not less than key. */
template <typename T, typename KeyOf>
int LowerBound(const WDL_PtrList<T>& list, const char* key, KeyOf keyOf)
{
  int lo = 0;
  int hi = list.GetSize();
  while (lo < hi)
  {
    const int mid = (lo + hi) / 2;
    // The list must already be sorted by this same case-blind key. Among names equal but for case,
    // the newcomer lands first.
    if (strcasecmp(keyOf(list.Get(mid)), key) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

bool IsDirectoryTarget(const char* path)
{
  // stat follows symbolic links, so a link to a folder counts as a folder; a dangling link fails
  // and gives false.
  struct stat st;
  return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}
} // namespace

DiskPresetItem::DiskPresetItem(const char* name, const char* path)
{
  if (name)
    mName.Set(name);
  if (path)
    mPath.Set(path);
}

void DiskPresetItem::SetCategoryName()
{
  CategoryFromPath(mPath.Get(), mCategory);
}

void DiskPresetItem::CategoryFromPath(const char* path, WDL_String& category)
{
  if (!path)
  {
    category.Set("");
    return;
  }
  const char* sep = FindLastSeparator(path, path + std::strlen(path));
  if (!sep)
  {
    category.Set(path);
    return;
  }
  // The category is the name of the folder directly above the file: "/sounds/Bass/a.preset" and
  // "Bass/a.preset" both give "Bass".
  const char* folderSep = FindLastSeparator(path, sep);
  if (folderSep)
    category.Set(folderSep + 1, static_cast<int>(sep - folderSep - 1));
  else
    category.Set(path, static_cast<int>(sep - path));
}

DiskPresetDirectory::DiskPresetDirectory(const char* name)
{
  if (name)
    mName.Set(name);
}

DiskPresetDirectory::~DiskPresetDirectory()
{
  Clear();
}

void DiskPresetDirectory::Clear()
{
  // Deleting a subdirectory runs its destructor, which clears the next level in turn; going
  // backwards keeps the remaining positions valid.
  for (int i = mSubDirectories.GetSize() - 1; i >= 0; --i)
    mSubDirectories.Delete(i, true);
  mItems.Empty(true);
}

DiskPresetManager::DiskPresetManager(const char* path, const char* extension, bool keepExtension)
  : mRoot(new DiskPresetDirectory(path ? path : ""))
  , mKeepExtension(keepExtension)
{
  if (extension)
    mExtension.Set(extension);
  AddPath(path);
}

DiskPresetManager::~DiskPresetManager()
{
  // Emptied without deleting, since the tree frees the items; deleting here too would free them
  // twice.
  mPresetItems.Empty();
  delete mRoot;
  mPaths.Empty(true);
}

void DiskPresetManager::AddPath(const char* path)
{
  mPaths.Add(new WDL_String(path ? path : ""));
}

void DiskPresetManager::Init()
{
  mRoot->Clear();
  mPresetItems.Empty();
  // All paths fill the same root, so top-level presets of different folders share one sorted list.
  for (int i = 0; i < mPaths.GetSize(); ++i)
    ScanDirectory(mPaths.Get(i)->Get(), *mRoot);
  int counter = 0;
  UpdatePresetItems(*mRoot, counter);
}

bool DiskPresetManager::MatchFileName(const char* fileName, const char* extension, bool keepExtension, WDL_String& name)
{
  if (!fileName || !extension || fileName[0] == '.')
    return false;
  const size_t n = std::strlen(fileName);
  const size_t e = std::strlen(extension);
  if (e == 0 || n <= e || std::memcmp(fileName + n - e, extension, e) != 0)
    return false;

  // The count includes the separator: "lead.preset" with extension "preset" gives 11 - 6 = 5, and
  // the name keeps 4 characters. With p == 1 nothing would be left, so the whole file name is
  // used.
  const size_t p = n - e; // characters before the extension, at least one
  if (keepExtension || p == 1)
    name.Set(fileName);
  else
    name.Set(fileName, static_cast<int>(p - 1));
  return true;
}

void DiskPresetManager::ScanDirectory(const char* folder, DiskPresetDirectory& node, int depth)
{
  WDL_DirScan scan;
  if (!folder || scan.First(folder) != 0)
    return;

  const char* home = mPaths.GetSize() > 0 ? mPaths.Get(0)->Get() : "";
  // Only presets lying directly in the first registered path go without a category; its subfolders
  // have other paths and do get one.
  const bool inHome = SamePath(folder, home);
  WDL_String fullPath;
  WDL_String name;
  do
  {
    const char* entry = scan.GetCurrentFN();
    // Also skips "." and "..", which would otherwise send the recursion back into this folder or
    // its parent. In a do-while loop, continue still evaluates scan.Next(), so the scan moves on.
    if (entry[0] == '.' || entry[0] == '\0')
      continue;
    scan.GetCurrentFullFN(&fullPath);

    if (scan.GetCurrentIsDirectory())
    {
      if (depth >= kMaxScanDepth)
        continue;
      auto* sub = new DiskPresetDirectory(entry);
      const int at = LowerBound(node.mSubDirectories, entry, [](const DiskPresetDirectory* d) { return d->mName.Get(); });
      // Inserted before the recursion, so the node already owns the subdirectory while it is being
      // filled.
      node.mSubDirectories.Insert(at, sub);
      ScanDirectory(fullPath.Get(), *sub, depth + 1);
      continue;
    }

    if (!MatchFileName(entry, mExtension.Get(), mKeepExtension, name))
      continue;
    // A link to a folder is neither entered nor listed as a preset.
    if (IsDirectoryTarget(fullPath.Get()))
      continue;

    auto* item = new DiskPresetItem(name.Get(), fullPath.Get());
    if (!inHome)
      item->SetCategoryName();
    // Sorted by full path, not by display name, so presets from different folders in one node stay
    // grouped by folder.
    const int at = LowerBound(node.mItems, item->mPath.Get(), [](const DiskPresetItem* i) { return i->mPath.Get(); });
    node.mItems.Insert(at, item);
  } while (scan.Next() == 0);
  scan.Close();
}

void DiskPresetManager::UpdatePresetItems(DiskPresetDirectory& node, int& counter)
{
  // Subfolders come before the node's own presets, at every level. As the counter starts at 0 with
  // an empty list, mIndex equals the item's position in mPresetItems.
  for (int i = 0; i < node.mSubDirectories.GetSize(); ++i)
    UpdatePresetItems(*node.mSubDirectories.Get(i), counter);
  for (int i = 0; i < node.mItems.GetSize(); ++i)
  {
    DiskPresetItem* item = node.mItems.Get(i);
    item->mIndex = counter++;
    mPresetItems.Add(item);
  }
}

int DiskPresetManager::GetPresetIndexByPath(WDL_String path) const
{
  const int index = FindPresetIndexByPath(path.Get());
  // An unknown path gives 0, the same as the first preset, and so does an empty list; callers that
  // must tell these apart need FindPresetIndexByPath, which gives -1.
  return index < 0 ? 0 : index;
}

int DiskPresetManager::FindPresetIndexByPath(const char* path) const
{
  if (!path)
    return -1;
  for (int i = 0; i < mPresetItems.GetSize(); ++i)
  {
    if (SamePath(mPresetItems.Get(i)->mPath.Get(), path))
      return i;
  }
  return -1;
}

} // namespace iplug::igraphics
