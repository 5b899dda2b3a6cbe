// The keyboard strip and the end of the layout.

#include "EditorLayout.h"

#include "Norvo.h"

using namespace iplug::igraphics;

namespace NorvoEditor
{
void LayoutKeyboardStrip(Norvo&, IGraphics&) {}
} // namespace NorvoEditor
