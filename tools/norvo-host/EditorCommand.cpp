// norvo-host editor: plays a Linux host's part for a plug-in's editor on an X display.
//
//   norvo-host editor BUNDLE [--scale F] [--audio] [--cycles N] [STEP]...
//
// The host makes a top-level window with a child window for the editor, hands the view a
// frame that answers the run loop, attaches it, and then runs the steps in order:
//   --run MS              dispatch the run loop for MS milliseconds
//   --shot FILE.png       screenshot of the host window (with any menu over it)
//   --move X,Y            pointer to window point X,Y (device pixels)
//   --click X,Y           left click there; --dblclick X,Y a double click; --rclick X,Y right
//   --drag X,Y,X2,Y2      press at X,Y, move to X2,Y2 in steps, release
//   --flick X,Y,X2,Y2,X3,Y3   press at X,Y; then, with no dispatch between them, move to X2,Y2,
//                         release and move on to X3,Y3, so that the editor finds all three queued
//   --press X,Y / --release   left button down at X,Y / up wherever the pointer is
//   --hold KEY / --unhold KEY   press / release a key (X keysym name, e.g. Shift_L)
//   --key KEY             press and release a key
//   --popup-click DX,DY   click at DX,DY inside the topmost menu window
//   --size                print the view's size
//   --check W,H           print what checkSizeConstraint makes of W x H
//   --reopen              remove the view and attach a new one
// --scale sets the host's content scale before attaching. --audio processes blocks on a
// second thread meanwhile, at the pace of real time, and prints the output's peak level over
// each step after the step's own lines ("level -12.3 dBFS", "level -inf dBFS" for silence).
// --cycles N first opens and closes the editor N times.
// Printed: "attached W H", "resize W H" per host resize, the steps' lines, then every edit the
// plug-in reported as "edit begin|perform|end ID VALUE" and "param ID VALUE" for each id.
// Exit code 3 when no display can be opened, 4 when the plug-in has no editor.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "EditorHost.h"
#include "HostPlugin.h"

namespace norvohost {

using namespace vst3;

namespace {

struct HostWindows {
  Display* display = nullptr;
  Window top = 0;
  Window parent = 0;
};

bool ParseInts(const char* text, int n, int* out)
{
  const char* p = text;
  for (int i = 0; i < n; ++i)
  {
    char* end = nullptr;
    out[i] = int(std::strtol(p, &end, 10));
    if (end == p || (i + 1 < n && *end != ','))
      return false;
    p = end + 1;
  }
  return true;
}

void ResizeHostWindows(HostWindows& w, int width, int height)
{
  XResizeWindow(w.display, w.top, unsigned(width), unsigned(height));
  XResizeWindow(w.display, w.parent, unsigned(width), unsigned(height));
  XSync(w.display, False);
}

void ToRoot(HostWindows& w, int x, int y, int& rx, int& ry)
{
  Window child = 0;
  XTranslateCoordinates(w.display, w.top, DefaultRootWindow(w.display), x, y, &rx, &ry, &child);
}

void MovePointer(HostWindows& w, int rx, int ry)
{
  XTestFakeMotionEvent(w.display, -1, rx, ry, CurrentTime);
  XFlush(w.display);
}

void Button(HostWindows& w, unsigned button, bool down)
{
  XTestFakeButtonEvent(w.display, button, down ? True : False, CurrentTime);
  XFlush(w.display);
}

bool Key(HostWindows& w, const char* name, bool down)
{
  const KeySym sym = XStringToKeysym(name);
  const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(w.display, sym);
  if (!code)
    return false;
  XTestFakeKeyEvent(w.display, code, down ? True : False, CurrentTime);
  XFlush(w.display);
  return true;
}

// The topmost viewable override-redirect child of the root: an open menu.
bool FindPopup(HostWindows& w, XWindowAttributes& found)
{
  Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(w.display, DefaultRootWindow(w.display), &root, &parent, &children, &n))
    return false;
  bool ok = false;
  for (unsigned i = n; i-- > 0 && !ok;)
  {
    XWindowAttributes a{};
    if (XGetWindowAttributes(w.display, children[i], &a) && a.override_redirect && a.map_state == IsViewable)
    {
      found = a;
      ok = true;
    }
  }
  if (children)
    XFree(children);
  return ok;
}

bool Screenshot(HostWindows& w, const char* path, int& width, int& height)
{
  XWindowAttributes a{};
  XGetWindowAttributes(w.display, w.top, &a);
  int rx = 0, ry = 0;
  ToRoot(w, 0, 0, rx, ry);
  width = a.width;
  height = a.height;
  // From the root, so that menus over the window are in the picture.
  XImage* img = XGetImage(w.display, DefaultRootWindow(w.display), rx, ry, unsigned(width), unsigned(height), AllPlanes,
                          ZPixmap);
  if (!img)
    return false;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < height; ++y)
  {
    auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
    for (int x = 0; x < width; ++x)
    {
      const unsigned long px = XGetPixel(img, x, y);
      auto channel = [&](unsigned long mask) {
        if (!mask)
          return 0u;
        int shift = 0;
        while (!((mask >> shift) & 1))
          ++shift;
        const unsigned long v = (px & mask) >> shift, max = mask >> shift;
        return unsigned(v * 255 / max);
      };
      row[x] = (channel(img->red_mask) << 16) | (channel(img->green_mask) << 8) | channel(img->blue_mask);
    }
  }
  cairo_surface_mark_dirty(s);
  const bool ok = cairo_surface_write_to_png(s, path) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(s);
  XDestroyImage(img);
  return ok;
}

