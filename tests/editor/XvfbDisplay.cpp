/*
 * Keeps Xlib out of the header by passing the connection as a void pointer.
 */
#include "XvfbDisplay.h"

#include <X11/Xlib.h>

namespace editortest {

void* HoldDisplay() { return XOpenDisplay(nullptr); }

void ReleaseDisplay(void* display)
{
  if (display)
    XCloseDisplay(static_cast<Display*>(display));
}

} // namespace editortest
