// The editor's feedback from the plug-in: read-out, operator-link mirroring, inverted waveform
// pictures, modulation rings, the "PB RANGE" field, and the bulk refreshes after the Init sound,
// random patches, preset loads and state restores. The sections' controls the feedback reaches are
// attached by the test with their tags and kinds (a small stand-in layout), so that each check
// sees exactly the controls it names.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "EditorFixture.h"
#include "IGraphicsHeadless.h"
#include "Norvo.h"
#include "_Shared/Controls/IDropdownPanelControl.h"
#include "_Shared/Controls/IParamDisplayControl.h"
#include "_Shared/Controls/ITabStripControl2.h"
#include "_Shared/Controls/IVTWKnobControl.h"
#include "controls/IVMultistageEnvelopeControl.h"
#include "dsp/Waveform.h"
#include "editor/EditorLayout.h"
#include "editor/EditorTags.h"

using namespace iplug;
using namespace iplug::igraphics;
using namespace editortest;
namespace fs = std::filesystem;

namespace
{
/** A control bound to a parameter that draws nothing: what the framework moves and hides. */
class BoundControl : public IControl
{
public:
  // The rectangle is the same 10 by 10 square for each instance. The overlap does no harm, because
  // tests read only the value and the hidden, disabled and dirty states of these controls and
  // never click them. Pass kNoParameter for a control that should hold a tag without following a
  // parameter.
  explicit BoundControl(int paramIdx)
    : IControl(IRECT(0, 0, 10, 10), paramIdx)
  {
  }
  void Draw(IGraphics&) override {}
};

// EnvelopeEditor uses this as the left edge of its controls. ExpectFitted measures against the
// editor's own graph rectangle, so changing it alters the width but not the check.
constexpr float kGraphLeft = 20.f;

/** The editor with its top section and message box only; each test attaches the section controls
 *  it needs, so that every tag names exactly the control the test made. */
class FeedbackTest : public EditorLayoutTest
{
protected:
  // The base class must run first, as mPlug is used right after it. The layout function is
  // replaced before a test calls OpenEditor, which is why the editor then comes up without the
  // sections.
  void SetUp() override
  {
    EditorLayoutTest::SetUp();
    mPlug->mLayoutFunc = [this](IGraphics* pGraphics) {
      EditorPlatform platform;
      // Answers as if the document had opened, so a test run never starts a viewer on the machine.
      platform.openDocument = [](const char*) { return true; };
      NorvoEditor::LayoutTopSection(*mPlug, *pGraphics, platform);
      NorvoEditor::AttachMessageBox(*mPlug, *pGraphics);
    };
  }

  // Attaches a plain control to the open editor, so OpenEditor must have run. The graphics context
  // owns the control from then on, and the returned pointer is good only until the editor closes.
  IControl* Bound(int paramIdx, int tag = kNoTag) { return mUI->AttachControl(new BoundControl(paramIdx), tag); }

  // Makes a knob that can show a modulation ring. SetDrawMod is given the number of mod slots
  // because several slots may point at one knob, and the tests read their parts as one sum through
  // GetModMinSum and GetModMaxSum.
  IVTWKnobControl* RingKnob(int tag, int paramIdx)
  {
    auto* pKnob = new IVTWKnobControl(IRECT(0, 0, 64, 80), 27.f, 20.f, 20.f, 4.f, paramIdx, "", Norvo::StyleKnobRegular,
                                      nullptr, EKnobStyle::Unipolar, false, false, false, -135.f, 135.f, -135.f,
                                      EDirection::Vertical, kKnobFlagNone, 4.0, 3.f, true);
    mUI->AttachControl(pKnob, tag);
    pKnob->SetDrawMod(kNumModSlots);
    return pKnob;
  }

  // Makes the selector for one operator's waveform. The tag is worked out from operator A's tag
  // and the operator index, so the feedback finds it as it would in the full layout. Tests read
  // its mPictureOffset to see which set of pictures it shows.
  IDropdownPanelControl* WaveformSelector(int op)
  {
    auto* pSelector =
      new IDropdownPanelControl(IRECT(20, 71, 120, 151), ParamsOfOperator(op).mWaveform, nullptr, IText(14.f), "WAVE",
                                20.f, IColor(255, 20, 20, 20), IText(15.f), IColor(255, 30, 30, 30), 80.f, 30.f, 8.f);
    mUI->AttachControl(pSelector, OperatorCtrlTag(op, kCtrlTagOpAWaveform));
    return pSelector;
  }

  /** A strip with one page per entry of pages, on its first tab. */
  ITabStripControl2* Strip(int tag, const std::vector<std::vector<IControl*>>& pages)
  {
    // The controls in pages have to be attached before this is called. The strip only lists them,
    // so that choosing a tab can show one page and hide the others.
    auto* pStrip = new ITabStripControl2(IRECT(0, 0, 120, 20));
    for (size_t i = 0; i < pages.size(); ++i)
    {
      auto* pPanel = new ITabPanel;
      for (IControl* pControl : pages[i])
        pPanel->mControls.Add(pControl);
      // Tab i covers 26 * i to 26 * (i + 1) across, so a strip of four tabs ends at 104, inside
      // the strip's width of 120.
      pStrip->AddTab(pPanel, ISVG(), ISVG(), IRECT(26.f * i, 0, 26.f * (i + 1), 18));
    }
    pStrip->SelectTab(0);
    mUI->AttachControl(pStrip, tag);
    return pStrip;
  }

  // Needs an open editor, since the button pictures are loaded through mUI. The control gets the
  // plug-in's own envelope and its mutex, not a copy, so a test can change the model behind its
  // back and then ask for a refresh.
  IVMultistageEnvelopeControl* EnvelopeEditor(int envelope)
  {
    // The order matters in both picture lists: the off picture comes first, the on picture second.
    const std::vector<ISVG> sustain = {mUI->LoadSVG("button_sus_off_yellow_26x14.svg", "px", 72),
                                       mUI->LoadSVG("button_sus_on_yellow_26x14.svg", "px", 72)};
    const std::vector<ISVG> loop = {mUI->LoadSVG("button_loop_off_yellow_26x14.svg", "px", 72),
                                    mUI->LoadSVG("button_loop_on_yellow_26x14.svg", "px", 72)};
    auto* pEditor = new IVMultistageEnvelopeControl(IRECT(kGraphLeft, 160, 483, 290),
                                                    mPlug->mGlobalParams->GetEnvelope(envelope),
                                                    mPlug->mGlobalParams->mMutex, sustain, loop);
    mUI->AttachControl(pEditor, kEnvelopeCtrlTags[envelope]);
    return pEditor;
  }

  /** The tagged controls of the four operator pages that the feedback reaches, one page per tab. */
  struct OperatorPage
  {
    // Its mPictureOffset is 0 for the normal pictures and 15 for the inverted ones.
    IDropdownPanelControl* waveform;
    IControl* inverse;
    IControl* ratio;
    IVTWKnobControl* phase;
    IVTWKnobControl* level;
  };
  // Call this once per test, after OpenEditor. It appends to mOps, so the entries line up with the
  // operator indices only if the vector was empty before.
  void OperatorPages()
  {
    std::vector<std::vector<IControl*>> pages;
    for (int op = 0; op < kNumOperators; ++op)
    {
      // Parameters and tags both come from the operator index, so page 2, for example, holds
      // operator C's controls with operator C's tags. The link test depends on this match.
      const OperatorParamIds ids = ParamsOfOperator(op);
      OperatorPage page;
      page.waveform = WaveformSelector(op);
      page.inverse = Bound(ids.mInverse, OperatorCtrlTag(op, kCtrlTagOpAInverse));
      page.ratio = Bound(ids.mRatio, OperatorCtrlTag(op, kCtrlTagOpARatio));
      page.phase = RingKnob(OperatorCtrlTag(op, kCtrlTagOpAPhase), ids.mPhase);
      page.level = RingKnob(OperatorCtrlTag(op, kCtrlTagOpALevel), ids.mLevel);
      mOps.push_back(page);
      pages.push_back({page.waveform, page.inverse, page.ratio, page.phase, page.level});
    }
    // The strip comes last because its pages refer to controls that must already exist. It starts
    // on operator A's page.
    mOperatorTabs = Strip(kCtrlTagOperatorTabs, pages);
  }

