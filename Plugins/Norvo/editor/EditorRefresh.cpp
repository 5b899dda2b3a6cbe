// The editor's side of the plug-in's feedback (EditorFeedback): the dependent controls that no
// parameter binding moves are brought in line with the sound. Controls are found by tag and
// skipped when their tag is not attached or holds another kind of control; without an open
// editor nothing is touched.

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>

#include "EditorFeedback.h"
#include "IControl.h"
#include "IGraphics.h"
#include "Norvo.h"
#include "_Shared/Controls/IDropdownPanelControl.h"
#include "_Shared/Controls/IParamDisplayControl.h"
#include "_Shared/Controls/ITabStripControl2.h"
#include "_Shared/Controls/IVTWKnobControl.h"
#include "controls/IVMultistageEnvelopeControl.h"
#include "controls/IVTWDiskPresetManagerControl.h"
#include "editor/EditorLayout.h"
#include "editor/EditorTags.h"

using iplug::IParam;
using namespace iplug::igraphics;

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

/** The control with this tag in the open editor if it is a T, else null. */
template <typename T>
T* WidgetWithTag(IGraphics& g, int tag)
{
  return dynamic_cast<T*>(g.GetControlWithTag(tag));
}

/** Operator op's waveform selector shows the plain or the inverted pictures. */
void ShowInverseWaveform(IGraphics& g, int op, bool inverted)
{
  if (auto* pSelector = WidgetWithTag<IDropdownPanelControl>(g, OperatorCtrlTag(op, kCtrlTagOpAWaveform)))
  {
    pSelector->mPictureOffset = inverted ? kInversePictureOffset : 0;
    pSelector->SetDirty(false);
  }
}

void SelectFirstTab(IGraphics& g, int stripTag)
{
  if (auto* pStrip = WidgetWithTag<ITabStripControl2>(g, stripTag))
  {
    pStrip->SelectTab(0);
    pStrip->SetDirty(false);
  }
}

/** Whether a control bound to paramIdx is shown: the page that holds it is the selected one. */
bool ShownInEditor(IGraphics& g, int paramIdx)
{
  bool shown = false;
  g.ForControlWithParam(paramIdx, [&shown](IControl& c) { shown = shown || !c.IsHidden(); });
  return shown;
}

class EditorRefresh final : public EditorFeedback
{
public:
  explicit EditorRefresh(Norvo& plug)
  : mPlug(plug)
  {
  }

  void OnParamChangeUI(int paramIdx) override
  {
    IGraphics* pGraphics = mPlug.GetUI();
    const IParam* pParam = mPlug.GetParam(paramIdx);
    if (!pGraphics || !pParam)
      return;
    NorvoEditor::ShowParamInDisplay(mPlug, paramIdx);

    const bool linked = IsOperatorParam(paramIdx) && mPlug.mOperatorLink;
    if (linked)
    {
      // OnParamChange has given all four operators the value; their pages follow here. Each shows its
      // own parameter: a restore that was deferred to this idle step ran with the link off.
      const int field = OperatorParamOf(paramIdx).mField;
      for (int op = 0; op < kNumOperators; ++op)
      {
        const IParam* pOwn = mPlug.GetParam(OperatorParam(op, static_cast<EOpParam>(field)));
        if (IControl* pControl = pGraphics->GetControlWithTag(OperatorCtrlTag(op, field + kCtrlTagOpAWaveform)))
          pControl->SetValueFromDelegate(pOwn->GetNormalized());
      }
    }
    if (IsOperatorParam(paramIdx) && OperatorParamOf(paramIdx).mField == kOpParamInverse)
    {
      for (int op = 0; op < kNumOperators; ++op)
        if (linked || op == OperatorParamOf(paramIdx).mUnit)
          ShowInverseWaveform(*pGraphics, op, IsOn(mPlug, ParamsOfOperator(op).mInverse));
    }
    if (linked)
      mPlug.DirtyParametersFromUI(); // the host has not been told about the other three operators

    if (ChangesPreview(paramIdx))
      mPlug.UpdateWaveformPreview();
    else if (IsModSlotParam(paramIdx))
    {
      const int slot = ModSlotParamOf(paramIdx).mUnit;
      UpdateKnobModulation(slot, mPlug.GetParam(ParamsOfModSlot(slot).mAmount)->Value() * 0.01);
    }
    else if (paramIdx == ParamsOfLfo(0).mSync || paramIdx == ParamsOfLfo(1).mSync || paramIdx == kParamDelaySync)
    {
      // A sync switch the host moved picks its knob as a click would, which only a shown switch can
      // get; a page that is away applies its rule when its tab is selected.
      if (!ShownInEditor(*pGraphics, paramIdx))
        return;
      if (paramIdx == kParamDelaySync)
        NorvoEditor::ApplyDelayTimeRule(mPlug);
      else
        NorvoEditor::ApplyLfoRateRule(mPlug, *pGraphics, paramIdx == ParamsOfLfo(0).mSync ? 0 : 1);
    }
    else if (paramIdx == kParamMPE)
    {
      // MPE brings its own pitch-bend range per note.
      if (IControl* pControl = pGraphics->GetControlWithTag(kCtrlTagPitchBendRange))
        pControl->SetDisabled(pParam->Value() >= 0.5);
    }
  }

