#include "presets/EnvelopePresetList.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>

#include "WDL_DirScan.h"
#include "presets/DiskPresetManager.h"

void EnvelopePresetList::Scan(const char* folder, const char* extension)
{
  mEntries.clear();
  WDL_DirScan scan;
  if (!folder || !folder[0] || scan.First(folder) != 0)
    return;

  WDL_String name;
  WDL_String fullPath;
  do
  {
    if (scan.GetCurrentIsDirectory())
      continue;
    if (!iplug::igraphics::DiskPresetManager::MatchFileName(scan.GetCurrentFN(), extension, false, name))
      continue;
    scan.GetCurrentFullFN(&fullPath);
    struct stat st;
    if (::stat(fullPath.Get(), &st) == 0 && S_ISDIR(st.st_mode))
      continue; // a link to a folder
    mEntries.push_back({name.Get(), fullPath.Get()});
  } while (scan.Next() == 0);

  // As the preset tree orders a folder: by file name without regard to case. Names that differ
  // only in case ("bass", "Bass") are told apart by case, so that the order never depends on
  // the listing's.
  std::sort(mEntries.begin(), mEntries.end(), [](const Entry& a, const Entry& b) {
    const int folded = strcasecmp(a.path.c_str(), b.path.c_str());
    return folded != 0 ? folded < 0 : a.path < b.path;
  });
}

const EnvelopePresetList::Entry* EnvelopePresetList::Find(const char* name) const
{
  if (!name)
    return nullptr;
  for (const Entry& e : mEntries)
  {
    if (e.name == name)
      return &e;
  }
  return nullptr;
}

bool EnvelopePresetList::IsSafeName(const char* name)
{
  if (!name || !name[0])
    return false;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
    return false;
  return std::strpbrk(name, "/\\") == nullptr;
}
