// The waveform panel and the effect sections of the editor: their controls, the delay and reverb
// tabs and the rule that shows either the free or the synced delay time knob, driven through the
// headless back end.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "EditorFixture.h"
#include "Norvo.h"
#include "_Shared/Controls/IParamDisplayControl.h"
#include "_Shared/Controls/ITWSVGSwitchControl.h"
#include "_Shared/Controls/ITabStripControl2.h"
#include "_Shared/Controls/IVTWKnobControl.h"
#include "controls/IWaveformPanelControl.h"
#include "dsp/Waveform.h"
#include "editor/EditorLayout.h"
#include "editor/EditorTags.h"

using namespace iplug;
using namespace iplug::igraphics;
using namespace editortest;

namespace
{
// Positions of the section's controls, counted from the waveform panel.
enum
{
  kWave = 0,
  kChorusStage1,
  kChorusStage2,
  kChorusDepth,
  kChorusMix,
  kDistGain,
  kDistShape,
  kDistMaxVol,
  kDistMix,
  kDelaySync,
  kDelayTimeMs,
  kDelayTimeSync,
  kDelayFeedback,
  kDelayWidth,
  kDelayMix,
  kRevReflect,
  kRevPredelay,
  kRevDamp,
  kRevMix,
  kStrip,
  kSectionSize
};

constexpr int kDelayPanel[] = {kDelaySync, kDelayTimeMs, kDelayTimeSync, kDelayFeedback, kDelayWidth, kDelayMix};
constexpr int kReverbPanel[] = {kRevReflect, kRevPredelay, kRevDamp, kRevMix};
constexpr int kAlwaysShown[] = {kWave,     kChorusStage1, kChorusStage2, kChorusDepth, kChorusMix,
                                kDistGain, kDistShape,    kDistMaxVol,   kDistMix,     kStrip};

// Click points of the two tabs and the sync switch.
constexpr float kDelayTabX = 653, kReverbTabX = 690, kTabY = 512;
constexpr float kSyncX = 470, kSyncY = 512;

class EffectsSectionTest : public EditorLayoutTest
{
protected:
  IGraphicsHeadless& Open()
  {
    IGraphicsHeadless& g = OpenEditor();
    const IControl* pWave = g.GetControlWithTag(kCtrlTagWaveformDisplay);
    mFirst = pWave ? g.GetControlIdx(pWave) : -1;
    EXPECT_GE(mFirst, 0) << g.DumpControls();
    return g;
  }

  IControl* At(int k) const { return mUI->GetControl(mFirst + k); }
  ITabStripControl2* Strip() const { return dynamic_cast<ITabStripControl2*>(At(kStrip)); }

  /** Host automation of a parameter, as it reaches the open editor on the next idle step. */
  void Automate(int paramIdx, double normalized)
  {
    mPlug->SetParameterValueFromHost(paramIdx, normalized, 0);
    ProcessBlock();
    mPlug->OnIdleTick();
  }

  void ProcessBlock()
  {
    if (!mProcessing)
    {
      mPlug->ResetProcessing(48000.0, 64);
      mProcessing = true;
    }
    std::vector<sample> left(64), right(64);
    sample* outputs[2] = {left.data(), right.data()};
    mPlug->ProcessBuffers(outputs, 2, 64);
  }

  void ExpectShown(const std::vector<int>& shown, const std::vector<int>& hidden)
  {
    for (int k : shown)
    {
      EXPECT_FALSE(At(k)->IsHidden()) << "control " << k << " of the section";
    }
    for (int k : hidden)
    {
      EXPECT_TRUE(At(k)->IsHidden()) << "control " << k << " of the section";
    }
  }

  /** The delay tab as the rule leaves it for the sync value. */
  void ExpectDelayTab(bool sync)
  {
    SCOPED_TRACE(sync ? "delay tab, sync on" : "delay tab, sync off");
    EXPECT_EQ(Strip()->GetSelectedTab(), 0);
    const int visibleTime = sync ? kDelayTimeSync : kDelayTimeMs;
    const int hiddenTime = sync ? kDelayTimeMs : kDelayTimeSync;
    ExpectShown({kDelaySync, visibleTime, kDelayFeedback, kDelayWidth, kDelayMix},
                {hiddenTime, kRevReflect, kRevPredelay, kRevDamp, kRevMix});
    ExpectShown(std::vector<int>(std::begin(kAlwaysShown), std::end(kAlwaysShown)), {});
  }

