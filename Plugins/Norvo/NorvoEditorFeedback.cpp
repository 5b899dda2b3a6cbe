#include <algorithm>
#include <cmath>
#include <iterator>

#include "editor/EditorTags.h"
#include "editor/EditorWidgetAccess.h"
#include "IControl.h"
#include "IGraphics.h"
#include "IPopupMenu.h"
#include "Norvo.h"
#include "dsp/NorvoDSP.h"
#include "dsp/Waveform.h"

// The editor's dependent controls are brought in line here. Everything finds its
// controls by tag and skips tags that are not attached; without an open editor
// nothing is touched. Controls bound to a parameter are moved by the framework;
// the widget operations that IControl lacks go through mEditorWidgets, which the
// editor layer installs, so this layer links none of the widgets.

using iplug::IParam;
using iplug::igraphics::IControl;
using iplug::igraphics::IGraphics;

namespace
{
/** The knobs with modulation rings, indexed by EModDestination value - 1: the
 *  destinations kModDstOpALevel to kModDstResonance. */
constexpr int kRingKnobTags[] = {
  kCtrlTagOpALevel, kCtrlTagOpBLevel, kCtrlTagOpCLevel,     kCtrlTagOpDLevel,
  kCtrlTagOpAPhase, kCtrlTagOpBPhase, kCtrlTagOpCPhase,     kCtrlTagOpDPhase,
  kCtrlTagFeedback, kCtrlTagFMAmount, kCtrlTagFilterCutoff, kCtrlTagFilterResonance,
};
static_assert(std::size(kRingKnobTags) == kModDstResonance);

/** The tab strips that the Init sound and a random patch send back to their first tab. */
constexpr int kPatchTabStripTags[] = {kCtrlTagOperatorTabs, kCtrlTagModEnvTabs, kCtrlTagLfoTabs,
                                      kCtrlTagModMatrixPages};

/** Picture offset of an operator's waveform selector: the inverted set follows the plain one. */
constexpr int kInversePictureOffset = kNumOpWaveforms;

/** The parameters whose change alters the waveform preview. */
bool ChangesPreview(int paramIdx)
{
  if (IsOperatorParam(paramIdx))
  {
    switch (OperatorParamOf(paramIdx).mField)
    {
    case kOpParamWaveform:
    case kOpParamInverse:
    case kOpParamRatio:
    case kOpParamOffset:
    case kOpParamPhase:
    case kOpParamLevel:
      return true;
    default:
      return false;
    }
  }
  return paramIdx == kParamAlgorithm || paramIdx == kParamFeedback || paramIdx == kParamFMAmount;
}

/** The ring of one slot on its destination knob, in normalised offsets around the
 *  knob's value: an LFO swings both ways, every other source one way by the sign. */
void RingRange(int source, float amount, float& lower, float& upper)
{
  if (source == kModSrcNone)
    lower = upper = 0.f;
  else if (source == kModSrcLfo1 || source == kModSrcLfo2)
  {
    upper = std::fabs(amount);
    lower = -upper;
  }
  else
  {
    lower = std::min(0.f, amount);
    upper = std::max(0.f, amount);
  }
}

bool IsOn(const Norvo& plug, int paramIdx)
{
  const IParam* pParam = plug.GetParam(paramIdx);
  return pParam && pParam->Value() >= 0.5;
}

/** The control with this tag in the open editor, or null. */
IControl* ControlWithTag(const Norvo& plug, int tag)
{
  IGraphics* pGraphics = plug.GetUI();
  return pGraphics ? pGraphics->GetControlWithTag(tag) : nullptr;
}

/** Operator op's waveform selector shows the plain or the inverted pictures. */
void ShowInverseWaveform(const Norvo& plug, int op, bool inverted)
{
  IControl* pSelector = ControlWithTag(plug, OperatorCtrlTag(op, kCtrlTagOpAWaveform));
  if (pSelector && plug.mEditorWidgets &&
      plug.mEditorWidgets->SetPictureOffset(*pSelector, inverted ? kInversePictureOffset : 0))
    pSelector->SetDirty(false);
}

void SelectFirstTab(const Norvo& plug, int stripTag)
{
  IControl* pStrip = ControlWithTag(plug, stripTag);
  if (pStrip && plug.mEditorWidgets && plug.mEditorWidgets->SelectTab(*pStrip, 0))
    pStrip->SetDirty(false);
}

/** Of the two knobs on one spot, the free one shows while its sync parameter is off,
 *  the synced one while it is on. */
void ApplyRateKnobRule(const Norvo& plug, int syncParam, int freeParam, int syncedParam)
{
  if (IGraphics* pGraphics = plug.GetUI())
  {
    const bool synced = IsOn(plug, syncParam);
    pGraphics->HideControl(freeParam, synced);
    pGraphics->HideControl(syncedParam, !synced);
  }
}

void ApplyLfoRateRule(const Norvo& plug, int lfo)
{
  const LfoParamIds ids = ParamsOfLfo(lfo);
  ApplyRateKnobRule(plug, ids.mSync, ids.mRateHz, ids.mRateSync);
}

/** Whether a control bound to paramIdx is shown: the page that holds it is the selected one. */
bool ShownInEditor(IGraphics& g, int paramIdx)
{
  bool shown = false;
  g.ForControlWithParam(paramIdx, [&shown](IControl& c) { shown = shown || !c.IsHidden(); });
  return shown;
}

/** A sync switch that the host moved picks its knob as a click would, which only a shown switch
 *  can get; a page that is away applies its rule when its tab is selected. */
void ApplyRuleOfShownSyncSwitch(const Norvo& plug, IGraphics& g, int syncParam)
{
  if (!ShownInEditor(g, syncParam))
    return;
  if (syncParam == kParamDelaySync)
    ApplyRateKnobRule(plug, kParamDelaySync, kParamDelayTimeMs, kParamDelayTimeSync);
  else
    ApplyLfoRateRule(plug, syncParam == ParamsOfLfo(0).mSync ? 0 : 1);
}

/** With the LFO strip on its first tab: LFO 1's rate by its rule, LFO 2's page hidden. */
void ShowFirstLfoPageRateKnobs(const Norvo& plug)
{
  IGraphics* pGraphics = plug.GetUI();
  if (!pGraphics)
    return;
  ApplyLfoRateRule(plug, 0);
  pGraphics->HideControl(ParamsOfLfo(1).mRateHz, true);
  pGraphics->HideControl(ParamsOfLfo(1).mRateSync, true);
}
} // namespace

