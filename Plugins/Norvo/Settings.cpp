/*
 * Locates the user's settings folder, creates it when needed, and loads and stores the interface
 * scale and keyboard visibility in an ini file there. LoadSettings drives the sequence: it
 * resolves the folder, derives the file and preset paths from it, parses the stored text and
 * writes the result back. SaveSettings relies on the file path set by that sequence and does
 * nothing while it is empty.
 */
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

#include "Norvo.h"
#include "Profile.h"

namespace
{
constexpr int kMaxPathLength = 2048;
constexpr int kValueBufferSize = 200;
constexpr const char* kSection = "settings";

bool IsDirectory(const char* path)
{
  struct stat st;
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes every missing level of path. The mode leaves the folders writable by
// their owner only, whatever the process's file-creation mask allows beyond it.
bool MakeFolders(const std::string& path)
{
  // For "/a/b/" the levels tried are "/a", "/a/b" and "/a/b/". Starting at 1 keeps the leading
  // slash from producing an empty level.
  for (size_t i = 1; i <= path.size(); ++i)
  {
    if (i < path.size() && path[i] != '/')
      continue;
    const std::string level = path.substr(0, i);
    if (IsDirectory(level.c_str()))
      continue;
    // Another process may create the folder between the test and mkdir, so EEXIST counts as
    // success if a directory is there now.
    if (mkdir(level.c_str(), 0755) != 0 && !(errno == EEXIST && IsDirectory(level.c_str())))
      return false;
  }
  return IsDirectory(path.c_str());
}

const char* SkipSpaces(const char* text)
{
  while (*text == ' ' || *text == '\t')
    ++text;
  return text;
}
} // namespace

// The first usable variable wins, and a relative XDG_DATA_HOME falls through to HOME. A non-empty
// result is built to end in a slash, because LoadSettings appends file names directly; an empty
// one means no location was found.
WDL_String Norvo::SettingsFolder()
{
  WDL_String folder;
  if (const char* overridden = std::getenv("NORVO_SETTINGS_DIR"); overridden && *overridden)
  {
    folder.Set(overridden, kMaxPathLength);
    if (folder.Get()[folder.GetLength() - 1] != '/')
      folder.Append("/");
    return folder;
  }
  if (const char* dataHome = std::getenv("XDG_DATA_HOME"); dataHome && *dataHome == '/')
    folder.SetFormatted(kMaxPathLength, "%s/%s/%s/", dataHome, "Tallowerk", "Norvo");
  else if (const char* home = std::getenv("HOME"); home && *home)
    folder.SetFormatted(kMaxPathLength, "%s/.local/share/%s/%s/", home, "Tallowerk", "Norvo");
  return folder;
}

float Norvo::ParseUIScale(const char* text)
{
  if (!text)
    return 1.f;
  // std::from_chars accepts neither leading blanks nor a plus sign, so both are skipped first.
  // Unlike strtod it ignores the locale.
  text = SkipSpaces(text);
  if (*text == '+')
    ++text;
  double value = 0.0;
  const char* end = text + std::strlen(text);
  const auto [ptr, ec] = std::from_chars(text, end, value, std::chars_format::general);
  if (ec != std::errc() || ptr == text || !std::isfinite(value))
    return 1.f;
  // "%f" keeps six decimals: accept what the limits themselves are written as.
  constexpr double kSlack = 5e-7;
  // The lower limit is one third, which is saved as 0.333333. That lies about 3.3e-7 below the
  // limit, within the slack, and is clamped back up.
  constexpr double kMin = 337.0 / 1011.0;
  constexpr double kMax = 3033.0 / 1011.0;
  if (value < kMin - kSlack || value > kMax + kSlack)
    return 1.f;
  return static_cast<float>(std::clamp(value, kMin, kMax));
}

// Digits are only tested for being non-zero, so a long number cannot overflow. "1" and "+2" give
// true; "0", "-1" and text without leading digits give false.
bool Norvo::ParseShowKeyboard(const char* text)
{
  if (!text)
    return true;
  text = SkipSpaces(text);
  bool negative = false;
  if (*text == '+' || *text == '-')
    negative = *text++ == '-';
  bool anyNonZero = false;
  for (; *text >= '0' && *text <= '9'; ++text)
    anyNonZero = anyNonZero || *text != '0';
  return anyNonZero && !negative;
}

void Norvo::LoadSettings()
{
  mSettingsPath = SettingsFolder();
  if (mSettingsPath.IsEmpty())
    return;

  // Must be asked before MakeFolders, after which the folder exists either way. A newly made
  // folder has nothing to read, so the members keep their values.
  const bool existed = IsDirectory(mSettingsPath.Get());
  if (!existed && !MakeFolders(mSettingsPath.Get()))
  {
    mSettingsPath.Clear();
    return;
  }

  mSettingsFile.SetFormatted(kMaxPathLength, "%s%s", mSettingsPath.Get(), "settings.ini");
  mPresetsPath.SetFormatted(kMaxPathLength, "%s%s", mSettingsPath.Get(), "Presets");
  mEnvelopesPath.SetFormatted(kMaxPathLength, "%s%s", mSettingsPath.Get(), "Envelopes");

  if (existed)
  {
    char value[kValueBufferSize];
    GetPrivateProfileString(kSection, "scale", "1.0", value, kValueBufferSize, mSettingsFile.Get());
    mUIScale = ParseUIScale(value);
    GetPrivateProfileString(kSection, "showkeyboard", "1", value, kValueBufferSize, mSettingsFile.Get());
    mShowKeyboard = ParseShowKeyboard(value);
  }

  // Writing back at once creates the file on a first run and replaces a refused scale with 1.0.
  SaveSettings();
}

void Norvo::SaveSettings() const
{
  if (mSettingsFile.IsEmpty())
    return;
  // Fixed notation with six decimals, whatever the process locale.
  char scale[32];
  // std::to_chars writes no terminator, so one byte of the buffer is held back for it.
  const auto result = std::to_chars(scale, scale + sizeof(scale) - 1, static_cast<double>(mUIScale),
                                    std::chars_format::fixed, 6);
  *result.ptr = '\0';
  WritePrivateProfileString(kSection, "scale", scale, mSettingsFile.Get());
  WritePrivateProfileString(kSection, "showkeyboard", mShowKeyboard ? "1" : "0", mSettingsFile.Get());
}
