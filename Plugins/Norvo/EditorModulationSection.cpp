// The LFO and modulation-matrix sections.

#include "EditorLayout.h"

#include "Norvo.h"

using namespace iplug::igraphics;

namespace NorvoEditor
{
void LayoutModulationSection(Norvo&, IGraphics&) {}
} // namespace NorvoEditor