  /** The LFO pages (each with its Hz and synced rate knob) and the delay and reverb pages. */
  void RatePages()
  {
    // These knobs get no tag, only their rate parameter. Tests look at them through the stored
    // pointers, in pairs of Hz first and synced second.
    for (int lfo = 0; lfo < kNumLfos; ++lfo)
    {
      mLfoHz[lfo] = Bound(ParamsOfLfo(lfo).mRateHz);
      mLfoSync[lfo] = Bound(ParamsOfLfo(lfo).mRateSync);
    }
    // The pages are written out for exactly two LFOs. If kNumLfos grew, the loop above would make
    // more knobs, but this strip would still list only the first two pairs.
    mLfoTabs = Strip(kCtrlTagLfoTabs, {{mLfoHz[0], mLfoSync[0]}, {mLfoHz[1], mLfoSync[1]}});
    mDelayMs = Bound(kParamDelayTimeMs);
    mDelaySync = Bound(kParamDelayTimeSync);
    // The reverb page needs just one control. It exists so that the strip has a second tab that a
    // test can select and a refresh can leave again.
    mDelayTabs = Strip(kCtrlTagDelayReverbTabs, {{mDelayMs, mDelaySync}, {Bound(kParamReverbMix)}});
  }

  /** Sets a parameter as an edit in the editor does (host, engine and OnParamChangeUI follow). */
  void Edit(int paramIdx, double value)
  {
    // The value is given in the parameter's own units and converted here, because the call expects
    // the normalized range from 0 to 1. Host automation in these tests passes normalized values
    // directly instead.
    mPlug->SendParameterValueFromUI(paramIdx, mPlug->GetParam(paramIdx)->ToNormalized(value));
  }

  double Normalized(int paramIdx) const { return mPlug->GetParam(paramIdx)->GetNormalized(); }

  /** The shown (true) or hidden state of the LFO 1, LFO 2 and delay knobs, Hz or ms first. */
  std::string RateKnobsShown() const
  {
    // RatePages must have run, or the pointers are still null. In "010001", LFO 1 shows its synced
    // knob, both LFO 2 knobs are hidden with their page, and the delay shows its synced knob.
    // "100010" is the same view with the Hz and ms knobs instead.
    std::string s;
    for (const IControl* pControl : {mLfoHz[0], mLfoSync[0], mLfoHz[1], mLfoSync[1], mDelayMs, mDelaySync})
      s += pControl->IsHidden() ? '0' : '1';
    return s;
  }

  /** Points the preview's buffer at a value no render produces, to see whether it renders again. */
  void MarkPreview() { const_cast<double*>(mPlug->mWaveformPreview->GetPoints())[0] = 42.0; }
  // Looks at the first point only, which is enough because a render overwrites the 42 that
  // MarkPreview put there. MarkPreview must be called before the step under test, or the answer
  // says nothing about that step.
  bool PreviewRendered() const { return mPlug->mWaveformPreview->GetPoints()[0] != 42.0; }

  // Indexed by operator, 0 for A to 3 for D. The pointers belong to the open editor and must not
  // be followed after CloseEditor.
  std::vector<OperatorPage> mOps;
  ITabStripControl2* mOperatorTabs = nullptr;
  // Null until RatePages has run, like the other pointers below that it fills.
  IControl* mLfoHz[kNumLfos] = {};
  IControl* mLfoSync[kNumLfos] = {};
  ITabStripControl2* mLfoTabs = nullptr;
  IControl* mDelayMs = nullptr;
  IControl* mDelaySync = nullptr;
  ITabStripControl2* mDelayTabs = nullptr;
};

/** A long envelope of six stages: the fit must bring all of it into view. */
void MakeLongEnvelope(Norvo& plug, int envelope)
{
  // The same mutex is handed to the envelope editors. The change goes straight into the model and
  // tells no control about it, so an open editor fits the new shape only when a refresh makes it.
  std::lock_guard<std::recursive_mutex> lock(plug.mGlobalParams->mMutex);
  EnvelopeParameter* pEnv = plug.mGlobalParams->GetEnvelope(envelope);
  pEnv->InitStages(6);
  for (int i = 0; i < 6; ++i)
  {
    // Even stages rise from 0.2 to 1 and odd stages fall from 1 to 0.2, so each stage starts at
    // the level where the one before it ended.
    pEnv->GetStage(i)->SetLevels(i % 2 ? 1.f : 0.2f, i % 2 ? 0.2f : 1.f);
    // The lengths grow from 44100 to 264600 and add up to 21 * 44100 = 926100.
    pEnv->GetStage(i)->SetLength(44100 * (i + 1));
  }
}

// Checks that an editor shows its whole envelope. An envelope of n stages has n + 1 points, so six
// stages give seven. A wrong count ends this helper early, before front() and back() are used, but
// the calling test goes on.
void ExpectFitted(const IVMultistageEnvelopeControl& editor, int numStages)
{
  ASSERT_EQ(editor.GetCoords().size(), static_cast<size_t>(numStages + 1));
  const float span = editor.GetCoords().back().x - editor.GetCoords().front().x;
  // The envelope fills 95 percent of the graph: on a graph 400 wide the last point would lie 380
  // to the right of the first, give or take 1.
  EXPECT_NEAR(span, 0.95f * editor.GetGraphRect().W(), 1.f);
  EXPECT_EQ(editor.GetScroll(), 0.f);
}
} // namespace

// Runs the feedback entry points with no open editor, where they have to return without reaching
// for a control. The second round covers an editor that did exist, whose controls are gone after
// CloseEditor.
TEST_F(FeedbackTest, WithoutAnEditorNoControlIsReachedAndOnlyTheBulkRefreshRendersThePreview)
{
  // Once without ever having an editor, once after one was open and closed again.
  for (bool afterClose : {false, true})
  {
    SCOPED_TRACE(afterClose ? "after an editor closed" : "never opened");
    if (afterClose)
    {
      OpenEditor();
      // The tagged controls are attached before closing so that the feedback would have had real
      // targets, which it must no longer look for afterwards.
      OperatorPages();
      RatePages();
      EnvelopeEditor(kEnvelopeOpA);
      CloseEditor();
    }
    MarkPreview();
    for (int i = 0; i < kNumParams; ++i)
      mPlug->OnParamChangeUI(i);
    for (int slot = 0; slot < kNumModSlots; ++slot)
      mPlug->UpdateKnobModulation(slot, 0.5);
    mPlug->UpdateDisplayPresetName();
    mPlug->ResetPatchControls(true);
    mPlug->ShowSoundInEditor();
    // ShowSoundInEditor renders the preview only when an editor is open; a later test checks that
    // side. UpdateAllCustomControls below renders it in both cases.
    EXPECT_FALSE(PreviewRendered());

    mPlug->UpdateAllCustomControls();
    EXPECT_TRUE(PreviewRendered());

    // These calls refresh the editor at their end when there is one. Here they only have to
    // finish, and the restore must report a position past the start of the chunk.
    mPlug->InitPreset();
    mPlug->RandomizePreset(7u);
    IByteChunk chunk;
    ASSERT_TRUE(mPlug->SerializeState(chunk));
    EXPECT_GT(mPlug->UnserializeState(chunk, 0), 0);
  }
}

