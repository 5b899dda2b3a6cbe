#pragma once

#include <string>
#include <vector>

/**
 * The envelope presets of one folder, as the envelope menus list them: files
 * directly in the folder (no sub-folders) taken by the preset tree's name rule,
 * sorted as the tree sorts them: by file name, without regard to case. Each entry keeps the file's full
 * path, so that choosing an entry loads exactly the file that was listed.
 */
class EnvelopePresetList
{
public:
  struct Entry
  {
    std::string name; // menu text
    std::string path; // full path of the file
  };

  /** Replaces the entries by the files of folder; a missing folder gives none. */
  void Scan(const char* folder, const char* extension);

  const std::vector<Entry>& Entries() const { return mEntries; }
  /** The entry with exactly this text, or null. */
  const Entry* Find(const char* name) const;

  /** Whether name can be the text of an entry: not empty, no "/" or "\\", not "." or "..". */
  static bool IsSafeName(const char* name);

private:
  std::vector<Entry> mEntries;
};
