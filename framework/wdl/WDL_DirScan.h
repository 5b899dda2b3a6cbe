#pragma once

#include <string>

#include "WDL_String.h"

// Lists the entries of one folder (not recursive), skipping "." and "..".
// Order is the file system's (unspecified): sort the results where order matters.
//
//   WDL_DirScan scan;
//   if (!scan.First(path)) do { ... scan.GetCurrentFN() ... } while (!scan.Next());
class WDL_DirScan
{
public:
  WDL_DirScan() = default;
  WDL_DirScan(const WDL_DirScan&) = delete;
  WDL_DirScan& operator=(const WDL_DirScan&) = delete;
  ~WDL_DirScan() { Close(); }

  /** Opens dir and moves to its first entry. Returns 0 on success, -1 when the folder cannot
      be opened or holds no entry. */
  int First(const char* dir);
  /** Moves to the next entry. Returns 0 while there is one, -1 at the end. */
  int Next();
  /** Ends the scan (also done by First and the destructor). */
  void Close();

  /** Name of the current entry ("" when there is none). */
  const char* GetCurrentFN() const { return mCurrentName.c_str(); }
  /** Folder path, "/" and the current entry's name. */
  void GetCurrentFullFN(WDL_String* str) const;
  /** True only for a real folder: a symbolic link (even to a folder) is never a directory,
      so a scan that recurses cannot loop. */
  bool GetCurrentIsDirectory() const { return mCurrentIsDir; }

private:
  int ReadEntry();

  void* mDir = nullptr; // DIR*
  std::string mPath;
  std::string mCurrentName;
  bool mCurrentIsDir = false;
};