TEST_F(FeedbackTest, TagsThatAreMissingOrHeldByAnotherKindOfControlAreSkipped)
{
  OpenEditor(); // none of the tags the feedback looks for exists
  // Runs each kind of feedback once. It is called first with the tags absent and again with the
  // tags held by plain controls.
  auto everything = [this] {
    for (int i = 0; i < kNumParams; ++i)
      mPlug->OnParamChangeUI(i);
    // With the link on, the two edits below also look up the inverse and level controls of the
    // other three operators, which widens the set of tags that are searched for.
    mPlug->mOperatorLink = true;
    Edit(kParamOpAInverse, 1.0);
    Edit(kParamOpALevel, 50.0);
    mPlug->mOperatorLink = false;
    for (int slot = 0; slot < kNumModSlots; ++slot)
      mPlug->UpdateKnobModulation(slot, -0.5);
    mPlug->UpdateAllCustomControls();
    mPlug->ShowSoundInEditor();
    mPlug->InitPreset();
    mPlug->RandomizePreset(3u);
  };
  everything();

  // Plain controls on the tags of a selector, a ring knob, tab strips and an envelope editor.
  std::vector<IControl*> strangers;
  // A lookup by one of these tags now finds a control, but of the wrong kind. The feedback has to
  // check the kind before it uses functions that only a selector, knob, strip or envelope editor
  // has.
  for (int tag : {kCtrlTagOpAWaveform, kCtrlTagFilterCutoff, kCtrlTagOpALevel, kCtrlTagLfoTabs,
                  kCtrlTagDelayReverbTabs, kCtrlTagOperatorTabs, kCtrlTagOpAEnvelope, kCtrlTagModEnv2})
    strangers.push_back(Bound(kNoParameter, tag));
  // Routes slot 1 to the cutoff tag, which a plain control now holds. The slot updates in
  // everything() come before its InitPreset, so they still meet this routing.
  Edit(kParamMod1Destination, kModDstCutoff);
  Edit(kParamMod1Source, kModSrcLfo1);
  everything();
  // The tab and rate rules work by hiding controls, so a plain control that was mistaken for part
  // of a page would show up here as hidden.
  for (IControl* pControl : strangers)
    EXPECT_FALSE(pControl->IsHidden());
}

// Checks that each slot draws its ring on the knob of its destination and on no other, and that
// the rings of several slots add up.
TEST_F(FeedbackTest, ModulationRingsFollowTheSlots)
{
  OpenEditor();
  OperatorPages();
  IVTWKnobControl* pFeedback = RingKnob(kCtrlTagFeedback, kParamFeedback);
  IVTWKnobControl* pFMAmount = RingKnob(kCtrlTagFMAmount, kParamFMAmount);
  IVTWKnobControl* pCutoff = RingKnob(kCtrlTagFilterCutoff, kParamFilterCutoff);
  IVTWKnobControl* pResonance = RingKnob(kCtrlTagFilterResonance, kParamFilterResonance);
  // The index is the destination's value. Entry 0 stands for no destination and is null, which is
  // why the loops start at 1. Destinations past the end of the table, such as the pitches, have no
  // ring knob.
  const std::vector<IVTWKnobControl*> byDestination = {
    nullptr,       mOps[0].level, mOps[1].level, mOps[2].level, mOps[3].level, mOps[0].phase, mOps[1].phase,
    mOps[2].phase, mOps[3].phase, pFeedback,     pFMAmount,     pCutoff,       pResonance};

  struct Case
  {
    // The amount is in the parameter's units, where 100 means a full ring of 1. The two floats are
    // the expected ends of the ring: an LFO at -40 gives -0.4 to 0.4, while the mod wheel at 25
    // gives 0 to 0.25.
    int slot, source, destination;
    double amount;
    float lower, upper;
  };
  const Case cases[] = {
    {3, kModSrcLfo2, kModDstCutoff, -40, -0.4f, 0.4f},       // an LFO swings both ways
    {3, kModSrcModEnv1, kModDstCutoff, -40, -0.4f, 0.f},     // other sources one way, by the sign
    {0, kModSrcModWheel, kModDstOpBLevel, 25, 0.f, 0.25f},
    {7, kModSrcLfo1, kModDstOpDPhase, 100, -1.f, 1.f},
    {5, kModSrcAftertouch, kModDstResonance, -100, -1.f, 0.f},
    {2, kModSrcMPETimbre, kModDstOpDFeedback, 60, 0.f, 0.6f},
    {1, kModSrcNone, kModDstFMAmount, 80, 0.f, 0.f},          // no source, no ring
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE("slot " + std::to_string(c.slot) + " to destination " + std::to_string(c.destination));
    const ModSlotParamIds ids = ParamsOfModSlot(c.slot);
    // Slot 3 appears twice in the table and only its destination is cleared in between. In the
    // second case the amount is already -40 when the destination is set, so the ring has to follow
    // the source and destination edits too.
    Edit(ids.mSource, c.source);
    Edit(ids.mDestination, c.destination);
    Edit(ids.mAmount, c.amount);
    for (size_t d = 1; d < byDestination.size(); ++d)
    {
      const bool target = static_cast<int>(d) == c.destination;
      EXPECT_NEAR(byDestination[d]->GetModMinSum(), target ? c.lower : 0.f, 1e-6f) << "knob " << d;
      EXPECT_NEAR(byDestination[d]->GetModMaxSum(), target ? c.upper : 0.f, 1e-6f) << "knob " << d;
    }
    // The slot is cleared again for the next case.
    Edit(ids.mDestination, kModDstNone);
  }

  // Two slots on one knob add up; moving one of them away clears only its part, and the knob
  // that lost its ring is redrawn.
  Edit(kParamMod1Source, kModSrcLfo1);
  Edit(kParamMod1Destination, kModDstCutoff);
  Edit(kParamMod1Amount, 50);
  Edit(kParamMod2Source, kModSrcModEnv2);
  Edit(kParamMod2Destination, kModDstCutoff);
  Edit(kParamMod2Amount, 20);
  // The LFO at 50 adds -0.5 to 0.5 and the envelope at 20 adds 0 to 0.2, which together make -0.5
  // to 0.7.
  EXPECT_NEAR(pCutoff->GetModMinSum(), -0.5f, 1e-6f);
  EXPECT_NEAR(pCutoff->GetModMaxSum(), 0.7f, 1e-6f);
  // Cleaned so that the dirty flag checked below can only come from the next edit.
  pCutoff->SetClean();
  // The global pitch has no ring knob in the table, so slot 1 takes its part off the cutoff and
  // puts it on none of the other knobs. What stays is slot 2's 0 to 0.2.
  Edit(kParamMod1Destination, kModDstGlobalPitch);
  EXPECT_NEAR(pCutoff->GetModMinSum(), 0.f, 1e-6f);
  EXPECT_NEAR(pCutoff->GetModMaxSum(), 0.2f, 1e-6f);
  EXPECT_TRUE(pCutoff->IsDirty());
  for (size_t d = 1; d < byDestination.size(); ++d)
  {
    if (byDestination[d] != pCutoff)
    {
      // Equal ends mean a ring without width, so nothing has moved over to another knob.
      EXPECT_EQ(byDestination[d]->GetModMaxSum() - byDestination[d]->GetModMinSum(), 0.f) << "knob " << d;
    }
  }

  // Out-of-range slots are ignored.
  mPlug->UpdateKnobModulation(-1, 1.0);
  // Valid slots run from 0 to kNumModSlots - 1, so this is the first index past the end. The
  // cutoff still holds slot 2's part, which would change if either call wrote to it.
  mPlug->UpdateKnobModulation(kNumModSlots, 1.0);
  EXPECT_NEAR(pCutoff->GetModMaxSum(), 0.2f, 1e-6f);
}