  void ExpectReverbTab()
  {
    SCOPED_TRACE("reverb tab");
    EXPECT_EQ(Strip()->GetSelectedTab(), 1);
    ExpectShown(std::vector<int>(std::begin(kReverbPanel), std::end(kReverbPanel)),
                std::vector<int>(std::begin(kDelayPanel), std::end(kDelayPanel)));
    ExpectShown(std::vector<int>(std::begin(kAlwaysShown), std::end(kAlwaysShown)), {});
  }

  bool DelaySyncOn() const { return mPlug->GetParam(kParamDelaySync)->Value() >= 0.5; }

  int mFirst = -1;
  bool mProcessing = false;
};

struct Row
{
  Expected where;
  int param;
  const char* label; // knobs only
};
} // namespace

TEST_F(EffectsSectionTest, ControlsFollowInOrderWithTheirPlacesTagsAndParameters)
{
  IGraphicsHeadless& g = Open();
  ASSERT_GE(mFirst, mPlug->mFirstPatchControlIdx) << "the Init sound must reach the effect controls";

  using Knob = IVTWKnobControl;
  using Switch = ITWSVGSwitchControl;
  const Row rows[kSectionSize] = {
    {{typeid(IWaveformPanelControl), IRECT(583, 366, 991, 482), kCtrlTagWaveformDisplay}, kNoParameter, nullptr},
    {{typeid(Switch), IRECT(20, 531, 42, 553), kNoTag}, kParamChorusStage1, nullptr},
    {{typeid(Switch), IRECT(20, 557, 42, 579), kNoTag}, kParamChorusStage2, nullptr},
    {{typeid(Knob), IRECT(50, 531, 104, 611), kNoTag}, kParamChorusDepth, "DEPTH"},
    {{typeid(Knob), IRECT(112, 531, 166, 611), kNoTag}, kParamChorusMix, "MIX"},
    {{typeid(Knob), IRECT(194, 531, 248, 611), kNoTag}, kParamDistortionGain, "GAIN"},
    {{typeid(Knob), IRECT(256, 531, 310, 611), kNoTag}, kParamDistortionShape, "SHAPE"},
    {{typeid(Knob), IRECT(318, 531, 372, 611), kNoTag}, kParamDistortionMaxVol, "MAX VOL"},
    {{typeid(Knob), IRECT(380, 531, 434, 611), kNoTag}, kParamDistortionMix, "MIX"},
    {{typeid(Switch), IRECT(457, 505, 483, 519), kNoTag}, kParamDelaySync, nullptr},
    {{typeid(Knob), IRECT(462, 531, 516, 611), kCtrlTagDelayTimeMs}, kParamDelayTimeMs, "TIME"},
    {{typeid(Knob), IRECT(462, 531, 516, 611), kCtrlTagDelayTimeSync}, kParamDelayTimeSync, "TIME"},
    {{typeid(Knob), IRECT(524, 531, 578, 611), kNoTag}, kParamDelayFeedback, "FEEDBACK"},
    {{typeid(Knob), IRECT(586, 531, 640, 611), kNoTag}, kParamDelayWidth, "WIDTH"},
    {{typeid(Knob), IRECT(648, 531, 702, 611), kNoTag}, kParamDelayMix, "MIX"},
    {{typeid(Knob), IRECT(462, 531, 516, 611), kCtrlTagReverbReflection}, kParamReverbReflection, "REFLECT"},
    {{typeid(Knob), IRECT(524, 531, 578, 611), kNoTag}, kParamReverbPredelay, "PREDELAY"},
    {{typeid(Knob), IRECT(586, 531, 640, 611), kNoTag}, kParamReverbHFDamping, "HF DAMP"},
    {{typeid(Knob), IRECT(648, 531, 702, 611), kNoTag}, kParamReverbMix, "MIX"},
    {{typeid(ITabStripControl2), IRECT(484, 502, 710, 523), kCtrlTagDelayReverbTabs}, kNoParameter, nullptr},
  };
  ASSERT_GE(g.NControls(), mFirst + kSectionSize) << g.DumpControls();
  for (int k = 0; k < kSectionSize; ++k)
  {
    ExpectControl(g, mFirst + k, rows[k].where);
    SCOPED_TRACE("control " + std::to_string(k) + " of the section");
    EXPECT_EQ(At(k)->GetParamIdx(), rows[k].param);
    if (const auto* pKnob = dynamic_cast<const Knob*>(At(k)))
    {
      EXPECT_STREQ(pKnob->GetLabelStr(), rows[k].label);
      EXPECT_EQ(pKnob->GetKnobRadius(), 27.f);
      EXPECT_EQ(pKnob->GetKnobStyle(), EKnobStyle::Unipolar);
      EXPECT_EQ(pKnob->mModArcThickness, 3.f);
      EXPECT_EQ(pKnob->mKnobFlags, k == kDelayTimeSync ? kKnobFlagStepped : kKnobFlagNone)
        << "only the synced time knob snaps to the tempo divisions";
      // The knob face takes the clicks, the label below it does not.
      EXPECT_EQ(pKnob->GetWidgetBounds(), IRECT(rows[k].where.bounds.MW() - 27, 531, rows[k].where.bounds.MW() + 27, 585));
    }
  }

  const auto* pStrip = Strip();
  ASSERT_NE(pStrip, nullptr);
  ASSERT_EQ(pStrip->NTabs(), 2);
  EXPECT_EQ(pStrip->GetTabBounds(0), IRECT(635, 505, 671, 520));
  EXPECT_EQ(pStrip->GetTabBounds(1), IRECT(672, 505, 708, 520));
  for (int tab = 0; tab < 2; ++tab)
  {
    const ITabPanel* pPanel = pStrip->GetPanel(tab);
    ASSERT_NE(pPanel, nullptr);
    EXPECT_EQ(pPanel->mBounds, IRECT(484, 523, 710, 523));
    EXPECT_EQ(pPanel->mColor, Norvo::ColorFrameBg);
    const std::vector<int> members = tab == 0 ? std::vector<int>(std::begin(kDelayPanel), std::end(kDelayPanel))
                                              : std::vector<int>(std::begin(kReverbPanel), std::end(kReverbPanel));
    ASSERT_EQ(pPanel->mControls.GetSize(), static_cast<int>(members.size()));
    for (size_t i = 0; i < members.size(); ++i)
      EXPECT_EQ(pPanel->mControls.Get(static_cast<int>(i)), At(members[i])) << "tab " << tab << " member " << i;
  }

  const auto* pWave = dynamic_cast<const IWaveformPanelControl*>(At(kWave));
  ASSERT_NE(pWave, nullptr);
  EXPECT_EQ(pWave->GetMidY(), 424.f);
  EXPECT_EQ(pWave->GetScale(), -58.f);
}

