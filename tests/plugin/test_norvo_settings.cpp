/*
 * Checks where an instance keeps its settings, what it writes at first start, which stored values
 * it accepts, and what remains when the folder cannot be made. Most tests write settings.ini,
 * construct an instance, which reads the file, and then compare its fields or the text left by
 * SaveSettings. The locale and environment tests change state shared by the whole process and set
 * it back before they end.
 */
#include <clocale>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

#include "NorvoTestSupport.h"

namespace
{
std::string ReadFile(const std::filesystem::path& path)
{
  // A file that cannot be opened gives an empty string, so a search for an expected entry then
  // fails.
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteSettings(const std::filesystem::path& folder, const std::string& body)
{
  std::filesystem::create_directories(folder);
  // Replaces any earlier file. The temporary stream is closed at the end of the statement, so the
  // text is on disk before the next instance reads it.
  std::ofstream(folder / "settings.ini") << "[settings]\n" << body;
}
} // namespace

using NorvoSettings = SettingsFolderTest;

TEST_F(NorvoSettings, FirstInstanceMakesTheFolderAndWritesDefaults)
{
  ASSERT_FALSE(std::filesystem::exists(mSettingsDir));
  // umask can be read only by setting it, so a throwaway mask goes in and the original is put back
  // straight away.
  const mode_t mask = umask(022);
  umask(mask);

  auto plug = MakeInstance();
  ASSERT_TRUE(std::filesystem::is_directory(mSettingsDir));
  EXPECT_EQ(umask(mask), mask); // the process's creation mask is left as it was

  struct stat st;
  ASSERT_EQ(stat(mSettingsDir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & S_IWOTH, 0u);
  EXPECT_EQ(st.st_mode & S_IWGRP, 0u);

  const std::string folder = mSettingsDir.string() + "/";
  EXPECT_EQ(plug->mSettingsPath.Get(), folder);
  EXPECT_EQ(plug->mSettingsFile.Get(), folder + "settings.ini");
  EXPECT_EQ(plug->mPresetsPath.Get(), folder + "Presets");
  EXPECT_EQ(plug->mEnvelopesPath.Get(), folder + "Envelopes");
  EXPECT_EQ(plug->mUIScale, 1.f);
  EXPECT_TRUE(plug->mShowKeyboard);

  const std::string ini = ReadFile(mSettingsDir / "settings.ini");
  EXPECT_NE(ini.find("[settings]"), std::string::npos);
  EXPECT_NE(ini.find("scale=1.000000"), std::string::npos) << ini;
  EXPECT_NE(ini.find("showkeyboard=1"), std::string::npos) << ini;

  // Later instances find the same values and leave the file as it is.
  struct stat before;
  ASSERT_EQ(stat((mSettingsDir / "settings.ini").c_str(), &before), 0);
  auto again = MakeInstance();
  again->SaveSettings();
  struct stat after;
  ASSERT_EQ(stat((mSettingsDir / "settings.ini").c_str(), &after), 0);
  // A new inode would reveal a file replaced by renaming, and a new modification time one
  // rewritten in place.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

TEST_F(NorvoSettings, ReadsStoredValues)
{
  struct Case
  {
    const char* body;
    float scale;
    bool showKeyboard;
  };
  // A scale outside the accepted range falls back to 1 and is not clamped: 3.0 is kept, 3.5
  // becomes 1. The text 0.333333 must come back as one third (337 / 1011); a plain parse would be
  // about 3.3e-7 lower, more than EXPECT_FLOAT_EQ allows. The keyboard shows for positive numbers;
  // -1, 0 and text without a number hide it.
  const Case cases[] = {
    {"scale=1.5\nshowkeyboard=0\n", 1.5f, false},
    {"scale=2.000000\nshowkeyboard=-1\n", 2.f, false},
    {"scale=0.75\nshowkeyboard=3\n", 0.75f, true},
    {"showkeyboard=+1\n", 1.f, true},
    {"scale=0.333333\n", 337.f / 1011.f, true},
    {"scale=3.000000\n", 3.f, true},
    {"scale=3.5\n", 1.f, true},
    {"scale=0.1\n", 1.f, true},
    {"scale=-2\n", 1.f, true},
    {"scale=nan\n", 1.f, true},
    {"scale=inf\n", 1.f, true},
    {"scale=1e400\n", 1.f, true},
    {"scale=abc\nshowkeyboard=abc\n", 1.f, false},
    {"scale= 1.25px\nshowkeyboard= 00\n", 1.25f, false},
    {"", 1.f, true},
  };
  for (const Case& c : cases)
  {
    // Rewriting the whole file each round matters, as the instances of the previous round have
    // saved their values into it.
    WriteSettings(mSettingsDir, c.body);
    auto plug = MakeInstance();
    EXPECT_FLOAT_EQ(plug->mUIScale, c.scale) << c.body;
    EXPECT_EQ(plug->mShowKeyboard, c.showKeyboard) << c.body;
    // The values read are written back in canonical form.
    auto again = MakeInstance();
    EXPECT_FLOAT_EQ(again->mUIScale, c.scale) << c.body;
    EXPECT_EQ(again->mShowKeyboard, c.showKeyboard) << c.body;
  }
}

TEST_F(NorvoSettings, SaveKeepsOtherContent)
{
  WriteSettings(mSettingsDir, "scale=1.5\nother=kept\n");
  auto plug = MakeInstance();
  plug->mUIScale = 2.25f;
  plug->mShowKeyboard = false;
  plug->SaveSettings();
  const std::string ini = ReadFile(mSettingsDir / "settings.ini");
  // The changed keys are rewritten with the scale at six decimals, while the unknown key survives.
  EXPECT_NE(ini.find("scale=2.250000"), std::string::npos) << ini;
  EXPECT_NE(ini.find("showkeyboard=0"), std::string::npos) << ini;
  EXPECT_NE(ini.find("other=kept"), std::string::npos) << ini;
}

TEST_F(NorvoSettings, ParsingAndFormattingIgnoreTheLocale)
{
  const char* locales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"};
  const char* chosen = nullptr;
  for (const char* l : locales)
  {
    // setlocale returns null for a locale that is not installed; the first that succeeds stays
    // active while the instance below reads and saves.
    if (std::setlocale(LC_NUMERIC, l))
    {
      chosen = l;
      break;
    }
  }
  WriteSettings(mSettingsDir, "scale=1.5\n");
  {
    auto plug = MakeInstance();
    EXPECT_EQ(plug->mUIScale, 1.5f);
    plug->mUIScale = 0.5f;
    plug->SaveSettings();
  }
  // Restored before the remaining checks, so later tests in the process do not inherit a decimal
  // comma.
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_NE(ReadFile(mSettingsDir / "settings.ini").find("scale=0.500000"), std::string::npos);
  // A comma is no decimal separator, so this must not read as 1.5.
  EXPECT_EQ(Norvo::ParseUIScale("1,5"), 1.f);
  // The skip comes last, so the checks above have run in either case.
  if (!chosen)
    GTEST_SKIP() << "no comma-decimal locale installed; checked in the C locale only";
}

TEST_F(NorvoSettings, AFolderThatCannotBeMadeLeavesTheDefaults)
{
  // A file stands where a folder level should be.
  std::filesystem::create_directories(mRoot);
  std::ofstream(mRoot / "Tallowerk") << "not a folder";
  auto plug = MakeInstance();
  // Empty paths stand for having no folder, and SaveSettings must cope with them.
  EXPECT_TRUE(plug->mSettingsFile.IsEmpty());
  EXPECT_TRUE(plug->mPresetsPath.IsEmpty());
  EXPECT_TRUE(plug->mEnvelopesPath.IsEmpty());
  EXPECT_EQ(plug->mUIScale, 1.f);
  EXPECT_TRUE(plug->mShowKeyboard);
  EXPECT_STREQ(plug->mPresetName.Get(), "Init");
  plug->SaveSettings(); // writes nothing, fails nothing
  EXPECT_TRUE(std::filesystem::is_regular_file(mRoot / "Tallowerk"));
}

TEST(NorvoSettingsFolder, FollowsTheDataHomeConvention)
{
  const char* saved[3] = {std::getenv("NORVO_SETTINGS_DIR"), std::getenv("XDG_DATA_HOME"), std::getenv("HOME")};
  // The strings are copied because setenv and unsetenv may invalidate what getenv returned.
  // Afterwards the old pointers serve only as null tests, which tell an unset variable from an
  // empty one.
  const std::string keep[3] = {saved[0] ? saved[0] : "", saved[1] ? saved[1] : "", saved[2] ? saved[2] : ""};
  // This variable wins over the other two, as the last check shows, so it has to be absent while
  // they are tested.
  unsetenv("NORVO_SETTINGS_DIR");

  setenv("XDG_DATA_HOME", "/data/home", 1);
  EXPECT_STREQ(Norvo::SettingsFolder().Get(), "/data/home/Tallowerk/Norvo/");
  unsetenv("XDG_DATA_HOME");
  setenv("HOME", "/home/someone", 1);
  EXPECT_STREQ(Norvo::SettingsFolder().Get(), "/home/someone/.local/share/Tallowerk/Norvo/");
  setenv("XDG_DATA_HOME", "relative/path", 1); // not absolute: ignored
  EXPECT_STREQ(Norvo::SettingsFolder().Get(), "/home/someone/.local/share/Tallowerk/Norvo/");
  setenv("NORVO_SETTINGS_DIR", "/tmp/elsewhere", 1);
  EXPECT_STREQ(Norvo::SettingsFolder().Get(), "/tmp/elsewhere/");

  const char* names[3] = {"NORVO_SETTINGS_DIR", "XDG_DATA_HOME", "HOME"};
  for (int i = 0; i < 3; ++i)
  {
    // A variable that was unset is removed again, as setting it to an empty string would be a
    // different state.
    if (saved[i])
      setenv(names[i], keep[i].c_str(), 1);
    else
      unsetenv(names[i]);
  }
}
