// The operator section of the editor, through the headless back end: the four operator pages
// behind their tab strip, the controls of each page and the operator-link switch.

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "EditorFixture.h"
#include "IVLabelControl.h"
#include "Norvo.h"
#include "_Shared/Controls/IDropdownPanelControl.h"
#include "_Shared/Controls/IFloatValueMouseDragControl.h"
#include "_Shared/Controls/IParamDisplayControl.h"
#include "_Shared/Controls/ITWSVGSwitchControl.h"
#include "_Shared/Controls/ITabStripControl2.h"
#include "_Shared/Controls/ITextActionControl.h"
#include "_Shared/Controls/IVTWKnobControl.h"
#include "controls/IVMultistageEnvelopeControl.h"
#include "editor/EditorLayout.h"
#include "editor/EditorTags.h"
#include "model/Params.h"

using namespace iplug;
using namespace iplug::igraphics;
using namespace editortest;

namespace
{
constexpr int kControlsPerPage = 10; // nine operator controls and the "ENVELOPE" label
const char* const kColorWords[kNumOperators] = {"yellow", "lilac", "green", "pink"};
const IColor kColors[kNumOperators] = {Norvo::ColorA, Norvo::ColorB, Norvo::ColorC, Norvo::ColorD};

/** Where the user clicks to select operator op's tab. */
constexpr float TabX(int op) { return 395.f + 27.f * op; }
constexpr float kTabY = 55.f;

class OperatorSectionTest : public EditorLayoutTest
{
protected:
  /** Index of the section's first control, found by its tag. */
  int FirstIndex(IGraphics& g) const
  {
    IControl* pFirst = g.GetControlWithTag(kCtrlTagOpAWaveform);
    for (int i = 0; i < g.NControls(); ++i)
      if (g.GetControl(i) == pFirst)
        return i;
    ADD_FAILURE() << "no operator A waveform selector\n" << mUI->DumpControls();
    return 0;
  }

  IControl* Tagged(int tag) const { return mUI->GetControlWithTag(tag); }
  double Value(int paramIdx) const { return mPlug->GetParam(paramIdx)->Value(); }

