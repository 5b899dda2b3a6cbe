#include "IGraphicsLinux.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>
#include <fcntl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "ChildProcess.h"
#include "XImageBlit.h"

namespace iplug {
namespace igraphics {

namespace {

// Xlib reports protocol errors through one process-wide handler, whose default ends the process. The host's window
// can vanish before the editor is told (its own window with it), so errors on the editors' own connections are
// counted and dropped while every other connection's errors go on to the handler that was there before. Main
// thread only, like all X work here.
std::vector<Display*> gEditorDisplays;
XErrorHandler gPreviousHandler = nullptr;
bool gHandlerInstalled = false;
int gEditorErrors = 0;

int OnXError(Display* d, XErrorEvent* e)
{
  if (std::find(gEditorDisplays.begin(), gEditorDisplays.end(), d) != gEditorDisplays.end())
  {
    gEditorErrors++;
    return 0;
  }
  return gPreviousHandler ? gPreviousHandler(d, e) : 0;
}

void AddEditorDisplay(Display* d)
{
  if (!gHandlerInstalled)
  {
    gPreviousHandler = XSetErrorHandler(OnXError);
    gHandlerInstalled = true;
  }
  gEditorDisplays.push_back(d);
}

// After XCloseDisplay: errors that arrive while closing are still the editor's.
void RemoveEditorDisplay(Display* d)
{
  gEditorDisplays.erase(std::remove(gEditorDisplays.begin(), gEditorDisplays.end(), d), gEditorDisplays.end());
  if (!gEditorDisplays.empty() || !gHandlerInstalled) return;
  // Someone may have put a handler of their own over ours since: then theirs stays.
  const XErrorHandler current = XSetErrorHandler(gPreviousHandler);
  if (current != OnXError) XSetErrorHandler(current);
  gPreviousHandler = nullptr;
  gHandlerInstalled = false;
}

// Whether the requests made in its scope failed.
class XErrorTrap
{
public:
  explicit XErrorTrap(Display* d) : mDisplay(d)
  {
    XSync(mDisplay, False);
    gEditorErrors = 0;
  }
  bool Failed()
  {
    XSync(mDisplay, False);
    return gEditorErrors > 0;
  }

private:
  Display* mDisplay;
};

} // namespace

IGraphicsLinux::IGraphicsLinux(IEditorDelegate& dlg, int w, int h, int fps, float scale)
: IGraphics(dlg, w, h, fps, scale)
{
}

IGraphicsLinux::~IGraphicsLinux() { CloseWindow(); }

int IGraphicsLinux::DeviceWidth() const { return std::max(1, static_cast<int>(std::lround(Width() * GetTotalScale()))); }

int IGraphicsLinux::DeviceHeight() const
{
  return std::max(1, static_cast<int>(std::lround(Height() * GetTotalScale())));
}

int IGraphicsLinux::GetConnectionFD() const { return mDisplay ? ConnectionNumber(mDisplay) : -1; }

bool IGraphicsLinux::OpenWindow(unsigned long parent, const char* displayName)
{
  if (mDisplay || !parent) return false;
  Display* d = XOpenDisplay(displayName);
  if (!d) return false;
  AddEditorDisplay(d);
  auto fail = [d] {
    XCloseDisplay(d); // frees whatever the server made for this connection
    RemoveEditorDisplay(d);
    return false;
  };
  // Programs the editor starts (dialogs, the document opener) must not inherit the connection.
  fcntl(ConnectionNumber(d), F_SETFD, fcntl(ConnectionNumber(d), F_GETFD) | FD_CLOEXEC);

  XWindowAttributes pa{};
  bool parentExists = false;
  {
    XErrorTrap trap(d);
    parentExists = XGetWindowAttributes(d, parent, &pa) && !trap.Failed();
  }
  if (!parentExists) return fail();

  // The backing image is copied as it is: the window needs a visual that takes its pixels.
  void* visual = pa.visual;
  int depth = pa.depth;
  Colormap colormap = pa.colormap, ownColormap = 0;
  if (!VisualTakesRGB24(visual, depth))
  {
    if (!FindRGB24Visual(d, XScreenNumberOfScreen(pa.screen), visual, depth)) return fail();
    ownColormap = colormap = XCreateColormap(d, parent, static_cast<Visual*>(visual), AllocNone);
  }

  const int w = DeviceWidth(), h = DeviceHeight();
  XSetWindowAttributes attrs{};
  // No key events: they go on to the host's window (the host forwards what the editor needs).
  attrs.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask |
                     LeaveWindowMask | StructureNotifyMask;
  attrs.background_pixel = 0;
  attrs.border_pixel = 0;
  attrs.colormap = colormap;
  Window window = 0;
  {
    XErrorTrap trap(d);
    window = XCreateWindow(d, parent, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h), 0, depth,
                           InputOutput, static_cast<Visual*>(visual),
                           CWEventMask | CWBackPixel | CWBorderPixel | CWColormap, &attrs);
    if (trap.Failed()) window = 0;
  }
  if (!window) return fail();