TEST_F(FeedbackTest, TheOperatorLinkMirrorsTheFourPagesAndTheInvertedPictures)
{
  OpenEditor();
  OperatorPages();
  // Joins the four picture offsets in operator order, so one comparison shows which selectors are
  // inverted: "0 0 15 0 " means operator C alone.
  auto offsets = [this] {
    std::string s;
    for (const OperatorPage& page : mOps)
      s += std::to_string(page.waveform->mPictureOffset) + " ";
    return s;
  };

  // Link off: only operator C's selector turns to the inverted pictures.
  Edit(kParamOpCInverse, 1.0);
  EXPECT_EQ(offsets(), "0 0 15 0 ");
  EXPECT_EQ(mOps[0].inverse->GetValue(), 0.0);
  Edit(kParamOpALevel, 50.0);
  // Operator B's knob still agrees with its own parameter, and that parameter did not take the 50
  // sent to operator A.
  EXPECT_EQ(mOps[1].level->GetValue(), Normalized(kParamOpBLevel));
  EXPECT_NE(mPlug->GetParam(kParamOpBLevel)->Value(), 50.0);

  // Link on: the same control of every page follows, inverse switches and pictures too.
  mPlug->mOperatorLink = true;
  Edit(kParamOpALevel, 70.0);
  for (const OperatorPage& page : mOps)
    EXPECT_DOUBLE_EQ(page.level->GetValue(), Normalized(kParamOpALevel));
  // The edit starts from operator B here, and from D further down, because the link has no leading
  // operator: whichever one is edited sets the others.
  Edit(kParamOpBRatio, 3.0);
  for (const OperatorPage& page : mOps)
    EXPECT_DOUBLE_EQ(page.ratio->GetValue(), Normalized(kParamOpBRatio));
  Edit(kParamOpAInverse, 1.0);
  EXPECT_EQ(offsets(), "15 15 15 15 ");
  for (const OperatorPage& page : mOps)
    EXPECT_EQ(page.inverse->GetValue(), 1.0);
  Edit(kParamOpDInverse, 0.0);
  EXPECT_EQ(offsets(), "0 0 0 0 ");

  // Host automation with the link on reaches all four pages through the idle step.
  mPlug->SetParameterValueFromHost(kParamOpCLevel, 0.25, 0);
  // The host's value is stored at once, but the controls move only in this step, which also has to
  // spread it to the linked pages.
  mPlug->OnIdleTick();
  for (const OperatorPage& page : mOps)
    EXPECT_DOUBLE_EQ(page.level->GetValue(), 0.25);
}

TEST_F(FeedbackTest, HostAutomationShowsInItsControlAndInTheReadout)
{
  OpenEditor();
  IVTWKnobControl* pCutoff = RingKnob(kCtrlTagFilterCutoff, kParamFilterCutoff);
  mPlug->SetParameterValueFromHost(kParamFilterCutoff, 0.3, 0);
  EXPECT_NE(pCutoff->GetValue(), 0.3) << "the audio thread never touches the editor";
  mPlug->OnIdleTick();
  // Compares with what the parameter reports, not with 0.3, so that any rounding in the
  // parameter's own mapping does not matter.
  EXPECT_DOUBLE_EQ(pCutoff->GetValue(), Normalized(kParamFilterCutoff));
  EXPECT_STREQ(mPlug->mParamDisplay->mParamNameLine.Get(), mPlug->GetParam(kParamFilterCutoff)->GetName());
  WDL_String value;
  mPlug->GetParam(kParamFilterCutoff)->GetDisplayWithLabel(value);
  EXPECT_STREQ(mPlug->mParamDisplay->mParamValueLine.Get(), value.Get());
}

TEST_F(FeedbackTest, MpeGreysOutThePitchBendRangeField)
{
  OpenEditor();
  IControl* pRange = Bound(kParamPitchBendRange, kCtrlTagPitchBendRange);
  // On, off and on again covers both directions, including greying the field out after it was
  // enabled once.
  for (double mpe : {1.0, 0.0, 1.0})
  {
    Edit(kParamMPE, mpe);
    EXPECT_EQ(pRange->IsDisabled(), mpe >= 0.5);
  }
}

// The parameters are set directly, before any editor exists, so no change message ever reaches a
// control. What the checks find must come from ShowSoundInEditor alone, which reads the whole
// sound.
TEST_F(FeedbackTest, OnOpeningTheEditorShowsTheRingsThePicturesThePitchBendFieldAndThePreview)
{
  mPlug->GetParam(kParamOpBInverse)->Set(1.0);
  mPlug->GetParam(kParamMod4Source)->Set(kModSrcLfo1);
  mPlug->GetParam(kParamMod4Destination)->Set(kModDstOpCPhase);
  mPlug->GetParam(kParamMod4Amount)->Set(30.0);
  mPlug->GetParam(kParamMPE)->Set(1.0);
  OpenEditor();
  OperatorPages();
  IControl* pRange = Bound(kParamPitchBendRange, kCtrlTagPitchBendRange);
  // Marked after the editor has opened, so a render made during opening cannot pass for the one
  // expected from the next call.
  MarkPreview();
  mPlug->ShowSoundInEditor(); // the layout's last step before the message box

  EXPECT_EQ(mOps[1].waveform->mPictureOffset, 15);
  EXPECT_EQ(mOps[0].waveform->mPictureOffset, 0);
  // Slot 4 sends LFO 1 to operator C's phase at 30, and an LFO swings both ways, hence -0.3 to
  // 0.3.
  EXPECT_NEAR(mOps[2].phase->GetModMinSum(), -0.3f, 1e-6f);
  EXPECT_NEAR(mOps[2].phase->GetModMaxSum(), 0.3f, 1e-6f);
  EXPECT_TRUE(pRange->IsDisabled());
  EXPECT_TRUE(PreviewRendered());
}

// With the engine running, a waveform edit reaches the model only when a block is processed. A
// preview rendered at the time of the edit would show the old sound, so it has to be rendered
// again at an idle step after the block.
TEST_F(FeedbackTest, WhileTheEngineRunsThePreviewIsRenderedAgainOnceTheEngineHasTakenTheChange)
{
  mPlug->OnReset(); // from now on the editor's edits wait in the engine's queue for its next block
  OpenEditor();
  // Stands for the panel that shows the preview. Only its dirty flag is of interest.
  IControl* pPanel = Bound(kNoParameter, kCtrlTagWaveformDisplay);
  std::vector<double> left(64), right(64);
  double* outputs[2] = {left.data(), right.data()};
  auto rendered = [this] {
    const double* p = mPlug->mWaveformPreview->GetPoints();
    return std::vector<double>(p, p + mPlug->mWaveformPreview->GetNumPoints());
  };
  // Builds a second preview from the same model with the same number of points, so the two vectors
  // can be compared value by value.
  auto current = [this] {
    Waveform fresh(mPlug->mGlobalParams, Norvo::kNumPreviewPoints); // renders the model as it is
    const double* p = fresh.GetPoints();
    return std::vector<double>(p, p + fresh.GetNumPoints());
  };

  for (int waveform : {kWaveSquare, kWaveTxW5})
  {
    SCOPED_TRACE("waveform " + std::to_string(waveform));
    Edit(kParamOpAWaveform, waveform);
    // Taken after the edit but before a block has run, so it is the picture drawn while the change
    // is still waiting.
    const std::vector<double> before = rendered();
    mPlug->ProcessBlock(nullptr, outputs, 64);
    mPlug->ProcessBlock(nullptr, outputs, 64);
    // Without this difference the comparison further down would hold even if the preview was never
    // rendered again.
    EXPECT_NE(current(), before) << "the engine has taken the new waveform";
    pPanel->SetClean();
    mPlug->OnIdleTick();
    EXPECT_EQ(rendered(), current());
    EXPECT_TRUE(pPanel->IsDirty());
    pPanel->SetClean();
    // A second idle step with no new change must leave the panel alone, or the editor would redraw
    // it at each tick.
    mPlug->OnIdleTick();
    EXPECT_FALSE(pPanel->IsDirty()) << "once only";
  }
}

