/*
 * Forwards both static calls to free functions and returns their results unchanged, keeping no
 * state.
 */
#include "AtomicFileWriter.h"

#include "AtomicFile.h"

std::string AtomicFileWriter::FolderOf(const std::string& path) { return FolderOfPath(path); }

bool AtomicFileWriter::Write(const std::string& path, std::string_view contents)
{
  return AtomicWriteFile(path, contents);
}
