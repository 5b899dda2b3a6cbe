/*
 * Builds the test instrument and its editor. The constructor sets up two parameters and stores two
 * functions, one that makes the graphics and one that lays out the controls. Layout attaches the
 * controls and the menu; a click on the menu button opens the menu, and the choice comes back
 * through HandleMenu, which moves the knob or resizes the editor. The height choice is kept in
 * mShort, so a later layout starts from it.
 */
#include "EditorTestPlug.h"

#include "ICaptionControl.h"
#include "IGraphicsLinux.h"
#include "IVButtonControl.h"
#include "IVKnobControl.h"

using namespace iplug;
using namespace iplug::igraphics;

namespace {

Config EditorTestConfig()
{
  Config c;
  c.nParams = EditorTestPlug::kNumParams;
  c.pluginName = c.productName = "NorvoEditorTest";
  c.mfrName = "Tests";
  c.vendorVersion = 0x10000;
  c.uniqueID = 0x45646974;
  c.mfrID = 0x54657374;
  c.plugDoesMidiIn = true;
  c.plugType = kInstrument;
  c.plugHasUI = true;
  c.plugWidth = EditorTestPlug::kWidth;
  c.plugHeight = EditorTestPlug::kHeight;
  // The limits leave room for what the menu can ask for, from 400 x 240 at scale 1 to 800 x 600 at
  // scale 2.
  c.plugMinWidth = 200;
  c.plugMaxWidth = 1200;
  c.plugMinHeight = 120;
  c.plugMaxHeight = 900;
  return c;
}

// Takes a reference to an array of exactly four floats, so an array of another length does not
// compile.
IRECT Rect(const float (&r)[4]) { return IRECT(r[0], r[1], r[2], r[3]); }

} // namespace

EditorTestPlug::EditorTestPlug(const InstanceInfo& info) : IPlugVST3(info, EditorTestConfig())
{
  GetParam(kLevel)->InitDouble("Level", 50.0, 0.0, 100.0, 0.1, "%");
  GetParam(kShape)->InitEnum("Shape", 0, {"Sine", "Saw", "Square", "Triangle"});
  // Both functions capture this and run later, so they must not be called after the plug-in is
  // gone.
  mMakeGraphicsFunc = [this]() -> IGraphics* { return new IGraphicsLinux(*this, kWidth, kHeight, 60, 1.f); };
  mLayoutFunc = [this](IGraphics* pGraphics) { Layout(pGraphics); };
}

void EditorTestPlug::Layout(IGraphics* pGraphics)
{
  IGraphics& g = *pGraphics;
  IPattern gradient = IPattern::CreateLinearGradient(0.f, 0.f, 0.f, static_cast<float>(g.Height()));
  gradient.AddStop(IColor(255, 60, 90, 140), 0.f);
  gradient.AddStop(IColor(255, 20, 30, 50), 1.f);
  g.AttachPanelBackground(gradient);
  g.EnableMouseOver(true);
  g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf");

  g.AttachControl(new IVKnobControl(Rect(kKnob), kLevel, "Level"), kKnobTag);
  g.AttachControl(new ICaptionControl(Rect(kCaption), kShape, IText(), IColor(255, 230, 230, 230)));

  // The member owns the menu, because the button's function keeps only a raw pointer and uses it
  // long after Layout has returned.
  mMenu = std::make_unique<IPopupMenu>("", 0, false);
  mMenu->SetFunction([this, pGraphics](IPopupMenu* pMenu) { HandleMenu(pGraphics, pMenu); });
  mMenu->AddItem("Set Level 100%", kSetLevelFull);
  mMenu->AddSeparator();
  auto* pSizes = new IPopupMenu("", 0, false);
  // Checked at the start to match the scale of 1 that the graphics are created with.
  pSizes->AddItem("100%", kSize100, IPopupMenu::Item::kChecked);
  pSizes->AddItem("150%", kSize150);
  pSizes->AddItem("200%", kSize200);
  mMenu->AddItem("Size", pSizes);
  mMenu->AddItem("Toggle Height", kToggleHeight);

  IPopupMenu* pMenu = mMenu.get();
  g.AttachControl(new IVButtonControl(Rect(kMenuButton), [pGraphics, pMenu](IControl* pCaller) {
                    // The rectangle has no width or height: it is the button's lower right corner,
                    // (390, 40), where the menu is anchored.
                    pGraphics->CreatePopupMenu(*pCaller, *pMenu, IRECT(kMenuButton[2], kMenuButton[3],
                                                                       kMenuButton[2], kMenuButton[3]));
                  }, "Menu"), kMenuButtonTag);
  // Applies the height kept in mShort, so an editor opened again comes up as it was left. The
  // scale stays as it is.
  g.Resize(kWidth, mShort ? kShortHeight : kHeight, g.GetDrawScale(), true);
}

void EditorTestPlug::HandleMenu(IGraphics* pGraphics, IPopupMenu* pMenu)
{
  const IPopupMenu::Item* pItem = pMenu->GetChosenItem();
  // Null when the menu was closed without a choice, which is then not counted.
  if (!pItem) return;
  mMenuChoices++;
  const int tag = pItem->GetTag();
  const int h = mShort ? kShortHeight : kHeight;
  if (tag == kSetLevelFull)
  {
    // The value is normalised, so 1.0 is the parameter's 100%. Going through the user input path
    // treats it like a move of the knob by hand.
    if (IControl* pKnob = pGraphics->GetControlWithTag(kKnobTag)) pKnob->SetValueFromUserInput(1.0);
  }
  else if (tag == kToggleHeight)
  {
    mShort = !mShort;
    // The height is worked out again, since h was taken before mShort was flipped.
    pGraphics->Resize(kWidth, mShort ? kShortHeight : kHeight, pGraphics->GetDrawScale(), true);
  }
  else if (tag >= kSize100 && tag <= kSize200)
  {
    static constexpr float kScales[] = {1.f, 1.5f, 2.f};
    // The size tags run 10, 11, 12 without a gap, in the order of kScales. Tag 11 gives index 1,
    // scale 1.5 and a window of 600 x 450 at full height. The same index is the item's place in
    // the size submenu, so a new size has to be added in all three places.
    pGraphics->Resize(kWidth, h, kScales[tag - kSize100], true);
    pMenu->CheckItemAlone(tag - kSize100);
  }
}

IPlugVST3* MakePlug(const InstanceInfo& info) { return new EditorTestPlug(info); }
