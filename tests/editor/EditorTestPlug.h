#pragma once

// A small instrument with an editor, for testing the editor window in a host: a knob on
// parameter 0, a caption with the value menu of parameter 1, and a button opening a menu
// with a size submenu, a height switch and an item that moves the knob.

#include <memory>

#include "IPlugVST3.h"
#include "IPopupMenu.h"

class EditorTestPlug final : public iplug::IPlugVST3 {
public:
  enum EParams { kLevel, kShape, kNumParams };
  enum ETags { kKnobTag = 1, kMenuButtonTag = 2 };
  enum EMenuTags { kSetLevelFull = 5, kToggleHeight = 8, kSize100 = 10, kSize150 = 11, kSize200 = 12 };

  static constexpr int kWidth = 400;
  static constexpr int kHeight = 300;
  static constexpr int kShortHeight = 240;

  explicit EditorTestPlug(const iplug::InstanceInfo& info);

  void OnUIOpen() override { mOpens++; }
  void OnUIClose() override
  {
    mCloses++;
    mUIAtClose = GetUI() != nullptr;
  }
  iplug::igraphics::IPopupMenu* GetMenu() const { return mMenu.get(); }

  // What the editor did, for tests in this process.
  int mOpens = 0;
  int mCloses = 0;
  bool mUIAtClose = false;
  int mMenuChoices = 0;

  /** The rectangles of the controls at scale 1. */
  static constexpr float kKnob[4] = {20.f, 40.f, 140.f, 160.f};
  static constexpr float kCaption[4] = {160.f, 40.f, 300.f, 70.f};
  static constexpr float kMenuButton[4] = {320.f, 10.f, 390.f, 40.f};

private:
  void Layout(iplug::igraphics::IGraphics* pGraphics);
  void HandleMenu(iplug::igraphics::IGraphics* pGraphics, iplug::igraphics::IPopupMenu* pMenu);

  std::unique_ptr<iplug::igraphics::IPopupMenu> mMenu;
  bool mShort = false;
};
