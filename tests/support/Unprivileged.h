#pragma once

// File permissions do not bind the super-user, and the suite often runs as root (CI). Checks of
// read-only files and folders run through RunUnprivileged: in this process for a normal user,
// else in a child process that has given up root for the "nobody" user.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace test_support
{
constexpr uid_t kNobody = 65534;

/** Hands folder and everything below it to the user the check will run as. */
inline void GiveToCheckUser(const std::string& folder)
{
  if (::geteuid() != 0)
    return;
  namespace fs = std::filesystem;
  (void)::lchown(folder.c_str(), kNobody, kNobody);
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    (void)::lchown(it->path().c_str(), kNobody, kNobody);
}

/** Runs check as a user that file permissions bind; passes when it returns true. Give the files it
    touches to that user first (GiveToCheckUser). */
inline ::testing::AssertionResult RunUnprivileged(const std::function<bool()>& check)
{
  if (::geteuid() != 0)
    return check() ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "check failed";
  const pid_t pid = ::fork();
  if (pid < 0)
    return ::testing::AssertionFailure() << "fork failed";
  if (pid == 0)
  {
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
      ::_exit(3);
    ::_exit(check() ? 0 : 1);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
    return ::testing::AssertionFailure() << "the unprivileged check did not end normally";
  if (WEXITSTATUS(status) == 3)
    return ::testing::AssertionFailure() << "could not become an unprivileged user";
  return WEXITSTATUS(status) == 0 ? ::testing::AssertionSuccess()
                                  : ::testing::AssertionFailure() << "check failed as an unprivileged user";
}
} // namespace test_support
