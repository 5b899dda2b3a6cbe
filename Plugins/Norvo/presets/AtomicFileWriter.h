#pragma once

#include <string>
#include <string_view>

/**
 * Replaces a file as one step (see AtomicWriteFile): a reader sees either the
 * old file or the whole new one, a failed write leaves the old file untouched,
 * a read-only file is refused and a symbolic link is written through.
 */
class AtomicFileWriter
{
public:
  /** Writes `contents` to `path` (created or replaced). Returns false, with
   *  the target unchanged and no temporary left behind, when anything fails;
   *  `whyNot` (if given) then gets the cause as a sentence for the user. */
  static bool Write(const std::string& path, std::string_view contents, std::string* whyNot = nullptr);

  /** The sentence that names the cause of a failed write of `target`: the
   *  system's error code, and whether the target itself refused the write
   *  (a read-only file) rather than its folder or the disk. */
  static std::string DescribeFailure(int error, const std::string& target, bool atTarget);

  /** The folder part of `path` ("." when it has none). */
  static std::string FolderOf(const std::string& path);
};