// Calls the bulk refresh directly after changing tabs, parameters and envelopes behind the
// editor's back, and checks that one call puts all of them right.
TEST_F(FeedbackTest, TheBulkRefreshShowsTheFirstTabsAppliesTheRateRulesAndFitsTheEnvelopes)
{
  OpenEditor();
  RatePages();
  IVMultistageEnvelopeControl* pEditors[kNumEnvelopes];
  for (int e = 0; e < kNumEnvelopes; ++e)
    pEditors[e] = EnvelopeEditor(e);
  IControl* pPanel = Bound(kNoParameter, kCtrlTagWaveformDisplay);

  struct Case
  {
    bool lfo1Sync, delaySync;
    const char* shown; // LFO 1 Hz, sync; LFO 2 Hz, sync; delay ms, sync
  };
  // With both syncs on, LFO 1 gives "01", the hidden LFO 2 page "00" and the delay "01". The third
  // case mixes the two, so the delay cannot be following the LFO's switch.
  for (const Case c : {Case{true, true, "010001"}, Case{false, false, "100010"}, Case{false, true, "100001"}})
  {
    SCOPED_TRACE(std::string("LFO 1 sync ") + (c.lfo1Sync ? "on" : "off") + ", delay sync " +
                 (c.delaySync ? "on" : "off"));
    // The strips start on their second tab, so being on the first one afterwards is the refresh's
    // doing.
    mLfoTabs->SelectTab(1);
    mDelayTabs->SelectTab(1);
    mPlug->GetParam(kParamLfo1Sync)->Set(c.lfo1Sync);
    // LFO 2 gets the opposite setting, so a refresh that applied LFO 2's switch to LFO 1's knobs
    // would give the wrong pattern.
    mPlug->GetParam(kParamLfo2Sync)->Set(!c.lfo1Sync);
    mPlug->GetParam(kParamDelaySync)->Set(c.delaySync);
    MakeLongEnvelope(*mPlug, kEnvelopeOpC);
    MakeLongEnvelope(*mPlug, kEnvelopeMod2);
    pPanel->SetClean();

    mPlug->UpdateAllCustomControls();
    EXPECT_EQ(mLfoTabs->GetSelectedTab(), 0);
    EXPECT_EQ(mDelayTabs->GetSelectedTab(), 0);
    EXPECT_EQ(RateKnobsShown(), c.shown);
    EXPECT_TRUE(pPanel->IsDirty());
    for (int e = 0; e < kNumEnvelopes; ++e)
    {
      SCOPED_TRACE("envelope " + std::to_string(e));
      // The stage count comes from the model, as only two of the envelopes were made six stages
      // long and the others keep their own count.
      ExpectFitted(*pEditors[e], mPlug->mGlobalParams->GetEnvelope(e)->NumStages());
    }
  }
}

TEST_F(FeedbackTest, TheInitSoundResetsThePatchControlsTheLinkAndEveryTab)
{
  IGraphicsHeadless& g = OpenEditor();
  OperatorPages();
  RatePages();
  IControl* pLink = Bound(kNoParameter, kCtrlTagOperatorLink);
  ITabStripControl2* pModEnvTabs = Strip(kCtrlTagModEnvTabs, {{Bound(kNoParameter)}, {Bound(kNoParameter)}});
  ITabStripControl2* pMatrixPages = Strip(kCtrlTagModMatrixPages, {{Bound(kNoParameter)}, {Bound(kNoParameter)}});
  // Controls below mFirstPatchControlIdx belong to the top bar, and the switch is found there by
  // its parameter. The assertion after the loop keeps the later reads from using a null pointer.
  IControl* pMpeSwitch = nullptr;
  for (int i = 0; i < mPlug->mFirstPatchControlIdx; ++i)
    if (g.GetControl(i)->GetParamIdx() == kParamMPE)
      pMpeSwitch = g.GetControl(i);
  ASSERT_NE(pMpeSwitch, nullptr);

  // A changed sound with the link on, every strip on its second tab.
  g.Click(329, 15); // the MPE switch of the top bar
  ASSERT_TRUE(mPlug->IsMPEOn());
  mPlug->mOperatorLink = true;
  // The link control has no parameter, so its value is set by hand to agree with the flag. Both
  // have to be cleared by the Init sound.
  pLink->SetValue(1.0);
  Edit(kParamOpBLevel, 50.0);
  Edit(kParamLfo1Sync, 0.0);
  for (ITabStripControl2* pStrip : {mOperatorTabs, pModEnvTabs, mLfoTabs, pMatrixPages, mDelayTabs})
    pStrip->SelectTab(1);

  // Goes through the menu instead of calling InitPreset, so the path from the menu entry to the
  // refreshed controls is covered as well.
  ChooseFromMainMenu({"Init Preset"});

  EXPECT_FALSE(mPlug->mOperatorLink);
  EXPECT_EQ(pLink->GetValue(), 0.0);
  EXPECT_EQ(mPlug->GetParam(kParamOpALevel)->Value(), 100.0);
  for (int op = 0; op < kNumOperators; ++op)
  {
    const OperatorParamIds ids = ParamsOfOperator(op);
    // Operator A alone sounds in the Init patch, at level 100. The link was on before, so this
    // also shows that A's level was not copied to B, C and D.
    EXPECT_EQ(mPlug->GetParam(ids.mLevel)->Value(), op == 0 ? 100.0 : 0.0) << "operator " << op;
    EXPECT_DOUBLE_EQ(mOps[op].level->GetValue(), Normalized(ids.mLevel)) << "operator " << op;
    EXPECT_EQ(mOps[op].waveform->mPictureOffset, 0);
  }
  for (int i = mPlug->mFirstPatchControlIdx; i < g.NControls(); ++i)
  {
    const IControl* pControl = g.GetControl(i);
    // Controls without a parameter have a negative index and no default to compare with.
    if (pControl->GetParamIdx() >= 0)
    {
      EXPECT_DOUBLE_EQ(pControl->GetValue(), mPlug->GetParam(pControl->GetParamIdx())->GetDefault(true))
        << "control " << i;
    }
  }
  // The top bar's MPE switch is not a patch control, but its parameter went back to its default.
  EXPECT_FALSE(mPlug->IsMPEOn());
  EXPECT_EQ(pMpeSwitch->GetValue(), 0.0);
  for (ITabStripControl2* pStrip : {mOperatorTabs, pModEnvTabs, mLfoTabs, pMatrixPages, mDelayTabs})
    EXPECT_EQ(pStrip->GetSelectedTab(), 0);
  // LFO 1 is synced by default: its tempo division shows, LFO 2's page is hidden.
  EXPECT_EQ(RateKnobsShown(), "010001");
  EXPECT_STREQ(mPlug->mParamDisplay->mPresetLine.Get(), "Init");
}

