/*
 * Walks one folder with opendir and readdir, holding the open stream and the current entry's name
 * and kind between calls. First and Next both step through ReadEntry, which needs an open stream.
 * Reaching the end clears the entry but leaves the folder open until Close.
 */
#include "WDL_DirScan.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>

int WDL_DirScan::First(const char* dir)
{
  Close();
  if (!dir || !*dir) return -1;
  DIR* d = opendir(dir);
  if (!d) return -1;
  mDir = d;
  mPath = dir;
  while (mPath.size() > 1 && mPath.back() == '/') mPath.pop_back();
  return ReadEntry();
}

int WDL_DirScan::Next()
{
  return mDir ? ReadEntry() : -1;
}

void WDL_DirScan::Close()
{
  if (mDir) closedir(static_cast<DIR*>(mDir));
  mDir = nullptr;
  mCurrentName.clear();
  mCurrentIsDir = false;
}

int WDL_DirScan::ReadEntry()
{
  DIR* d = static_cast<DIR*>(mDir);
  while (const dirent* e = readdir(d))
  {
    if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
    // Copied, because the next readdir may overwrite the entry.
    mCurrentName = e->d_name;
    if (e->d_type == DT_DIR)
      mCurrentIsDir = true;
    else if (e->d_type == DT_UNKNOWN)
    {
      // Some file systems give no type; lstat never follows a link.
      struct stat st {};
      const std::string full = mPath + "/" + mCurrentName;
      mCurrentIsDir = lstat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    else
      mCurrentIsDir = false; // DT_LNK included
    return 0;
  }
  mCurrentName.clear();
  mCurrentIsDir = false;
  return -1;
}

void WDL_DirScan::GetCurrentFullFN(WDL_String* str) const
{
  if (!str) return;
  str->Set(mPath.c_str());
  // The root already ends in a slash: "/" and "etc" give "/etc", not "//etc".
  if (mPath != "/") str->Append("/");
  str->Append(mCurrentName.c_str());
}
