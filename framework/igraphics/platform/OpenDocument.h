#pragma once

namespace iplug {
namespace igraphics {

/** Opens the file with the desktop's default application (xdg-open), without waiting for it. Only an existing
 *  regular file is opened; returns whether the opener was started. */
bool OpenDocument(const char* path);

} // namespace igraphics
} // namespace iplug