TEST_F(FeedbackTest, ARandomPatchShowsItsValuesInThePatchControls)
{
  IGraphicsHeadless& g = OpenEditor();
  OperatorPages();
  RatePages();
  RingKnob(kCtrlTagFeedback, kParamFeedback);
  IControl* pLink = Bound(kNoParameter, kCtrlTagOperatorLink);
  pLink->SetValue(1.0);
  mPlug->mOperatorLink = true;
  mOperatorTabs->SelectTab(2);

  // The fixed seed gives the same patch on each run, so a failure can be repeated.
  mPlug->RandomizePreset(12345u);

  EXPECT_FALSE(mPlug->mOperatorLink);
  EXPECT_EQ(pLink->GetValue(), 0.0);
  EXPECT_EQ(mOperatorTabs->GetSelectedTab(), 0);
  int moved = 0;
  // Goes over the whole editor, top bar included, and compares each bound control with its
  // parameter as it is now, whatever the patch chose.
  for (int i = 0; i < g.NControls(); ++i)
  {
    const IControl* pControl = g.GetControl(i);
    const int paramIdx = pControl->GetParamIdx();
    if (paramIdx < 0)
      continue;
    EXPECT_DOUBLE_EQ(pControl->GetValue(), Normalized(paramIdx)) << "control " << i;
    // Counts the controls whose parameter left its default. If the patch had changed nothing, the
    // comparison above would hold without any refresh.
    moved += Normalized(paramIdx) != mPlug->GetParam(paramIdx)->GetDefault(true);
  }
  EXPECT_GE(moved, 3) << "the levels of B, C and D at least are not their defaults";
  EXPECT_STREQ(mPlug->mParamDisplay->mPresetLine.Get(), "Random");
}

TEST_F(FeedbackTest, APresetLoadAndEveryStateRestoreRefreshTheOpenEditor)
{
  IGraphicsHeadless& g = OpenEditor();
  RatePages();
  IVMultistageEnvelopeControl* pEditor = EnvelopeEditor(kEnvelopeOpB);

  // A preset with LFO 1 free and a long envelope B, and a state of another instance like it.
  Edit(kParamLfo1Sync, 0.0);
  Edit(kParamDelaySync, 0.0);
  // The envelope is lengthened before both the preset and the state are written, so each of them
  // carries six stages.
  MakeLongEnvelope(*mPlug, kEnvelopeOpB);
  const fs::path file = mSettingsDir / "Presets" / "Free.preset";
  // Set before SavePreset, which asks for a file name and gets this answer in place of a dialog.
  g.SetFileDialogAnswer(file.string());
  mPlug->SavePreset();
  ASSERT_TRUE(fs::exists(file));
  // Kept now because the Init sound follows before LoadPreset needs the index of the saved preset.
  const int index = mPlug->mPresetIndex;
  IByteChunk state;
  ASSERT_TRUE(mPlug->SerializeState(state));

  // Moves the sound and the tabs away from what was saved, so that each check after a load or
  // restore can only be met by that load or restore.
  auto scramble = [&] {
    mPlug->InitPreset(); // synced rates, three-stage envelopes
    ASSERT_EQ(mPlug->mGlobalParams->GetEnvelope(kEnvelopeOpB)->NumStages(), 3);
    mLfoTabs->SelectTab(1);
    mDelayTabs->SelectTab(1);
  };

  scramble();
  ASSERT_TRUE(mPlug->LoadPreset(index));
  EXPECT_EQ(mLfoTabs->GetSelectedTab(), 0);
  EXPECT_EQ(RateKnobsShown(), "100010");
  ExpectFitted(*pEditor, 6);

  // The first restore brings the envelopes; the rate rules must see the restored sync values.
  for (const char* which : {"first restore", "second restore"})
  {
    SCOPED_TRACE(which);
    scramble();
    ASSERT_GT(mPlug->UnserializeState(state, 0), 0);
    EXPECT_EQ(mPlug->GetParam(kParamLfo1Sync)->Value(), 0.0);
    EXPECT_EQ(mLfoTabs->GetSelectedTab(), 0);
    EXPECT_EQ(RateKnobsShown(), "100010");
    // Reads the count from the model because it differs between the rounds: the first restore
    // brings six stages, the second leaves the three of the Init sound. The editor has to fit
    // either.
    ExpectFitted(*pEditor, mPlug->mGlobalParams->GetEnvelope(kEnvelopeOpB)->NumStages());
  }
  EXPECT_EQ(mPlug->mGlobalParams->GetEnvelope(kEnvelopeOpB)->NumStages(), 3) << "only the first restore";
}

// The whole editor as the sections lay it out.
namespace
{
// Keeps the base class's layout, so these tests find the controls by tag where the sections put
// them. They repeat the main checks above to show that the real tags and kinds agree with what the
// feedback looks for.
class RealEditorFeedbackTest : public EditorLayoutTest
{
protected:
  // Looks up a control and checks its kind in one step. A missing tag or another kind of control
  // is reported as a failure and gives null.
  template <class T>
  T* Tagged(int tag) const
  {
    T* pControl = dynamic_cast<T*>(mUI->GetControlWithTag(tag));
    EXPECT_NE(pControl, nullptr) << "tag " << tag;
    return pControl;
  }

  void Edit(int paramIdx, double value)
  {
    mPlug->SendParameterValueFromUI(paramIdx, mPlug->GetParam(paramIdx)->ToNormalized(value));
  }

  /** The ring knobs in EModDestination order from kModDstOpALevel. */
  std::vector<IVTWKnobControl*> RingKnobs() const
  {
    // The order must stay that of the destinations, because the ring test takes knob k to be
    // destination k + 1.
    std::vector<IVTWKnobControl*> knobs;
    for (int tag : {kCtrlTagOpALevel, kCtrlTagOpBLevel, kCtrlTagOpCLevel, kCtrlTagOpDLevel, kCtrlTagOpAPhase,
                    kCtrlTagOpBPhase, kCtrlTagOpCPhase, kCtrlTagOpDPhase, kCtrlTagFeedback, kCtrlTagFMAmount,
                    kCtrlTagFilterCutoff, kCtrlTagFilterResonance})
      knobs.push_back(Tagged<IVTWKnobControl>(tag));
    return knobs;
  }

  /** Shown state of LFO 1 Hz, LFO 1 synced, LFO 2 Hz, LFO 2 synced, delay ms, delay synced. */
  std::string RateKnobsShown() const
  {
    std::string s;
    for (int tag : {kCtrlTagLfo1RateHz, kCtrlTagLfo1RateSync, kCtrlTagLfo2RateHz, kCtrlTagLfo2RateSync,
                    kCtrlTagDelayTimeMs, kCtrlTagDelayTimeSync})
      s += mUI->GetControlWithTag(tag)->IsHidden() ? '0' : '1';
    return s;
  }

  int SelectedTab(int tag) const { return Tagged<ITabStripControl2>(tag)->GetSelectedTab(); }

  /** Every strip on its last tab, as a user would leave them. */
  void SelectLastTabs()
  {
    for (int tag : {kCtrlTagOperatorTabs, kCtrlTagModEnvTabs, kCtrlTagLfoTabs, kCtrlTagModMatrixPages,
                    kCtrlTagDelayReverbTabs})
    {
      ITabStripControl2* pStrip = Tagged<ITabStripControl2>(tag);
      // Clicks the middle of the last tab instead of calling SelectTab, so the strip changes pages
      // through its mouse handling. The check after it makes sure that the click landed.
      const IRECT tab = pStrip->GetTabBounds(pStrip->NTabs() - 1);
      mUI->Click(tab.MW(), tab.MH());
      EXPECT_EQ(pStrip->GetSelectedTab(), pStrip->NTabs() - 1) << "tag " << tag;
    }
  }
};
} // namespace

