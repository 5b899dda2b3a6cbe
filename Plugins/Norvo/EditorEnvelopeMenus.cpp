// The six envelope menus: presets of one envelope and copies between envelopes.

#include "EditorLayout.h"

#include "Norvo.h"

using namespace iplug::igraphics;

namespace NorvoEditor
{
void MakeEnvelopeMenus(Norvo&, IGraphics&) {}

void FillModEnvelopeMenus(Norvo&) {}

IControl* MakeEnvelopeCog(Norvo&, IGraphics&, int) { return nullptr; }
} // namespace NorvoEditor
