/*
 * Runs AtomicFileWriter on real temporary folders and checks that a write either puts the whole
 * text in place or reports failure with the old contents intact. The tests read targets back and
 * count folder entries, since a forgotten temporary shows up as an extra entry. Permission
 * failures are set up by cutting mode bits and writing inside RunUnprivileged, because root is not
 * held back by mode bits. Failure texts are checked through Write and also by passing errno values
 * straight to DescribeFailure.
 */
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <unistd.h>

#include <gtest/gtest.h>

#include "FileSizeLimit.h"
#include "TempDir.h"
#include "presets/AtomicFileWriter.h"
#include "support/Unprivileged.h"

namespace fs = std::filesystem;

namespace
{
// Counts direct entries, dot files included, without descending into subfolders, so a leftover
// hidden temporary changes the total.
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
  // Keep.preset and the Taken.preset folder make two; a temporary left by the failed rename would
  // make three.
  EXPECT_EQ(CountEntries(dir.Path()), 2u);

  // A read-only folder.
  {
    const std::string locked = dir.MakeDir("locked");
    const std::string inLocked = dir.Write("locked/Old.preset", "old");
    // The folder can still be listed and entered, but creating or renaming an entry needs write
    // permission, so Old.preset must be written before this.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    test_support::GiveToCheckUser(dir.Path());
    EXPECT_TRUE(test_support::RunUnprivileged([&] { return !AtomicFileWriter::Write(inLocked, "new"); }));
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_EQ(TempDir::Read(inLocked), "old");
    EXPECT_EQ(CountEntries(locked), 1u);
  }

  // The folder does not exist.
  EXPECT_FALSE(AtomicFileWriter::Write(dir / "missing/x.preset", "text"));
  EXPECT_FALSE(AtomicFileWriter::Write("", "text"));
  EXPECT_FALSE(AtomicFileWriter::Write(dir.Path() + "/", "text"));
}

TEST(AtomicFileWriter, AFailedWriteNamesTheCauseAndWhere)
{
  TempDir dir;
  const std::string locked = dir.MakeDir("locked");
  const std::string readOnly = dir.Write("ReadOnly.preset", "old");
  const std::string taken = dir.MakeDir("Taken.preset");
  const std::string plain = dir.Write("plain", "a file, not a folder");
  fs::create_symlink("Loop2.preset", dir / "Loop1.preset");
  fs::create_symlink("Loop1.preset", dir / "Loop2.preset");

  struct Case
  {
    const char* what;
    std::string path;
    std::string cause;
    bool asUser; // permissions bind only a user other than root
  };
  const Case cases[] = {
    {"read-only folder", locked + "/New.preset",
     "The folder '" + locked + "' is read-only: there is no permission to write in it.", true},
    {"read-only file", readOnly, "The file '" + readOnly + "' is read-only.", true},
    {"no such folder", dir / "missing/New.preset", "The folder '" + (dir / "missing") + "' does not exist.", false},
    {"a folder in the way", taken, "A folder is in the way: '" + taken + "' is a folder, not a file.", false},
    {"a file for a folder", plain + "/New.preset", "A part of the folder path '" + plain + "' is a file, not a folder.",
     false},
    {"a link loop", dir / "Loop1.preset", "The symbolic links at '" + (dir / "Loop1.preset") + "' lead round in a loop.",
     false},
    {"a folder for a name", dir.Path() + "/", "A folder is in the way: '" + dir.Path() + "/' is a folder, not a file.",
     false},
  };
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  fs::permissions(readOnly, fs::perms::owner_read);
  test_support::GiveToCheckUser(dir.Path());
  for (const Case& c : cases)
  {
    // RunUnprivileged passes back a bool, so the text is compared inside the lambda. The reason
    // starts empty, so a refusal that gives none fails as well.
    auto check = [&] {
      std::string why;
      const bool written = AtomicFileWriter::Write(c.path, "new", &why);
      if (written || why != c.cause)
        ADD_FAILURE() << c.what << ": " << (written ? "written" : why);
      return !written && why == c.cause;
    };
    if (c.asUser)
      EXPECT_TRUE(test_support::RunUnprivileged(check)) << c.what;
    else
      EXPECT_TRUE(check()) << c.what;
  }
  // The folder needs its write bit back before its entries can change again; the read-only file
  // does not, since deleting a file depends on its folder's permissions.
  fs::permissions(locked, fs::perms::owner_all);
  EXPECT_EQ(TempDir::Read(readOnly), "old");
  EXPECT_EQ(CountEntries(locked), 0u);

  // The file grows past what the process may write: the write step's cause, not the rename's.
  std::string why;
  {
    FileSizeLimit limit(4);
    EXPECT_FALSE(AtomicFileWriter::Write(dir / "Big.preset", std::string(10000, 'x'), &why));
  }
  EXPECT_EQ(why, "The file '" + (dir / "Big.preset") + "' would be larger than the system allows.");
  EXPECT_FALSE(fs::exists(dir / "Big.preset"));
}