  void UpdateKnobModulation(int slot, double amount) override
  {
    IGraphics* pGraphics = mPlug.GetUI();
    if (!pGraphics || slot < 0 || slot >= kNumModSlots)
      return;

    // Every knob that may have shown this slot is cleared and redrawn, so that a ring
    // the slot no longer drives does not stay on screen.
    for (int tag : kRingKnobTags)
    {
      IControl* pKnob = pGraphics->GetControlWithTag(tag);
      if (auto* pMod = dynamic_cast<IModControl*>(pKnob))
      {
        pMod->SetModRange(slot, 0.f, 0.f);
        pKnob->SetDirty(false);
      }
    }

    const ModSlotParamIds ids = ParamsOfModSlot(slot);
    const int destination = mPlug.GetParam(ids.mDestination)->Int();
    if (destination <= kModDstNone || destination > kModDstResonance)
      return;
    float lower = 0.f, upper = 0.f;
    RingRange(mPlug.GetParam(ids.mSource)->Int(), static_cast<float>(amount), lower, upper);
    IControl* pKnob = pGraphics->GetControlWithTag(kRingKnobTags[destination - 1]);
    if (auto* pMod = dynamic_cast<IModControl*>(pKnob))
    {
      pMod->SetModRange(slot, lower, upper);
      pKnob->SetDirty(false);
    }
  }

  void UpdateDisplayPresetName() override
  {
    if (!mPlug.GetUI() || !mPlug.mParamDisplay)
      return;
    if (IVTWDiskPresetManagerControl* pBar = mPlug.mPresetBar; pBar && pBar->mNameControl)
      pBar->mNameControl->SetStr(mPlug.mPresetName.Get());
    IParamDisplayControl* pDisplay = mPlug.mParamDisplay;
    pDisplay->mPresetLine.Set(mPlug.mPresetName.Get());
    pDisplay->mCategoryLine.Set(mPlug.mPresetCategory.Get());
    pDisplay->SetDirty(true);
  }

  void UpdateAllCustomControls() override
  {
    IGraphics* pGraphics = mPlug.GetUI();
    if (!pGraphics)
      return;
    NorvoEditor::ApplyLfoRateRule(mPlug, *pGraphics, 0);
    NorvoEditor::ApplyLfoRateRule(mPlug, *pGraphics, 1);
    SelectFirstTab(*pGraphics, kCtrlTagLfoTabs);
    // The first tab shows both of LFO 1's rate knobs and hides LFO 2's page.
    NorvoEditor::ShowFirstLfoPageRateKnobs(mPlug, *pGraphics);
    NorvoEditor::SelectDelayTab(mPlug);

    for (int e = 0; e < kNumEnvelopes; ++e)
      NorvoEditor::RefitEnvelopeEditor(*pGraphics, e);
  }

  void ResetPatchControls(bool toDefaults) override
  {
    IGraphics* pGraphics = mPlug.GetUI();
    if (!pGraphics)
      return;

    // The list is walked by position: a control's reaction may not attach or remove any.
    for (int i = 0; i < pGraphics->NControls(); ++i)
    {
      IControl* pControl = pGraphics->GetControl(i);
      const IParam* pParam = pControl ? mPlug.GetParam(pControl->GetParamIdx()) : nullptr;
      if (!pParam)
        continue;
      if (toDefaults && i >= mPlug.mFirstPatchControlIdx)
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
      SelectFirstTab(*pGraphics, tag);
    NorvoEditor::ShowFirstLfoPageRateKnobs(mPlug, *pGraphics);
  }

  void ShowSoundInEditor() override
  {
    IGraphics* pGraphics = mPlug.GetUI();
    if (!pGraphics)
      return;
    for (int op = 0; op < kNumOperators; ++op)
      ShowInverseWaveform(*pGraphics, op, IsOn(mPlug, ParamsOfOperator(op).mInverse));
    for (int slot = 0; slot < kNumModSlots; ++slot)
      if (const IParam* pAmount = mPlug.GetParam(ParamsOfModSlot(slot).mAmount))
        UpdateKnobModulation(slot, pAmount->Value() * 0.01);
    if (IControl* pControl = pGraphics->GetControlWithTag(kCtrlTagPitchBendRange))
      pControl->SetDisabled(mPlug.IsMPEOn());
  }

  void RedrawWaveformPanel() override
  {
    if (IGraphics* pGraphics = mPlug.GetUI())
      if (IControl* pPanel = pGraphics->GetControlWithTag(kCtrlTagWaveformDisplay))
        pPanel->SetDirty(false);
  }

  void RebuildPresetMenu(int selectedIndex) override
  {
    if (IVTWDiskPresetManagerControl* pBar = mPlug.GetUI() ? mPlug.mPresetBar : nullptr)
    {
      pBar->RebuildPresetMenu(*mPlug.mDiskPresetManager);
      pBar->mSelectedIndex = selectedIndex;
    }
  }

  void RefitEnvelopeEditor(int envelope) override
  {
    if (IGraphics* pGraphics = mPlug.GetUI())
      NorvoEditor::RefitEnvelopeEditor(*pGraphics, envelope);
  }

private:
  Norvo& mPlug;
};
} // namespace

namespace NorvoEditor
{
std::unique_ptr<EditorFeedback> MakeEditorRefresh(Norvo& plug) { return std::make_unique<EditorRefresh>(plug); }
} // namespace NorvoEditor
