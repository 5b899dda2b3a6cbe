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
  for (iplug::igraphics::IPopupMenu*& menu : mEnvelopeMenus)
  {
    delete menu;
    menu = nullptr;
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
  mParamDisplay = nullptr;
  mPresetBar = nullptr;
  mMessageBox = nullptr;
  ReleaseEditorMenus();
}
