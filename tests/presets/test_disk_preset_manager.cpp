/*
 * Checks how DiskPresetManager turns a folder tree into a flat list of presets, in which a
 * folder's subfolders come before its own files. Init does the scan and is called again after
 * files change; the constructor leaves the list empty. Items are then reached by index or looked
 * up by path, while mRoot gives access to the folder tree. The fixture tests share one sample
 * layout, and the edge tests build small trees or call the name and category rules directly.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TempDir.h"
#include "presets/DiskPresetManager.h"

using iplug::igraphics::DiskPresetDirectory;
using iplug::igraphics::DiskPresetItem;
using iplug::igraphics::DiskPresetManager;
namespace fs = std::filesystem;

namespace
{
// Goes by flat index, so comparing the result checks the order of the presets as well as their
// names.
std::vector<std::string> ItemNames(const DiskPresetManager& m)
{
  std::vector<std::string> names;
  for (int i = 0; i < m.NumPresetItems(); ++i)
    names.push_back(m.GetPresetItem(i)->mName.Get());
  return names;
}

std::vector<std::string> SubNames(const DiskPresetDirectory& d)
{
  std::vector<std::string> names;
  for (int i = 0; i < d.mSubDirectories.GetSize(); ++i)
    names.push_back(d.mSubDirectories.Get(i)->mName.Get());
  return names;
}

// GoogleTest makes a new fixture object for each test, so files that one test adds are not there
// in the next.
class PresetTree : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // Bass.preset and Bass.PRESET need a file system that tells case apart; elsewhere they would
    // be one file.
    mHome = mDir.MakeDir("Presets");
    for (const char* f : {"Bass.preset", "Bass.PRESET", "Bass.preset.bak", "x.preset.preset", "My preset.preset",
                          "Lead preset", "Xpreset", ".hidden.preset", ".Hidden/In.preset", "b/B1.preset",
                          "A/A2.preset", "A/a1.preset", "c/C.preset", "Pads/Warm/Soft.preset", "Pads/Pad.preset",
                          "preset", "Notes.txt"})
      mDir.Write("Presets/" + std::string(f), "{}");
    mDir.MakeDir("Presets/Empty");
    // Two folder links that the scan must not follow: one is named like a preset, the other leads
    // back to the home folder and could be descended without end.
    fs::create_directory_symlink(mHome + "/A", mHome + "/Link.preset");
    fs::create_directory_symlink(mHome, mHome + "/Loop");
  }

  TempDir mDir;
  std::string mHome;
};
} // namespace

TEST_F(PresetTree, OrdersFoldersBeforeFilesAndAppliesTheNameRule)
{
  DiskPresetManager m(mHome.c_str(), "preset", false);
  EXPECT_EQ(m.NumPresetItems(), 0); // the constructor does not scan
  m.Init();

  EXPECT_EQ(SubNames(*m.mRoot), (std::vector<std::string>{"A", "b", "c", "Empty", "Pads"}));
  // Sorting ignores case (a1 before A2), and folders go first at each level, so Pads/Warm/Soft
  // comes before Pads/Pad.
  EXPECT_EQ(ItemNames(m), (std::vector<std::string>{"a1", "A2", "B1", "C", "Soft", "Pad", "Bass", "Lead", "My preset",
                                                    "x.preset", "Xpreset"}));
  for (int i = 0; i < m.NumPresetItems(); ++i)
    EXPECT_EQ(m.GetPresetItem(i)->mIndex, i);

  EXPECT_EQ(std::string(m.mRoot->mName.Get()), mHome);
  const DiskPresetDirectory* empty = m.mRoot->mSubDirectories.Get(3);
  EXPECT_EQ(empty->mItems.GetSize(), 0);
  EXPECT_EQ(empty->mSubDirectories.GetSize(), 0);

  // Categories: the holding folder's name, empty in the home folder.
  EXPECT_STREQ(m.GetPresetItem(4)->mCategory.Get(), "Warm");
  EXPECT_STREQ(m.GetPresetItem(5)->mCategory.Get(), "Pads");
  EXPECT_STREQ(m.GetPresetItem(6)->mCategory.Get(), "");
  EXPECT_EQ(std::string(m.GetPresetItem(6)->mPath.Get()), mHome + "/Bass.preset");
}

TEST_F(PresetTree, RescanRebuildsAndFindsPathsExactly)
{
  DiskPresetManager m(mHome.c_str(), "preset", false);
  m.Init();
  const int n = m.NumPresetItems();
  mDir.Write("Presets/A/A0.preset", "{}");
  m.Init();
  EXPECT_EQ(m.NumPresetItems(), n + 1);
  EXPECT_STREQ(m.GetPresetItem(0)->mName.Get(), "A0");

  WDL_String exact((mHome + "/Pads/Warm/Soft.preset").c_str());
  // Soft was item 4 in the first scan; A0 now sorts to the front and moves it to 5. An index can
  // therefore change with the next Init.
  EXPECT_EQ(m.GetPresetIndexByPath(exact), 5);
  EXPECT_EQ(m.FindPresetIndexByPath(exact.Get()), 5);
  // Names that differ only by case are different files here.
  EXPECT_EQ(m.FindPresetIndexByPath((mHome + "/PADS/warm/SOFT.PRESET").c_str()), -1);
  mDir.Write("Presets/bass.preset", "{}");
  m.Init();
  const int upperBass = m.FindPresetIndexByPath((mHome + "/Bass.preset").c_str());
  const int lowerBass = m.FindPresetIndexByPath((mHome + "/bass.preset").c_str());
  ASSERT_GE(upperBass, 0);
  ASSERT_GE(lowerBass, 0);
  EXPECT_NE(upperBass, lowerBass);
  EXPECT_EQ(std::string(m.GetPresetItem(lowerBass)->mPath.Get()), mHome + "/bass.preset");
  EXPECT_EQ(std::string(m.GetPresetItem(upperBass)->mPath.Get()), mHome + "/Bass.preset");
  // On a miss this lookup returns 0, the same as for the first preset; FindPresetIndexByPath
  // returns -1 and so tells the two apart.
  EXPECT_EQ(m.GetPresetIndexByPath(WDL_String("/elsewhere/x.preset")), 0);
  EXPECT_EQ(m.FindPresetIndexByPath("/elsewhere/x.preset"), -1);
  EXPECT_EQ(m.GetPresetItem(-1), nullptr);
  EXPECT_EQ(m.GetPresetItem(m.NumPresetItems()), nullptr);
}

TEST_F(PresetTree, KeepExtensionKeepsWholeNames)
{
  DiskPresetManager m((mHome + "/A").c_str(), "preset", true);
  m.Init();
  EXPECT_EQ(ItemNames(m), (std::vector<std::string>{"a1.preset", "A2.preset"}));
}

TEST(PresetTreeEdges, MissingFolderAndNoExtensionGiveAnEmptyList)
{
  TempDir dir;
  DiskPresetManager missing((dir / "nothing").c_str(), "preset", false);
  missing.Init();
  EXPECT_EQ(missing.NumPresetItems(), 0);
  EXPECT_EQ(missing.GetPresetIndexByPath(WDL_String("x")), 0);

  dir.Write("a.preset", "{}");
  // A null extension matches nothing, even with a.preset in the folder.
  DiskPresetManager noExtension(dir.Path().c_str(), nullptr, false);
  noExtension.Init();
  EXPECT_EQ(noExtension.NumPresetItems(), 0);

  DiskPresetManager nullPath(nullptr, "preset", false);
  nullPath.Init();
  EXPECT_EQ(nullPath.NumPresetItems(), 0);
  EXPECT_STREQ(nullPath.mRoot->mName.Get(), "");
}

TEST(PresetTreeEdges, StopsAtTheDepthLimit)
{
  TempDir dir;
  std::string rel;
  for (int level = 1; level <= DiskPresetManager::kMaxScanDepth + 3; ++level)
  {
    rel += "d/";
    dir.Write(rel + "L" + std::to_string(level) + ".preset", "{}");
  }
  DiskPresetManager m(dir.Path().c_str(), "preset", false);
  m.Init();
  // Files lie at levels 1 to kMaxScanDepth + 3, and the deepest three are not listed. With a limit
  // of 4, seven files would give four items, L4 first because subfolders precede files.
  ASSERT_EQ(m.NumPresetItems(), DiskPresetManager::kMaxScanDepth);
  EXPECT_STREQ(m.GetPresetItem(0)->mName.Get(), ("L" + std::to_string(DiskPresetManager::kMaxScanDepth)).c_str());
}

TEST(PresetTreeEdges, NameRuleTable)
{
  // The extension must match exactly, case included, and a dot or space before it is cut off with
  // it: Lead preset gives Lead. With another character there the whole name stays, as in Xpreset.
  // Names that begin with a dot are refused.
  const struct
  {
    const char* file;
    bool taken;
    const char* name;
  } cases[] = {
    {"Bass.preset", true, "Bass"},
    {"My preset.preset", true, "My preset"},
    {"x.preset.preset", true, "x.preset"},
    {"Lead preset", true, "Lead"},
    {"Xpreset", true, "Xpreset"},
    {"ab.preset", true, "ab"},
    {"preset", false, ""},
    {".preset", false, ""},
    {".x.preset", false, ""},
    {"Bass.PRESET", false, ""},
    {"Bass.preset.bak", false, ""},
    {"", false, ""},
  };
  for (const auto& c : cases)
  {
    WDL_String name;
    EXPECT_EQ(DiskPresetManager::MatchFileName(c.file, "preset", false, name), c.taken) << c.file;
    if (c.taken)
    {
      EXPECT_STREQ(name.Get(), c.name) << c.file;
    }
  }
  WDL_String name;
  EXPECT_FALSE(DiskPresetManager::MatchFileName("a.preset", "", false, name));
  EXPECT_FALSE(DiskPresetManager::MatchFileName(nullptr, "preset", false, name));
}

TEST(PresetTreeEdges, CategoryFromPath)
{
  // The category is the part just before the last separator, slash or backslash:
  // /u/Presets/Pads/Warm/Soft.preset gives Warm. Without a separator the whole string comes back.
  const struct
  {
    const char* path;
    const char* category;
  } cases[] = {
    {"/u/Presets/Pads/Warm/Soft.preset", "Warm"},
    {"C:\\Presets\\Keys\\Rhodes.preset", "Keys"},
    {"Pads/Soft.preset", "Pads"},
    {"Soft.preset", "Soft.preset"},
    {"/Soft.preset", ""},
  };
  for (const auto& c : cases)
  {
    DiskPresetItem item("n", c.path);
    item.SetCategoryName();
    EXPECT_STREQ(item.mCategory.Get(), c.category) << c.path;
  }
}
