#pragma once

// A private Xvfb server for tests: it picks a free display number itself (-displayfd) and is
// stopped when the test program ends. The program holds a connection to it, and the server
// ends itself when that closes (-terminate), so that a crashed test leaves no server behind.
// Tests that need it exit with 77 (skipped) when Xvfb is not installed.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace editortest {

constexpr int kScreenW = 900, kScreenH = 700;
constexpr int kSkipped = 77;

/** A connection that keeps the server alive (XvfbDisplay.cpp, apart from Xlib's macros). */
void* HoldDisplay();
void ReleaseDisplay(void* display);

inline bool OnPath(const char* name)
{
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0)
      return true;
  return false;
}

/** Starts Xvfb with a screen of width x height and points DISPLAY at it; returns its process id, or -1. */
inline pid_t StartXvfb(int width = kScreenW, int height = kScreenH)
{
  int fds[2];
  if (pipe(fds) != 0)
    return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  std::vector<std::string> args{"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-terminate"};
  std::vector<char*> argv;
  for (auto& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (rc != 0)
  {
    close(fds[0]);
    return -1;
  }
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  char c = 0;
  while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
    number += c;
  close(fds[0]);
  if (number.empty())
  {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return -1;
  }
  setenv("DISPLAY", (":" + number).c_str(), 1);
  return pid;
}

/** Started with a held connection, or pid -1 and no connection. */
inline pid_t StartHeldXvfb(void*& held, int width = kScreenW, int height = kScreenH)
{
  const pid_t pid = StartXvfb(width, height);
  held = pid > 0 ? HoldDisplay() : nullptr;
  return pid;
}

inline void StopXvfb(pid_t pid, void* held = nullptr)
{
  ReleaseDisplay(held);
  if (pid <= 0)
    return;
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
}

class XvfbEnvironment : public ::testing::Environment {
public:
  XvfbEnvironment(int width = kScreenW, int height = kScreenH) : mWidth(width), mHeight(height) {}
  void SetUp() override
  {
    mPid = StartHeldXvfb(mHeld, mWidth, mHeight);
    ASSERT_GT(mPid, 0) << "Xvfb did not start";
    ASSERT_NE(mHeld, nullptr);
  }
  void TearDown() override
  {
    StopXvfb(mPid, mHeld);
    mPid = -1;
    mHeld = nullptr;
  }

private:
  int mWidth, mHeight;
  pid_t mPid = -1;
  void* mHeld = nullptr;
};

// main() of a test program that needs a display (of at least width x height).
inline int RunWithXvfb(int argc, char** argv, int width = kScreenW, int height = kScreenH)
{
  if (!OnPath("Xvfb"))
  {
    std::printf("Xvfb is not installed: skipped\n");
    return kSkipped;
  }
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new XvfbEnvironment(width, height));
  return RUN_ALL_TESTS();
}

} // namespace editortest
