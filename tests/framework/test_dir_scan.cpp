/*
 * Scans real temporary folders and checks which entries come back, with what kind and what full
 * name. First and Next return 0 while there is an entry to read, so a caller reads the current
 * entry after a zero and stops at the first other result. Each test builds its own folder, so none
 * depends on another's files.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "TempDir.h"
#include "WDL_DirScan.h"

namespace
{
/** name -> is directory, for every entry the scan reports. */
std::map<std::string, bool> Scan(const std::string& path)
{
  // Folder order is unspecified, so a sorted map makes the comparison independent of it.
  std::map<std::string, bool> found;
  WDL_DirScan scan;
  if (!scan.First(path.c_str()))
    do
    {
      found[scan.GetCurrentFN()] = scan.GetCurrentIsDirectory();
    } while (!scan.Next());
  return found;
}
} // namespace

TEST(DirScan, ListsFilesAndFoldersAndNeverFollowsLinks)
{
  TempDir dir;
  dir.MakeDir("Bank A");
  dir.Write("one.preset", "{}");
  dir.Write("Bank A/two.preset", "{}");
  // Following this link would report a directory, so the expected false for "loop" proves the link
  // itself is examined.
  ASSERT_EQ(symlink((dir / "Bank A").c_str(), (dir / "loop").c_str()), 0);
  ASSERT_EQ(symlink((dir / "one.preset").c_str(), (dir / "alias.preset").c_str()), 0);

  const std::map<std::string, bool> expected = {
    {"Bank A", true}, {"one.preset", false}, {"loop", false}, {"alias.preset", false}};
  EXPECT_EQ(Scan(dir.Path()), expected);
  EXPECT_EQ(Scan(dir.Path() + "/"), expected);
}

TEST(DirScan, MissingOrEmptyFolderFailsFirst)
{
  TempDir dir;
  WDL_DirScan scan;
  EXPECT_NE(scan.First((dir / "missing").c_str()), 0);
  EXPECT_NE(scan.First(dir.Path().c_str()), 0); // empty: no "." or ".."
  EXPECT_NE(scan.First(nullptr), 0);
  // After a failed First, Next must fail too and the current name must read as an empty string.
  EXPECT_NE(scan.Next(), 0);
  EXPECT_STREQ(scan.GetCurrentFN(), "");
}

TEST(DirScan, FullNameJoinsFolderAndEntry)
{
  TempDir dir;
  dir.Write("x.preset", "");
  WDL_DirScan scan;
  // The trailing slash must not be doubled in the joined name.
  ASSERT_EQ(scan.First((dir.Path() + "/").c_str()), 0);
  WDL_String full;
  scan.GetCurrentFullFN(&full);
  EXPECT_EQ(std::string(full.Get()), dir / "x.preset");
  EXPECT_NE(scan.Next(), 0);
  // The scan object can be reused.
  ASSERT_EQ(scan.First(dir.Path().c_str()), 0);
  EXPECT_STREQ(scan.GetCurrentFN(), "x.preset");
}
