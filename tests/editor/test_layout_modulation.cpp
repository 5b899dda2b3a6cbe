// The LFO and modulation-matrix sections of the editor: their controls, the two tab strips and the
// rule that shows either the free or the tempo-synced rate knob of an LFO.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "EditorFixture.h"
#include "IGraphicsHeadless.h"
#include "ITextControl.h"
#include "Norvo.h"
#include "_Shared/Controls/IDropdownPanelControl.h"
#include "_Shared/Controls/IParamDisplayControl.h"
#include "_Shared/Controls/ITWCaptionControl.h"
#include "_Shared/Controls/ITWSVGSwitchControl.h"
#include "_Shared/Controls/ITabStripControl2.h"
#include "_Shared/Controls/IVTWKnobControl.h"
#include "editor/EditorLayout.h"
#include "editor/EditorTags.h"

using namespace iplug;
using namespace iplug::igraphics;
using namespace editortest;

namespace
{
// Click points inside the controls.
constexpr float kLfoTab1X = 148, kLfoTab2X = 175, kTabY = 350;
// The points lie in the middle of the page tabs, which run from 508 to 534 and from 535 to 561.
// The LFO tabs are at the same height, so one kTabY serves both strips.
constexpr float kPage1X = 521, kPage2X = 548;
constexpr float kLfoSyncX = 49, kLfoSwitchY = 471;
// Both rate knobs of an LFO have the same rectangle, so this one point shows which of them is
// visible and takes the mouse.
constexpr float kRateX = 155, kRateY = 390;

// Six controls for each of the two LFOs and the tab strip behind them.
constexpr int kLfoControls = 13;
// Four rows of two labels, three controls for each slot and the tab strip. Two pages of four slots
// make 8 + 24 + 1 = 33.
constexpr int kMatrixControls = 8 + 3 * kNumModSlots + 1;

// One expected control, in the same form for both sections. The type is held by reference, which
// is valid because type_info objects live until the program ends; rows can be copied into a vector
// but not assigned.
struct Row
{
  const std::type_info& type;
  IRECT bounds;
  int tag;
  int param;
  bool hidden;
};

class ModulationSectionTest : public EditorLayoutTest
{
protected:
  /** The section's first control: the LFO 1 waveform selector, right before the LFO 1 sync switch. */
  int FirstIdx(IGraphics& g) const
  {
    // The waveform selector has no tag, so it is found through its tagged neighbour. This relies
    // on the sync switch being attached directly after it.
    const int idx = g.GetControlIdx(g.GetControlWithTag(kCtrlTagLfo1Sync)) - 1;
    EXPECT_GE(idx, mPlug->mFirstPatchControlIdx);
    return idx;
  }

  IControl* Tagged(int tag) const { return mUI->GetControlWithTag(tag); }

  /** The shown controls bound to paramIdx. */
  int Visible(int paramIdx) const
  {
    int n = 0;
    // Counts controls and does not just report that one is visible, so a second control shown for
    // the same parameter is noticed as well.
    mUI->ForControlWithParam(paramIdx, [&n](IControl& c) { n += c.IsHidden() ? 0 : 1; });
    return n;
  }

  /** The shown rate knob of an LFO: its parameter, or -1 unless exactly one is shown. */
  int ShownRate(int lfo) const
  {
    const LfoParamIds p = ParamsOfLfo(lfo);
    const int hz = Visible(p.mRateHz), sync = Visible(p.mRateSync);
    // Two visible knobs are as wrong as none. Both cases give -1, which matches no parameter and
    // fails the comparison in the caller.
    if (hz + sync != 1)
      return -1;
    return hz ? p.mRateHz : p.mRateSync;
  }

  /** Host automation while the editor is open: the value is stored, then reaches the controls. */
  void Automate(int paramIdx, double value)
  {
    mPlug->GetParam(paramIdx)->Set(value);
    // The last argument says that the value is in the parameter's own units and not normalized.
    // The parameter has to be set first, because whatever reacts to the message reads the stored
    // value.
    mPlug->SendParameterValueFromDelegate(paramIdx, value, false);
  }

