#pragma once
// What the plug-in class does to the editor's own widgets when the sound changes. The plug-in layer
// finds controls by tag and knows only IControl; the editor layer, which links the widgets, supplies
// the one implementation. Each call returns false and changes nothing when the control is not of
// the widget kind it needs, so that a tag taken by another control is harmless.

namespace iplug::igraphics
{
class IControl;
}

class EditorWidgetAccess
{
public:
  /** One modulation slot's ring range on a knob with modulation rings (normalised offsets). */
  virtual bool SetModRange(iplug::igraphics::IControl& knob, int slot, float lower, float upper) const = 0;
  /** The picture offset of a waveform selector (15 shows the inverted set). */
  virtual bool SetPictureOffset(iplug::igraphics::IControl& selector, int offset) const = 0;
  /** Selects tab `index` of a tab strip: only that page's controls are shown. Does not redraw. */
  virtual bool SelectTab(iplug::igraphics::IControl& strip, int index) const = 0;
  /** Rebuilds an envelope editor from its envelope and fits the whole envelope into its view. */
  virtual bool RefitEnvelope(iplug::igraphics::IControl& editor) const = 0;

protected:
  ~EditorWidgetAccess() = default;
};