TEST_F(EffectsSectionTest, EveryOpeningStartsOnTheDelayTabWithTheTimeKnobOfTheSyncValue)
{
  struct Case
  {
    double sync;
  };
  for (const Case c : {Case{1.0}, Case{0.0}})
  {
    SCOPED_TRACE(c.sync);
    mPlug->GetParam(kParamDelaySync)->Set(c.sync);
    Open();
    ExpectDelayTab(c.sync >= 0.5);
    // The tab chosen before closing is not remembered.
    mUI->Click(kReverbTabX, kTabY);
    ExpectReverbTab();
    Open();
    ExpectDelayTab(c.sync >= 0.5);
  }
}

TEST_F(EffectsSectionTest, TheSyncSwitchSwapsTheTimeKnobsOnOneSpot)
{
  Open();
  ASSERT_TRUE(DelaySyncOn()) << "sync is on in the default sound";
  ExpectDelayTab(true);

  mUI->Click(kSyncX, kSyncY);
  EXPECT_FALSE(DelaySyncOn());
  ExpectDelayTab(false);
  // The millisecond knob now answers on the shared spot.
  mUI->MouseMove(489, 558);
  EXPECT_STREQ(mPlug->mParamDisplay->mParamNameLine.Get(), mPlug->GetParam(kParamDelayTimeMs)->GetName());
  WDL_String value;
  mPlug->GetParam(kParamDelayTimeMs)->GetDisplayWithLabel(value);
  EXPECT_STREQ(mPlug->mParamDisplay->mParamValueLine.Get(), value.Get());

  mUI->Click(kSyncX, kSyncY);
  EXPECT_TRUE(DelaySyncOn());
  ExpectDelayTab(true);
}

