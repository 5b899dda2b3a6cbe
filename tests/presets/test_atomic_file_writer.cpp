#include <filesystem>
#include <unistd.h>

#include <gtest/gtest.h>

#include "AtomicFileWriter.h"
#include "FileSizeLimit.h"
#include "TempDir.h"

namespace fs = std::filesystem;

namespace
{
size_t CountEntries(const std::string& folder)
{
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder))
    ++n;
  return n;
}
} // namespace

TEST(AtomicFileWriter, CreatesAndReplacesWithoutLeavingTemporaries)
{
  TempDir dir;
  const std::string target = dir / "Bass.preset";

  ASSERT_TRUE(AtomicFileWriter::Write(target, "first"));
  EXPECT_EQ(TempDir::Read(target), "first");
  ASSERT_TRUE(AtomicFileWriter::Write(target, "second, longer text"));
  EXPECT_EQ(TempDir::Read(target), "second, longer text");
  ASSERT_TRUE(AtomicFileWriter::Write(target, ""));
  EXPECT_EQ(TempDir::Read(target), "");
  EXPECT_EQ(CountEntries(dir.Path()), 1u);
}

TEST(AtomicFileWriter, FailedWritesKeepTheOldFileAndLeaveNoTemporary)
{
  TempDir dir;
  const std::string target = dir.Write("Keep.preset", "old contents");

  // Disk full: the temporary cannot take the text.
  {
    FileSizeLimit limit(4);
    EXPECT_FALSE(AtomicFileWriter::Write(target, std::string(10000, 'x')));
  }
  EXPECT_EQ(TempDir::Read(target), "old contents");
  EXPECT_EQ(CountEntries(dir.Path()), 1u);

  // The rename fails: a folder stands where the file would go.
  const std::string folderTarget = dir.MakeDir("Taken.preset");
  EXPECT_FALSE(AtomicFileWriter::Write(folderTarget, "text"));
  EXPECT_TRUE(fs::is_directory(folderTarget));
  EXPECT_EQ(CountEntries(dir.Path()), 2u);

  // A read-only folder (root writes there anyway, so only checked for others).
  if (::geteuid() != 0)
  {
    const std::string locked = dir.MakeDir("locked");
    const std::string inLocked = dir.Write("locked/Old.preset", "old");
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(AtomicFileWriter::Write(inLocked, "new"));
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_EQ(TempDir::Read(inLocked), "old");
  }

  // The folder does not exist.
  EXPECT_FALSE(AtomicFileWriter::Write(dir / "missing/x.preset", "text"));
  EXPECT_FALSE(AtomicFileWriter::Write("", "text"));
  EXPECT_FALSE(AtomicFileWriter::Write(dir.Path() + "/", "text"));
}

TEST(AtomicFileWriter, KeepsPermissionsAndTakesTheLongestNames)
{
  TempDir dir;
  const std::string target = dir.Write("Private.preset", "old");
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(AtomicFileWriter::Write(target, "new"));
  EXPECT_EQ(TempDir::Read(target), "new");
  EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);

  // A read-only file is refused, as an in-place write would be (root writes it anyway).
  if (::geteuid() != 0)
  {
    fs::permissions(target, fs::perms::owner_read);
    EXPECT_FALSE(AtomicFileWriter::Write(target, "newer"));
    EXPECT_EQ(TempDir::Read(target), "new");
    EXPECT_EQ(CountEntries(dir.Path()), 1u);
  }

  // A name at the file system's limit: the temporary beside it must not exceed it.
  const std::string longName = dir / (std::string(248, 'n') + ".preset");
  ASSERT_TRUE(AtomicFileWriter::Write(longName, "long"));
  EXPECT_EQ(TempDir::Read(longName), "long");
}

TEST(AtomicFileWriter, FolderOf)
{
  EXPECT_EQ(AtomicFileWriter::FolderOf("/a/b/c.preset"), "/a/b");
  EXPECT_EQ(AtomicFileWriter::FolderOf("/c.preset"), "/");
  EXPECT_EQ(AtomicFileWriter::FolderOf("c.preset"), ".");
}
