/*
 * Edits text held in a std::string whose buffer callers may also fill directly, so the text counts
 * as ending at the first zero, not at the size of the std::string. Editing methods that depend on
 * the real end call TrimToLength first to bring the two into line. The formatting methods all go
 * through one helper that builds its result apart from the string, and the path methods treat '/'
 * as the only separator.
 */
#include "WDL_String.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
// A negative maxLen means no limit. Otherwise at most maxLen bytes are examined, so str needs no
// terminator within that range.
size_t ClampedLength(const char* str, int maxLen)
{
  if (!str) return 0;
  if (maxLen < 0) return std::strlen(str);
  const void* end = std::memchr(str, 0, static_cast<size_t>(maxLen));
  return end ? static_cast<size_t>(static_cast<const char*>(end) - str) : static_cast<size_t>(maxLen);
}
} // namespace

void WDL_String::TrimToLength()
{
  // A buffer written through Get() after SetLen may hold a zero before its end.
  mStr.resize(std::strlen(mStr.c_str()));
}

int WDL_String::GetLength() const
{
  return static_cast<int>(std::strlen(mStr.c_str()));
}

void WDL_String::Set(const char* str, int maxLen)
{
  if (str == mStr.c_str()) // setting from our own buffer
  {
    // Text from our own buffer is cut in place: "abcdef" with maxLen 3 becomes "abc".
    TrimToLength();
    if (maxLen >= 0 && static_cast<size_t>(maxLen) < mStr.size()) mStr.resize(static_cast<size_t>(maxLen));
    return;
  }
  mStr.assign(str ? str : "", ClampedLength(str, maxLen));
}

void WDL_String::Append(const char* str, int maxLen)
{
  // Without this, the new text would land behind an embedded zero and GetLength would not count
  // it.
  TrimToLength();
  const std::string tail(str ? str : "", ClampedLength(str, maxLen)); // str may point into mStr
  mStr += tail;
}

void WDL_String::Insert(const char* str, int pos, int maxLen)
{
  TrimToLength();
  const std::string piece(str ? str : "", ClampedLength(str, maxLen));
  // In "abc", position -3 becomes 0 and 99 becomes 3, which appends.
  const size_t at = static_cast<size_t>(std::clamp(pos, 0, static_cast<int>(mStr.size())));
  mStr.insert(at, piece);
}

void WDL_String::DeleteSub(int pos, int len)
{
  TrimToLength();
  const int size = static_cast<int>(mStr.size());
  if (len <= 0 || pos >= size) return;
  // The part of the range before the start is dropped: pos -2 with len 5 becomes pos 0 with len 3,
  // so "abcdef" turns into "def".
  if (pos < 0)
  {
    len += pos;
    pos = 0;
    if (len <= 0) return;
  }
  mStr.erase(static_cast<size_t>(pos), static_cast<size_t>(std::min(len, size - pos)));
}

namespace
{
/** printf into a string of its own, cut to maxLen bytes. An argument may point into the
    string being set or appended to, so the result must not be written there directly. */
std::string Format(int maxLen, const char* fmt, va_list args)
{
  std::string out;
  if (!fmt || maxLen <= 0) return out;
  va_list probe;
  // The measuring call uses up its argument list, so it works on a copy and args stays usable for
  // the real one.
  va_copy(probe, args);
  const int needed = std::vsnprintf(nullptr, 0, fmt, probe);
  va_end(probe);
  if (needed <= 0) return out;
  out.resize(static_cast<size_t>(needed));
  std::vsnprintf(out.data(), static_cast<size_t>(needed) + 1, fmt, args);
  // Formatting 123456 with maxLen 4 needs 6 bytes and is then cut to "1234".
  out.resize(static_cast<size_t>(std::min(needed, maxLen)));
  return out;
}
} // namespace

void WDL_String::SetFormattedV(int maxLen, const char* fmt, va_list args)
{
  mStr = Format(maxLen, fmt, args);
}

void WDL_String::AppendFormattedV(int maxLen, const char* fmt, va_list args)
{
  // Formatted before the string is touched, since an argument may point into it. maxLen limits
  // this piece, not the whole string.
  std::string piece = Format(maxLen, fmt, args);
  TrimToLength();
  mStr += piece;
}

void WDL_String::SetFormatted(int maxLen, const char* fmt, ...)
{
  va_list args;
  va_start(args, fmt);
  SetFormattedV(maxLen, fmt, args);
  va_end(args);
}

void WDL_String::AppendFormatted(int maxLen, const char* fmt, ...)
{
  va_list args;
  va_start(args, fmt);
  AppendFormattedV(maxLen, fmt, args);
  va_end(args);
}

// Growth is filled with zeros, so GetLength does not rise until the caller writes over them.
void WDL_String::SetLen(int len)
{
  mStr.resize(len > 0 ? static_cast<size_t>(len) : 0u, '\0');
}

int WDL_String::Compare(const char* str) const
{
  return std::strcmp(Get(), str ? str : "");
}

const char* WDL_String::get_filepart() const
{
  const char* s = Get();
  const char* slash = std::strrchr(s, '/');
  return slash ? slash + 1 : s;
}

const char* WDL_String::get_fileext() const
{
  const char* file = get_filepart();
  // Searching only the file part keeps a dot in a folder name from counting: "/a.b/c" gives "".
  // The result includes the dot.
  const char* dot = std::strrchr(file, '.');
  return dot ? dot : file + std::strlen(file);
}

void WDL_String::remove_fileext()
{
  const char* ext = get_fileext();
  if (*ext) mStr.resize(static_cast<size_t>(ext - Get()));
}

void WDL_String::remove_filepart(bool keepTrailingSlash)
{
  TrimToLength();
  const size_t slash = mStr.rfind('/');
  // "/a/b" becomes "/a/" or "/a" depending on keepTrailingSlash; text without a slash is all file
  // name and is cleared.
  if (slash == std::string::npos)
    mStr.clear();
  else
    mStr.resize(keepTrailingSlash ? slash + 1 : slash);
}

void WDL_String::remove_trailing_dirchars()
{
  // Trimmed first so that back() sees the last real character. "/a//" becomes "/a", while a lone
  // "/" stays.
  TrimToLength();
  while (mStr.size() > 1 && mStr.back() == '/') mStr.pop_back();
}