TEST_F(EffectsSectionTest, ASyncChangeFromTheHostShowsItsTimeKnobWhileTheDelayTabIsShown)
{
  Open();
  struct Case
  {
    const char* how;
    std::function<void(double value)> change;
  };
  const Case cases[] = {
    {"automation, at the next idle step", [this](double v) { Automate(kParamDelaySync, v); }},
    {"a host edit on the main thread",
     [this](double v) {
       mPlug->GetParam(kParamDelaySync)->Set(v);
       mPlug->SendParameterValueFromDelegate(kParamDelaySync, v, false);
     }},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.how);
    for (const double v : {0.0, 1.0, 0.0, 1.0})
    {
      c.change(v);
      EXPECT_EQ(At(kDelaySync)->GetValue(), v) << "the switch picture follows the host";
      ExpectDelayTab(v >= 0.5);
    }

    // On the reverb tab the delay's knobs stay hidden; the delay tab brings back the one sync chooses.
    mUI->Click(kReverbTabX, kTabY);
    c.change(0.0);
    ExpectReverbTab();
    mUI->Click(kDelayTabX, kTabY);
    ExpectDelayTab(false);
    c.change(1.0);
  }
}

TEST_F(EffectsSectionTest, TheTabsSwapPagesAndLeaveTheOtherSectionsAlone)
{
  for (const bool sync : {true, false})
  {
    SCOPED_TRACE(sync);
    mPlug->GetParam(kParamDelaySync)->Set(sync ? 1.0 : 0.0);
    Open();
    mUI->Click(kReverbTabX, kTabY);
    ExpectReverbTab();
    if (sync)
    {
      mUI->DrawAll();
      EXPECT_TRUE(mUI->WritePNG(NORVO_TEST_OUTPUT_DIR "/editor-effects-reverb.png"));
    }

    // Neither a second click on the selected tab nor one on the hidden sync switch changes anything.
    mUI->Click(kReverbTabX, kTabY);
    mUI->Click(kSyncX, kSyncY);
    EXPECT_EQ(DelaySyncOn(), sync);
    ExpectReverbTab();
    // The reflection knob lies where the time knobs were.
    mUI->MouseMove(489, 558);
    EXPECT_STREQ(mPlug->mParamDisplay->mParamNameLine.Get(), mPlug->GetParam(kParamReverbReflection)->GetName());

    mUI->Click(kDelayTabX, kTabY);
    ExpectDelayTab(sync);
    // The tab edges: right and bottom edges belong to no tab.
    mUI->Click(708, kTabY);
    mUI->Click(kReverbTabX, 520);
    ExpectDelayTab(sync);
  }
}

TEST_F(EffectsSectionTest, EveryParameterControlShowsItsParameterInTheReadout)
{
  Open();
  IParamDisplayControl* pDisplay = mPlug->mParamDisplay;
  ASSERT_NE(pDisplay, nullptr);
  auto hover = [&](int k) {
    SCOPED_TRACE("control " + std::to_string(k) + " of the section");
    const IControl* pControl = At(k);
    ASSERT_FALSE(pControl->IsHidden());
    const auto* pKnob = dynamic_cast<const IVTWKnobControl*>(pControl);
    const IRECT r = pKnob ? pKnob->GetWidgetBounds() : pControl->GetRECT();
    pDisplay->mParamNameLine.Set("");
    mUI->MouseMove(r.MW(), r.MH());
    EXPECT_STREQ(pDisplay->mParamNameLine.Get(), mPlug->GetParam(pControl->GetParamIdx())->GetName());
  };
  for (int k : {kChorusStage1, kChorusStage2, kChorusDepth, kChorusMix, kDistGain, kDistShape, kDistMaxVol,
                kDistMix, kDelaySync, kDelayTimeSync, kDelayFeedback, kDelayWidth, kDelayMix})
    hover(k);
  mUI->Click(kSyncX, kSyncY);
  hover(kDelayTimeMs);
  mUI->Click(kReverbTabX, kTabY);
  for (int k : kReverbPanel)
    hover(k);
}