  // Embedders that speak XEMBED map the client themselves when it says so.
  const Atom xembedInfo = XInternAtom(d, "_XEMBED_INFO", False);
  const long info[2] = {0, 1};
  XChangeProperty(d, window, xembedInfo, xembedInfo, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(info),
                  2);
  XMapWindow(d, window);
  XFlush(d);

  mDisplay = d;
  mWindow = window;
  mVisual = visual;
  mDepth = depth;
  mColormap = ownColormap;
  mGC = XCreateGC(d, window, 0, nullptr);
  mWindowW = w;
  mWindowH = h;
  EnsureBacking();
  return true;
}

void IGraphicsLinux::CloseWindow()
{
  if (!mDisplay) return;
  if (mMenuWindow)
  {
    mMenuWindow.reset();
    SetControlValueAfterPopupMenu(nullptr, -1);
  }
  ReleaseSurfaces();
  XFreeGC(mDisplay, static_cast<GC>(mGC));
  if (!mWindowGone) XDestroyWindow(mDisplay, mWindow);
  if (mColormap) XFreeColormap(mDisplay, mColormap);
  XCloseDisplay(mDisplay);
  RemoveEditorDisplay(mDisplay);
  mDisplay = nullptr;
  mWindowGone = false;
  mWindow = 0;
  mVisual = nullptr;
  mGC = nullptr;
  mColormap = 0;
}

void IGraphicsLinux::ReleaseSurfaces()
{
  if (mBacking) cairo_surface_destroy(mBacking);
  mBacking = nullptr;
  mBackingDrawn = false;
}

void IGraphicsLinux::EnsureBacking()
{
  const int w = DeviceWidth(), h = DeviceHeight();
  if (mBacking && cairo_image_surface_get_width(mBacking) == w && cairo_image_surface_get_height(mBacking) == h)
    return;
  if (mBacking) cairo_surface_destroy(mBacking);
  // The window has no alpha channel; neither does its copy.
  mBacking = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  mBackingDrawn = false;
}

void IGraphicsLinux::Blit(int x, int y, int w, int h)
{
  if (!mDisplay || !mBacking || mWindowGone) return;
  PutImageRect(mDisplay, mWindow, mGC, mVisual, mDepth, mBacking, x, y, w, h);
  XFlush(mDisplay);
}

void IGraphicsLinux::OnFrame()
{
  ReapFinishedPrograms();
  if (!mDisplay) return;
  EnsureBacking();
  const int w = DeviceWidth(), h = DeviceHeight();
  cairo_t* cr = cairo_create(mBacking);
  if (!mBackingDrawn)
  {
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    DrawAllControls(cr);
    cairo_destroy(cr);
    mBackingDrawn = true;
    Blit(0, 0, w, h);
    return;
  }
  IRECT region;
  if (!IsDirty(region))
  {
    cairo_destroy(cr);
    return;
  }
  // Snap the region outwards to whole device pixels, so that what is cleared is exactly what is redrawn.
  const float s = GetTotalScale();
  const int x0 = std::clamp(static_cast<int>(std::floor(region.L * s)), 0, w);
  const int y0 = std::clamp(static_cast<int>(std::floor(region.T * s)), 0, h);
  const int x1 = std::clamp(static_cast<int>(std::ceil(region.R * s)), 0, w);
  const int y1 = std::clamp(static_cast<int>(std::ceil(region.B * s)), 0, h);
  const IRECT snapped(x0 / s, y0 / s, x1 / s, y1 / s);
  cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_fill(cr);
  DrawRegion(cr, snapped);
  cairo_destroy(cr);
  Blit(x0, y0, x1 - x0, y1 - y0);
}

void IGraphicsLinux::ApplyWindowSize()
{
  if (!mDisplay) return;
  const int w = DeviceWidth(), h = DeviceHeight();
  if ((w != mWindowW || h != mWindowH) && !mWindowGone)
  {
    XResizeWindow(mDisplay, mWindow, static_cast<unsigned>(w), static_cast<unsigned>(h));
    mWindowW = w;
    mWindowH = h;
  }
  EnsureBacking();
  mBackingDrawn = false;
  OnFrame();
}

void IGraphicsLinux::PlatformResize()
{
  if (mResizeRequest)
    mResizeRequest(DeviceWidth(), DeviceHeight());
  else
    ApplyWindowSize();
}

void IGraphicsLinux::ProcessEvents()
{
  while (mDisplay && XPending(mDisplay) > 0)
  {
    XEvent e;
    XNextEvent(mDisplay, &e);
    HandleEvent(e);
  }
}

void IGraphicsLinux::HandleEvent(const XEvent& e)
{
  if (mMenuWindow && mMenuWindow->HandleEvent(e))
  {
    FinishMenuIfDone();
    return;
  }
  if (e.xany.window != mWindow) return;
  switch (e.type)
  {
    case Expose:
      if (mBackingDrawn)
        Blit(e.xexpose.x, e.xexpose.y, e.xexpose.width, e.xexpose.height);
      else
        OnFrame();
      break;
    case ButtonPress:
      if (!mModal) HandleButtonPress(e);
      break;
    case ButtonRelease:
      if (!mModal) HandleButtonRelease(e);
      break;
    case MotionNotify:
      if (!mModal) HandleMotion(e);
      break;
    case EnterNotify:
    case LeaveNotify:
      // Another grab took the pointer (or ours ended) with no release for us: the drag is over.
      if (e.xcrossing.mode == NotifyGrab || e.xcrossing.mode == NotifyUngrab) ReleaseMouseCapture();
      if (!mModal && e.type == LeaveNotify && e.xcrossing.mode == NotifyNormal) OnMouseOut();
      break;
    case UnmapNotify:
      // An unviewable window loses its pointer grab.
      if (e.xunmap.window == mWindow) ReleaseMouseCapture();
      break;
    case DestroyNotify:
      // The host destroyed its window, and ours with it, before removing the editor.
      if (e.xdestroywindow.window == mWindow)
      {
        mWindowGone = true;
        ReleaseMouseCapture();
      }
      break;
    default:
      break;
  }
}

IMouseMod IGraphicsLinux::ModFromState(unsigned int state, bool left, bool right) const
{
  return IMouseMod(left || (state & Button1Mask), right || (state & Button3Mask), (state & ShiftMask) != 0,
                   (state & ControlMask) != 0, (state & Mod1Mask) != 0);
}

void IGraphicsLinux::HandleButtonPress(const XEvent& e)
{
  const XButtonEvent& b = e.xbutton;
  mLastEventTime = b.time;
  const float s = GetTotalScale();
  const float x = b.x / s, y = b.y / s;
  if (b.button == Button4 || b.button == Button5)
  {
    OnMouseWheel(x, y, ModFromState(b.state, false, false), b.button == Button4 ? 1.f : -1.f);
    return;
  }
  if (b.button > Button3) return;
  const bool left = b.button == Button1;
  const IMouseMod mod = ModFromState(b.state, left, b.button == Button3);
  const bool isDouble = left && mDoubleClickArmed && b.time - mLastPressTime <= kDoubleClickMs &&
                        std::abs(b.x - mLastPressX) <= kDoubleClickDistance &&
                        std::abs(b.y - mLastPressY) <= kDoubleClickDistance;
  mLastX = x;
  mLastY = y;
  if (isDouble)
  {
    // A third press starts a new click.
    mDoubleClickArmed = false;
    OnMouseDblClick(x, y, mod);
  }
  else
  {
    mDoubleClickArmed = left;
    mLastPressTime = b.time;
    mLastPressX = b.x;
    mLastPressY = b.y;
    OnMouseDown(x, y, mod);
  }
  // A menu opened by this press holds the pointer from now on, so its control never sees the release.
  if (mMenuWindow)
  {
    mDoubleClickArmed = false;
    if (GetCapturedControl()) ReleaseMouseCapture();
  }
}

void IGraphicsLinux::HandleButtonRelease(const XEvent& e)
{
  const XButtonEvent& b = e.xbutton;
  mLastEventTime = b.time;
  if (b.button > Button3) return;
  const float s = GetTotalScale();
  mLastX = b.x / s;
  mLastY = b.y / s;
  OnMouseUp(mLastX, mLastY, ModFromState(b.state, b.button == Button1, b.button == Button3));
}

void IGraphicsLinux::HandleMotion(const XEvent& first)
{
  // Only the latest of the movements queued right behind this one matters; the deltas still add up. A movement
  // past a release or a press belongs to another gesture and must wait for its turn.
  // A press that became a drag is no click: the next press starts afresh, wherever it lands. Every movement counts,
  // the skipped ones too, so that a drag back to its start still disarms.
  auto disarmIfDragged = [this](const XMotionEvent& m) {
    if ((m.state & (Button1Mask | Button2Mask | Button3Mask)) &&
        (std::abs(m.x - mLastPressX) > kDoubleClickDistance || std::abs(m.y - mLastPressY) > kDoubleClickDistance))
      mDoubleClickArmed = false;
  };
  XEvent e = first;
  disarmIfDragged(e.xmotion);
  while (XEventsQueued(mDisplay, QueuedAfterReading) > 0)
  {
    XEvent next;
    XPeekEvent(mDisplay, &next);
    if (next.type != MotionNotify || next.xmotion.window != mWindow) break;
    XNextEvent(mDisplay, &e);
    disarmIfDragged(e.xmotion);
  }
  const XMotionEvent& m = e.xmotion;
  mLastEventTime = m.time;
  const float s = GetTotalScale();
  const float x = m.x / s, y = m.y / s;
  const IMouseMod mod = ModFromState(m.state, false, false);
  if (m.state & (Button1Mask | Button2Mask | Button3Mask))
  {
    OnMouseDrag(x, y, x - mLastX, y - mLastY, mod);
  }
  else
  {
    // No button is down any more, yet nothing was released here: the release went elsewhere.
    ReleaseMouseCapture();
    OnMouseOver(x, y, mod);
  }
  mLastX = x;
  mLastY = y;
}

void IGraphicsLinux::CreatePlatformPopupMenu(IPopupMenu& menu, const IRECT& anchor)
{
  mMenuWindow.reset();
  if (!mDisplay)
  {
    SetControlValueAfterPopupMenu(nullptr, -1);
    return;
  }
  const float s = GetTotalScale();
  const int ax = static_cast<int>(std::lround(anchor.L * s));
  const int ay = static_cast<int>(std::lround(anchor.B * s));
  int rootX = ax, rootY = ay, windowLeft = 0, windowTop = 0;
  Window child = 0;
  XTranslateCoordinates(mDisplay, mWindow, DefaultRootWindow(mDisplay), ax, ay, &rootX, &rootY, &child);
  XTranslateCoordinates(mDisplay, mWindow, DefaultRootWindow(mDisplay), 0, 0, &windowLeft, &windowTop, &child);
  mMenuWindow = std::make_unique<PopupMenuWindow>(mDisplay, s, mMenuStyle);
  mMenuWindow->SetFontPath(ResolveResourcePath(mMenuStyle.fontFile.c_str()));
  // A menu opened near the window's right edge stays over the window rather than hang past it (and off a screen
  // the window stands at the edge of).
  mMenuWindow->Open(menu, rootX, rootY, mLastEventTime, windowLeft, windowLeft + mWindowW);
  FinishMenuIfDone();
}

void IGraphicsLinux::FinishMenuIfDone()
{
  if (!mMenuWindow || !mMenuWindow->IsFinished()) return;
  IPopupMenu* pMenu = mMenuWindow->GetChosenMenu();
  const int idx = mMenuWindow->GetChosenIndex();
  // Gone before the menu function runs: it may open the next menu.
  mMenuWindow.reset();
  SetControlValueAfterPopupMenu(pMenu, idx);
}

bool IGraphicsLinux::OnMenuKey(EMenuKey key)
{
  if (!mMenuWindow) return false;
  const bool used = mMenuWindow->HandleKey(key);
  FinishMenuIfDone();
  return used;
}

bool IGraphicsLinux::PromptForFile(WDL_String& fileName, WDL_String& path, EFileAction action, const char* ext)
{
  FileDialogRequest request;
  request.action = action;
  request.ext = ext ? ext : "";
  if (!request.ext.empty() && request.ext[0] == '.') request.ext.erase(0, 1);
  request.folder = path.Get();
  request.proposedName = fileName.Get();

  std::string chosen;
  bool shown = true;
  if (mFileDialogFunc)
  {
    chosen = mFileDialogFunc(request);
  }
  else
  {
    // The dialog is modal: the editor keeps drawing and repairing exposures, but takes no input meanwhile.
    mModal = true;
    chosen = RunFileDialog(
      request,
      [this](const std::vector<std::string>& argv, std::string& out) {
        return RunProgram(argv, out, [this] {
          ProcessEvents();
          OnFrame();
        });
      },
      &shown);
    mModal = false;
  }
  fileName.Set(chosen.c_str());
  return shown;
}

} // namespace igraphics
} // namespace iplug
