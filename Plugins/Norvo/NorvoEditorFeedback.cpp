#include "IPopupMenu.h"
#include "Norvo.h"
#include "dsp/Waveform.h"

// The editor's dependent controls are brought in line here. Without an open
// editor there is nothing to update. The controls themselves are reached
// through the hooks the editor layer installs, so this layer needs none of
// their code.

void Norvo::OnParamChangeUI(int paramIdx, iplug::EParamSource /*source*/)
{
  if (!GetUI())
    return;
  if (mParamDisplay && mShowParamInDisplay)
    mShowParamInDisplay(paramIdx);
}

void Norvo::UpdateKnobModulation(int /*slot*/, double /*amount*/)
{
  if (!GetUI())
    return;
}

void Norvo::UpdateDisplayPresetName() const
{
  if (!GetUI() || !mParamDisplay)
    return;
  if (mShowPresetName)
    mShowPresetName();
}

void Norvo::UpdateAllCustomControls()
{
  // The preview follows the sound even while no editor shows it.
  if (mWaveformPreview)
    mWaveformPreview->Update();
}

void Norvo::ReleaseEditorMenus()
{
  // The size menu is a submenu of the main menu and goes with it.
  delete mMainMenu;
  mMainMenu = nullptr;
  mUISizeMenu = nullptr;
  ReleaseEnvelopeMenus();
}

void Norvo::ReleaseEnvelopeMenus()
{
  using iplug::igraphics::IPopupMenu;
  for (int e = 0; e < kNumEnvelopes; ++e)
  {
    IPopupMenu* top = mEnvelopeTopMenus[e];
    IPopupMenu* sub = mEnvelopeMenus[e];
    bool subOwned = false;
    for (int i = 0; top && i < top->NItems(); ++i)
      subOwned = subOwned || top->GetItem(i)->GetSubmenu() == sub;
    // A submenu not yet added to its menu (the modulation menus are filled later) is freed alone.
    if (!subOwned)
      delete sub;
    delete top;
    mEnvelopeTopMenus[e] = nullptr;
    mEnvelopeMenus[e] = nullptr;
  }
}

void Norvo::OnUIClose()
{
  mSaveFileDialog = nullptr;
  mOpenFileDialog = nullptr;
  mShowMessage = nullptr;
  mShowParamInDisplay = nullptr;
  mShowPresetName = nullptr;
  mRebuildPresetMenu = nullptr;
  mRefitEnvelopeEditor = nullptr;
  mParamDisplay = nullptr;
  mPresetBar = nullptr;
  mMessageBox = nullptr;
  ReleaseEditorMenus();
}
