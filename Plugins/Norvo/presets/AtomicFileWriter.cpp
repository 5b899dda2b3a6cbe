/*
 * Passes a write on to AtomicWriteFile and, if it fails, turns the error code, the target and the
 * atTarget flag it reported into one sentence for the user. The cause is taken from that failure
 * record rather than from errno, which later calls could have overwritten.
 */
#include "presets/AtomicFileWriter.h"

#include <cerrno>
#include <cstring>

#include "AtomicFile.h"

std::string AtomicFileWriter::FolderOf(const std::string& path) { return FolderOfPath(path); }

bool AtomicFileWriter::Write(const std::string& path, std::string_view contents, std::string* whyNot)
{
  AtomicWriteFailure failure;
  if (AtomicWriteFile(path, contents, &failure))
    return true;
  // On success whyNot is left as it was, so the return value decides, not the text.
  if (whyNot)
    *whyNot = DescribeFailure(failure.error, failure.target, failure.atTarget);
  return false;
}

std::string AtomicFileWriter::DescribeFailure(int error, const std::string& target, bool atTarget)
{
  const auto quoted = [](const std::string& path) { return std::string("'").append(path).append("'"); };
  const std::string file = quoted(target);
  // Most causes concern the folder, so both names are prepared before the switch.
  const std::string folder = quoted(FolderOf(target));
  switch (error)
  {
  case EACCES:
  case EPERM:
    // The same code can come from the file or its folder; only atTarget tells which one to name.
    return atTarget ? "The file " + file + " is read-only."
                    : "The folder " + folder + " is read-only: there is no permission to write in it.";
  case EROFS:
    return "The folder " + folder + " lies on a read-only file system.";
  case ENOSPC:
    return "The disk that holds the folder " + folder + " is full.";
  case EDQUOT:
    return "The disk quota for the folder " + folder + " is used up.";
  case EFBIG:
    return "The file " + file + " would be larger than the system allows.";
  case ENOENT:
    return "The folder " + folder + " does not exist.";
  case ENOTDIR:
    return "A part of the folder path " + folder + " is a file, not a folder.";
  case EISDIR:
    return "A folder is in the way: " + file + " is a folder, not a file.";
  case ELOOP:
    return "The symbolic links at " + file + " lead round in a loop.";
  case ENAMETOOLONG:
    return "The name " + file + " is too long for the file system.";
  case EIO:
    return "The disk reported an error while " + file + " was written.";
  default:
    // Codes without their own sentence still keep the system's text, copied into a string at once.
    return "The system reported: " + std::string(std::strerror(error)) + " (" + file + ").";
  }
}
