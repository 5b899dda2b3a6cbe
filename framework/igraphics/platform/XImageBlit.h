#pragma once
// Copies part of a cairo RGB24 image to an X window with XPutImage: no server-side surface to keep in step with the
// window, and nothing cached per display.

typedef struct _XDisplay Display;
typedef struct _cairo_surface cairo_surface_t;

namespace iplug {
namespace igraphics {

/** Whether images of this visual and depth take cairo's RGB24 pixels as they are (24 or 32 bits, 8 bits per
 *  channel, red highest); only such windows are supported. */
bool VisualTakesRGB24(const void* visual, int depth);

/** The screen's default visual when it takes RGB24 pixels, else a 24-bit TrueColor visual that does; false when
 *  the screen has none. */
bool FindRGB24Visual(Display* display, int screen, void*& visual, int& depth);

/** Copies the rectangle (x, y, w, h) of image (CAIRO_FORMAT_RGB24) to the same place in window, clipped to the
 *  image. gc is a graphics context of the window. */
void PutImageRect(Display* display, unsigned long window, void* gc, const void* visual, int depth,
                  cairo_surface_t* image, int x, int y, int w, int h);

} // namespace igraphics
} // namespace iplug
