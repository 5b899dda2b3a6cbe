#include "OpenDocument.h"

#include <sys/stat.h>

#include <string>

#include "ChildProcess.h"

namespace iplug {
namespace igraphics {

bool OpenDocument(const char* path)
{
  if (!path || !*path) return false;
  struct stat st{};
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // "--" is not understood by xdg-open; a name starting with '-' is passed as an absolute or ./ path instead.
  std::string arg = path;
  if (arg[0] == '-') arg = "./" + arg;
  return StartProgram({"xdg-open", arg});
}

} // namespace igraphics
} // namespace iplug
