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
   *  the target unchanged and no temporary left behind, when anything fails. */
  static bool Write(const std::string& path, std::string_view contents);

  /** The folder part of `path` ("." when it has none). */
  static std::string FolderOf(const std::string& path);
};
