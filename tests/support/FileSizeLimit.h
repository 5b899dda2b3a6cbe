#pragma once

// Makes every write beyond `bytes` fail with EFBIG while it lives, as a full
// disk would; works as root, where read-only folders do not stop writes.

#include <csignal>
#include <sys/resource.h>

class FileSizeLimit
{
public:
  explicit FileSizeLimit(rlim_t bytes)
  {
    mOldHandler = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &mOld);
    rlimit limited = mOld;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit()
  {
    setrlimit(RLIMIT_FSIZE, &mOld);
    std::signal(SIGXFSZ, mOldHandler);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
  rlimit mOld{};
  void (*mOldHandler)(int) = nullptr;
};
