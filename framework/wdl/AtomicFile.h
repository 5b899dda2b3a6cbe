#pragma once

// Replacing a file in one step. Main thread only (file I/O).

#include <string>
#include <string_view>

/** Why AtomicWriteFile failed. */
struct AtomicWriteFailure
{
  /** The system's error code (errno) of the step that failed. */
  int error = 0;
  /** The file that was to be written, its links followed (the requested path when they could not be). */
  std::string target;
  /** The target itself refused the write (a read-only file), rather than its folder or the disk. */
  bool atTarget = false;
};

/** Writes contents to path, created or replaced: the text goes into a hidden temporary in the
    target's folder (".<name>.<pid>.<n>.tmp", which folder scans skip), is flushed to disk, renamed
    over the target, and the folder is flushed too, so that a power cut keeps either the old or the
    whole new file. A symbolic link is written through to the file it points at and stays a link.
    A replaced file keeps its permissions; one that may not be written (read-only) is refused.
    Before writing, temporaries of this naming that a killed write left in the folder (older than a
    minute, owned by this user) are removed. Returns false, with the target unchanged and no
    temporary left behind, when anything fails; failure (if given) then says why. */
bool AtomicWriteFile(const std::string& path, std::string_view contents, AtomicWriteFailure* failure = nullptr);

/** The folder part of path ("." when it has none, "/" for a file in the root). */
std::string FolderOfPath(const std::string& path);