  int mFirst = 0;
};

TEST_F(OperatorSectionTest, EachPageAttachesItsControlsInOrderWithTagsPlacesAndParameters)
{
  IGraphicsHeadless& g = OpenEditor();
  mFirst = FirstIndex(g);
  EXPECT_EQ(mFirst, mPlug->mFirstPatchControlIdx) << "the section follows the top section";

  for (int op = 0; op < kNumOperators; ++op)
  {
    SCOPED_TRACE("operator " + std::to_string(op));
    const OperatorParamIds p = ParamsOfOperator(op);
    struct Row
    {
      Expected want;
      int paramIdx;
    };
    const auto tag = [op](int k) { return OperatorCtrlTag(op, k); };
    const std::vector<Row> rows = {
      {{typeid(IDropdownPanelControl), IRECT(20, 71, 120, 151), tag(2)}, p.mWaveform},
      {{typeid(ITWSVGSwitchControl), IRECT(98, 74, 118, 94), tag(3)}, p.mInverse},
      {{typeid(IFloatValueMouseDragControl), IRECT(128, 71, 195, 110), tag(4)}, p.mRatio},
      {{typeid(IFloatValueMouseDragControl), IRECT(128, 112, 195, 151), tag(5)}, p.mOffset},
      {{typeid(IVTWKnobControl), IRECT(203, 71, 267, 151), tag(6)}, p.mPhase},
      {{typeid(IVTWKnobControl), IRECT(275, 71, 339, 151), tag(7)}, p.mVelToFreq},
      {{typeid(IVTWKnobControl), IRECT(347, 71, 411, 151), tag(8)}, p.mVelSense},
      {{typeid(IVTWKnobControl), IRECT(419, 71, 483, 151), tag(9)}, p.mLevel},
      {{typeid(IVLabelControl), IRECT(20, 169, 483, 190), kNoTag}, kNoParameter},
      {{typeid(IVMultistageEnvelopeControl), IRECT(20, 198, 483, 316), tag(10)}, kNoParameter},
    };
    ASSERT_EQ(rows.size(), static_cast<size_t>(kControlsPerPage));
    for (size_t k = 0; k < rows.size(); ++k)
    {
      const int idx = mFirst + op * kControlsPerPage + static_cast<int>(k);
      ExpectControl(g, idx, rows[k].want);
      EXPECT_EQ(g.GetControl(idx)->GetParamIdx(), rows[k].paramIdx) << "control " << idx;
    }

    // Knobs: the phase and level knobs are modulation destinations with one ring slot per matrix
    // slot; velocity to frequency draws its arc from the top.
    const struct
    {
      int k;
      EKnobStyle style;
      int modSlots;
    } knobs[] = {{6, EKnobStyle::Unipolar, kNumModSlots},
                 {7, EKnobStyle::Bipolar, 0},
                 {8, EKnobStyle::Unipolar, 0},
                 {9, EKnobStyle::Unipolar, kNumModSlots}};
    for (const auto& knob : knobs)
    {
      const auto* pKnob = dynamic_cast<const IVTWKnobControl*>(Tagged(tag(knob.k)));
      ASSERT_NE(pKnob, nullptr);
      EXPECT_EQ(pKnob->GetKnobStyle(), knob.style) << "tag " << tag(knob.k);
      EXPECT_EQ(pKnob->NModSlots(), knob.modSlots) << "tag " << tag(knob.k);
      EXPECT_EQ(pKnob->GetDrawMod(), knob.modSlots > 0) << "tag " << tag(knob.k);
      EXPECT_EQ(pKnob->GetKnobRadius(), 27.f);
      EXPECT_EQ(pKnob->GetStyle().colorSpec.GetColor(kFG), kColors[op]);
    }

    // The envelope editor edits this operator's envelope in the sound model.
    const auto* pEnvelope = dynamic_cast<const IVMultistageEnvelopeControl*>(Tagged(tag(10)));
    ASSERT_NE(pEnvelope, nullptr);
    EXPECT_EQ(pEnvelope->GetEnvelope(), &mPlug->mGlobalParams->mOp[op].mEnvelope);

    // Pictures: waveform value v, then its inverted form at v + 15, in the operator's colour.
    const auto* pSelector = dynamic_cast<const IDropdownPanelControl*>(Tagged(tag(2)));
    ASSERT_NE(pSelector, nullptr);
    ASSERT_EQ(pSelector->mPictures.size(), 30u);
    EXPECT_EQ(pSelector->mPictureOffset, 0);
    const std::string c = kColorWords[op];
    const struct
    {
      int index;
      std::string file;
    } pictures[] = {{0, "wave_sine_" + c + "_80x30.svg"},
                    {kWaveTxW7, "wave_tx7_" + c + "_80x30.svg"},
                    {14, "wave_tx12_" + c + "_80x30.svg"},
                    {15, "wave_sine_" + c + "_inv_80x30.svg"},
                    {15 + kWaveTxW7, "wave_tx7_" + c + "_inv_80x30.svg"},
                    {29, "wave_tx12_" + c + "_inv_80x30.svg"}};
    for (const auto& picture : pictures)
    {
      const ISVG want = g.LoadSVG(picture.file.c_str(), "px", 72);
      ASSERT_TRUE(want.IsValid()) << picture.file;
      EXPECT_EQ(pSelector->mPictures[picture.index].mDoc, want.mDoc) << picture.file;
    }
    const auto* pInverse = dynamic_cast<const ITWSVGSwitchControl*>(Tagged(tag(3)));
    ASSERT_NE(pInverse, nullptr);
    ASSERT_EQ(pInverse->GetSVGs().size(), 2u);
    EXPECT_EQ(pInverse->GetSVGs()[0].mDoc, g.LoadSVG(("button_inv_off_" + c + "_20x14.svg").c_str(), "px", 72).mDoc);
    EXPECT_EQ(pInverse->GetSVGs()[1].mDoc, g.LoadSVG(("button_inv_on_" + c + "_20x14.svg").c_str(), "px", 72).mDoc);
  }

  // After the pages: the four envelope cogs over the labels' left end, the strip, then the link switch on top.
  int next = mFirst + kNumOperators * kControlsPerPage;
  for (int op = 0; op < kNumOperators; ++op)
    ExpectControl(g, next + op, {typeid(ITextActionControl), IRECT(20, 169, 41, 190), kNoTag});
  next += kNumOperators;
  ExpectControl(g, next, {typeid(ITabStripControl2), IRECT(12, 42, 491, 63), kCtrlTagOperatorTabs});
  ExpectControl(g, next + 1, {typeid(ITWSVGSwitchControl), IRECT(14, 45, 40, 71), kCtrlTagOperatorLink});
  EXPECT_EQ(g.GetControl(next + 1)->GetParamIdx(), kNoParameter);
  const auto* pTabs = dynamic_cast<const ITabStripControl2*>(g.GetControl(next));
  ASSERT_EQ(pTabs->NTabs(), kNumOperators);
  const IRECT tabs[] = {IRECT(382, 43, 408, 70), IRECT(409, 43, 435, 70), IRECT(436, 43, 462, 70),
                        IRECT(463, 43, 489, 70)};
  for (int op = 0; op < kNumOperators; ++op)
  {
    EXPECT_EQ(pTabs->GetTabBounds(op), tabs[op]);
    EXPECT_TRUE(tabs[op].Contains(TabX(op), kTabY));
  }
}

TEST_F(OperatorSectionTest, TheTabsShowOnePageAtATimeAndTheLabelsAndLinkSwitchOnEvery)
{
  mFirst = FirstIndex(OpenEditor());
  auto* pTabs = dynamic_cast<ITabStripControl2*>(Tagged(kCtrlTagOperatorTabs));
  ASSERT_NE(pTabs, nullptr);

  const auto expectPage = [&](int shown) {
    SCOPED_TRACE("page " + std::to_string(shown));
    IGraphicsHeadless& g = *mUI; // the editor of this opening
    EXPECT_EQ(pTabs->GetSelectedTab(), shown);
    for (int op = 0; op < kNumOperators; ++op)
    {
      for (int k = 0; k < kControlsPerPage; ++k)
      {
        const IControl* pControl = g.GetControl(mFirst + op * kControlsPerPage + k);
        const bool label = Is<IVLabelControl>(pControl);
        EXPECT_EQ(pControl->IsHidden(), !label && op != shown)
          << "operator " << op << " control " << k << "\n" << g.DumpControls();
      }
      EXPECT_EQ(g.GetControl(mFirst + kNumOperators * kControlsPerPage + op)->IsHidden(), op != shown) << "cog";
    }
    EXPECT_FALSE(pTabs->IsHidden());
    EXPECT_FALSE(Tagged(kCtrlTagOperatorLink)->IsHidden());
  };

  expectPage(0);
  for (int op : {1, 3, 2, 0, 3})
  {
    mUI->Click(TabX(op), kTabY);
    expectPage(op);
  }
  // A click on the link switch over the strip's left end is the switch's, not a tab's.
  mUI->Click(27, 55);
  expectPage(3);

  // Every opening starts at A again.
  OpenEditor();
  pTabs = dynamic_cast<ITabStripControl2*>(Tagged(kCtrlTagOperatorTabs));
  expectPage(0);
}

TEST_F(OperatorSectionTest, TheControlsOfAPageEditTheirOperatorsParameters)
{
  IGraphicsHeadless& g = OpenEditor();
  const int op = 2; // a page that is hidden at first, so the clicks must reach the shown one
  const OperatorParamIds p = ParamsOfOperator(op);
  g.Click(TabX(op), kTabY);

  // The inverse switch over the selector's label band.
  g.Click(108, 84);
  EXPECT_EQ(Value(p.mInverse), 1.0);
  EXPECT_EQ(Value(ParamsOfOperator(0).mInverse), 0.0) << "the hidden page A's switch lies under it";

  // RATIO 01.0000: the upper half over the first fraction pair raises it by 0.01, the lower half
  // lowers it; OFFSET 0000.00: the upper half over the low integer pair raises it by 1 Hz.
  g.Click(168, 76);
  EXPECT_NEAR(Value(p.mRatio), 1.01, 1e-9);
  g.Click(168, 86);
  g.Click(168, 86);
  EXPECT_NEAR(Value(p.mRatio), 0.99, 1e-9);
  g.Click(159, 116);
  EXPECT_NEAR(Value(p.mOffset), 1.0, 1e-9);

  // Dragging the LEVEL knob up raises the level; a double click resets it to its default.
  ASSERT_EQ(Value(p.mLevel), 0.0);
  g.MouseDown(451, 98);
  g.MouseDrag(451, 58, IMouseMod(true), 4);
  g.MouseUp(451, 58);
  EXPECT_GT(Value(p.mLevel), 0.0);
  EXPECT_EQ(Value(ParamsOfOperator(0).mLevel), 100.0) << "operator A keeps its own level";
  g.DoubleClick(451, 98);
  EXPECT_EQ(Value(p.mLevel), 0.0);

  // The waveform selector opens the value menu; the chosen entry becomes the waveform.
  g.Click(70, 120);
  ASSERT_TRUE(g.HasOpenMenu());
  ASSERT_TRUE(g.ChooseMenuItemAt({kWaveTxW7}));
  EXPECT_EQ(Value(p.mWaveform), static_cast<double>(kWaveTxW7));

  // The envelope editor drags a node of this operator's envelope, not of another.
  auto* pEnvelope = dynamic_cast<IVMultistageEnvelopeControl*>(Tagged(OperatorCtrlTag(op, 10)));
  ASSERT_NE(pEnvelope, nullptr);
  const EnvelopeParameter& env = mPlug->mGlobalParams->mOp[op].mEnvelope;
  const EnvelopeParameter& envA = mPlug->mGlobalParams->mOp[0].mEnvelope;
  const float endBefore = env.GetStage(1)->mEndLevel;
  ASSERT_GE(pEnvelope->GetCoords().size(), 3u);
  const EnvCoord node = pEnvelope->GetCoords()[2];
  g.MouseDown(node.x, node.y);
  g.MouseDrag(node.x, node.y + 40);
  g.MouseUp(node.x, node.y + 40);
  EXPECT_LT(env.GetStage(1)->mEndLevel, endBefore);
  EXPECT_EQ(env.GetStage(2)->mStartLevel, env.GetStage(1)->mEndLevel);
  EXPECT_EQ(envA.GetStage(1)->mEndLevel, endBefore) << "operator A's envelope lies under it, untouched";
}

TEST_F(OperatorSectionTest, TheLinkSwitchShowsTheFlagOnEveryOpeningAndInvertsIt)
{
  for (const bool linked : {false, true})
  {
    SCOPED_TRACE(linked ? "linked" : "not linked");
    mPlug->mOperatorLink = linked;
    IGraphicsHeadless& g = OpenEditor();
    auto* pLink = dynamic_cast<ITWSVGSwitchControl*>(Tagged(kCtrlTagOperatorLink));
    ASSERT_NE(pLink, nullptr);
    EXPECT_EQ(pLink->GetValue(), linked ? 1.0 : 0.0);

    g.Click(27, 58);
    EXPECT_EQ(mPlug->mOperatorLink.load(), !linked);
    EXPECT_EQ(pLink->GetValue(), linked ? 0.0 : 1.0);
    EXPECT_EQ(dynamic_cast<ITabStripControl2*>(Tagged(kCtrlTagOperatorTabs))->GetSelectedTab(), 0);

    // The flag outlives the editor, and the next opening shows it.
    CloseEditor();
    EXPECT_EQ(mPlug->mOperatorLink.load(), !linked);
    OpenEditor();
    EXPECT_EQ(Tagged(kCtrlTagOperatorLink)->GetValue(), linked ? 0.0 : 1.0);
  }

  // Should something change the flag behind the switch's back, the next click still inverts the
  // flag, and the switch then shows it.
  IGraphicsHeadless& g = *mUI;
  ASSERT_EQ(Tagged(kCtrlTagOperatorLink)->GetValue(), 0.0);
  mPlug->mOperatorLink = true;
  g.Click(27, 58);
  EXPECT_FALSE(mPlug->mOperatorLink.load());
  EXPECT_EQ(Tagged(kCtrlTagOperatorLink)->GetValue(), 0.0);
}

TEST_F(OperatorSectionTest, AnOpeningShowsTheInvertedPicturesOfTheOperatorsWhoseInverseIsOn)
{
  // Only B and D inverted, with waveforms other than the first, so that each index is the operator's own.
  for (int op = 0; op < kNumOperators; ++op)
  {
    const OperatorParamIds p = ParamsOfOperator(op);
    mPlug->GetParam(p.mWaveform)->Set(op + 1);
    mPlug->GetParam(p.mInverse)->Set(op % 2 == 1 ? 1. : 0.);
  }
  OpenEditor();
  for (int op = 0; op < kNumOperators; ++op)
  {
    SCOPED_TRACE("operator " + std::to_string(op));
    auto* pSelector = dynamic_cast<IDropdownPanelControl*>(Tagged(OperatorCtrlTag(op, kCtrlTagOpAWaveform)));
    ASSERT_NE(pSelector, nullptr);
    EXPECT_EQ(pSelector->GetPictureIndex(), op + 1 + (op % 2 == 1 ? kNumOpWaveforms : 0));
  }
}

TEST_F(OperatorSectionTest, HoveringTheLinkSwitchShowsItsStateInTheReadout)
{
  IGraphicsHeadless& g = OpenEditor();
  IParamDisplayControl* pDisplay = mPlug->mParamDisplay;
  ASSERT_NE(pDisplay, nullptr);
  g.MouseMove(27, 58);
  EXPECT_STREQ(pDisplay->mParamNameLine.Get(), "Operator Link");
  EXPECT_STREQ(pDisplay->mParamValueLine.Get(), "Off");
  g.Click(27, 58);
  g.MouseMove(28, 58);
  EXPECT_STREQ(pDisplay->mParamNameLine.Get(), "Operator Link");
  EXPECT_STREQ(pDisplay->mParamValueLine.Get(), "On");

  // A parameter control of the page shows its own parameter.
  g.MouseMove(451, 98);
  EXPECT_STREQ(pDisplay->mParamNameLine.Get(), mPlug->GetParam(kParamOpALevel)->GetName());

  // Without a read-out box the hover does nothing.
  mPlug->mParamDisplay = nullptr;
  g.MouseMove(27, 58);
  g.MouseMove(28, 58);
  mPlug->mParamDisplay = pDisplay;
  EXPECT_STREQ(pDisplay->mParamNameLine.Get(), mPlug->GetParam(kParamOpALevel)->GetName());
}

TEST_F(OperatorSectionTest, WithTheLinkOnAnEditOfOneOperatorReachesAllFour)
{
  IGraphicsHeadless& g = OpenEditor();
  g.Click(27, 58);
  ASSERT_TRUE(mPlug->mOperatorLink.load());
  g.Click(TabX(1), kTabY);
  g.Click(168, 76); // B's ratio up by 0.01
  for (int op = 0; op < kNumOperators; ++op)
    EXPECT_NEAR(Value(ParamsOfOperator(op).mRatio), 1.01, 1e-9) << "operator " << op;

  g.Click(27, 58); // off again: the next edit stays on its own operator
  g.Click(168, 76);
  EXPECT_NEAR(Value(ParamsOfOperator(1).mRatio), 1.02, 1e-9);
  EXPECT_NEAR(Value(ParamsOfOperator(3).mRatio), 1.01, 1e-9);
}

TEST_F(OperatorSectionTest, TheCogsOpenTheirOperatorsEnvelopeMenu)
{
  IGraphicsHeadless& g = OpenEditor();
  for (int op = 0; op < kNumOperators; ++op)
  {
    SCOPED_TRACE("operator " + std::to_string(op));
    g.Click(TabX(op), kTabY);
    g.Click(30, 180);
    ASSERT_TRUE(g.HasOpenMenu());
    const IPopupMenu* pMenu = g.GetOpenMenu().pMenu;
    ASSERT_GT(pMenu->NItems(), 0);
    EXPECT_EQ(pMenu->GetItem(0)->GetSubmenu(), mPlug->mEnvelopeMenus[op]) << "the menu of this operator's envelope";
    EXPECT_EQ(g.GetOpenMenu().anchor.L, 20.f);
    EXPECT_EQ(g.GetOpenMenu().anchor.T, 190.f);
    g.DismissMenu();
  }

  // A copy from A's menu reaches B's editor on its page: a split stage of A shows there as a node.
  g.Click(TabX(0), kTabY);
  const auto* pEditorA = dynamic_cast<const IVMultistageEnvelopeControl*>(Tagged(kCtrlTagOpAEnvelope));
  const auto* pEditorB = dynamic_cast<const IVMultistageEnvelopeControl*>(Tagged(kCtrlTagOpBEnvelope));
  ASSERT_TRUE(pEditorA && pEditorB);
  const EnvCoord n1 = pEditorA->GetCoords()[1], n2 = pEditorA->GetCoords()[2];
  ASSERT_GT(n2.x - n1.x, 20.f);
  g.Click((n1.x + n2.x) / 2.f, 250.f, IMouseMod(false, true));
  const size_t points = pEditorA->GetCoords().size();
  ASSERT_EQ(points, 5u);
  g.Click(30, 180);
  ASSERT_TRUE(g.ChooseMenuItem({"Copy A to Op Env B"}));
  EXPECT_EQ(mPlug->mGlobalParams->mOp[1].mEnvelope.NumStages() + 1, static_cast<int>(points));
  EXPECT_EQ(pEditorB->GetCoords().size(), points);
}

TEST_F(OperatorSectionTest, PagesAAndDAtOneAndTwiceTheSize)
{
  for (const float scale : {1.f, 2.f})
  {
    mPlug->mUIScale = scale;
    IGraphicsHeadless& g = OpenEditor();
    for (int op : {0, 3})
    {
      g.Click(TabX(op), kTabY);
      g.DrawAll();
      const std::string file = std::string(NORVO_TEST_OUTPUT_DIR) + "/editor-operators-" + "ABCD"[op] + "-" +
                               std::to_string(static_cast<int>(scale * 100)) + ".png";
      EXPECT_TRUE(g.WritePNG(file.c_str())) << file;
      EXPECT_EQ(g.ImageWidth(), static_cast<int>(1011 * scale));

      // Operator A's value arc at full LEVEL, right of the knob's face, in A's colour.
      if (op == 0)
      {
        const IColor arc = g.GetPixel(451.f + 0.72f * 27.f + 3.f, 98.f);
        EXPECT_NEAR(arc.R, Norvo::ColorA.R, 30) << file;
        EXPECT_NEAR(arc.B, Norvo::ColorA.B, 30) << file;
      }
    }
  }
}
} // namespace
