// The waveform panel and the effect sections.

#include "EditorLayout.h"

#include "Norvo.h"

using namespace iplug::igraphics;

namespace NorvoEditor
{
void LayoutEffectsSection(Norvo&, IGraphics&) {}
} // namespace NorvoEditor
