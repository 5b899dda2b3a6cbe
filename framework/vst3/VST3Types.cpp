/*
 * Converts text between UTF-8 and zero-terminated UTF-16 and fills fixed 8-bit fields. Each
 * function returns at once for a null destination or a capacity below 1, treats a null source as
 * empty text and otherwise ends its output with a zero.
 */
#include "VST3Types.h"

namespace vst3 {

void CopyToUTF16(char16* dst, const char* src, int capacity)
{
  if (!dst || capacity <= 0)
    return;
  int n = 0;
  const auto* s = reinterpret_cast<const unsigned char*>(src ? src : "");
  while (*s && n < capacity - 1)
  {
    uint32 c = *s++;
    int extra = 0;
    if (c >= 0xF0) { c &= 0x07; extra = 3; }
    else if (c >= 0xE0) { c &= 0x0F; extra = 2; }
    else if (c >= 0xC0) { c &= 0x1F; extra = 1; }
    else if (c >= 0x80) { c = 0xFFFD; } // stray continuation byte
    for (; extra > 0; --extra)
    {
      // The terminating zero fails this test too, so a cut-off sequence never reads past the end;
      // the byte that failed is left for the next round. C3 A9 passes: (3 << 6) | 0x29 gives 0xE9.
      if ((*s & 0xC0) != 0x80) { c = 0xFFFD; break; }
      c = (c << 6) | (*s++ & 0x3F);
    }
    if (c > 0xFFFF || (c >= 0xD800 && c <= 0xDFFF))
      c = 0xFFFD;
    dst[n++] = static_cast<char16>(c);
  }
  dst[n] = 0;
}

void CopyFromUTF16(char* dst, const char16* src, int capacity)
{
  if (!dst || capacity <= 0)
    return;
  int n = 0;
  for (int i = 0; src && src[i]; ++i)
  {
    uint32 c = src[i];
    if (c >= 0xD800 && c <= 0xDBFF && src[i + 1] >= 0xDC00 && src[i + 1] <= 0xDFFF)
    {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (src[i + 1] - 0xDC00);
      ++i;
    }
    char buf[4];
    int len;
    if (c < 0x80) { buf[0] = char(c); len = 1; }
    else if (c < 0x800) { buf[0] = char(0xC0 | (c >> 6)); buf[1] = char(0x80 | (c & 0x3F)); len = 2; }
    else if (c < 0x10000)
    {
      buf[0] = char(0xE0 | (c >> 12)); buf[1] = char(0x80 | ((c >> 6) & 0x3F)); buf[2] = char(0x80 | (c & 0x3F));
      len = 3;
    }
    else
    {
      buf[0] = char(0xF0 | (c >> 18)); buf[1] = char(0x80 | ((c >> 12) & 0x3F));
      buf[2] = char(0x80 | ((c >> 6) & 0x3F)); buf[3] = char(0x80 | (c & 0x3F));
      len = 4;
    }
    if (n + len > capacity - 1)
      break; // never split a character
    std::memcpy(dst + n, buf, len);
    n += len;
  }
  dst[n] = 0;
}

void CopyToField(char* dst, const char* src, int capacity)
{
  if (!dst || capacity <= 0)
    return;
  // strncpy below leaves the last byte alone, so this zero ends a field that is full.
  std::memset(dst, 0, capacity);
  if (src)
    std::strncpy(dst, src, capacity - 1);
}

} // namespace vst3
