#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "TempDir.h"
#include "presets/EnvelopePresetList.h"

TEST(EnvelopePresetList, ListsFilesOfTheFolderByTheNameRuleWithTheirPaths)
{
  TempDir dir;
  for (const char* f : {"Pluck.envelope", "Pluck.envelope.bak", "PLUCK.ENVELOPE", ".Hidden.envelope", "My env.envelope",
                        "Sub/Deep.envelope", "notes.txt"})
    dir.Write(f, "{}");
  std::filesystem::create_directory_symlink(dir / "Sub", dir / "Link.envelope");

  EnvelopePresetList list;
  list.Scan(dir.Path().c_str(), "envelope");
  std::vector<std::string> names;
  for (const auto& e : list.Entries())
    names.push_back(e.name);
  std::sort(names.begin(), names.end()); // the listing's own order is the file system's
  EXPECT_EQ(names, (std::vector<std::string>{"My env", "Pluck"}));

  const auto* pluck = list.Find("Pluck");
  ASSERT_NE(pluck, nullptr);
  EXPECT_EQ(pluck->path, dir / "Pluck.envelope");
  // Deep lies in a subfolder, which Scan does not enter, and pluck differs from the listed Pluck
  // in case.
  EXPECT_EQ(list.Find("Deep"), nullptr);
  EXPECT_EQ(list.Find("pluck"), nullptr);
  EXPECT_EQ(list.Find(nullptr), nullptr);

  // The list still holds two entries here, so the empty result shows that scanning a missing
  // folder drops the old ones.
  list.Scan((dir / "missing").c_str(), "envelope");
  EXPECT_TRUE(list.Entries().empty());
  list.Scan(nullptr, "envelope");
  EXPECT_TRUE(list.Entries().empty());
}

TEST(EnvelopePresetList, EntriesAreSortedByFileNameWithoutRegardToCase)
{
  // Made in an order that is neither sorted nor its reverse, so no listing order passes by luck.
  TempDir dir;
  for (const char* f : {"pad.envelope", "Zeta.envelope", "bass.envelope", "Alpha.envelope", "Pad 2.envelope",
                        "gamma.envelope", "Bass.envelope", "Beta.envelope", "10 Swell.envelope", "2 Swell.envelope"})
    dir.Write(f, "{}");

  EnvelopePresetList list;
  list.Scan(dir.Path().c_str(), "envelope");
  std::vector<std::string> names;
  for (const auto& e : list.Entries())
    names.push_back(e.name);
  // File names compare whole: "Pad 2.envelope" sorts before "pad.envelope" (a blank before the dot),
  // as in the preset tree; only case decides between "Bass" and "bass".
  EXPECT_EQ(names, (std::vector<std::string>{"10 Swell", "2 Swell", "Alpha", "Bass", "bass", "Beta", "gamma", "Pad 2",
                                             "pad", "Zeta"}));
}

TEST(EnvelopePresetList, SafeNames)
{
  for (const char* bad : {"", ".", "..", "a/b", "../x", "a\\b", "/abs"})
    EXPECT_FALSE(EnvelopePresetList::IsSafeName(bad)) << bad;
  EXPECT_FALSE(EnvelopePresetList::IsSafeName(nullptr));
  // Dots alone do not rule a name out: "...x" and "a.b" pass, whereas exactly "." or ".." does
  // not.
  for (const char* good : {"Pluck", "My env", "...x", "a.b"})
    EXPECT_TRUE(EnvelopePresetList::IsSafeName(good)) << good;
}
