/*
 * Parses INI text afresh on each call and keeps nothing between calls. Both entry points load the
 * file through ReadLines and test a line with ParseSection before ParseKey, carrying an inSection
 * flag from header to header. The reader stops at the first match. The writer builds a second list
 * of lines beside the first, then compares the two to decide whether AtomicWriteFile is needed.
 */
#include "Profile.h"

#include "AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
std::string Trim(const std::string& s)
{
  // The set includes '\r' and '\n'. For "  ab " b is 2 and e is 3, so two characters are kept.
  const char* blanks = " \t\r\n";
  const size_t b = s.find_first_not_of(blanks);
  if (b == std::string::npos) return {};
  const size_t e = s.find_last_not_of(blanks);
  return s.substr(b, e - b + 1);
}

bool EqualNoCase(const std::string& a, const char* b)
{
  const size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
  {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    // Folding by hand keeps the match independent of the locale; bytes from 0x80 up must be
    // identical.
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool ReadLines(const char* file, std::vector<std::string>& lines)
{
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line))
  {
    // Line ends are dropped here, so CRLF and LF files parse alike and a rewrite ends each line
    // with "\n".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return true;
}

/** "[name]" (blanks allowed around) gives true and the trimmed name. */
bool ParseSection(const std::string& line, std::string& name)
{
  const std::string t = Trim(line);
  if (t.size() < 2 || t.front() != '[') return false;
  // The first ']' ends the name and the rest is ignored: "[a] ; note" gives "a".
  const size_t close = t.find(']');
  if (close == std::string::npos) return false;
  name = Trim(t.substr(1, close - 1));
  return true;
}

/** "key=value" gives true with the trimmed key and the raw value. */
bool ParseKey(const std::string& line, std::string& key, std::string& value)
{
  const std::string t = Trim(line);
  if (t.empty() || t[0] == ';' || t[0] == '#' || t[0] == '[') return false;
  // Splitting at the first '=' lets a value contain more of them: "a=b=c" gives key "a" and value
  // "b=c".
  const size_t eq = t.find('=');
  if (eq == std::string::npos) return false;
  key = Trim(t.substr(0, eq));
  value = t.substr(eq + 1);
  return true;
}

bool HasLineBreak(const char* s)
{
  // Null counts as having no line break, so the null key and null value that request a removal get
  // through.
  return s && std::strpbrk(s, "\r\n") != nullptr;
}

} // namespace

int GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* out,
                            int outSize, const char* file)
{
  std::string result = defaultValue ? defaultValue : "";
  std::vector<std::string> lines;
  if (section && key && file && ReadLines(file, lines))
  {
    bool inSection = false;
    for (const std::string& line : lines)
    {
      std::string name, k, v;
      if (ParseSection(line, name))
        inSection = EqualNoCase(name, section);
      else if (inSection && ParseKey(line, k, v) && EqualNoCase(k, key))
      {
        // Trimming comes before unquoting, so blanks inside the quotes survive. The size check
        // keeps a lone '"' from serving as both quotes.
        v = Trim(v);
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        result = v;
        break;
      }
    }
  }
  // Must precede the cast below, where an outSize of 0 would turn -1 into a huge size.
  if (!out || outSize <= 0) return 0;
  const size_t n = std::min(result.size(), static_cast<size_t>(outSize - 1));
  std::memcpy(out, result.data(), n);
  out[n] = '\0';
  return static_cast<int>(n);
}

bool WritePrivateProfileString(const char* section, const char* key, const char* value, const char* file)
{
  if (!section || !file || !*file || HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value))
    return false;
  // ParseSection would cut such a name at its first ']', so the section could not be found again.
  if (std::strchr(section, ']')) return false;
  if (key && (std::strchr(key, '=') || Trim(key).empty() || Trim(key)[0] == '[')) return false;

  std::vector<std::string> lines;
  struct stat st {};
  // A missing file starts empty; one that exists but cannot be read is left alone, since
  // replacing it would drop every other line.
  if (!ReadLines(file, lines) && stat(file, &st) == 0) return false;

  std::vector<std::string> outLines;
  outLines.reserve(lines.size() + 2);
  bool inSection = false;
  bool done = false;
  int lastSectionLine = -1; // index in outLines of the last non-blank line of our section

  // Call this with key and value both non-null; each use below checks that first.
  auto newLine = [&] { return std::string(Trim(key)) + "=" + value; };

  for (const std::string& line : lines)
  {
    std::string name, k, v;
    if (ParseSection(line, name))
    {
      if (inSection && !done && key && value)
      {
        // Leaving our section without a match: the key goes after its last non-blank line, ahead
        // of the blank lines that separate it from the next header. With "[a]", "x=1", ""
        // collected, lastSectionLine is 1 and the insert lands at index 2.
        outLines.insert(outLines.begin() + lastSectionLine + 1, newLine());
        done = true;
      }
      inSection = EqualNoCase(name, section);
      if (inSection && !key) continue; // removing the whole section
      outLines.push_back(line);
      if (inSection) lastSectionLine = static_cast<int>(outLines.size()) - 1;
      continue;
    }
    if (inSection)
    {
      if (!key) continue;
      if (!done && ParseKey(line, k, v) && EqualNoCase(k, Trim(key).c_str()))
      {
        // With a null value nothing is pushed, which removes the line.
        if (value) outLines.push_back(newLine());
        done = true;
        if (value) lastSectionLine = static_cast<int>(outLines.size()) - 1;
        continue;
      }
      outLines.push_back(line);
      if (!Trim(line).empty()) lastSectionLine = static_cast<int>(outLines.size()) - 1;
      continue;
    }
    outLines.push_back(line);
  }

  // Still pending here means that our section runs to the end of the file or does not exist.
  if (key && value && !done)
  {
    if (inSection)
      outLines.insert(outLines.begin() + lastSectionLine + 1, newLine());
    else
    {
      outLines.push_back(std::string("[") + section + "]");
      outLines.push_back(newLine());
    }
  }

  // Nothing changed: leave the file (and its time stamp) alone.
  if (outLines == lines && stat(file, &st) == 0) return true;
  std::string text;
  for (const std::string& line : outLines) text += line + "\n";
  return AtomicWriteFile(file, text);
}
