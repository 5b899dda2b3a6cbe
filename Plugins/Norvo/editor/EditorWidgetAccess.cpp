// The editor's side of EditorWidgetAccess: the widget operations the plug-in class reaches by tag.

#include "editor/EditorWidgetAccess.h"

#include "editor/EditorLayout.h"
#include "IControl.h"
#include "controls/IVMultistageEnvelopeControl.h"
#include "_Shared/Controls/IDropdownPanelControl.h"
#include "_Shared/Controls/ITabStripControl2.h"
#include "_Shared/Controls/IVTWKnobControl.h"

using namespace iplug;
using namespace iplug::igraphics;

namespace
{
// Holds no state, so the const methods act only on the widget passed in. Each casts the control's
// address, because a pointer dynamic_cast yields null for another widget kind where a reference
// cast would throw.
class EditorWidgets final : public EditorWidgetAccess
{
public:
  bool SetModRange(IControl& knob, int slot, float lower, float upper) const override
  {
    auto* pMod = dynamic_cast<IModControl*>(&knob);
    if (!pMod)
      return false;
    pMod->SetModRange(slot, lower, upper);
    return true;
  }

  bool SetPictureOffset(IControl& selector, int offset) const override
  {
    auto* pSelector = dynamic_cast<IDropdownPanelControl*>(&selector);
    if (!pSelector)
      return false;
    // Only the stored offset changes here; this method requests no redraw.
    pSelector->mPictureOffset = offset;
    return true;
  }

  bool SelectTab(IControl& strip, int index) const override
  {
    auto* pStrip = dynamic_cast<ITabStripControl2*>(&strip);
    if (!pStrip)
      return false;
    pStrip->SelectTab(index);
    return true;
  }

  bool RefitEnvelope(IControl& editor) const override
  {
    auto* pEditor = dynamic_cast<IVMultistageEnvelopeControl*>(&editor);
    if (!pEditor)
      return false;
    pEditor->FitToGraph();
    return true;
  }
};
} // namespace

namespace NorvoEditor
{
const EditorWidgetAccess& WidgetAccess()
{
  // Created on the first call and shared by later ones. The base class destructor is protected, so
  // a caller cannot delete the object through the returned reference.
  static const EditorWidgets sAccess;
  return sAccess;
}
} // namespace NorvoEditor
