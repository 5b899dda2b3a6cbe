#pragma once

#include <string>
#include <string_view>

/**
 * Replaces a file as one step: the text goes into a hidden temporary file in
 * the target's folder (its name starts with "." so folder scans skip it), is
 * flushed to disk and only then renamed over the target. A reader therefore
 * sees either the old file or the whole new one, and a failed write leaves the
 * old file untouched. A replaced file keeps its permissions; one that may not be
 * written (read-only) is refused, not replaced.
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