constexpr int kBlock = 256;

// The highest absolute output sample since it was last taken; written by the audio thread.
class PeakMeter {
public:
  void Add(double sample)
  {
    const double a = std::fabs(sample);
    double seen = mPeak.load(std::memory_order_relaxed);
    while (a > seen && !mPeak.compare_exchange_weak(seen, a, std::memory_order_relaxed))
    {
    }
  }
  double Take() { return mPeak.exchange(0.0, std::memory_order_relaxed); }

private:
  std::atomic<double> mPeak{0.0};
};

void PrintLevel(double peak)
{
  if (peak > 0.0 && std::isfinite(peak))
    std::printf("level %.1f dBFS\n", 20.0 * std::log10(peak));
  else
    std::printf("level -inf dBFS\n");
  std::fflush(stdout);
}

class Session {
public:
  Session(HostPlugin& plug, HostWindows& windows, float scale)
  : mPlug(plug), mWindows(windows), mScale(scale),
    mFrame(mLoop, [this](int w, int h) {
      std::printf("resize %d %d\n", w, h);
      ResizeHostWindows(mWindows, w, h);
    })
  {
  }
  ~Session() { Close(); }

  // createView, then the editorhost sequence: getSize, setFrame, attached.
  int Open(bool quiet)
  {
    mView = mPlug.Controller()->createView(ViewType::kEditor);
    if (!mView)
      return 4;
    void* scaleSupport = nullptr;
    if (mScale != 1.f && mView->queryInterface(IPlugViewContentScaleSupport::iid.Data(), &scaleSupport) == kResultOk)
    {
      static_cast<IPlugViewContentScaleSupport*>(scaleSupport)->setContentScaleFactor(mScale);
      static_cast<IPlugViewContentScaleSupport*>(scaleSupport)->release();
    }
    ViewRect r;
    mView->getSize(&r);
    ResizeHostWindows(mWindows, r.getWidth(), r.getHeight());
    if (mView->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) != kResultTrue)
      return 4;
    mView->setFrame(&mFrame);
    if (mView->attached(reinterpret_cast<void*>(mWindows.parent), kPlatformTypeX11EmbedWindowID) != kResultOk)
      return 4;
    mView->getSize(&r);
    if (!quiet)
      std::printf("attached %d %d\n", r.getWidth(), r.getHeight());
    return 0;
  }

  void Close()
  {
    if (!mView)
      return;
    mView->setFrame(nullptr);
    mView->removed();
    mView->release();
    mView = nullptr;
  }

  RunLoop& Loop() { return mLoop; }
  IPlugView* View() { return mView; }

private:
  HostPlugin& mPlug;
  HostWindows& mWindows;
  float mScale;
  RunLoop mLoop;
  EditorFrame mFrame;
  IPlugView* mView = nullptr;
};

} // namespace

