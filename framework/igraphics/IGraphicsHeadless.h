#pragma once
// A back end without a window: draws into a cairo image surface, writes PNG files, and lets tests play the user:
// mouse events, choosing a popup menu item, answering the file dialog. It also lists the controls for inspection.

#include <string>
#include <vector>

#include "IGraphics.h"

typedef struct _cairo_surface cairo_surface_t;

namespace iplug {
namespace igraphics {

class IGraphicsHeadless : public IGraphics
{
public:
  /** A popup menu request the back end is holding open. */
  struct MenuRequest
  {
    IPopupMenu* pMenu = nullptr;
    IRECT anchor;
  };

  /** What the last file dialog was asked. */
  struct FileRequest
  {
    bool asked = false;
    EFileAction action = EFileAction::Open;
    std::string ext;
    std::string startFolder;
    std::string proposedName;
  };

  IGraphicsHeadless(IEditorDelegate& dlg, int w, int h, int fps = 60, float scale = 1.f);
  ~IGraphicsHeadless() override;

  // ---- Rendering -------------------------------------------------------------------------------------------------

  /** Clears the image (transparent) and draws every visible control. */
  void DrawAll();
  /** Draws the dirty region, if any; returns whether something was drawn. */
  bool DrawDirty();
  /** Writes the image as PNG; false when it cannot be written or nothing was drawn yet. */
  bool WritePNG(const char* path) const;
  /** Image size in device pixels (window size times screen scale). */
  int ImageWidth() const;
  int ImageHeight() const;
  /** The pixel under the logical point (x, y), unpremultiplied; transparent outside the image. */
  IColor GetPixel(float x, float y) const;
  /** The pixel at device coordinates. */
  IColor GetDevicePixel(int px, int py) const;

  // ---- The user --------------------------------------------------------------------------------------------------

  void MouseMove(float x, float y, const IMouseMod& mod = IMouseMod());
  void MouseDown(float x, float y, const IMouseMod& mod = IMouseMod(true));
  /** Moves with the button held from the last position to (x, y), in steps equal moves. */
  void MouseDrag(float x, float y, const IMouseMod& mod = IMouseMod(true), int steps = 1);
  void MouseUp(float x, float y, const IMouseMod& mod = IMouseMod(true));
  /** Down then up at one point. */
  void Click(float x, float y, const IMouseMod& mod = IMouseMod(true));
  /** What a window sees for a double click: down, up, the double click, up. */
  void DoubleClick(float x, float y, const IMouseMod& mod = IMouseMod(true));
  void Wheel(float x, float y, float d, const IMouseMod& mod = IMouseMod());
  /** The pointer leaves the window. */
  void MouseLeave();

  /** The menu being shown, if any. */
  bool HasOpenMenu() const { return mOpenMenu.pMenu != nullptr; }
  const MenuRequest& GetOpenMenu() const { return mOpenMenu; }
  /** Picks the item reached by following item texts from the open menu through its submenus. False (and the menu
   *  stays open) when the path leads nowhere or ends on an item that cannot be chosen. */
  bool ChooseMenuItem(const std::vector<std::string>& path);
  /** The same by item positions. */
  bool ChooseMenuItemAt(const std::vector<int>& path);
  /** Closes the open menu without a choice. */
  void DismissMenu();

  /** The next file dialogs return this full path ("" = cancel, the default). */
  void SetFileDialogAnswer(const std::string& path) { mFileAnswer = path; }
  /** The next file dialogs cannot be shown (as without a dialog program): they answer "" and false. */
  void SetFileDialogMissing(bool missing) { mFileDialogMissing = missing; }
  const FileRequest& GetLastFileRequest() const { return mLastFileRequest; }
  bool PromptForFile(WDL_String& fileName, WDL_String& path, EFileAction action = EFileAction::Open,
                     const char* ext = "") override;

  int NumPlatformResizes() const { return mNumPlatformResizes; }

  /** One line per control: index, class, rectangle, tag, parameter, hidden, disabled. */
  std::string DumpControls() const;

protected:
  void CreatePlatformPopupMenu(IPopupMenu& menu, const IRECT& anchor) override;
  void PlatformResize() override { mNumPlatformResizes++; }

private:
  void EnsureSurface();
  bool ChooseIn(IPopupMenu* pMenu, int idx);

  cairo_surface_t* mSurface = nullptr;
  cairo_t* mContext = nullptr;
  bool mDrawn = false;
  float mLastX = 0.f, mLastY = 0.f;
  MenuRequest mOpenMenu;
  std::string mFileAnswer;
  bool mFileDialogMissing = false;
  FileRequest mLastFileRequest;
  int mNumPlatformResizes = 0;
};

} // namespace igraphics
} // namespace iplug
