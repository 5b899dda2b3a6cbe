// The operator section: four operator pages behind a tab strip, and the operator-link switch.

#include "EditorLayout.h"

#include "Norvo.h"

using namespace iplug::igraphics;

namespace NorvoEditor
{
void LayoutOperatorSection(Norvo&, IGraphics&) {}
} // namespace NorvoEditor