TEST_F(RealEditorFeedbackTest, RingsFollowTheSlotsOnEveryDestinationKnob)
{
  OpenEditor();
  const std::vector<IVTWKnobControl*> knobs = RingKnobs();
  Edit(kParamMod6Source, kModSrcLfo2);
  Edit(kParamMod6Amount, 50);
  // The range goes on past the twelve ring knobs to the pitch destinations. For those no knob
  // matches, so the loop expects all rings to be empty again.
  for (int d = kModDstOpALevel; d <= kModDstOpDPitch; ++d)
  {
    SCOPED_TRACE("destination " + std::to_string(d));
    Edit(kParamMod6Destination, d);
    for (int k = 0; k < static_cast<int>(knobs.size()); ++k)
    {
      const bool target = k + 1 == d;
      EXPECT_NEAR(knobs[k]->GetModMinSum(), target ? -0.5f : 0.f, 1e-6f) << "knob " << k;
      EXPECT_NEAR(knobs[k]->GetModMaxSum(), target ? 0.5f : 0.f, 1e-6f) << "knob " << k;
    }
  }
  // The last destination in the loop has no ring, so the slot is sent to the FM amount to give the
  // picture one. The picture is only written; its content is not compared.
  Edit(kParamMod6Destination, kModDstFMAmount);
  mUI->DrawAll();
  EXPECT_TRUE(mUI->WritePNG(NORVO_TEST_OUTPUT_DIR "/editor-feedback-ring.png"));
}

TEST_F(RealEditorFeedbackTest, OpeningTheEditorShowsRingsInvertedPicturesAndTheMpeState)
{
  // Set before opening and without a message to the editor. This time the layout itself has to
  // show the sound, so the test makes no call of its own for it.
  mPlug->GetParam(kParamOpBInverse)->Set(1.0);
  mPlug->GetParam(kParamMod1Source)->Set(kModSrcModEnv1);
  mPlug->GetParam(kParamMod1Destination)->Set(kModDstCutoff);
  mPlug->GetParam(kParamMod1Amount)->Set(-30.0);
  mPlug->GetParam(kParamMPE)->Set(1.0);
  OpenEditor();
  EXPECT_EQ(Tagged<IDropdownPanelControl>(kCtrlTagOpBWaveform)->mPictureOffset, 15);
  EXPECT_EQ(Tagged<IDropdownPanelControl>(kCtrlTagOpAWaveform)->mPictureOffset, 0);
  IVTWKnobControl* pCutoff = Tagged<IVTWKnobControl>(kCtrlTagFilterCutoff);
  // A mod envelope pushes one way only, so an amount of -30 gives -0.3 to 0, not a ring on both
  // sides.
  EXPECT_NEAR(pCutoff->GetModMinSum(), -0.3f, 1e-6f);
  EXPECT_NEAR(pCutoff->GetModMaxSum(), 0.f, 1e-6f);
  EXPECT_TRUE(mUI->GetControlWithTag(kCtrlTagPitchBendRange)->IsDisabled());
  Edit(kParamMPE, 0.0);
  EXPECT_FALSE(mUI->GetControlWithTag(kCtrlTagPitchBendRange)->IsDisabled());

  // Operator B's page, inverted picture and all.
  Tagged<ITabStripControl2>(kCtrlTagOperatorTabs)->SelectTab(1);
  mUI->DrawAll();
  EXPECT_TRUE(mUI->WritePNG(NORVO_TEST_OUTPUT_DIR "/editor-feedback-inverse.png"));
}

TEST_F(RealEditorFeedbackTest, HostAutomationAndTheLinkReachTheSectionsControlsAndTheReadout)
{
  OpenEditor();
  struct Case
  {
    int param, tag;
    double normalized;
  };
  for (const Case c : {Case{kParamFilterCutoff, kCtrlTagFilterCutoff, 0.3}, Case{kParamFMAmount, kCtrlTagFMAmount, 0.7},
                       Case{kParamOpCPhase, kCtrlTagOpCPhase, 0.4}})
  {
    SCOPED_TRACE(mPlug->GetParam(c.param)->GetName());
    // One continuous parameter from each of three places: the filter, the FM amount and an
    // operator page that is not the one in front. Hidden pages must follow too.
    mPlug->SetParameterValueFromHost(c.param, c.normalized, 0);
    mPlug->OnIdleTick();
    EXPECT_NEAR(mUI->GetControlWithTag(c.tag)->GetValue(), c.normalized, 1e-9);
    EXPECT_STREQ(mPlug->mParamDisplay->mParamNameLine.Get(), mPlug->GetParam(c.param)->GetName());
  }

  // A click on the link switch, then automation of operator D's level moves all four level knobs.
  const IRECT link = mUI->GetControlWithTag(kCtrlTagOperatorLink)->GetRECT();
  // A real click on the switch, so the control itself has to turn the plug-in's link flag on. The
  // assertion stops the test here if it did not.
  mUI->Click(link.MW(), link.MH());
  ASSERT_TRUE(mPlug->mOperatorLink);
  // Operator D is the last one, so the value has to travel back to the pages before it.
  mPlug->SetParameterValueFromHost(kParamOpDLevel, 0.6, 0);
  mPlug->OnIdleTick();
  for (int op = 0; op < kNumOperators; ++op)
    EXPECT_NEAR(mUI->GetControlWithTag(OperatorCtrlTag(op, kCtrlTagOpALevel))->GetValue(), 0.6, 1e-9) << op;
}

TEST_F(RealEditorFeedbackTest, APresetLoadAStateRestoreAndTheInitSoundRefreshEverySection)
{
  IGraphicsHeadless& g = OpenEditor();
  // A sound with free LFO and delay rates and a long envelope on operator C and mod env 2.
  Edit(kParamLfo1Sync, 0.0);
  Edit(kParamDelaySync, 0.0);
  MakeLongEnvelope(*mPlug, kEnvelopeOpC);
  MakeLongEnvelope(*mPlug, kEnvelopeMod2);
  const fs::path file = mSettingsDir / "Presets" / "Free.preset";
  g.SetFileDialogAnswer(file.string());
  mPlug->SavePreset();
  ASSERT_TRUE(fs::exists(file));
  const int index = mPlug->mPresetIndex;
  IByteChunk state;
  ASSERT_TRUE(mPlug->SerializeState(state));

  // Checks all envelope editors against the model's present stage counts, so it can be used after
  // the load, the restore and the Init sound alike.
  auto envelopesFitted = [this] {
    for (int e = 0; e < kNumEnvelopes; ++e)
    {
      SCOPED_TRACE("envelope " + std::to_string(e));
      ExpectFitted(*Tagged<IVMultistageEnvelopeControl>(kEnvelopeCtrlTags[e]),
                   mPlug->mGlobalParams->GetEnvelope(e)->NumStages());
    }
  };

  // Returns to the synced rates before the load. Otherwise the free rates shown afterwards could
  // be left over from the edits above.
  mPlug->InitPreset();
  SelectLastTabs();
  ASSERT_TRUE(mPlug->LoadPreset(index));
  EXPECT_EQ(SelectedTab(kCtrlTagLfoTabs), 0);
  EXPECT_EQ(SelectedTab(kCtrlTagDelayReverbTabs), 0);
  EXPECT_EQ(RateKnobsShown(), "100010");
  envelopesFitted();

  mPlug->InitPreset();
  SelectLastTabs();
  ASSERT_GT(mPlug->UnserializeState(state, 0), 0);
  EXPECT_EQ(SelectedTab(kCtrlTagLfoTabs), 0);
  EXPECT_EQ(SelectedTab(kCtrlTagDelayReverbTabs), 0);
  EXPECT_EQ(RateKnobsShown(), "100010");
  // This is the first restore in this instance, the one that brings the envelopes with it.
  EXPECT_EQ(mPlug->mGlobalParams->GetEnvelope(kEnvelopeOpC)->NumStages(), 6);
  envelopesFitted();

  // The Init sound from the menu with the link on: every strip back on its first tab.
  SelectLastTabs();
  // The link is switched on by a click, so the control and the flag agree before the Init sound
  // has to clear both.
  const IRECT link = g.GetControlWithTag(kCtrlTagOperatorLink)->GetRECT();
  g.Click(link.MW(), link.MH());
  ASSERT_TRUE(mPlug->mOperatorLink);
  ChooseFromMainMenu({"Init Preset"});
  EXPECT_FALSE(mPlug->mOperatorLink);
  EXPECT_EQ(g.GetControlWithTag(kCtrlTagOperatorLink)->GetValue(), 0.0);
  for (int tag : {kCtrlTagOperatorTabs, kCtrlTagModEnvTabs, kCtrlTagLfoTabs, kCtrlTagModMatrixPages,
                  kCtrlTagDelayReverbTabs})
    EXPECT_EQ(SelectedTab(tag), 0) << "tag " << tag;
  EXPECT_EQ(RateKnobsShown(), "010001");
  for (int i = mPlug->mFirstPatchControlIdx; i < g.NControls(); ++i)
  {
    const IControl* pControl = g.GetControl(i);
    if (pControl->GetParamIdx() >= 0)
    {
      EXPECT_DOUBLE_EQ(pControl->GetValue(), mPlug->GetParam(pControl->GetParamIdx())->GetDefault(true))
        << "control " << i;
    }
  }
  envelopesFitted();
  // The controls are drawn again before the picture is written, so that it shows the refreshed
  // state.
  g.DrawAll();
  EXPECT_TRUE(g.WritePNG(NORVO_TEST_OUTPUT_DIR "/editor-feedback-init.png"));
}

