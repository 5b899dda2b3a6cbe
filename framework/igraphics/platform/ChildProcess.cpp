#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

extern char** environ;

namespace iplug {
namespace igraphics {

namespace {

std::mutex& StartedMutex()
{
  static std::mutex m;
  return m;
}

std::vector<pid_t>& StartedPrograms()
{
  static std::vector<pid_t> pids;
  return pids;
}

// Array of C strings for posix_spawnp; points into argv, which must outlive it.
std::vector<char*> MakeArgv(const std::vector<std::string>& argv)
{
  std::vector<char*> out;
  out.reserve(argv.size() + 1);
  for (const auto& a : argv) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

// Spawns with stdin (and stderr) on /dev/null and stdout on stdoutFd, or on /dev/null when stdoutFd < 0.
pid_t Spawn(const std::vector<std::string>& argv, int stdoutFd)
{
  if (argv.empty() || argv[0].empty()) return -1;
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (stdoutFd >= 0)
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
  else
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

  // The child starts with default signal handling and no blocked signals, whatever the host set up.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> args = MakeArgv(argv);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

int ExitCodeOf(int status)
{
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return kProgramNotStarted;
}

} // namespace

int RunProgram(const std::vector<std::string>& argv, std::string& out, const std::function<void()>& whileWaiting)
{
  out.clear();
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return kProgramNotStarted;
  const pid_t pid = Spawn(argv, fds[1]);
  close(fds[1]);
  if (pid < 0)
  {
    close(fds[0]);
    return kProgramNotStarted;
  }

  char buf[4096];
  bool open = true;
  while (open)
  {
    pollfd p{fds[0], POLLIN, 0};
    const int n = poll(&p, 1, 16);
    if (n < 0 && errno != EINTR) break;
    if (n > 0)
    {
      const ssize_t got = read(fds[0], buf, sizeof buf);
      if (got > 0)
        out.append(buf, static_cast<size_t>(got));
      else if (got == 0 || (errno != EINTR && errno != EAGAIN))
        open = false;
    }
    if (open && whileWaiting) whileWaiting();
  }
  close(fds[0]);

  int status = 0;
  // The program may close its output before it ends.
  for (;;)
  {
    const pid_t r = waitpid(pid, &status, whileWaiting ? WNOHANG : 0);
    if (r == pid) break;
    // A host that reaps every child itself leaves no status: what the program printed is its answer.
    if (r < 0 && errno == ECHILD) return out.empty() ? 1 : 0;
    if (r < 0 && errno != EINTR) return kProgramNotStarted;
    if (r == 0)
    {
      whileWaiting();
      usleep(16000);
    }
  }
  // posix_spawnp reports a failed exec as exit code 127 from the child.
  return ExitCodeOf(status);
}

bool StartProgram(const std::vector<std::string>& argv)
{
  ReapFinishedPrograms();
  const pid_t pid = Spawn(argv, -1);
  if (pid < 0) return false;
  std::lock_guard lock(StartedMutex());
  StartedPrograms().push_back(pid);
  return true;
}

int ReapFinishedPrograms()
{
  std::lock_guard lock(StartedMutex());
  auto& pids = StartedPrograms();
  for (size_t i = 0; i < pids.size();)
  {
    int status = 0;
    const pid_t r = waitpid(pids[i], &status, WNOHANG);
    if (r == pids[i] || (r < 0 && errno == ECHILD))
      pids.erase(pids.begin() + static_cast<std::ptrdiff_t>(i));
    else
      i++;
  }
  return static_cast<int>(pids.size());
}

} // namespace igraphics
} // namespace iplug
