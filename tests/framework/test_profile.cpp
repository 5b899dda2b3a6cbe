/*
 * Checks the INI reader and writer, GetPrivateProfileString and WritePrivateProfileString, against
 * real files in a temporary folder. Each test makes its own TempDir, so no file is shared between
 * tests, and seeds the file either with dir.Write or through the writer itself. Results are
 * checked in two ways: as the value the reader returns, and as the raw text from TempDir::Read,
 * which also shows what happened to the lines that were not addressed. Tests about buffer sizes
 * and returned counts call the reader directly instead of through the Read helper.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "Profile.h"
#include "TempDir.h"
#include "support/Unprivileged.h"

namespace
{
// Returns the value as a string. The buffer is filled with 'x' beforehand, so the result depends
// on the reader writing its own terminator and not on leftover zeros. size is passed on unchecked
// and must not exceed the 256 bytes of buf.
std::string Read(const char* section, const char* key, const char* def, const std::string& file, int size = 200)
{
  char buf[256];
  std::memset(buf, 'x', sizeof(buf));
  GetPrivateProfileString(section, key, def, buf, size, file.c_str());
  return buf;
}
} // namespace

TEST(Profile, MissingFileSectionOrKeyGivesTheDefault)
{
  TempDir dir;
  const std::string file = dir / "settings.ini";
  // Only the path exists at this point; the file itself is written on the next line.
  EXPECT_EQ(Read("settings", "scale", "1.0", file), "1.0");
  dir.Write("settings.ini", "[other]\nscale=2\n[settings]\nshowkeyboard=0\n");
  // scale is present, but under [other], so a lookup that ignored sections would give "2" here.
  EXPECT_EQ(Read("settings", "scale", "1.0", file), "1.0");
  EXPECT_EQ(Read("missing", "showkeyboard", "1", file), "1");
  EXPECT_EQ(Read("settings", "showkeyboard", "1", file), "0");
  // A null default counts as an empty string.
  EXPECT_EQ(Read("settings", "scale", nullptr, file), "");
}

TEST(Profile, ReadIsCutToTheBufferAndAlwaysTerminated)
{
  TempDir dir;
  const std::string file = dir / "s.ini";
  dir.Write("s.ini", "[s]\nk=abcdef\n");
  char buf[8];
  std::memset(buf, 'x', sizeof(buf));
  // A size of 4 holds three characters and the terminator; the returned count leaves the
  // terminator out.
  EXPECT_EQ(GetPrivateProfileString("s", "k", "", buf, 4, file.c_str()), 3);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(buf[4], 'x'); // nothing written past the buffer
  // With room for one byte, only the terminator fits.
  EXPECT_EQ(GetPrivateProfileString("s", "k", "", buf, 1, file.c_str()), 0);
  EXPECT_STREQ(buf, "");
  buf[0] = 'q';
  // With size 0 not even a terminator may be written, which the 'q' marker shows.
  EXPECT_EQ(GetPrivateProfileString("s", "k", "", buf, 0, file.c_str()), 0);
  EXPECT_EQ(buf[0], 'q');
  EXPECT_EQ(GetPrivateProfileString("s", "k", "", nullptr, 10, file.c_str()), 0);
  // A default longer than the buffer is cut the same way.
  EXPECT_EQ(GetPrivateProfileString("s", "none", "1234567890", buf, 5, file.c_str()), 4);
  EXPECT_STREQ(buf, "1234");
}

TEST(Profile, ParsingIsLenientAboutCaseBlanksQuotesAndLineEnds)
{
  TempDir dir;
  const std::string file = dir / "s.ini";
  // Blanks surround the section header, the key and the value, and lines end in CRLF. All of that
  // is stripped, as are the quotes around "a b", while the blank inside them stays.
  dir.Write("s.ini", "; comment\r\n [Settings] \r\n  Scale  =  1.5  \r\nname=\"a b\"\r\n");
  EXPECT_EQ(Read("settings", "scale", "", file), "1.5");
  EXPECT_EQ(Read("SETTINGS", "NAME", "", file), "a b");
}

TEST(Profile, WriteRoundTripsAndKeepsEveryOtherLine)
{
  TempDir dir;
  const std::string file = dir / "settings.ini";
  // The file does not exist yet, so the first write has to create both it and the section.
  ASSERT_TRUE(WritePrivateProfileString("settings", "scale", "1.000000", file.c_str()));
  ASSERT_TRUE(WritePrivateProfileString("settings", "showkeyboard", "1", file.c_str()));
  EXPECT_EQ(TempDir::Read(file), "[settings]\nscale=1.000000\nshowkeyboard=1\n");

  dir.Write("settings.ini", "; kept\n[a]\nx=1\n\n[settings]\nscale=2\nother=keep\n\n[b]\ny=2\n");
  // Each of these three writes takes a different route: an existing key is replaced in place and
  // takes the caller's spelling, a new key goes after the section's last entry but before the
  // blank line, and a new section goes at the end of the file.
  ASSERT_TRUE(WritePrivateProfileString("Settings", "SCALE", "1.5", file.c_str()));
  ASSERT_TRUE(WritePrivateProfileString("settings", "showkeyboard", "0", file.c_str()));
  ASSERT_TRUE(WritePrivateProfileString("c", "z", "3", file.c_str()));
  EXPECT_EQ(TempDir::Read(file),
            "; kept\n[a]\nx=1\n\n[settings]\nSCALE=1.5\nother=keep\nshowkeyboard=0\n\n[b]\ny=2\n[c]\nz=3\n");
  EXPECT_EQ(Read("settings", "scale", "", file), "1.5");
  EXPECT_EQ(Read("b", "y", "", file), "2");
}

TEST(Profile, NullValueRemovesAKeyAndNullKeyASection)
{
  TempDir dir;
  const std::string file = dir / "s.ini";
  dir.Write("s.ini", "[a]\nx=1\ny=2\n[b]\nz=3\n");
  ASSERT_TRUE(WritePrivateProfileString("a", "x", nullptr, file.c_str()));
  EXPECT_EQ(TempDir::Read(file), "[a]\ny=2\n[b]\nz=3\n");
  // A null key removes the header together with the keys still under it; the neighbouring section
  // stays.
  ASSERT_TRUE(WritePrivateProfileString("a", nullptr, nullptr, file.c_str()));
  EXPECT_EQ(TempDir::Read(file), "[b]\nz=3\n");
}

TEST(Profile, RefusedWritesLeaveTheFileUntouched)
{
  TempDir dir;
  const std::string file = dir / "s.ini";
  const std::string before = "[s]\nk=v\n";
  dir.Write("s.ini", before);
  // These names and values would change the file's structure if written as they are: a line break
  // starts a new line, '=' ends the key early, and a leading '[' reads as a section header.
  EXPECT_FALSE(WritePrivateProfileString("s", "k", "two\nlines", file.c_str()));
  EXPECT_FALSE(WritePrivateProfileString("s", "k=", "v", file.c_str()));
  EXPECT_FALSE(WritePrivateProfileString("s", "[x]", "v", file.c_str()));
  EXPECT_FALSE(WritePrivateProfileString("s\n[t", "k", "v", file.c_str()));
  EXPECT_FALSE(WritePrivateProfileString(nullptr, "k", "v", file.c_str()));
  EXPECT_EQ(TempDir::Read(file), before);
  // The writer does not create missing parent folders.
  const std::string missing = dir / "no/such/folder/s.ini";
  EXPECT_FALSE(WritePrivateProfileString("s", "k", "v", missing.c_str()));
  EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST(Profile, FilesThatCannotBeReadOrWrittenAreNotReplaced)
{
  namespace fs = std::filesystem;
  TempDir dir;
  const std::string unreadable = dir / "unreadable.ini";
  const std::string readOnly = dir / "readonly.ini";
  dir.Write("unreadable.ini", "[other]\nkeep=me\n");
  dir.Write("readonly.ini", "[s]\nk=old\n");
  // fs::permissions replaces the whole mode by default, so this file can be written but not read,
  // and the next one read but not written. The writes run unprivileged because root is not held
  // back by these bits.
  fs::permissions(unreadable, fs::perms::owner_write);
  fs::permissions(readOnly, fs::perms::owner_read);
  test_support::GiveToCheckUser(dir.Path());
  // Writing without the old lines would lose them; a read-only file is the user's choice.
  EXPECT_TRUE(test_support::RunUnprivileged([&] {
    return !WritePrivateProfileString("s", "k", "v", unreadable.c_str()) &&
           !WritePrivateProfileString("s", "k", "new", readOnly.c_str());
  }));
  // Read permission has to come back before the test itself can look at the content.
  fs::permissions(unreadable, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(TempDir::Read(unreadable), "[other]\nkeep=me\n");
  EXPECT_EQ(TempDir::Read(readOnly), "[s]\nk=old\n");
}

TEST(Profile, AnUnchangedValueLeavesTheFileAlone)
{
  namespace fs = std::filesystem;
  TempDir dir;
  const std::string file = dir / "settings.ini";
  ASSERT_TRUE(WritePrivateProfileString("settings", "scale", "1.000000", file.c_str()));
  struct stat before {};
  ASSERT_EQ(stat(file.c_str(), &before), 0);
  ASSERT_TRUE(WritePrivateProfileString("settings", "scale", "1.000000", file.c_str()));
  struct stat after {};
  ASSERT_EQ(stat(file.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino); // a replaced file would have a new inode
  // A changed value must give a new inode. This shows that the equal inode above came from
  // skipping the write, not from rewriting the file in place.
  ASSERT_TRUE(WritePrivateProfileString("settings", "scale", "2.000000", file.c_str()));
  ASSERT_EQ(stat(file.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);
}

TEST(Profile, ALinkToTheFileStaysALink)
{
  namespace fs = std::filesystem;
  TempDir dir;
  const std::string real = dir / "real.ini";
  const std::string link = dir / "settings.ini";
  dir.Write("real.ini", "[s]\nk=1\n");
  fs::create_symlink(real, link);
  // Replacing the path itself would turn the link into a plain file and leave real.ini at k=1.
  ASSERT_TRUE(WritePrivateProfileString("s", "k", "2", link.c_str()));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(TempDir::Read(real), "[s]\nk=2\n");
}

TEST(Profile, WriteLeavesNoTemporaryFileBehind)
{
  TempDir dir;
  const std::string file = dir / "settings.ini";
  // The value differs on each pass, so no write is skipped as unchanged.
  for (int i = 0; i < 5; ++i)
    ASSERT_TRUE(WritePrivateProfileString("settings", "scale", std::to_string(i).c_str(), file.c_str()));
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
  {
    (void)e;
    ++entries;
  }
  // Only settings.ini may be left after five writes.
  EXPECT_EQ(entries, 1);
  EXPECT_EQ(Read("settings", "scale", "", file), "4");
}
