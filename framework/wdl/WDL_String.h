#pragma once

#include <cstdarg>
#include <string>

// Growable text that never overflows. Get() is never null ("" when empty).
// Lengths are counted in bytes, excluding the terminating zero.
// Not thread-safe; allocates, so keep it off the audio thread.
class WDL_String
{
public:
  WDL_String() = default;
  explicit WDL_String(const char* str, int maxLen = -1) { Set(str, maxLen); }
  WDL_String(const WDL_String&) = default;
  WDL_String(WDL_String&&) noexcept = default;
  WDL_String& operator=(const WDL_String&) = default;
  WDL_String& operator=(WDL_String&&) noexcept = default;
  ~WDL_String() = default;

  /** Replaces the text with at most maxLen bytes of str (all of it when maxLen < 0); null clears. */
  void Set(const char* str, int maxLen = -1);
  /** Appends at most maxLen bytes of str (all of it when maxLen < 0); null appends nothing. */
  void Append(const char* str, int maxLen = -1);
  /** Inserts at most maxLen bytes of str at byte position pos (clamped into the text). */
  void Insert(const char* str, int pos, int maxLen = -1);
  /** Removes up to len bytes starting at pos; out-of-range parts are ignored. */
  void DeleteSub(int pos, int len);

  /** printf-style; the result is cut to at most maxLen bytes (maxLen <= 0 gives ""). */
  void SetFormatted(int maxLen, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
  /** printf-style append of at most maxLen bytes. */
  void AppendFormatted(int maxLen, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
  void SetFormattedV(int maxLen, const char* fmt, va_list args);
  void AppendFormattedV(int maxLen, const char* fmt, va_list args);

  /** Makes the buffer hold exactly len bytes plus a terminating zero; new bytes are zero.
      The buffer from Get() may then be written up to len bytes. */
  void SetLen(int len);

  const char* Get() const { return mStr.c_str(); }
  /** Writable buffer of GetCapacity() bytes plus the terminator (see SetLen). */
  char* Get() { return mStr.data(); }
  /** Length up to the first zero byte. */
  int GetLength() const;
  bool IsEmpty() const { return GetLength() == 0; }
  void Clear() { mStr.clear(); }

  // Path helpers ('/' separated).
  /** Pointer into Get() after the last '/' (the whole text when there is none). */
  const char* get_filepart() const;
  /** Pointer into Get() at the last '.' of the file part, or at the terminator when there is none. */
  const char* get_fileext() const;
  /** Removes the extension (the last '.' of the file part and what follows). */
  void remove_fileext();
  /** Removes the file part; keeps the '/' when keepTrailingSlash. */
  void remove_filepart(bool keepTrailingSlash = false);
  /** Removes trailing '/' characters (keeps a lone "/"). */
  void remove_trailing_dirchars();

  bool operator==(const WDL_String& other) const { return Compare(other.Get()) == 0; }
  bool operator!=(const WDL_String& other) const { return !(*this == other); }
  bool operator==(const char* other) const { return Compare(other) == 0; }
  /** strcmp-style comparison with str (null counts as ""). */
  int Compare(const char* str) const;

private:
  void TrimToLength();
  std::string mStr;
};