  // Checks the controls that depend on the tab alone. Which rate knob is shown on a visible page
  // depends on the sync setting too, so callers check that with ShownRate().
  void ExpectPageShown(int lfo, bool shown)
  {
    const LfoParamIds p = ParamsOfLfo(lfo);
    for (int param : {p.mWaveform, p.mSync, p.mFree, p.mDelay})
      EXPECT_EQ(Visible(param), shown ? 1 : 0) << "parameter " << param;
    // On a hidden page neither rate knob may appear, whatever the sync setting is. This catches a
    // rate rule that shows a knob without regard to the tab.
    if (!shown)
    {
      EXPECT_EQ(Visible(p.mRateHz) + Visible(p.mRateSync), 0);
    }
  }

  void ExpectMatrixPage(int page)
  {
    for (int slot = 0; slot < kNumModSlots; ++slot)
    {
      const ModSlotParamIds p = ParamsOfModSlot(slot);
      // Integer division puts slots 0 to 3 on page 0 and slots 4 to 7 on page 1.
      const int shown = slot / 4 == page ? 1 : 0;
      for (int param : {p.mSource, p.mAmount, p.mDestination})
        EXPECT_EQ(Visible(param), shown) << "slot " << slot + 1 << " parameter " << param;
    }
  }
};

// The rows are in attachment order, six for each LFO and the strip last. The hidden flags describe
// a new opening with default parameters: all of LFO 2 is hidden because its page is not selected,
// and the free rate knob of LFO 1 because its sync is on.
std::vector<Row> LfoRows()
{
  const std::type_info& dropdown = typeid(IDropdownPanelControl);
  const std::type_info& sw = typeid(ITWSVGSwitchControl);
  const std::type_info& knob = typeid(IVTWKnobControl);
  // The two LFOs share these rectangles. Their pages lie on top of each other, and only the hidden
  // state keeps them apart.
  const IRECT wave(20, 366, 120, 446), sync(36, 464, 62, 478), freeRun(78, 464, 104, 478);
  const IRECT rate(128, 366, 182, 420), delay(128, 428, 182, 482);
  return {
    {dropdown, wave, kNoTag, kParamLfo1Waveform, false},
    {sw, sync, kCtrlTagLfo1Sync, kParamLfo1Sync, false},
    {sw, freeRun, kCtrlTagLfo1Free, kParamLfo1Free, false},
    {knob, rate, kCtrlTagLfo1RateSync, kParamLfo1RateSync, false}, // sync is on by default
    {knob, rate, kCtrlTagLfo1RateHz, kParamLfo1RateHz, true},
    {knob, delay, kCtrlTagLfo1Delay, kParamLfo1Delay, false},
    {dropdown, wave, kNoTag, kParamLfo2Waveform, true},
    {sw, sync, kNoTag, kParamLfo2Sync, true},
    {sw, freeRun, kNoTag, kParamLfo2Free, true},
    {knob, rate, kCtrlTagLfo2RateSync, kParamLfo2RateSync, true},
    {knob, rate, kCtrlTagLfo2RateHz, kParamLfo2RateHz, true},
    {knob, delay, kNoTag, kParamLfo2Delay, true},
    {typeid(ITabStripControl2), IRECT(12, 337, 190, 358), kCtrlTagLfoTabs, kNoParameter, false},
  };
}

std::vector<Row> MatrixRows()
{
  std::vector<Row> rows;
  // The labels come before all the slots and belong to no page, so they are never marked as
  // hidden.
  for (int r = 0; r < 4; ++r)
  {
    const float y = 366.f + 32.f * r;
    rows.push_back({typeid(ITextControl), IRECT(210, y, 252, y + 20), kNoTag, kNoParameter, false});
    rows.push_back({typeid(ITextControl), IRECT(418, y, 443, y + 20), kNoTag, kNoParameter, false});
  }
  for (int slot = 0; slot < kNumModSlots; ++slot)
  {
    // The second page uses the same four rows again: slot 5 has 5 % 4 = 1 and sits at 366 + 32 =
    // 398, exactly over slot 1.
    const float y = 366.f + 32.f * (slot % 4);
    const bool hidden = slot >= 4;
    const ModSlotParamIds p = ParamsOfModSlot(slot);
    rows.push_back({typeid(ITWCaptionControl), IRECT(260, y, 364, y + 20), kNoTag, p.mSource, hidden});
    // The knob reaches one unit above and below the captions beside it, which makes it a square of
    // 22.
    rows.push_back({typeid(IVTWKnobControl), IRECT(380, y - 1, 402, y + 21), kNoTag, p.mAmount, hidden});
    rows.push_back({typeid(ITWCaptionControl), IRECT(451, y, 555, y + 20), kNoTag, p.mDestination, hidden});
  }
  rows.push_back({typeid(ITabStripControl2), IRECT(202, 337, 563, 358), kCtrlTagModMatrixPages, kNoParameter, false});
  return rows;
}

void ExpectRows(IGraphics& g, int first, const std::vector<Row>& rows)
{
  // Guards the index arithmetic below. A failed assertion leaves only this helper and not the
  // calling test, which goes on with its next check.
  ASSERT_LE(first + static_cast<int>(rows.size()), g.NControls());
  for (size_t i = 0; i < rows.size(); ++i)
  {
    const int idx = first + static_cast<int>(i);
    // Adds the row number to each failure, including those reported inside ExpectControl.
    SCOPED_TRACE("section row " + std::to_string(i));
    ExpectControl(g, idx, {rows[i].type, rows[i].bounds, rows[i].tag});
    const IControl* pControl = g.GetControl(idx);
    EXPECT_EQ(pControl->GetParamIdx(), rows[i].param);
    EXPECT_EQ(pControl->IsHidden(), rows[i].hidden);
  }
}

TEST_F(ModulationSectionTest, TheSectionsAttachTheirControlsInOrderWithTagsPlacesAndHideState)
{
  IGraphicsHeadless& g = OpenEditor();
  const int first = FirstIdx(g);
  ExpectRows(g, first, LfoRows());
  // The matrix starts directly after the 13 LFO controls, so an extra control in the first section
  // shifts and fails the second as well.
  ExpectRows(g, first + kLfoControls, MatrixRows());

  const char* labels[] = {"SOURCE", "DEST"};
  // The labels alternate between SOURCE and DEST along each row, so an even index is a source.
  for (int i = 0; i < 8; ++i)
  {
    const auto* pLabel = dynamic_cast<const ITextControl*>(g.GetControl(first + kLfoControls + i));
    ASSERT_NE(pLabel, nullptr);
    EXPECT_STREQ(pLabel->GetStr(), labels[i % 2]);
    EXPECT_EQ(pLabel->GetBGColor(), COLOR_TRANSPARENT);
  }

  // The pages hold exactly their rows; the strips start on their first tab.
  auto* pLfoTabs = dynamic_cast<ITabStripControl2*>(Tagged(kCtrlTagLfoTabs));
  auto* pPages = dynamic_cast<ITabStripControl2*>(Tagged(kCtrlTagModMatrixPages));
  ASSERT_TRUE(pLfoTabs && pPages);
  for (ITabStripControl2* pStrip : {pLfoTabs, pPages})
  {
    // Both panels must exist before they are used below, so this check stops the test, while the
    // ones after it only report.
    ASSERT_EQ(pStrip->NTabs(), 2);
    EXPECT_EQ(pStrip->GetSelectedTab(), 0);
    EXPECT_FALSE(pStrip->GetPanel(0)->mHidden);
    EXPECT_TRUE(pStrip->GetPanel(1)->mHidden);
  }
  for (int tab = 0; tab < 2; ++tab)
  {
    SCOPED_TRACE(tab);
    const ITabPanel* pLfo = pLfoTabs->GetPanel(tab);
    ASSERT_EQ(pLfo->mControls.GetSize(), 6);
    // Compares pointers, so the panel must hold these very controls in this order. Tab 1 starts at
    // first + 6.
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(pLfo->mControls.Get(i), g.GetControl(first + 6 * tab + i));
    // Top and bottom are both 358: the panel takes its width from the strip but has no height of
    // its own.
    EXPECT_EQ(pLfo->mBounds, IRECT(12, 358, 190, 358));
    EXPECT_EQ(pLfo->mColor, Norvo::ColorFrameBg);

    const ITabPanel* pPage = pPages->GetPanel(tab);
    ASSERT_EQ(pPage->mControls.GetSize(), 12);
    // Skips the LFO section and the eight labels, then counts twelve controls for each page. The
    // second page therefore starts at first + 13 + 8 + 12 = first + 33.
    for (int i = 0; i < 12; ++i)
      EXPECT_EQ(pPage->mControls.Get(i), g.GetControl(first + kLfoControls + 8 + 12 * tab + i));
    EXPECT_EQ(pPage->mBounds, IRECT(202, 358, 563, 358));
  }
  // Each tab is 26 wide, with a gap of one unit before the next. The click points at the top of
  // the file depend on these places.
  EXPECT_EQ(pLfoTabs->GetTabBounds(0), IRECT(135, 338, 161, 365));
  EXPECT_EQ(pLfoTabs->GetTabBounds(1), IRECT(162, 338, 188, 365));
  EXPECT_EQ(pPages->GetTabBounds(0), IRECT(508, 338, 534, 365));
  EXPECT_EQ(pPages->GetTabBounds(1), IRECT(535, 338, 561, 365));
}

TEST_F(ModulationSectionTest, TheKnobsAndSelectorsAreDressedForTheirRoles)
{
  IGraphicsHeadless& g = OpenEditor();
  const int first = FirstIdx(g);

  struct KnobCase
  {
    int param;
    int flags;
  };
  // Only the two synced rate knobs move in steps, since they choose among fixed note lengths; the
  // free rate and the delay are continuous.
  for (const KnobCase c : {KnobCase{kParamLfo1RateSync, kKnobFlagStepped}, KnobCase{kParamLfo1RateHz, 0},
                           KnobCase{kParamLfo1Delay, 0}, KnobCase{kParamLfo2RateSync, kKnobFlagStepped},
                           KnobCase{kParamLfo2RateHz, 0}, KnobCase{kParamLfo2Delay, 0}})
  {
    SCOPED_TRACE(c.param);
    IVTWKnobControl* pKnob = nullptr;
    g.ForControlWithParam(c.param, [&pKnob](IControl& ctl) { pKnob = dynamic_cast<IVTWKnobControl*>(&ctl); });
    ASSERT_NE(pKnob, nullptr);
    EXPECT_EQ(pKnob->GetKnobRadius(), 18.f);
    EXPECT_EQ(pKnob->mKnobFlags, c.flags);
    EXPECT_EQ(pKnob->mModArcThickness, 2.f) << "both synced knobs end up alike";
    EXPECT_EQ(pKnob->GetKnobStyle(), EKnobStyle::Unipolar);
    EXPECT_STREQ(pKnob->GetLabelStr(), c.param == kParamLfo1Delay || c.param == kParamLfo2Delay ? "DELAY" : "RATE");
    EXPECT_FALSE(pKnob->GetDrawMod());
    EXPECT_TRUE(pKnob->GetStyle().showLabel);
    EXPECT_FALSE(pKnob->GetStyle().showValue);
  }

  for (int slot = 0; slot < kNumModSlots; ++slot)
  {
    SCOPED_TRACE(slot);
    // The three controls of a slot are source, amount and destination, so + 1 picks the amount.
    // For slot 2 this is first + 13 + 8 + 7 = first + 28.
    auto* pAmount = dynamic_cast<IVTWKnobControl*>(g.GetControl(first + kLfoControls + 8 + 3 * slot + 1));
    ASSERT_NE(pAmount, nullptr);
    EXPECT_EQ(pAmount->GetKnobRadius(), 13.f);
    EXPECT_EQ(pAmount->GetKnobStyle(), EKnobStyle::Bipolar);
    EXPECT_EQ(pAmount->mModArcThickness, 1.5f);
    EXPECT_FALSE(pAmount->GetStyle().showLabel);
    EXPECT_FALSE(pAmount->GetStyle().showValue);
    EXPECT_FALSE(pAmount->GetDrawMod()) << "an amount is no modulation destination";
  }

  // A waveform selector shows the picture of its LFO's current shape.
  for (int param : {kParamLfo1Waveform, kParamLfo2Waveform})
  {
    IDropdownPanelControl* pWave = nullptr;
    g.ForControlWithParam(param, [&pWave](IControl& c) { pWave = dynamic_cast<IDropdownPanelControl*>(&c); });
    ASSERT_NE(pWave, nullptr);
    // One picture for each waveform. Together with the offset of 0 checked below, it lets the
    // parameter's value serve directly as the picture's index.
    ASSERT_EQ(pWave->mPictures.size(), static_cast<size_t>(kNumLfoWaveforms));
    for (const ISVG& svg : pWave->mPictures)
      EXPECT_TRUE(svg.IsValid());
    // Compares document pointers, not contents. This works only because loading the same file
    // again gives the document that is already in memory.
    EXPECT_EQ(pWave->mPictures[kLfoPerlin].mDoc, g.LoadSVG("wave_perlin_80x30.svg", "px", 72).mDoc);
    EXPECT_EQ(pWave->mPictureOffset, 0);
    Automate(param, kLfoSampleHold);
    EXPECT_EQ(pWave->GetPictureIndex(), kLfoSampleHold);
  }

  // The selectors show the sources', destinations' and shapes' own names, without the unit labels
  // ("SOURCE", "DESTINATION", "WAVEFORM") that would run under their triangles.
  Automate(kParamMod1Source, kModSrcLfo1);
  Automate(kParamMod1Destination, kModDstCutoff);
  // After the eight labels come the source, amount and destination of slot 1, at offsets 8, 9 and
  // 10.
  auto* pSource = dynamic_cast<ITWCaptionControl*>(g.GetControl(first + kLfoControls + 8));
  auto* pDest = dynamic_cast<ITWCaptionControl*>(g.GetControl(first + kLfoControls + 10));
  auto* pWave = dynamic_cast<IDropdownPanelControl*>(g.GetControl(first));
  ASSERT_TRUE(pSource && pDest && pWave);
  // The space at the end belongs to the caption text, so the comparison has to include it.
  EXPECT_EQ(pSource->GetCaptionText(), "LFO 1 ");
  EXPECT_EQ(pDest->GetCaptionText(), "Cutoff ");
  EXPECT_EQ(pWave->GetValueText(), "S & H ");
}

TEST_F(ModulationSectionTest, EachOpeningAppliesTheRateRuleToLfo1AndStartsOnTheFirstPages)
{
  struct Case
  {
    double lfo1Sync;
    int shown;
  };
  for (const Case c : {Case{1.0, kParamLfo1RateSync}, Case{0.0, kParamLfo1RateHz}})
  {
    SCOPED_TRACE(c.lfo1Sync);
    mPlug->GetParam(kParamLfo1Sync)->Set(c.lfo1Sync);
    // LFO 2 gets the opposite setting. If the layout read the wrong LFO's sync, the wrong knob
    // would be shown and the test would fail.
    mPlug->GetParam(kParamLfo2Sync)->Set(1.0 - c.lfo1Sync);
    IGraphicsHeadless& g = OpenEditor();
    EXPECT_EQ(ShownRate(0), c.shown);
    ExpectPageShown(1, false);
    ExpectMatrixPage(0);
    // A hidden knob in the same place must let the mouse through, or the user would turn a
    // parameter that cannot be seen.
    EXPECT_EQ(g.GetMouseControl(kRateX, kRateY)->GetParamIdx(), c.shown) << "the shown knob takes the click";

    // Leave both strips on their second tab: the next opening starts over.
    g.Click(kLfoTab2X, kTabY);
    // The checks at the start of the second pass depend on this state: they would fail if the
    // selected tabs were kept from one opening to the next.
    g.Click(kPage2X, kTabY);
    ExpectPageShown(0, false);
    ExpectMatrixPage(1);
  }
}

TEST_F(ModulationSectionTest, ClickingTheSyncSwitchSwapsTheRateKnobsOnTheSpot)
{
  IGraphicsHeadless& g = OpenEditor();
  ASSERT_EQ(ShownRate(0), kParamLfo1RateSync);

  g.Click(kLfoSyncX, kLfoSwitchY);
  EXPECT_EQ(mPlug->GetParam(kParamLfo1Sync)->Value(), 0.0);
  // There is no idle step between the click and this check, so the switch's own action has to swap
  // the knobs.
  EXPECT_EQ(ShownRate(0), kParamLfo1RateHz);
  EXPECT_EQ(g.GetMouseControl(kRateX, kRateY), Tagged(kCtrlTagLfo1RateHz));

  g.Click(kLfoSyncX, kLfoSwitchY);
  EXPECT_EQ(ShownRate(0), kParamLfo1RateSync);
  EXPECT_EQ(g.GetMouseControl(kRateX, kRateY), Tagged(kCtrlTagLfo1RateSync));
  // Running the rule for LFO 1 must not bring up anything from LFO 2's page.
  ExpectPageShown(1, false);

  // The same on LFO 2's page, whose switches carry no tag.
  g.Click(kLfoTab2X, kTabY);
  ASSERT_EQ(ShownRate(1), kParamLfo2RateSync);
  g.Click(kLfoSyncX, kLfoSwitchY);
  EXPECT_EQ(mPlug->GetParam(kParamLfo2Sync)->Value(), 0.0);
  EXPECT_EQ(ShownRate(1), kParamLfo2RateHz);
  // LFO 1 was switched twice and is back at 1. Its value shows that the click reached only the
  // switch of the visible page, although both switches lie in the same place.
  EXPECT_EQ(mPlug->GetParam(kParamLfo1Sync)->Value(), 1.0);
  ExpectPageShown(0, false);
}

TEST_F(ModulationSectionTest, TheLfoTabsShowOnePageWithTheRateKnobItsSyncChooses)
{
  // Set before the opening, while the page of LFO 2 is not shown, so its free rate knob has to be
  // chosen when the tab is clicked.
  mPlug->GetParam(kParamLfo2Sync)->Set(0.0);
  IGraphicsHeadless& g = OpenEditor();
  auto* pTabs = dynamic_cast<ITabStripControl2*>(Tagged(kCtrlTagLfoTabs));
  ASSERT_NE(pTabs, nullptr);

  g.Click(kLfoTab2X, kTabY);
  EXPECT_EQ(pTabs->GetSelectedTab(), 1);
  ExpectPageShown(0, false);
  ExpectPageShown(1, true);
  EXPECT_EQ(ShownRate(1), kParamLfo2RateHz);

  // Automation of LFO 1's sync while its page is away is applied when the page comes back.
  Automate(kParamLfo1Sync, 0.0);
  // The sync of LFO 1 changed while its page was hidden. Showing the page must apply the rule
  // again and not just restore the knobs as they were.
  g.Click(kLfoTab1X, kTabY);
  EXPECT_EQ(pTabs->GetSelectedTab(), 0);
  ExpectPageShown(1, false);
  ExpectPageShown(0, true);
  EXPECT_EQ(ShownRate(0), kParamLfo1RateHz);
}

TEST_F(ModulationSectionTest, ASyncChangeFromTheHostShowsTheRateKnobItChoosesOnItsShownPage)
{
  IGraphicsHeadless& g = OpenEditor();
  struct Case
  {
    const char* how;
    std::function<void(int param, double value)> change;
  };
  // Both ways must end in the same picture. The first sends the value straight to the controls;
  // the second hands it over as host automation and needs the idle step before the controls
  // follow.
  const Case cases[] = {
    {"a host edit on the main thread", [this](int p, double v) { Automate(p, v); }},
    {"automation, at the next idle step",
     [this](int p, double v) {
       mPlug->SetParameterValueFromHost(p, v, 0);
       mPlug->OnIdleTick();
     }},
  };
  const float tabX[kNumLfos] = {kLfoTab1X, kLfoTab2X};
  for (const Case& c : cases)
  {
    for (int lfo = 0; lfo < kNumLfos; ++lfo)
    {
      SCOPED_TRACE(std::string(c.how) + ", LFO " + std::to_string(lfo + 1));
      // With two LFOs, 1 - lfo is always the other one: 0 gives 1 and 1 gives 0.
      const LfoParamIds shown = ParamsOfLfo(lfo), away = ParamsOfLfo(1 - lfo);
      g.Click(tabX[lfo], kTabY);
      // Goes through both directions of the change and ends with sync off, which is the state the
      // check after the loop relies on.
      for (const double v : {0.0, 1.0, 0.0})
      {
        c.change(shown.mSync, v);
        ASSERT_EQ(mPlug->GetParam(shown.mSync)->Value(), v);
        EXPECT_EQ(ShownRate(lfo), v >= 0.5 ? shown.mRateSync : shown.mRateHz);
        ExpectPageShown(1 - lfo, false);
      }

      // The other page stays hidden; its knob follows when its tab is chosen.
      c.change(away.mSync, 0.0);
      // The rule ran for an LFO whose page is hidden. It may take note of the setting but must not
      // show a knob over the visible page.
      ExpectPageShown(1 - lfo, false);
      EXPECT_EQ(ShownRate(lfo), shown.mRateHz);
      g.Click(tabX[1 - lfo], kTabY);
      EXPECT_EQ(ShownRate(1 - lfo), away.mRateHz);
      c.change(away.mSync, 1.0);
      EXPECT_EQ(ShownRate(1 - lfo), away.mRateSync);
      // With this both LFOs are synced again, so the next pass starts from the same state and its
      // first change to 0 is a real one.
      c.change(shown.mSync, 1.0);
    }
  }
}

TEST_F(ModulationSectionTest, TheMatrixPagesSwapTwelveSlotControlsAndKeepTheLabels)
{
  IGraphicsHeadless& g = OpenEditor();
  const int labels = FirstIdx(g) + kLfoControls;

  // The second click on page 2 hits the tab that is already selected and must change nothing. The
  // last click then goes back to the first page.
  for (const float x : {kPage2X, kPage2X, kPage1X})
  {
    g.Click(x, kTabY);
    ExpectMatrixPage(x == kPage1X ? 0 : 1);
    for (int i = 0; i < 8; ++i)
      EXPECT_FALSE(g.GetControl(labels + i)->IsHidden());
  }
  // Neither strip's clicks reach the other's pages.
  ExpectPageShown(0, true);
  ExpectPageShown(1, false);
}

TEST_F(ModulationSectionTest, HoveringAnyParameterControlShowsItsParameterInTheReadout)
{
  IGraphicsHeadless& g = OpenEditor();
  const int first = FirstIdx(g);
  // Collects the parameters over all passes. As a set it counts a parameter once, however often
  // its control is hovered.
  std::set<int> shown;
  auto hoverVisible = [&] {
    for (int idx = first; idx < first + kLfoControls + kMatrixControls; ++idx)
    {
      IControl* pControl = g.GetControl(idx);
      const int param = pControl->GetParamIdx();
      // Labels and tab strips have no parameter, and a hidden control cannot be reached by the
      // mouse.
      if (param < 0 || pControl->IsHidden())
        continue;
      SCOPED_TRACE(param);
      // Empties the read-out first, so that a name left by the previous control cannot make the
      // check pass.
      mPlug->mParamDisplay->mParamNameLine.Set("");
      const IRECT& r = pControl->GetRECT();
      g.MouseMove(r.MW(), r.MH());
      EXPECT_STREQ(mPlug->mParamDisplay->mParamNameLine.Get(), mPlug->GetParam(param)->GetName());
      shown.insert(param);
    }
  };
  hoverVisible();
  g.Click(kLfoTab2X, kTabY);
  g.Click(kPage2X, kTabY);
  hoverVisible();
  // The free rate knobs show once their LFO's sync is off.
  g.Click(kLfoSyncX, kLfoSwitchY);
  // LFO 2's page is in front here, so this pass adds its free rate knob. The last pass adds the
  // one of LFO 1.
  hoverVisible();
  g.Click(kLfoTab1X, kTabY);
  g.Click(kLfoSyncX, kLfoSwitchY);
  hoverVisible();
  // The first two passes reach five parameters of each LFO and all slots, and the last two add one
  // free rate each. This makes 2 * 6 + 8 * 3 = 36, so no control was left out.
  EXPECT_EQ(shown.size(), static_cast<size_t>(kNumLfos * kParamsPerLfo + kNumModSlots * kParamsPerModSlot));
}

TEST_F(ModulationSectionTest, TheRuleAndTheSyncActionsDoNothingWithoutAnEditor)
{
  IGraphicsHeadless& g = OpenEditor();
  // A copy of the function, so that it can be called directly later, without a click and without
  // an open window.
  const IControl::IActionFunction syncAction = Tagged(kCtrlTagLfo1Sync)->GetActionFunction();
  ASSERT_TRUE(syncAction);
  // Numbers outside the LFOs have to be ignored and must not be used to look up parameters.
  NorvoEditor::ApplyLfoRateRule(*mPlug, g, 2); // no such LFO
  NorvoEditor::ApplyLfoRateRule(*mPlug, g, -1);
  EXPECT_EQ(ShownRate(0), kParamLfo1RateSync);

  // The editor's window is gone while its controls still exist.
  mPlug->GetParam(kParamLfo1Sync)->Set(0.0);
  g.CloseWindowForDelegate();
  // The precondition of the call below: the action has to notice for itself that the plug-in has
  // no editor.
  ASSERT_EQ(mPlug->GetUI(), nullptr);
  syncAction(nullptr);
  // The parameter now says free rate, but the synced knob is still shown, so the action returned
  // before it applied the rule. Had it run, the result would be kParamLfo1RateHz.
  EXPECT_EQ(ShownRate(0), kParamLfo1RateSync);
}

TEST_F(ModulationSectionTest, TheSectionsRenderAtOneAndTwoTimes)
{
  for (const float scale : {1.f, 2.f})
  {
    SCOPED_TRACE(scale);
    // The scale is read when the editor opens, so it has to be set before OpenEditor().
    mPlug->mUIScale = scale;
    IGraphicsHeadless& g = OpenEditor();
    // Slot 1 modulates something, so the captions show names, not "off".
    Automate(kParamMod1Source, kModSrcLfo1);
    Automate(kParamMod1Destination, kModDstCutoff);
    g.DrawAll();
    const std::string file = std::string(NORVO_TEST_OUTPUT_DIR) + "/editor-modulation-" +
                             std::to_string(static_cast<int>(scale)) + "x.png";
    EXPECT_TRUE(g.WritePNG(file.c_str()));
    // Only the image grows with the scale. Positions for clicks and GetPixel stay in the editor's
    // own units, so the same numbers serve at both sizes.
    EXPECT_EQ(g.ImageWidth(), static_cast<int>(1011 * scale));

    // The caption backgrounds and the waveform selector's panel are drawn where they belong.
    const IColor caption = g.GetPixel(262, 368);
    // The pixel is two units inside the corner of the first source caption, away from its text.
    // One channel within 2 is enough to tell that the background was drawn.
    EXPECT_NEAR(caption.R, Norvo::ColorValueBackground.R, 2);
    const IColor panel = g.GetPixel(22, 389);
    EXPECT_NEAR(panel.R, Norvo::ColorPanel.R, 2);
    // Shows the second page of both sections for another picture, since the first one cannot
    // contain their hidden controls.
    g.Click(kPage2X, kTabY);
    g.Click(kLfoTab2X, kTabY);
    g.DrawAll();
    const std::string second = std::string(NORVO_TEST_OUTPUT_DIR) + "/editor-modulation-" +
                               std::to_string(static_cast<int>(scale)) + "x-second-pages.png";
    EXPECT_TRUE(g.WritePNG(second.c_str()));
  }
}
} // namespace
