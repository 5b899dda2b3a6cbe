#pragma once
// Starting helper programs (dialogs, the document opener) without a shell: the program is looked up in PATH by
// posix_spawnp and gets its arguments as an array, so no path or name is ever parsed as a command line.

#include <functional>
#include <string>
#include <vector>

namespace iplug {
namespace igraphics {

/** Exit code of a program that could not be started at all (not installed, not executable). */
constexpr int kProgramNotStarted = -1;

/** Runs argv[0] with argv, stdin and stderr on /dev/null, and waits for it. Its standard output is returned in out.
 *  whileWaiting (if set) runs about every 16 ms until the program ends, so that a caller can keep its windows
 *  alive. Returns the exit code, kProgramNotStarted when it could not be started, or 128 + signal when killed. */
int RunProgram(const std::vector<std::string>& argv, std::string& out,
               const std::function<void()>& whileWaiting = nullptr);

/** Starts argv[0] with argv and does not wait; the child is reaped later by ReapFinishedPrograms (every start does
 *  it too). Returns whether it started. */
bool StartProgram(const std::vector<std::string>& argv);

/** Collects the exit status of programs from StartProgram that have ended, so that none stays a zombie. Returns how
 *  many of them are still running. */
int ReapFinishedPrograms();

} // namespace igraphics
} // namespace iplug
