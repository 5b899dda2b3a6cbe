/*
 * Runs the directory scanner over real temporary folders. A helper drives the First/Next loop to
 * its end and gathers the entries in a map, so the tests don't depend on the order in which the
 * system lists them. The cases cover links, failed opens, path joining and reuse of one scan
 * object.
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
  std::map<std::string, bool> found;
  WDL_DirScan scan;
  // Zero means an entry is ready to read, so a failed First leaves the map empty.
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
  std::filesystem::create_directory(dir.File("Bank A"));
  TempDir::Write(dir.File("one.preset"), "{}");
  TempDir::Write(dir.File("Bank A/two.preset"), "{}");
  ASSERT_EQ(symlink(dir.File("Bank A").c_str(), dir.File("loop").c_str()), 0);
  ASSERT_EQ(symlink(dir.File("one.preset").c_str(), dir.File("alias.preset").c_str()), 0);

  // The link to a folder is expected as false, so a caller recursing on this flag does not enter
  // it.
  const std::map<std::string, bool> expected = {
    {"Bank A", true}, {"one.preset", false}, {"loop", false}, {"alias.preset", false}};
  EXPECT_EQ(Scan(dir.Path()), expected);
  EXPECT_EQ(Scan(dir.Path() + "/"), expected);
}

TEST(DirScan, MissingOrEmptyFolderFailsFirst)
{
  TempDir dir;
  WDL_DirScan scan;
  EXPECT_NE(scan.First(dir.File("missing").c_str()), 0);
  EXPECT_NE(scan.First(dir.Path().c_str()), 0); // empty: no "." or ".."
  EXPECT_NE(scan.First(nullptr), 0);
  EXPECT_NE(scan.Next(), 0);
  EXPECT_STREQ(scan.GetCurrentFN(), "");
}

TEST(DirScan, FullNameJoinsFolderAndEntry)
{
  TempDir dir;
  TempDir::Write(dir.File("x.preset"), "");
  WDL_DirScan scan;
  // The folder is given with a trailing slash, which must not appear twice in the joined name.
  ASSERT_EQ(scan.First((dir.Path() + "/").c_str()), 0);
  WDL_String full;
  scan.GetCurrentFullFN(&full);
  EXPECT_EQ(std::string(full.Get()), dir.File("x.preset"));
  EXPECT_NE(scan.Next(), 0);
  // The scan object can be reused.
  ASSERT_EQ(scan.First(dir.Path().c_str()), 0);
  EXPECT_STREQ(scan.GetCurrentFN(), "x.preset");
}
