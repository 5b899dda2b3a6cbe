// The plug-in's side of its editor feedback. Each operation hands its work to the editor layer's
// EditorFeedback (mEditorFeedback). OnParamChangeUI, UpdateDisplayPresetName and
// UpdateAllCustomControls, which host threads reach through state restores and parameter sets,
// only mark their work off the UI thread, and it is done at the editor's next idle step; the
// others are called on the UI thread alone. Without an open editor, or without an editor layer,
// controls are left alone.

#include "EditorFeedback.h"
#include "IGraphics.h"
#include "IPopupMenu.h"
#include "Norvo.h"
#include "dsp/NorvoDSP.h"
#include "dsp/Waveform.h"

EditorFeedback* Norvo::OpenEditorFeedback() const
{
  return GetUI() ? mEditorFeedback.get() : nullptr;
}

void Norvo::OnParamChangeUI(int paramIdx, iplug::EParamSource /*source*/)
{
  if (!IsUIThread())
  {
    DeferParamChangeToUI(paramIdx);
    return;
  }
  if (EditorFeedback* pEditor = OpenEditorFeedback(); pEditor && GetParam(paramIdx))
    pEditor->OnParamChangeUI(paramIdx);
}

void Norvo::UpdateKnobModulation(int slot, double amount)
{
  if (EditorFeedback* pEditor = OpenEditorFeedback())
    pEditor->UpdateKnobModulation(slot, amount);
}

void Norvo::UpdateDisplayPresetName() const
{
  if (!IsUIThread())
  {
    mPresetNameToUI.store(true, std::memory_order_release);
    return;
  }
  if (EditorFeedback* pEditor = OpenEditorFeedback())
    pEditor->UpdateDisplayPresetName();
}

void Norvo::UpdateAllCustomControls()
{
  if (!IsUIThread())
  {
    // The preview too: the waveform panel reads it while it draws.
    mCustomControlsToUI.store(true, std::memory_order_release);
    return;
  }
  if (EditorFeedback* pEditor = OpenEditorFeedback())
    pEditor->UpdateAllCustomControls();
  // The preview follows the sound even while no editor shows it.
  UpdateWaveformPreview();
}

void Norvo::ResetPatchControls(bool toDefaults)
{
  if (EditorFeedback* pEditor = OpenEditorFeedback())
    pEditor->ResetPatchControls(toDefaults);
}

void Norvo::ShowSoundInEditor()
{
  EditorFeedback* pEditor = OpenEditorFeedback();
  if (!pEditor)
    return;
  pEditor->ShowSoundInEditor();
  // Changes made while the editor was closed did not recompute the preview.
  UpdateWaveformPreview();
}

void Norvo::UpdateWaveformPreview()
{
  if (mWaveformPreview)
    mWaveformPreview->Update();
  if (EditorFeedback* pEditor = OpenEditorFeedback())
    pEditor->RedrawWaveformPanel();
  // A running engine takes the values from its queue at its next block: until then the model,
  // which the preview reads, still holds the ones before.
  if (mDSP && mDSP->QueuesChanges())
  {
    mPreviewRedrawPending = true;
    mPreviewRedrawAt = mDSP->DrainCount() + 2;
  }
}

void Norvo::OnIdleFeedback()
{
  // After the framework has shown the deferred parameter values, as a restore on this thread would.
  if (mPresetNameToUI.exchange(false, std::memory_order_acq_rel))
    UpdateDisplayPresetName();
  if (mCustomControlsToUI.exchange(false, std::memory_order_acq_rel))
    UpdateAllCustomControls();

  if (!mPreviewRedrawPending || !mDSP || static_cast<int32_t>(mDSP->DrainCount() - mPreviewRedrawAt) < 0)
    return;
  mPreviewRedrawPending = false;
  if (mWaveformPreview)
    mWaveformPreview->Update();
  if (EditorFeedback* pEditor = OpenEditorFeedback())
    pEditor->RedrawWaveformPanel();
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
  mParamDisplay = nullptr;
  mPresetBar = nullptr;
  mMessageBox = nullptr;
  ReleaseEditorMenus();
}
