/*
 * Matches X visuals to cairo's RGB24 pixel layout, so that image rectangles can go to a window
 * without conversion. FindRGB24Visual yields a visual and depth that pass VisualTakesRGB24.
 * PutImageRect takes such a pair on trust and does not test the masks again.
 */
#include "XImageBlit.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>

#include <algorithm>

namespace iplug {
namespace igraphics {

bool VisualTakesRGB24(const void* visual, int depth)
{
  const auto* v = static_cast<const Visual*>(visual);
  return v && (depth == 24 || depth == 32) && v->red_mask == 0xFF0000 && v->green_mask == 0x00FF00 &&
         v->blue_mask == 0x0000FF;
}

bool FindRGB24Visual(Display* display, int screen, void*& visual, int& depth)
{
  if (VisualTakesRGB24(DefaultVisual(display, screen), DefaultDepth(display, screen)))
  {
    visual = DefaultVisual(display, screen);
    depth = DefaultDepth(display, screen);
    return true;
  }
  XVisualInfo info{};
  // XMatchVisualInfo compares only depth and class, so the channel masks still need testing. On
  // failure visual and depth keep their old values.
  if (!XMatchVisualInfo(display, screen, 24, TrueColor, &info) || !VisualTakesRGB24(info.visual, 24)) return false;
  visual = info.visual;
  depth = 24;
  return true;
}

void PutImageRect(Display* display, unsigned long window, void* gc, const void* visual, int depth,
                  cairo_surface_t* image, int x, int y, int w, int h)
{
  if (!display || !window || !gc || !image) return;
  const int iw = cairo_image_surface_get_width(image), ih = cairo_image_surface_get_height(image);
  // Clamping both corners trims the size too: x = -5, w = 20 on a 100-pixel-wide image gives
  // columns 0 to 15.
  const int x0 = std::clamp(x, 0, iw), y0 = std::clamp(y, 0, ih);
  const int x1 = std::clamp(x + w, 0, iw), y1 = std::clamp(y + h, 0, ih);
  if (x1 <= x0 || y1 <= y0) return;
  // Pending cairo drawing must reach memory before the pixels are read directly.
  cairo_surface_flush(image);
  XImage* xi = XCreateImage(display, const_cast<Visual*>(static_cast<const Visual*>(visual)),
                            static_cast<unsigned>(depth), ZPixmap, 0,
                            reinterpret_cast<char*>(cairo_image_surface_get_data(image)), static_cast<unsigned>(iw),
                            static_cast<unsigned>(ih), 32, cairo_image_surface_get_stride(image));
  if (!xi) return;
  xi->byte_order = LSBFirst; // cairo's pixels are native 32-bit words
  XPutImage(display, window, static_cast<GC>(gc), xi, x0, y0, x0, y0, static_cast<unsigned>(x1 - x0),
            static_cast<unsigned>(y1 - y0));
  // The pixels belong to cairo.
  xi->data = nullptr;
  // XDestroyImage would also free a data pointer that is still set.
  XDestroyImage(xi);
}

} // namespace igraphics
} // namespace iplug