int EditorCommand(HostModule& module, int argc, char** argv)
{
  float scale = 1.f;
  bool audio = false;
  int cycles = 0;
  int first = 0;
  for (; first < argc; ++first)
  {
    const std::string a = argv[first];
    if (a == "--scale" && first + 1 < argc)
      scale = float(std::atof(argv[++first]));
    else if (a == "--audio")
      audio = true;
    else if (a == "--cycles" && first + 1 < argc)
      cycles = std::atoi(argv[++first]);
    else
      break;
  }

  HostWindows w;
  w.display = XOpenDisplay(nullptr);
  if (!w.display)
  {
    std::fprintf(stderr, "norvo-host: no X display\n");
    return 3;
  }
  const int screen = DefaultScreen(w.display);
  w.top = XCreateSimpleWindow(w.display, RootWindow(w.display, screen), 0, 0, 100, 100, 0, 0,
                              BlackPixel(w.display, screen));
  w.parent = XCreateSimpleWindow(w.display, w.top, 0, 0, 100, 100, 0, 0, BlackPixel(w.display, screen));
  XStoreName(w.display, w.top, "norvo-host editor");
  XMapWindow(w.display, w.parent);
  XMapWindow(w.display, w.top);
  XSync(w.display, False);

  HostPlugin plug;
  std::string error;
  int result = 0;
  if (!plug.Create(module, error) || !plug.Start(48000.0, kBlock, kSample32, error))
  {
    std::fprintf(stderr, "norvo-host: %s\n", error.c_str());
    XCloseDisplay(w.display);
    return 1;
  }

  std::atomic<bool> stop{false};
  PeakMeter meter;
  std::thread audioThread;
  if (audio)
    audioThread = std::thread([&] {
      // Paced like a sound card, so that a note held in the editor lasts as long as it would in a host.
      const auto period = std::chrono::duration<double>(kBlock / plug.SampleRate());
      auto due = std::chrono::steady_clock::now();
      while (!stop.load())
      {
        plug.Process(kBlock);
        for (int ch = 0; ch < 2; ++ch)
          for (int i = 0; i < kBlock; ++i)
            meter.Add(plug.Out(ch, i));
        due += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
        std::this_thread::sleep_until(due);
      }
    });

  for (int i = 0; i < cycles && result == 0; ++i)
  {
    Session s(plug, w, scale);
    result = s.Open(true);
    s.Loop().RunFor(20);
  }
  if (cycles > 0 && result == 0)
    std::printf("cycles %d\n", cycles);

  auto session = std::make_unique<Session>(plug, w, scale);
  if (result == 0)
    result = session->Open(false);
  auto pump = [&](int ms) { session->Loop().RunFor(ms); };
  // The pointer to the editor's point (x, y), without letting the editor see it yet.
  auto pointTo = [&](int x, int y) {
    int rx = 0, ry = 0;
    ToRoot(w, x, y, rx, ry);
    MovePointer(w, rx, ry);
  };
  if (result == 0)
    pump(100);

  if (audio)
    meter.Take(); // what sounded before the first step
  for (int i = first; i < argc && result == 0; ++i)
  {
    if (audio && i > first)
      PrintLevel(meter.Take());
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    int v[6] = {};
    if (a == "--run" && hasValue)
      pump(std::atoi(argv[++i]));
    else if (a == "--shot" && hasValue)
    {
      int sw = 0, sh = 0;
      const char* path = argv[++i];
      if (Screenshot(w, path, sw, sh))
        std::printf("shot %s %d %d\n", path, sw, sh);
      else
        result = 1;
    }
    else if ((a == "--move" || a == "--click" || a == "--dblclick" || a == "--rclick") && hasValue &&
             ParseInts(argv[i + 1], 2, v))
    {
      ++i;
      pointTo(v[0], v[1]);
      pump(30);
      const unsigned button = a == "--rclick" ? 3 : 1;
      const int clicks = a == "--move" ? 0 : a == "--dblclick" ? 2 : 1;
      for (int c = 0; c < clicks; ++c)
      {
        Button(w, button, true);
        pump(20);
        Button(w, button, false);
        pump(c + 1 < clicks ? 20 : 80);
      }
    }
    else if (a == "--press" && hasValue && ParseInts(argv[i + 1], 2, v))
    {
      ++i;
      pointTo(v[0], v[1]);
      pump(30);
      Button(w, 1, true);
      pump(80);
    }
    else if (a == "--release")
    {
      Button(w, 1, false);
      pump(80);
    }
    else if (a == "--drag" && hasValue && ParseInts(argv[i + 1], 4, v))
    {
      ++i;
      pointTo(v[0], v[1]);
      pump(30);
      Button(w, 1, true);
      pump(30);
      constexpr int kSteps = 10;
      for (int s = 1; s <= kSteps; ++s)
      {
        pointTo(v[0] + (v[2] - v[0]) * s / kSteps, v[1] + (v[3] - v[1]) * s / kSteps);
        pump(20);
      }
      Button(w, 1, false);
      pump(80);
    }
    else if (a == "--flick" && hasValue && ParseInts(argv[i + 1], 6, v))
    {
      ++i;
      pointTo(v[0], v[1]);
      pump(30);
      Button(w, 1, true);
      pump(30);
      pointTo(v[2], v[3]);
      Button(w, 1, false);
      pointTo(v[4], v[5]);
      XSync(w.display, False);
      pump(80);
    }
    else if ((a == "--hold" || a == "--unhold" || a == "--key") && hasValue)
    {
      const char* name = argv[++i];
      bool ok = true;
      if (a != "--unhold")
        ok = Key(w, name, true);
      if (ok && a != "--hold")
        ok = Key(w, name, false);
      if (!ok)
      {
        std::fprintf(stderr, "norvo-host: unknown key '%s'\n", name);
        result = 2;
      }
      pump(60);
    }
    else if (a == "--popup-click" && hasValue && ParseInts(argv[i + 1], 2, v))
    {
      ++i;
      XWindowAttributes popup{};
      if (!FindPopup(w, popup))
      {
        std::printf("popup none\n");
        continue;
      }
      std::printf("popup %d %d %d %d\n", popup.x, popup.y, popup.width, popup.height);
      MovePointer(w, popup.x + v[0], popup.y + v[1]);
      pump(40);
      Button(w, 1, true);
      pump(20);
      Button(w, 1, false);
      pump(80);
    }
    else if (a == "--size")
    {
      ViewRect r;
      session->View()->getSize(&r);
      std::printf("size %d %d\n", r.getWidth(), r.getHeight());
    }
    else if (a == "--check" && hasValue && ParseInts(argv[i + 1], 2, v))
    {
      ++i;
      ViewRect r{0, 0, v[0], v[1]};
      session->View()->checkSizeConstraint(&r);
      std::printf("constraint %d %d\n", r.getWidth(), r.getHeight());
    }
    else if (a == "--reopen")
    {
      session.reset();
      session = std::make_unique<Session>(plug, w, scale);
      result = session->Open(false);
      if (result == 0)
        pump(100);
    }
    else
    {
      std::fprintf(stderr, "norvo-host: bad editor step '%s'\n", a.c_str());
      result = 2;
    }
  }
  if (audio && result == 0 && first < argc)
    PrintLevel(meter.Take());
  session.reset();

  stop.store(true);
  if (audioThread.joinable())
    audioThread.join();

  std::map<ParamID, bool> touched;
  for (const auto& e : plug.Handler().TakeEdits())
  {
    const char* kind = e.kind == ComponentHandler::Edit::kBegin     ? "begin"
                       : e.kind == ComponentHandler::Edit::kPerform ? "perform"
                                                                    : "end";
    std::printf("edit %s %u %.6f\n", kind, e.id, e.value);
    touched[e.id] = true;
  }
  for (const auto& t : touched)
    std::printf("param %u %.6f\n", t.first, plug.Controller()->getParamNormalized(t.first));

  plug.Destroy();
  XDestroyWindow(w.display, w.top);
  XCloseDisplay(w.display);
  if (result == 4)
    std::fprintf(stderr, "norvo-host: the plug-in has no X11 editor\n");
  return result;
}

} // namespace norvohost
