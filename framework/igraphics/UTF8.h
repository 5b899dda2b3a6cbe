#pragma once
// UTF-8 helpers: text reaches cairo only as well-formed UTF-8, and text is only ever cut between characters.

#include <cstddef>
#include <string>

namespace iplug {
namespace igraphics {

/** text with every malformed or overlong sequence, surrogate and code point above U+10FFFF replaced by U+FFFD. */
std::string SanitizeUTF8(const char* text);
/** Start of the character that ends before byte position pos (0 when pos is 0). */
size_t UTF8PrevCharStart(const char* text, size_t pos);
/** Removes the last character (all of its bytes) of text; nothing when it is empty. */
void UTF8PopBack(std::string& text);
/** Number of characters (code points) of well-formed text. */
size_t UTF8Length(const char* text);

} // namespace igraphics
} // namespace iplug
