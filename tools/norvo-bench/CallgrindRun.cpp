/*
 * Gets an instruction count by building a shell command, running it under valgrind through
 * std::system and parsing the file callgrind leaves in a fresh temporary folder. The program path
 * and its arguments are quoted for the shell first. The folder is removed after a failed run too.
 */
#include "CallgrindRun.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
std::string Quote(const std::string& s)
{
  // A quote in the text closes the string, adds an escaped quote and reopens it: it's becomes
  // 'it'\''s'.
  std::string q = "'";
  for (char c : s)
    q += (c == '\'') ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// "summary:" (or "totals:") carries the first event, Ir, for the whole run.
std::optional<unsigned long long> ReadTotal(const std::filesystem::path& file)
{
  std::ifstream in(file);
  std::string line;
  std::optional<unsigned long long> total;
  while (std::getline(in, line))
  {
    for (const char* key : {"summary:", "totals:"})
    {
      // Matches only at the start of a line; the last match that parses wins.
      if (line.rfind(key, 0) == 0)
      {
        std::istringstream fields(line.substr(std::char_traits<char>::length(key)));
        unsigned long long ir = 0;
        if (fields >> ir)
          total = ir;
      }
    }
  }
  return total;
}
} // namespace

std::string SelfPath()
{
  std::error_code ec;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : path.string();
}

std::optional<unsigned long long> CallgrindInstructions(const std::string& program,
                                                        const std::vector<std::string>& args)
{
  char pattern[] = "/tmp/norvo-callgrind-XXXXXX";
  if (!mkdtemp(pattern))
    return std::nullopt;
  const std::filesystem::path folder = pattern;
  const std::filesystem::path out = folder / "callgrind.out";

  std::string command = "valgrind --tool=callgrind --callgrind-out-file=";
  command.append(Quote(out.string()));
  command.append(" ").append(Quote(program));
  for (const std::string& a : args)
    command.append(" ").append(Quote(a));
  command.append(" >/dev/null 2>&1");

  std::optional<unsigned long long> total;
  // A non-zero exit status, the program's own included, leaves the total empty.
  if (std::system(command.c_str()) == 0)
    total = ReadTotal(out);
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return total;
}