void Norvo::OnParamChangeUI(int paramIdx, iplug::EParamSource /*source*/)
{
  if (!IsUIThread())
  {
    DeferParamChangeToUI(paramIdx);
    return;
  }
  IGraphics* pGraphics = GetUI();
  const IParam* pParam = GetParam(paramIdx);
  if (!pGraphics || !pParam)
    return;
  if (mParamDisplay && mShowParamInDisplay)
    mShowParamInDisplay(paramIdx);

  const bool linked = IsOperatorParam(paramIdx) && mOperatorLink;
  if (linked)
  {
    // OnParamChange has given all four operators the value; their pages follow here.
    const int field = OperatorParamOf(paramIdx).mField;
    const double normalized = pParam->GetNormalized();
    for (int op = 0; op < kNumOperators; ++op)
    {
      if (IControl* pControl = pGraphics->GetControlWithTag(OperatorCtrlTag(op, field + kCtrlTagOpAWaveform)))
        pControl->SetValueFromDelegate(normalized);
    }
  }
  if (IsOperatorParam(paramIdx) && OperatorParamOf(paramIdx).mField == kOpParamInverse)
  {
    const bool inverted = pParam->Value() >= 0.5;
    for (int op = 0; op < kNumOperators; ++op)
      if (linked || op == OperatorParamOf(paramIdx).mUnit)
        ShowInverseWaveform(*this, op, inverted);
  }
  if (linked)
    DirtyParametersFromUI(); // the host has not been told about the other three operators

  if (ChangesPreview(paramIdx))
    UpdateWaveformPreview();
  else if (IsModSlotParam(paramIdx))
  {
    const int slot = ModSlotParamOf(paramIdx).mUnit;
    UpdateKnobModulation(slot, GetParam(ParamsOfModSlot(slot).mAmount)->Value() * 0.01);
  }
  else if (paramIdx == ParamsOfLfo(0).mSync || paramIdx == ParamsOfLfo(1).mSync || paramIdx == kParamDelaySync)
    ApplyRuleOfShownSyncSwitch(*this, *pGraphics, paramIdx);
  else if (paramIdx == kParamMPE)
  {
    // MPE brings its own pitch-bend range per note.
    if (IControl* pControl = pGraphics->GetControlWithTag(kCtrlTagPitchBendRange))
      pControl->SetDisabled(pParam->Value() >= 0.5);
  }
}

