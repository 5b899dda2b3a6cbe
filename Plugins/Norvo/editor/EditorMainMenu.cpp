// The main (cog) menu with its "UI Size" submenu, its handler and the user manual.

#include <sys/stat.h>

#include <string>

#include "Norvo.h"
#include "_Shared/Controls/IMessageboxControl.h"
#include "editor/EditorLayout.h"
#include "editor/EditorTags.h"

using namespace iplug;
using namespace iplug::igraphics;

namespace
{
// Makes the cog menu with its size submenu, acts on the chosen item and opens the manual.
// MakeMainMenus builds both menus into plug and gives them one function, which forwards to
// HandleMainMenu with the menu that was used. The handler tells items apart by tag, so the two
// menus need no code of their own. The size tables, the size tags and the item positions share one
// index, which links a click, a stored scale and the check mark.
constexpr float kUISizeScales[kNumUISizes] = {0.8f, 0.9f, 1.0f, 1.1f, 1.25f, 1.5f, 1.75f, 2.0f};
// Entry i belongs to kUISizeScales[i] and tag kMenuUISize80 + i: item 4 is "125%" and 1.25. A new
// size must go into both tables and keep the tags consecutive.
constexpr const char* kUISizeTexts[kNumUISizes] = {"80%", "90%", "100%", "110%", "125%", "150%", "175%", "200%"};
constexpr int kUISize100Item = kMenuUISize100 - kMenuUISize80;

// stat follows links, so a link to a regular file passes; a directory or a failed stat gives
// false.
bool IsRegularFile(const std::string& path)
{
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void ShowMessage(Norvo& plug, int type, const char* title, const std::string& text)
{
  if (plug.mShowMessage)
    plug.mShowMessage(type, title, text.c_str());
}
} // namespace

namespace NorvoEditor
{
int UISizeItemForScale(float scale)
{
  // The 100% entry is skipped because the fallback returns it anyway: 1.25 gives item 4, 1.3 gives
  // item 2.
  for (int i = 0; i < kNumUISizes; ++i)
    if (i != kUISize100Item && scale == kUISizeScales[i])
      return i;
  return kUISize100Item;
}

float UISizeScale(int item)
{
  return item >= 0 && item < kNumUISizes ? kUISizeScales[item] : 1.f;
}

void MakeMainMenus(Norvo& plug, IGraphics& g, const EditorPlatform& platform)
{
  delete plug.mMainMenu; // with the size menu of an earlier opening
  plug.mMainMenu = new IPopupMenu("", 0, false);
  // Owned by the main menu once added to it below; mUISizeMenu stays as a plain pointer for moving
  // the check mark.
  plug.mUISizeMenu = new IPopupMenu("", 0, false);
  IPopupMenu& main = *plug.mMainMenu;
  IPopupMenu& sizes = *plug.mUISizeMenu;

  Norvo* pPlug = &plug;
  IGraphics* pGraphics = &g;
  // platform is copied, so a later click doesn't depend on the caller's object; the graphics
  // pointer is good for this opening alone.
  main.SetFunction([pPlug, pGraphics, platform](IPopupMenu* pMenu) {
    HandleMainMenu(*pPlug, *pGraphics, pMenu, platform);
  });

  main.AddItem("Init Preset", kMenuInitPreset);
  main.AddItem("Import Sysex...", kMenuImportSysex);
  main.AddSeparator();
  main.AddItem("Save Preset...", kMenuSavePreset);
  main.AddSeparator();
  for (int i = 0; i < kNumUISizes; ++i)
    sizes.AddItem(kUISizeTexts[i], kMenuUISize80 + i, i == kUISize100Item ? IPopupMenu::Item::kChecked : 0);
  // Added after the main menu has its function, so that the size menu inherits it.
  main.AddItem("UI Size", plug.mUISizeMenu, -1);
  main.AddSeparator();
  main.AddItem("Toggle Keyboard", kMenuToggleKeyboard);
  main.AddSeparator();
  main.AddItem("User Manual", kMenuUserManual);

  sizes.CheckItemAlone(UISizeItemForScale(plug.mUIScale));
}

void HandleMainMenu(Norvo& plug, IGraphics& g, IPopupMenu* menu, const EditorPlatform& platform)
{
  const IPopupMenu::Item* pItem = menu ? menu->GetChosenItem() : nullptr;
  if (!pItem)
    return;
  const int tag = pItem->GetTag();
  switch (tag)
  {
  case kMenuInitPreset:
    plug.InitPreset();
    break;
  case kMenuRandomizePreset:
    plug.RandomizePreset();
    break;
  case kMenuImportSysex:
    plug.ImportSysex();
    break;
  case kMenuSavePreset:
    plug.SavePreset();
    break;
  case kMenuToggleKeyboard:
    plug.mShowKeyboard = !plug.mShowKeyboard;
    plug.SaveSettings();
    // Keeps the current draw scale; the height alone follows the keyboard strip.
    g.Resize(Norvo::kEditorWidth, EditorHeight(plug.mShowKeyboard), g.GetDrawScale(), true);
    break;
  case kMenuUserManual:
    OpenUserManual(plug, platform);
    break;
  default:
    if (tag >= kMenuUISize80 && tag <= kMenuUISize200)
    {
      const int item = tag - kMenuUISize80;
      const float scale = kUISizeScales[item];
      g.Resize(Norvo::kEditorWidth, EditorHeight(plug.mShowKeyboard), scale, true);
      plug.mUIScale = scale;
      if (plug.mUISizeMenu)
        plug.mUISizeMenu->CheckItemAlone(item);
    }
    break;
  }
  plug.SaveSettings();
}

void OpenUserManual(Norvo& plug, const EditorPlatform& platform)
{
  std::string path = plug.mSettingsPath.Get();
  // "/a/b" and "/a/b/" both lead to "/a/b/Norvo Manual.pdf"; an empty path gets no slash.
  if (!path.empty() && path.back() != '/')
    path += '/';
  path += kUserManualFile;
  if (!IsRegularFile(path))
  {
    ShowMessage(plug, kMessageboxWarning, "User Manual",
                "The user manual could not be found.\nIt was looked for at '" + path + "'.");
    return;
  }
  // The path goes to the opener as one argument; no shell sees it.
  if (!platform.openDocument || !platform.openDocument(path.c_str()))
    ShowMessage(plug, kMessageboxError, "User Manual",
                "The user manual '" + path + "' could not be opened.");
}
} // namespace NorvoEditor
