// The algorithm, filter and modulation-envelope section.

#include "EditorLayout.h"

#include "Norvo.h"

using namespace iplug::igraphics;

namespace NorvoEditor
{
void LayoutAlgorithmSection(Norvo&, IGraphics&) {}
} // namespace NorvoEditor