TEST_F(EffectsSectionTest, TheRuleAndTheTabResetDoNothingWithoutAnEditor)
{
  NorvoEditor::ApplyDelayTimeRule(*mPlug);
  NorvoEditor::SelectDelayTab(*mPlug);

  // The section's functions outlive neither the editor nor its controls.
  Open();
  const auto syncAction = At(kDelaySync)->GetActionFunction();
  ASSERT_TRUE(syncAction);
  CloseEditor();
  syncAction(nullptr);
  NorvoEditor::SelectDelayTab(*mPlug);
  EXPECT_EQ(mPlug->GetUI(), nullptr);
}

namespace
{
/** How far the pixel is from the panel's background towards the wave colour (0 none, 1 full). */
double WaveTint(const IColor& c)
{
  return (c.B - Norvo::ColorPanel.B) / double(Norvo::ColorPrimary.B - Norvo::ColorPanel.B);
}
} // namespace

TEST_F(EffectsSectionTest, TheWaveformPanelDrawsTheCurrentPreviewAtEveryScale)
{
  for (const float scale : {1.f, 2.f})
  {
    SCOPED_TRACE(scale);
    mPlug->mUIScale = scale;
    Open();
    mUI->DrawAll();
    const std::string name = scale == 1.f ? "1x" : "2x";
    EXPECT_TRUE(mUI->WritePNG((NORVO_TEST_OUTPUT_DIR "/editor-effects-" + name + ".png").c_str()));

    // The default sound: operator A alone, a sine of two cycles over the 408 columns. Its first crest
    // (column 51) reaches the top edge and its first trough (column 153) the bottom edge.
    const double* points = mPlug->mWaveformPreview->GetPoints();
    ASSERT_NEAR(points[51], 1.0, 1e-3);
    ASSERT_NEAR(points[153], -1.0, 1e-3);
    struct Probe
    {
      float x, y;
      bool filled;
    };
    const Probe sine[] = {
      {634.5f, 370, true}, {634.5f, 470, false},  // crest: filled above the centre line only
      {736.5f, 478, true}, {736.5f, 380, false},  // trough: filled below it only
      {686.5f, 400, false}, {686.5f, 450, false}, // zero crossing at column 102
    };
    for (const Probe& p : sine)
    {
      SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
      const double tint = WaveTint(mUI->GetPixel(p.x, p.y));
      if (p.filled)
      {
        EXPECT_NEAR(tint, 0.2, 0.05) << "the area under the curve at opacity 0.2";
      }
      else
      {
        EXPECT_LT(tint, 0.05);
      }
    }

    // A square on operator A, from the host: the panel shows the recomputed preview on its next draw.
    Automate(kParamOpAWaveform, mPlug->GetParam(kParamOpAWaveform)->ToNormalized(kWaveSquare));
    mPlug->UpdateAllCustomControls();
    At(kWave)->SetDirty(false);
    mUI->DrawDirty();
    // Column 20 of the sine lies at 0.58 (y 390); the square's first half cycle lies near the top.
    EXPECT_NEAR(WaveTint(mUI->GetPixel(603.5f, 380)), 0.2, 0.05);
    if (scale == 2.f)
    {
      EXPECT_TRUE(mUI->WritePNG(NORVO_TEST_OUTPUT_DIR "/editor-effects-2x-square.png"));
    }

    Automate(kParamOpAWaveform, mPlug->GetParam(kParamOpAWaveform)->ToNormalized(kWaveSine));
    mPlug->UpdateAllCustomControls();
  }
}