void Norvo::UpdateKnobModulation(int slot, double amount)
{
  IGraphics* pGraphics = GetUI();
  if (!pGraphics || !mEditorWidgets || slot < 0 || slot >= kNumModSlots)
    return;

  // Every knob that may have shown this slot is cleared and redrawn, so that a ring
  // the slot no longer drives does not stay on screen.
  for (int tag : kRingKnobTags)
  {
    if (IControl* pKnob = pGraphics->GetControlWithTag(tag); pKnob && mEditorWidgets->SetModRange(*pKnob, slot, 0.f, 0.f))
      pKnob->SetDirty(false);
  }

  const ModSlotParamIds ids = ParamsOfModSlot(slot);
  const int destination = GetParam(ids.mDestination)->Int();
  if (destination <= kModDstNone || destination > kModDstResonance)
    return;
  float lower = 0.f, upper = 0.f;
  RingRange(GetParam(ids.mSource)->Int(), static_cast<float>(amount), lower, upper);
  if (IControl* pKnob = pGraphics->GetControlWithTag(kRingKnobTags[destination - 1]))
  {
    if (mEditorWidgets->SetModRange(*pKnob, slot, lower, upper))
      pKnob->SetDirty(false);
  }
}

void Norvo::UpdateDisplayPresetName() const
{
  if (!IsUIThread())
  {
    mPresetNameToUI.store(true, std::memory_order_release);
    return;
  }
  if (!GetUI() || !mParamDisplay)
    return;
  if (mShowPresetName)
    mShowPresetName();
}

void Norvo::UpdateAllCustomControls()
{
  if (!IsUIThread())
  {
    // The preview too: the waveform panel reads it while it draws.
    mCustomControlsToUI.store(true, std::memory_order_release);
    return;
  }
  if (IGraphics* pGraphics = GetUI())
  {
    ApplyLfoRateRule(*this, 0);
    ApplyLfoRateRule(*this, 1);
    SelectFirstTab(*this, kCtrlTagLfoTabs);
    // The first tab shows both of LFO 1's rate knobs and hides LFO 2's page.
    ShowFirstLfoPageRateKnobs(*this);
    SelectFirstTab(*this, kCtrlTagDelayReverbTabs);
    ApplyRateKnobRule(*this, kParamDelaySync, kParamDelayTimeMs, kParamDelayTimeSync);

    for (int tag : kEnvelopeCtrlTags)
    {
      if (IControl* pEditor = pGraphics->GetControlWithTag(tag); pEditor && mEditorWidgets)
        mEditorWidgets->RefitEnvelope(*pEditor);
    }
  }
  // The preview follows the sound even while no editor shows it.
  UpdateWaveformPreview();
}

void Norvo::ResetPatchControls(bool toDefaults)
{
  IGraphics* pGraphics = GetUI();
  if (!pGraphics)
    return;

  // The list is walked by position: a control's reaction may not attach or remove any.
  for (int i = 0; i < pGraphics->NControls(); ++i)
  {
    IControl* pControl = pGraphics->GetControl(i);
    const IParam* pParam = pControl ? GetParam(pControl->GetParamIdx()) : nullptr;
    if (!pParam)
      continue;
    if (toDefaults && i >= mFirstPatchControlIdx)
      pControl->SetValueToDefault(); // reports the default like a user edit
    else
      // The top bar's controls (before mFirstPatchControlIdx) are not part of the patch, but
      // their parameters were reset too: they show the value they now have.
      pControl->SetValueFromDelegate(pParam->GetNormalized());
  }

  if (IControl* pLink = pGraphics->GetControlWithTag(kCtrlTagOperatorLink))
  {
    pLink->SetValue(0.);
    pLink->SetDirty(false);
  }
  for (int tag : kPatchTabStripTags)
    SelectFirstTab(*this, tag);
  ShowFirstLfoPageRateKnobs(*this);
}

void Norvo::ShowSoundInEditor()
{
  IGraphics* pGraphics = GetUI();
  if (!pGraphics)
    return;
  for (int op = 0; op < kNumOperators; ++op)
    ShowInverseWaveform(*this, op, IsOn(*this, ParamsOfOperator(op).mInverse));
  for (int slot = 0; slot < kNumModSlots; ++slot)
    if (const iplug::IParam* pAmount = GetParam(ParamsOfModSlot(slot).mAmount))
      UpdateKnobModulation(slot, pAmount->Value() * 0.01);
  if (IControl* pControl = pGraphics->GetControlWithTag(kCtrlTagPitchBendRange))
    pControl->SetDisabled(IsMPEOn());
  // Changes made while the editor was closed did not recompute the preview.
  UpdateWaveformPreview();
}

void Norvo::UpdateWaveformPreview()
{
  if (mWaveformPreview)
    mWaveformPreview->Update();
  if (IControl* pPanel = ControlWithTag(*this, kCtrlTagWaveformDisplay))
    pPanel->SetDirty(false);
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
  if (IControl* pPanel = ControlWithTag(*this, kCtrlTagWaveformDisplay))
    pPanel->SetDirty(false);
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
