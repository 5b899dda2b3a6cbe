/*
 * Checks, repairs and measures UTF-8 text byte by byte. SanitizeUTF8 copies valid sequences and
 * replaces broken ones, while the other helpers find character boundaries by recognising
 * continuation bytes, whose top two bits are 10.
 */
#include "UTF8.h"

#include <cstdint>
#include <cstring>

namespace iplug {
namespace igraphics {

namespace {

const char kReplacement[] = "\xEF\xBF\xBD";

/** Length of the well-formed sequence at p (n bytes available), or 0. */
size_t ValidSequenceLength(const unsigned char* p, size_t n)
{
  const unsigned char c = p[0];
  if (c < 0x80) return 1;
  size_t len;
  uint32_t cp;
  if (c >= 0xC2 && c <= 0xDF) { len = 2; cp = c & 0x1F; }
  else if (c >= 0xE0 && c <= 0xEF) { len = 3; cp = c & 0x0F; }
  else if (c >= 0xF0 && c <= 0xF4) { len = 4; cp = c & 0x07; }
  else return 0;
  if (n < len) return 0;
  for (size_t i = 1; i < len; i++)
  {
    if ((p[i] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  // Rejects overlong forms and surrogates: ED A0 80 decodes to D800 and is refused.
  if (len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) return 0;
  if (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) return 0;
  return len;
}

} // namespace

std::string SanitizeUTF8(const char* text)
{
  std::string out;
  if (!text) return out;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  size_t n = std::strlen(text);
  out.reserve(n);
  size_t i = 0;
  while (i < n)
  {
    const size_t len = ValidSequenceLength(p + i, n - i);
    if (len == 0)
    {
      out += kReplacement;
      // The first bad byte is stepped over whatever it is, so the loop always advances. For 61 E2
      // 82 62 the output is a, one replacement, b.
      i++;
      // Skip the continuation bytes of the broken sequence so that it shows as one replacement.
      while (i < n && (p[i] & 0xC0) == 0x80) i++;
    }
    else
    {
      out.append(text + i, len);
      i += len;
    }
  }
  return out;
}

size_t UTF8PrevCharStart(const char* text, size_t pos)
{
  if (!text || pos == 0) return 0;
  // Steps back over at most three continuation bytes. In 61 C3 A9 with pos 3, it starts at A9,
  // moves to C3 and returns 1.
  size_t i = pos - 1;
  while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80 && pos - i < 4) i--;
  return i;
}

void UTF8PopBack(std::string& text)
{
  if (text.empty()) return;
  text.erase(UTF8PrevCharStart(text.c_str(), text.size()));
}

size_t UTF8Length(const char* text)
{
  if (!text) return 0;
  size_t count = 0;
  for (const char* p = text; *p; p++)
    if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80) count++;
  return count;
}

} // namespace igraphics
} // namespace iplug
