#pragma once

// A Norvo instance whose editor opens and closes through the headless back end as the VST3 view
// does, with the build's fonts and pictures and the file dialogs and document opener answered by
// the test; and checks of controls by index.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <typeinfo>
#include <vector>

#include "IGraphicsHeadless.h"
#include "Norvo.h"
#include "TempDir.h"
#include "_Shared/Controls/IMessageboxControl.h"
#include "editor/EditorLayout.h"
#include "editor/EditorTags.h"
#include "plugin/NorvoTestSupport.h"

namespace editortest
{
using namespace iplug;
using namespace iplug::igraphics;
namespace fs = std::filesystem;

/** One folder with the fonts and the pictures, as the bundle's Resources folder holds them; a
 *  fresh folder per process (a name from the process id could meet a stale folder of an
 *  earlier process with links into a build that is gone), removed at exit. */
inline const std::string& ResourceFolder()
{
  static const TempDir dir;
  static const std::string folder = [] {
    for (const char* source : {NORVO_TEST_RESOURCE_DIR, NORVO_TEST_PICTURES_DIR})
      for (const auto& entry : fs::directory_iterator(source))
        if (entry.is_regular_file())
          fs::create_symlink(entry.path(), fs::path(dir.Path()) / entry.path().filename());
    return dir.Path();
  }();
  return folder;
}

struct MakerCall
{
  int width, height, fps;
  float scale;
};

class EditorLayoutTest : public SettingsFolderTest
{
protected:
  void SetUp() override
  {
    SettingsFolderTest::SetUp();
    mPlug = MakeInstance();
    EditorPlatform platform;
    platform.makeGraphics = [this](IEditorDelegate& dlg, int w, int h, int fps, float scale) -> IGraphics* {
      mMakerCalls.push_back({w, h, fps, scale});
      auto* pGraphics = new IGraphicsHeadless(dlg, w, h, fps, scale);
      pGraphics->SetResourcePath(ResourceFolder().c_str());
      return pGraphics;
    };
    platform.openDocument = [this](const char* path) {
      mOpenedDocuments.push_back(path);
      return true;
    };
    NorvoEditor::Install(*mPlug, platform);
  }

  void TearDown() override
  {
    CloseEditor();
    mPlug.reset();
    SettingsFolderTest::TearDown();
  }

  /** What the VST3 view does when a host attaches it. */
  IGraphicsHeadless& OpenEditor()
  {
    CloseEditor();
    mUI = dynamic_cast<IGraphicsHeadless*>(mPlug->mMakeGraphicsFunc());
    EXPECT_NE(mUI, nullptr);
    mUI->OpenWindowForDelegate();
    mPlug->mLayoutFunc(mUI);
    return *mUI;
  }

  void CloseEditor()
  {
    if (!mUI)
      return;
    mUI->CloseWindowForDelegate();
    delete mUI;
    mUI = nullptr;
  }

  /** Opens the main menu with a click on its icon and picks the item at the end of path. */
  void ChooseFromMainMenu(const std::vector<std::string>& path)
  {
    mUI->Click(988, 15);
    ASSERT_TRUE(mUI->HasOpenMenu());
    ASSERT_EQ(mUI->GetOpenMenu().pMenu, mPlug->mMainMenu);
    ASSERT_TRUE(mUI->ChooseMenuItem(path));
  }

  IMessageboxControl* MessageBox() const { return mPlug->mMessageBox; }

  std::unique_ptr<Norvo> mPlug;
  IGraphicsHeadless* mUI = nullptr;
  std::vector<MakerCall> mMakerCalls;
  std::vector<std::string> mOpenedDocuments;
};

template <class T>
inline bool Is(const IControl* pControl)
{
  return pControl && typeid(*pControl) == typeid(T);
}

struct Expected
{
  const std::type_info& type;
  IRECT bounds;
  int tag;
};

inline void ExpectControl(IGraphics& g, int idx, const Expected& want)
{
  SCOPED_TRACE("control " + std::to_string(idx));
  const IControl* pControl = g.GetControl(idx);
  ASSERT_NE(pControl, nullptr);
  EXPECT_EQ(typeid(*pControl).name(), std::string(want.type.name()));
  const IRECT& r = pControl->GetRECT();
  EXPECT_EQ(r.L, want.bounds.L);
  EXPECT_EQ(r.T, want.bounds.T);
  EXPECT_EQ(r.R, want.bounds.R);
  EXPECT_EQ(r.B, want.bounds.B);
  EXPECT_EQ(pControl->GetTag(), want.tag);
}
} // namespace editortest
