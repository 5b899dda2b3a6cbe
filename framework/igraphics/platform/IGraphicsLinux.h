#pragma once
// The X11 back end of the graphics context: a child window inside a host's window, on an X connection of its own.
// The host drives it from its main thread: ProcessEvents when the connection's descriptor is readable, OnFrame from
// a timer. Drawing goes into a backing image of the window's size; dirty regions are drawn there and then copied to
// the window, and exposures are repaired from it.

#include <functional>
#include <memory>
#include <string>

#include "FileDialog.h"
#include "IGraphics.h"
#include "PopupMenuWindow.h"

typedef struct _XDisplay Display;
union _XEvent;
typedef struct _cairo_surface cairo_surface_t;

namespace iplug {
namespace igraphics {

class IGraphicsLinux : public IGraphics
{
public:
  /** Asks the host for a window of w x h device pixels; the host answers by calling ApplyWindowSize (at once or
   *  later). */
  using ResizeRequestFunc = std::function<void(int w, int h)>;
  using FileDialogFunc = std::function<std::string(const FileDialogRequest& request)>;

  /** Longest interval between the presses of a double click, and how far apart they may be (device pixels). */
  static constexpr unsigned long kDoubleClickMs = 400;
  static constexpr int kDoubleClickDistance = 4;

  IGraphicsLinux(IEditorDelegate& dlg, int w, int h, int fps = 60, float scale = 1.f);
  ~IGraphicsLinux() override;

  /** Opens a connection to displayName (null: $DISPLAY) and a child window of parent, of the editor's size. False,
   *  with nothing left open, when there is no display or the parent does not exist. */
  bool OpenWindow(unsigned long parent, const char* displayName = nullptr);
  /** Closes open menus (as dismissed), the window and the connection. */
  void CloseWindow();
  bool IsWindowOpen() const { return mDisplay != nullptr; }
  unsigned long GetWindow() const { return mWindow; }
  Display* GetDisplay() const { return mDisplay; }
  /** The connection's file descriptor for the host's run loop, or -1. */
  int GetConnectionFD() const;

  /** Handles every X event that has arrived (window and menus). */
  void ProcessEvents();
  /** One frame: draws what is dirty and shows it. */
  void OnFrame();

  /** Size of the window in device pixels: the logical size times the total scale, rounded. */
  int DeviceWidth() const;
  int DeviceHeight() const;
  /** Makes the window DeviceWidth() x DeviceHeight(). */
  void ApplyWindowSize();
  void SetResizeRequestFunc(ResizeRequestFunc func) { mResizeRequest = std::move(func); }

  /** A navigation key from the host while a menu is open; returns whether it was used. */
  bool OnMenuKey(EMenuKey key);
  /** The menu being shown, or null. */
  const PopupMenuWindow* GetMenuWindow() const { return mMenuWindow.get(); }
  void SetPopupMenuStyle(const PopupMenuStyle& style) { mMenuStyle = style; }
  const PopupMenuStyle& GetPopupMenuStyle() const { return mMenuStyle; }

  /** Replaces the dialog programs (tests answer in place of a person). */
  void SetFileDialogFunc(FileDialogFunc func) { mFileDialogFunc = std::move(func); }
  bool PromptForFile(WDL_String& fileName, WDL_String& path, EFileAction action = EFileAction::Open,
                     const char* ext = "") override;

protected:
  void CreatePlatformPopupMenu(IPopupMenu& menu, const IRECT& anchor) override;
  void PlatformResize() override;

private:
  void HandleEvent(const _XEvent& event);
  void HandleButtonPress(const _XEvent& event);
  void HandleButtonRelease(const _XEvent& event);
  void HandleMotion(const _XEvent& event);
  void FinishMenuIfDone();
  void EnsureBacking();
  void ReleaseSurfaces();
  /** Copies the backing image's device rectangle to the window. */
  void Blit(int x, int y, int w, int h);
  IMouseMod ModFromState(unsigned int state, bool left, bool right) const;

  Display* mDisplay = nullptr;
  unsigned long mWindow = 0;
  void* mVisual = nullptr;
  int mDepth = 0;
  unsigned long mColormap = 0; // made here when the parent's visual does not fit, else 0
  void* mGC = nullptr;
  cairo_surface_t* mBacking = nullptr;
  bool mBackingDrawn = false;
  bool mWindowGone = false;
  int mWindowW = 0, mWindowH = 0;

  // Pointer state in logical coordinates; X server times of the last press.
  float mLastX = 0.f, mLastY = 0.f;
  unsigned long mLastPressTime = 0;
  int mLastPressX = -100000, mLastPressY = -100000;
  bool mDoubleClickArmed = false;
  unsigned long mLastEventTime = 0;
  bool mModal = false;

  std::unique_ptr<PopupMenuWindow> mMenuWindow;
  PopupMenuStyle mMenuStyle;
  ResizeRequestFunc mResizeRequest;
  FileDialogFunc mFileDialogFunc;
};

} // namespace igraphics
} // namespace iplug