TEST_F(RealEditorFeedbackTest, ARandomPatchShowsInEveryBoundControlWithTheFirstTabsShown)
{
  IGraphicsHeadless& g = OpenEditor();
  SelectLastTabs();
  mPlug->RandomizePreset(99u);
  for (int i = 0; i < g.NControls(); ++i)
  {
    const IControl* pControl = g.GetControl(i);
    const int paramIdx = pControl->GetParamIdx();
    if (paramIdx >= 0)
    {
      EXPECT_DOUBLE_EQ(pControl->GetValue(), mPlug->GetParam(paramIdx)->GetNormalized())
        << "control " << i << ", " << mPlug->GetParam(paramIdx)->GetName();
    }
  }
  for (int tag : {kCtrlTagOperatorTabs, kCtrlTagModEnvTabs, kCtrlTagLfoTabs, kCtrlTagModMatrixPages,
                  kCtrlTagDelayReverbTabs})
    EXPECT_EQ(SelectedTab(tag), 0) << "tag " << tag;
  for (int e = 0; e < kNumOperators; ++e)
    ExpectFitted(*Tagged<IVMultistageEnvelopeControl>(kEnvelopeCtrlTags[e]),
                 mPlug->mGlobalParams->GetEnvelope(e)->NumStages());
  g.DrawAll();
  EXPECT_TRUE(g.WritePNG(NORVO_TEST_OUTPUT_DIR "/editor-feedback-random.png"));
}

// Host calls may come from another thread, where controls must not be touched. The test holds both
// halves of that rule: the sound changes at once, and the editor stays as it was until OnIdleTick
// runs.
TEST_F(RealEditorFeedbackTest, ARestoreAndParameterSetsFromAHostThreadReachTheEditorAtTheNextIdleStep)
{
  // What the host saved: free LFO 1 and delay rates, a name of its own, a long envelope on operator C,
  // four operator levels and operator B inverted.
  Edit(kParamLfo1Sync, 0.0);
  Edit(kParamDelaySync, 0.0);
  // The levels are 10, 30, 50 and 70, all different, so if the link copied one operator's level to
  // the others during the restore, the final loop would find it.
  for (int op = 0; op < kNumOperators; ++op)
    Edit(ParamsOfOperator(op).mLevel, 10.0 + 20.0 * op);
  Edit(ParamsOfOperator(1).mInverse, 1.0);
  MakeLongEnvelope(*mPlug, kEnvelopeOpC);
  mPlug->mPresetIndex = -1;
  mPlug->mPresetName.Set("From the host");
  IByteChunk state;
  ASSERT_TRUE(mPlug->SerializeState(state));
  // These edits come after the state was saved and undo parts of it, so the restore has something
  // visible to change back.
  Edit(kParamLfo1Sync, 1.0);
  Edit(kParamDelaySync, 1.0);
  Edit(ParamsOfOperator(1).mInverse, 0.0);
  mPlug->mPresetName.Set("Before");
  // A restore takes each operator's own values even while the link is on.
  mPlug->mOperatorLink = true;

  IGraphicsHeadless& g = OpenEditor();
  SelectLastTabs();
  const std::string knobsBefore = RateKnobsShown();
  const double cutoffBefore = g.GetControlWithTag(kCtrlTagFilterCutoff)->GetValue();
  // If the knob already stood at 0.25, the later checks could not tell an old value from a new
  // one.
  ASSERT_NE(cutoffBefore, 0.25);
  const std::string readout = mPlug->mParamDisplay->mParamNameLine.Get();

  // The parameter is set after the restore, so its 0.25 has to outlast the saved cutoff. The
  // thread is joined before the first check, which keeps the comparisons free of races, and no
  // idle step has run by then.
  std::thread host([this, &state] {
    EXPECT_GT(mPlug->UnserializeState(state, 0), 0);
    mPlug->setParamNormalized(kParamFilterCutoff, 0.25);
  });
  host.join();
  // The sound has changed, the editor not yet.
  EXPECT_EQ(mPlug->GetParam(kParamFilterCutoff)->GetNormalized(), 0.25);
  EXPECT_EQ(mPlug->GetParam(kParamLfo1Sync)->Value(), 0.0);
  // Index 1 is the last tab, where SelectLastTabs left both strips.
  EXPECT_EQ(SelectedTab(kCtrlTagLfoTabs), 1);
  EXPECT_EQ(SelectedTab(kCtrlTagDelayReverbTabs), 1);
  EXPECT_EQ(RateKnobsShown(), knobsBefore);
  EXPECT_EQ(g.GetControlWithTag(kCtrlTagFilterCutoff)->GetValue(), cutoffBefore);
  EXPECT_EQ(mPlug->mParamDisplay->mParamNameLine.Get(), readout);
  EXPECT_STREQ(mPlug->mParamDisplay->mPresetLine.Get(), "Before");

  // This single step has to deliver the whole restore and the later parameter change.
  mPlug->OnIdleTick();
  EXPECT_EQ(SelectedTab(kCtrlTagLfoTabs), 0);
  EXPECT_EQ(SelectedTab(kCtrlTagDelayReverbTabs), 0);
  EXPECT_EQ(RateKnobsShown(), "100010");
  EXPECT_STREQ(mPlug->mParamDisplay->mPresetLine.Get(), "From the host");
  ExpectFitted(*Tagged<IVMultistageEnvelopeControl>(kCtrlTagOpCEnvelope), 6);
  for (int op = 0; op < kNumOperators; ++op)
  {
    const auto* pSelector = Tagged<IDropdownPanelControl>(OperatorCtrlTag(op, kCtrlTagOpAWaveform));
    // Only operator B was saved with its inverse switch on, so its selector alone turns to the
    // inverted pictures, although the link is on.
    EXPECT_EQ(pSelector->mPictureOffset, op == 1 ? 15 : 0) << "operator " << op;
  }
  for (int i = 0; i < g.NControls(); ++i)
  {
    const IControl* pControl = g.GetControl(i);
    // GetParam gives null for a control without a parameter, which leaves it out of the
    // comparison. For the rest, this covers the four levels and the cutoff set after the restore.
    if (const IParam* pParam = mPlug->GetParam(pControl->GetParamIdx()))
    {
      EXPECT_DOUBLE_EQ(pControl->GetValue(), pParam->GetNormalized()) << "control " << i << ", " << pParam->GetName();
    }
  }
}
