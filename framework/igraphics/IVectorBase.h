#pragma once
// The shared part of vector controls: a style, label and value strings and the widget, label and value rectangles.

#include "IControl.h"
#include "IVStyle.h"
#include "WDL_String.h"

namespace iplug {
namespace igraphics {

class IGraphics;

class IVectorBase
{
public:
  IVectorBase(const IVStyle& style, bool labelInWidget = false, bool valueInWidget = false);
  virtual ~IVectorBase() = default;

  /** Links the vector part to its control; an empty label is replaced by the parameter's name at attachment. */
  void AttachIControl(IControl* pControl, const char* label);

  const IColor& GetColor(EVColor role) const { return mStyle.colorSpec.GetColor(role); }
  void SetColor(EVColor role, const IColor& color);
  void SetColors(const IVColorSpec& colors);
  const IVStyle& GetStyle() const { return mStyle; }
  void SetStyle(const IVStyle& style);

  void SetLabelStr(const char* str);
  const char* GetLabelStr() const { return mLabelStr.Get(); }
  void SetValueStr(const char* str);
  const char* GetValueStr() const { return mValueStr.Get(); }

  const IRECT& GetWidgetBounds() const { return mWidgetBounds; }
  const IRECT& GetLabelBounds() const { return mLabelBounds; }
  const IRECT& GetValueBounds() const { return mValueBounds; }

  virtual void DrawBackground(IGraphics& g, const IRECT& bounds);
  virtual void DrawWidget(IGraphics& g) { (void)g; }
  /** The label in the style's label text, when shown and its rectangle has height. */
  virtual void DrawLabel(IGraphics& g);
  /** The value string in the style's value text, when shown. */
  virtual void DrawValue(IGraphics& g, bool mouseOver);

  /** Splits parent into label (top), value (bottom) and widget (the rest, shrunk by widgetFrac) by the text sizes
   *  of the style; returns the widget rectangle. */
  IRECT MakeRects(const IRECT& parent);

protected:
  void Redraw();

  IControl* mControl = nullptr;
  IVStyle mStyle;
  bool mLabelInWidget;
  bool mValueInWidget;
  WDL_String mLabelStr;
  WDL_String mValueStr;
  IRECT mWidgetBounds;
  IRECT mLabelBounds;
  IRECT mValueBounds;
};

} // namespace igraphics
} // namespace iplug
