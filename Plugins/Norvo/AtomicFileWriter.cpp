#include "AtomicFileWriter.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::atomic<unsigned> sTempCounter{0};
constexpr size_t kMaxTempBaseLength = 200;

bool WriteAll(int fd, std::string_view data)
{
  const char* p = data.data();
  size_t left = data.size();
  while (left > 0)
  {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0)
    {
      if (errno == EINTR)
        continue;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}
} // namespace

std::string AtomicFileWriter::FolderOf(const std::string& path)
{
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos)
    return ".";
  if (slash == 0)
    return "/";
  return path.substr(0, slash);
}

bool AtomicFileWriter::Write(const std::string& path, std::string_view contents)
{
  if (path.empty() || path.back() == '/')
    return false;

  const size_t slash = path.find_last_of('/');
  // Cut, so that the temporary's longer name stays within the file system's limit.
  const std::string base = (slash == std::string::npos ? path : path.substr(slash + 1)).substr(0, kMaxTempBaseLength);
  const std::string folder = FolderOf(path);

  // A file the user made read-only stays as it is, as an in-place write would leave it;
  // a replaced file keeps its permissions.
  struct stat old;
  const bool replaces = ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  if (replaces && ::access(path.c_str(), W_OK) != 0)
    return false;

  // A unique name per process and call, so two instances saving at once never
  // share a temporary. O_EXCL refuses to reuse (or follow a link at) a stale one.
  std::string tempPath;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt)
  {
    char suffix[48];
    std::snprintf(suffix, sizeof(suffix), ".%ld.%u.tmp", static_cast<long>(::getpid()), sTempCounter.fetch_add(1));
    tempPath = folder + "/." + base + suffix;
    fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST)
      return false;
  }
  if (fd < 0)
    return false;

  if (replaces)
    (void)::fchmod(fd, old.st_mode & 07777); // best effort: some file systems keep no permissions
  bool ok = WriteAll(fd, contents);
  ok = ok && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  ok = ok && ::rename(tempPath.c_str(), path.c_str()) == 0;
  if (!ok)
    ::unlink(tempPath.c_str());
  return ok;
}
