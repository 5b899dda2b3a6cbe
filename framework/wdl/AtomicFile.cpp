#include "AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace
{
std::atomic<unsigned> sTempCounter{0};
// The temporary's name adds about 30 bytes; cutting the base keeps it within NAME_MAX.
constexpr size_t kMaxTempBaseLength = 200;
constexpr int kMaxLinkHops = 40;
constexpr time_t kStaleSeconds = 60;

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

std::string BaseOf(const std::string& path)
{
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

/** The file a chain of symbolic links ends at (which need not exist yet); path itself when it is
    no link. Empty, with errno set, when the chain is too long or a link cannot be read. */
std::string FollowLinks(std::string path)
{
  for (int hop = 0; hop < kMaxLinkHops; ++hop)
  {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
      return path;
    char target[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof(target) - 1);
    if (n <= 0)
    {
      if (n == 0)
        errno = ENOENT;
      return {};
    }
    target[n] = '\0';
    path = target[0] == '/' ? std::string(target) : FolderOfPath(path) + "/" + target;
  }
  errno = ELOOP;
  return {};
}

/** Records why a write failed; always false, for the caller to return. */
bool Fail(AtomicWriteFailure* failure, int error, const std::string& target, bool atTarget = false)
{
  if (failure)
  {
    failure->error = error;
    failure->target = target;
    failure->atTarget = atTarget;
  }
  return false;
}

bool AllDigits(const char* begin, const char* end)
{
  if (begin == end)
    return false;
  for (const char* p = begin; p < end; ++p)
    if (*p < '0' || *p > '9')
      return false;
  return true;
}

/** ".<anything>.<digits>.<digits>.tmp": the temporaries this writer makes. */
bool IsOurTemporary(const char* name)
{
  const size_t len = std::strlen(name);
  if (name[0] != '.' || len < 9 || std::strcmp(name + len - 4, ".tmp") != 0)
    return false;
  const char* end = name + len - 4;
  const char* dot = end;
  while (dot > name && dot[-1] != '.')
    --dot;
  if (dot <= name + 1 || !AllDigits(dot, end))
    return false;
  const char* end2 = dot - 1;
  const char* dot2 = end2;
  while (dot2 > name && dot2[-1] != '.')
    --dot2;
  return dot2 > name + 1 && AllDigits(dot2, end2);
}

void RemoveStaleTemporaries(const std::string& folder)
{
  DIR* dir = ::opendir(folder.c_str());
  if (!dir)
    return;
  const time_t now = std::time(nullptr);
  while (const dirent* entry = ::readdir(dir))
  {
    if (!IsOurTemporary(entry->d_name))
      continue;
    const std::string path = folder + "/" + entry->d_name;
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        st.st_mtime + kStaleSeconds < now)
      ::unlink(path.c_str());
  }
  ::closedir(dir);
}

void SyncFolder(const std::string& folder)
{
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return;
  (void)::fsync(fd); // best effort: the rename itself has succeeded
  ::close(fd);
}
} // namespace

std::string FolderOfPath(const std::string& path)
{
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos)
    return ".";
  if (slash == 0)
    return "/";
  return path.substr(0, slash);
}

bool AtomicWriteFile(const std::string& requested, std::string_view contents, AtomicWriteFailure* failure)
{
  if (requested.empty())
    return Fail(failure, ENOENT, requested);
  if (requested.back() == '/')
    return Fail(failure, EISDIR, requested);
  const std::string path = FollowLinks(requested);
  if (path.empty())
    return Fail(failure, errno, requested);

  const std::string base = BaseOf(path).substr(0, kMaxTempBaseLength);
  const std::string folder = FolderOfPath(path);

  // A file the user made read-only stays as it is, as an in-place write would leave it.
  struct stat old;
  const bool replaces = ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  if (replaces && ::access(path.c_str(), W_OK) != 0)
    return Fail(failure, errno, path, true);

  RemoveStaleTemporaries(folder);

  // A unique name per process and call, so two instances saving at once never share a
  // temporary. O_EXCL refuses to reuse (or follow a link at) a stale one.
  std::string tempPath;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt)
  {
    char suffix[48];
    std::snprintf(suffix, sizeof(suffix), ".%ld.%u.tmp", static_cast<long>(::getpid()), sTempCounter.fetch_add(1));
    tempPath = folder + "/." + base + suffix;
    fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST)
      return Fail(failure, errno, path);
  }
  if (fd < 0)
    return Fail(failure, EEXIST, path);

  if (replaces)
    (void)::fchmod(fd, old.st_mode & 07777); // best effort: some file systems keep no permissions
  // The first failing step's code is the one that tells why.
  int error = 0;
  if (!WriteAll(fd, contents) || ::fsync(fd) != 0)
    error = errno;
  if (::close(fd) != 0 && error == 0)
    error = errno;
  if (error == 0 && ::rename(tempPath.c_str(), path.c_str()) != 0)
    error = errno;
  if (error != 0)
  {
    ::unlink(tempPath.c_str());
    return Fail(failure, error, path);
  }
  SyncFolder(folder);
  return true;
}