TEST(AtomicFileWriter, CausesTheSystemCanReport)
{
  // The causes no temporary folder can produce on demand: a full disk, a used-up quota, a disk
  // mounted read-only, a failing disk; and a code without a sentence of its own.
  const std::string target = "/media/stick/Presets/Pad.preset";
  struct Case
  {
    int error;
    // Chooses what a permission error blames: EPERM with false names the folder
    // /media/stick/Presets, with true the file Pad.preset in it.
    bool atTarget;
    std::string cause;
  };
  // The expected text for EXDEV takes strerror at run time, since that wording depends on the C
  // library and the locale.
  const Case cases[] = {
    {ENOSPC, false, "The disk that holds the folder '/media/stick/Presets' is full."},
    {EDQUOT, false, "The disk quota for the folder '/media/stick/Presets' is used up."},
    {EROFS, false, "The folder '/media/stick/Presets' lies on a read-only file system."},
    {EIO, false, "The disk reported an error while '/media/stick/Presets/Pad.preset' was written."},
    {EPERM, false, "The folder '/media/stick/Presets' is read-only: there is no permission to write in it."},
    {EPERM, true, "The file '/media/stick/Presets/Pad.preset' is read-only."},
    {ENAMETOOLONG, false, "The name '/media/stick/Presets/Pad.preset' is too long for the file system."},
    {EXDEV, false, "The system reported: " + std::string(std::strerror(EXDEV)) + " ('/media/stick/Presets/Pad.preset')."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AtomicFileWriter::DescribeFailure(c.error, target, c.atTarget), c.cause) << c.error;
}

TEST(AtomicFileWriter, RemovesOnlyItsOwnStaleTemporaries)
{
  TempDir dir;
  // Five minutes is old enough for removal, while a file written just now is kept, so the age
  // limit lies between. last_write_time takes time points of this file clock.
  const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
  struct Case
  {
    const char* name;
    bool aged;
    bool removed;
  };
  // The rows fix the pattern: a leading dot, a file name, two numeric parts, then .tmp at the very
  // end. .Bass.preset.4242.7.tmp fits; .x.a.1.tmp does not, as a is no number, and a further .bak
  // spoils the match.
  const Case cases[] = {
    {".Bass.preset.4242.7.tmp", true, true},    // left by a killed save of this file
    {".Lead.preset.1.0.tmp", true, true},       // of another file in the same folder
    {".settings.ini.77.3.tmp", true, true},
    {".Fresh.preset.4242.8.tmp", false, false}, // may belong to a save running now
    {".notes.tmp", true, false},                // not our naming
    {".x.a.1.tmp", true, false},
    {"x.preset.1.2.tmp", true, false},
    {".x.preset.1.2.tmp.bak", true, false},
    {"Pad.preset", true, false},
  };
  for (const Case& c : cases)
  {
    const std::string path = dir.Write(c.name, "left over");
    if (c.aged)
      fs::last_write_time(path, old);
  }
  // Name and age both fit, yet it must stay: the clean-up takes files and not folders.
  const std::string folderLike = dir.MakeDir(".Dir.preset.1.2.tmp");
  fs::last_write_time(folderLike, old);

  // One successful write sets off the clean-up for its whole folder, so the temporaries of
  // Lead.preset and settings.ini go too.
  ASSERT_TRUE(AtomicFileWriter::Write(dir / "Bass.preset", "new"));
  for (const Case& c : cases)
    EXPECT_EQ(fs::exists(dir / c.name), !c.removed) << c.name;
  EXPECT_TRUE(fs::is_directory(folderLike));
  EXPECT_EQ(TempDir::Read(dir / "Bass.preset"), "new");
}

TEST(AtomicFileWriter, WritesThroughSymbolicLinks)
{
  TempDir dir;
  const std::string real = dir.Write("store/Real.preset", "old");
  fs::create_symlink(real, dir / "Absolute.preset");
  fs::create_symlink("store/Real.preset", dir / "Relative.preset");
  fs::create_symlink("Relative.preset", dir / "Chain.preset");
  // The target is missing but its folder exists, so the write can create it. Relative targets
  // count from the folder that holds the link.
  fs::create_symlink("store/Later.preset", dir / "Dangling.preset");

  for (const char* link : {"Absolute.preset", "Relative.preset", "Chain.preset"})
  {
    // The link's own name is the text, so the contents differ from pass to pass and a write that
    // never reached Real.preset would be noticed.
    ASSERT_TRUE(AtomicFileWriter::Write(dir / link, link)) << link;
    // Renaming a temporary onto the link itself would swap the link for a plain file and leave the
    // real one old.
    EXPECT_TRUE(fs::is_symlink(dir / link)) << link;
    EXPECT_EQ(TempDir::Read(real), link);
  }
  ASSERT_TRUE(AtomicFileWriter::Write(dir / "Dangling.preset", "made"));
  EXPECT_TRUE(fs::is_symlink(dir / "Dangling.preset"));
  EXPECT_EQ(TempDir::Read(dir / "store/Later.preset"), "made");

  fs::create_symlink("Loop2.preset", dir / "Loop1.preset");
  fs::create_symlink("Loop1.preset", dir / "Loop2.preset");
  EXPECT_FALSE(AtomicFileWriter::Write(dir / "Loop1.preset", "never"));
  EXPECT_TRUE(fs::is_symlink(dir / "Loop1.preset"));
}

TEST(AtomicFileWriter, KeepsPermissionsAndTakesTheLongestNames)
{
  TempDir dir;
  const std::string target = dir.Write("Private.preset", "old");
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(AtomicFileWriter::Write(target, "new"));
  EXPECT_EQ(TempDir::Read(target), "new");
  // Replacing a file by rename brings in a new file with its own mode, so the old 0600 has to be
  // carried over.
  EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);

  // A read-only file is refused, as an in-place write would be.
  fs::permissions(target, fs::perms::owner_read);
  test_support::GiveToCheckUser(dir.Path());
  // A rename asks for write permission on the folder, not on the file it replaces, so the refusal
  // has to come from a separate check of the target.
  EXPECT_TRUE(test_support::RunUnprivileged([&] { return !AtomicFileWriter::Write(target, "newer"); }));
  EXPECT_EQ(TempDir::Read(target), "new");
  EXPECT_EQ(CountEntries(dir.Path()), 1u);
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);

  // A name at the file system's limit: the temporary beside it must not exceed it.
  const std::string longName = dir / (std::string(248, 'n') + ".preset");
  // The name is 248 + 7 = 255 characters long. Wrapping all of it in a dot, two numbers and .tmp
  // would make the temporary's name longer than that.
  ASSERT_TRUE(AtomicFileWriter::Write(longName, "long"));
  EXPECT_EQ(TempDir::Read(longName), "long");
}

TEST(AtomicFileWriter, FolderOf)
{
  EXPECT_EQ(AtomicFileWriter::FolderOf("/a/b/c.preset"), "/a/b");
  // The root keeps its slash, and a bare name gives the current folder, so the result is a usable
  // path in both cases.
  EXPECT_EQ(AtomicFileWriter::FolderOf("/c.preset"), "/");
  EXPECT_EQ(AtomicFileWriter::FolderOf("c.preset"), ".");
}
