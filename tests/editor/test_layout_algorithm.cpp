// The algorithm, filter and modulation-envelope section of the editor, through the headless back end.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <typeinfo>
#include <vector>

#include "EditorFixture.h"
#include "IGraphicsHeadless.h"
#include "Norvo.h"
#include "_Shared/Controls/ICyclePanelControl.h"
#include "_Shared/Controls/IParamDisplayControl.h"
#include "_Shared/Controls/ITWCaptionControl.h"
#include "_Shared/Controls/ITabStripControl2.h"
#include "_Shared/Controls/ITextActionControl.h"
#include "_Shared/Controls/IVTWKnobControl.h"
#include "controls/IVMultistageEnvelopeControl.h"
#include "editor/EditorTags.h"
#include "model/GlobalParams.h"

using namespace iplug;
using namespace iplug::igraphics;
using namespace editortest;

namespace
{
// Positions relative to the algorithm selector, the section's first control.
enum
{
  // Each value is an offset that At() adds to mFirst, so it must match the order in which the
  // section's controls are attached; a control inserted in the middle shifts all the later ones.
  // The page test also walks from kAlgorithm to kVelSense as the controls that belong to no page.
  kAlgorithm = 0,
  kAlgorithmPrev,
  kAlgorithmNext,
  kFeedback,
  kFMAmount,
  kFilterType,
  kCutoff,
  kResonance,
  kVelSense,
  kModEnv1,
  kModEnv2,
  kModEnvTabs,
  kCogMod2,
  kCogMod1,
};

// Both cogs share this rectangle at the left end of the tab strip, so one click point, (513, 181),
// reaches whichever cog is shown.
const IRECT kCogBounds(503, 171, 524, 192);
// The selector spans x 511 to 611 and each arrow covers 18 of that, which leaves 529 to 593 for
// the picture. The probe draws here and the pixel comparison samples the same 64 by 70 area, so
// both depend on this rectangle.
const IRECT kPictureBounds(529, 79, 593, 149);

/** Draws one algorithm picture on the selector's background, where the selector draws it. */
class PictureProbe : public IControl
{
public:
  explicit PictureProbe(const ISVG& svg) : IControl(IRECT(511, 71, 611, 151)), mSVG(svg) {}
  void Draw(IGraphics& g) override
  {
    // The fill comes first because the picture's soft edges blend with what lies below; another
    // colour there would make the exact pixel comparison fail.
    g.FillRect(Norvo::ColorPanel, mRECT);
    g.DrawSVG(mSVG, kPictureBounds);
  }

private:
  ISVG mSVG;
};

class AlgorithmSectionTest : public EditorLayoutTest
{
protected:
  // Finds the section again on each opening, since indices and control pointers from an earlier
  // opening no longer apply. The check is an EXPECT because gtest's ASSERT macros need a function
  // that returns void; mFirst becomes -1 if the selector is missing.
  IGraphicsHeadless& Open()
  {
    IGraphicsHeadless& g = OpenEditor();
    IControl* pFirst = g.GetControlWithTag(kCtrlTagAlgorithm);
    EXPECT_NE(pFirst, nullptr) << g.DumpControls();
    mFirst = pFirst ? g.GetControlIdx(pFirst) : -1;
    return g;
  }

  IControl* At(int k) const { return mUI->GetControl(mFirst + k); }
  // Tests the highest offset, so a positive answer also means the index of the other cog exists.
  // The count is compared first, which keeps At() from being asked for an index past the end.
  bool HasCogs() const { return mFirst + kCogMod1 < mUI->NControls() && Is<ITextActionControl>(At(kCogMod1)); }

  int mFirst = -1;
};

// Checks the first twelve controls against a table whose row number equals the enum value, then
// the links between model, pages and cogs, which a table of single controls can't express.
TEST_F(AlgorithmSectionTest, ControlsComeInOrderWithTheirPlacesTagsParametersAndRings)
{
  IGraphicsHeadless& g = Open();
  ASSERT_GE(mFirst, 0);
  struct Row
  {
    Expected want;
    int param;
    // 0 stands for a knob without a modulation ring, as for VEL. SENS.: GetDrawMod() must then be
    // false and the slot count 0.
    int ringSlots; // -1: not a knob
    const char* label;
  };
  const std::vector<Row> rows = {
    {{typeid(ICyclePanelControl), IRECT(511, 71, 611, 151), kCtrlTagAlgorithm}, kParamAlgorithm, -1, nullptr},
    {{typeid(ITextActionControl), IRECT(511, 71, 529, 151), kNoTag}, kNoParameter, -1, nullptr},
    {{typeid(ITextActionControl), IRECT(593, 71, 611, 151), kNoTag}, kNoParameter, -1, nullptr},
    {{typeid(IVTWKnobControl), IRECT(619, 71, 683, 151), kCtrlTagFeedback}, kParamFeedback, 8, "FEEDBACK"},
    {{typeid(IVTWKnobControl), IRECT(691, 71, 755, 151), kCtrlTagFMAmount}, kParamFMAmount, 8, "FM AMT"},
    {{typeid(ITWCaptionControl), IRECT(933, 43, 997, 62), kNoTag}, kParamFilterType, -1, nullptr},
    {{typeid(IVTWKnobControl), IRECT(783, 71, 847, 151), kCtrlTagFilterCutoff}, kParamFilterCutoff, 8, "CUTOFF"},
    {{typeid(IVTWKnobControl), IRECT(855, 71, 919, 151), kCtrlTagFilterResonance}, kParamFilterResonance, 8,
     "RESO"},
    {{typeid(IVTWKnobControl), IRECT(927, 71, 991, 151), kCtrlTagFilterVelSense}, kParamFilterVelSense, 0,
     "VEL. SENS."},
    {{typeid(IVMultistageEnvelopeControl), IRECT(511, 200, 991, 317), kCtrlTagModEnv1}, kNoParameter, -1, nullptr},
    {{typeid(IVMultistageEnvelopeControl), IRECT(511, 200, 991, 317), kCtrlTagModEnv2}, kNoParameter, -1, nullptr},
    {{typeid(ITabStripControl2), IRECT(503, 171, 999, 192), kCtrlTagModEnvTabs}, kNoParameter, -1, nullptr},
  };
  for (size_t k = 0; k < rows.size(); ++k)
  {
    SCOPED_TRACE("section control " + std::to_string(k));
    ExpectControl(g, mFirst + static_cast<int>(k), rows[k].want);
    const IControl* pControl = At(static_cast<int>(k));
    EXPECT_EQ(pControl->GetParamIdx(), rows[k].param);
    if (const auto* pKnob = dynamic_cast<const IVTWKnobControl*>(pControl))
    {
      EXPECT_EQ(pKnob->GetDrawMod(), rows[k].ringSlots > 0);
      EXPECT_EQ(pKnob->NModSlots(), rows[k].ringSlots);
      EXPECT_EQ(pKnob->GetKnobStyle(), EKnobStyle::Unipolar);
      EXPECT_EQ(pKnob->GetKnobRadius(), 27.f);
      EXPECT_STREQ(pKnob->GetLabelStr(), rows[k].label);
    }
  }

  // The editors edit the two modulation envelopes of the model in place.
  GlobalParams& model = *mPlug->mGlobalParams;
  // Addresses are compared, not contents, so an editor working on an equal copy of the envelope
  // would fail.
  EXPECT_EQ(static_cast<IVMultistageEnvelopeControl*>(At(kModEnv1))->GetEnvelope(), &model.mModEnv[0]);
  EXPECT_EQ(static_cast<IVMultistageEnvelopeControl*>(At(kModEnv2))->GetEnvelope(), &model.mModEnv[1]);

  auto* pStrip = static_cast<ITabStripControl2*>(At(kModEnvTabs));
  // This has to stop the test, because the lines below index tab and panel 1.
  ASSERT_EQ(pStrip->NTabs(), 2);
  EXPECT_EQ(pStrip->GetTabBounds(0), IRECT(944, 172, 970, 199));
  EXPECT_EQ(pStrip->GetTabBounds(1), IRECT(971, 172, 997, 199));
  EXPECT_EQ(pStrip->GetPanel(0)->mControls.Get(0), At(kModEnv1));
  EXPECT_EQ(pStrip->GetPanel(1)->mControls.Get(0), At(kModEnv2));

  // The cogs: envelope 2's first, so that envelope 1's lies on top.
  ASSERT_TRUE(HasCogs()) << g.DumpControls();
  ExpectControl(g, mFirst + kCogMod2, {typeid(ITextActionControl), kCogBounds, kNoTag});
  ExpectControl(g, mFirst + kCogMod1, {typeid(ITextActionControl), kCogBounds, kNoTag});
  // The pairing is crosswise to the attach order: page 1 holds the cog attached last. Position 0
  // of each page is its envelope editor, position 1 its cog.
  EXPECT_EQ(pStrip->GetPanel(0)->mControls.Get(1), At(kCogMod1));
  EXPECT_EQ(pStrip->GetPanel(1)->mControls.Get(1), At(kCogMod2));
  // The exact size shows that nothing else is hidden and shown along with a page.
  EXPECT_EQ(pStrip->GetPanel(0)->mControls.GetSize(), 2);
  EXPECT_EQ(pStrip->GetPanel(1)->mControls.GetSize(), 2);
}

TEST_F(AlgorithmSectionTest, TheModEnvelopeStripShowsOnePageWithItsCogAndStartsAtPageOneOnEveryOpening)
{
  Open();
  ASSERT_TRUE(HasCogs());
  auto* pStrip = static_cast<ITabStripControl2*>(At(kModEnvTabs));
  // The capture by reference matters: pStrip is assigned again after the second opening, and the
  // lambda must then look at the new strip.
  auto expectPage = [&](int page) {
    SCOPED_TRACE("page " + std::to_string(page + 1));
    EXPECT_EQ(pStrip->GetSelectedTab(), page);
    EXPECT_EQ(At(kModEnv1)->IsHidden(), page != 0);
    EXPECT_EQ(At(kCogMod1)->IsHidden(), page != 0);
    EXPECT_EQ(At(kModEnv2)->IsHidden(), page != 1);
    EXPECT_EQ(At(kCogMod2)->IsHidden(), page != 1) << "a cog shows only with its own page";
    // Controls that belong to no page stay shown.
    for (int k = kAlgorithm; k <= kVelSense; ++k)
      EXPECT_FALSE(At(k)->IsHidden()) << "section control " << k;
    EXPECT_FALSE(pStrip->IsHidden());
  };
  expectPage(0);

  // x 984 is the centre of tab 2 (971 to 997) and x 957 that of tab 1 (944 to 970).
  mUI->Click(984, 181); // tab 2
  expectPage(1);
  mUI->Click(984, 181); // the selected tab again: nothing changes
  expectPage(1);
  mUI->Click(957, 181); // tab 1
  expectPage(0);

  mUI->Click(984, 181);
  expectPage(1);
  Open();
  pStrip = static_cast<ITabStripControl2*>(At(kModEnvTabs));
  expectPage(0);
}

TEST_F(AlgorithmSectionTest, EachPagesCogOpensItsOwnEnvelopesMenu)
{
  IGraphicsHeadless& g = Open();
  ASSERT_TRUE(HasCogs());
  // The operator section makes the six menus; without it they are made here, as it would.
  if (!mPlug->mEnvelopeTopMenus[kEnvelopeMod1])
  {
    NorvoEditor::MakeEnvelopeMenus(*mPlug, g);
    NorvoEditor::FillModEnvelopeMenus(*mPlug);
  }
  struct Case
  {
    float tabX;
    const char* firstCopy;
  };
  // Page 2 comes first because the editor opens on page 1: both rounds then need a real page
  // change before the cog is clicked.
  for (const Case c : {Case{984, "Copy Mod 2 to Op Env A"}, Case{957, "Copy Mod 1 to Op Env A"}})
  {
    SCOPED_TRACE(c.firstCopy);
    g.Click(c.tabX, 181);
    g.Click(513, 181);
    ASSERT_TRUE(g.HasOpenMenu());
    const IPopupMenu* pMenu = g.GetOpenMenu().pMenu;
    ASSERT_NE(pMenu, nullptr);
    ASSERT_GE(pMenu->NItems(), 3);
    EXPECT_STREQ(pMenu->GetItem(2)->GetText(), c.firstCopy);
    // The menu hangs from the bottom left corner of kCogBounds, (503, 192).
    EXPECT_EQ(g.GetOpenMenu().anchor.L, 503.f);
    EXPECT_EQ(g.GetOpenMenu().anchor.T, 192.f);
    // Closed here so that the next round's HasOpenMenu() can't be satisfied by this menu.
    g.DismissMenu();
  }
}

TEST_F(AlgorithmSectionTest, TheAlgorithmArrowsStepThroughTheSixteenPicturesAndWrap)
{
  IGraphicsHeadless& g = Open();
  IParam* pAlgorithm = mPlug->GetParam(kParamAlgorithm);
  ASSERT_EQ(pAlgorithm->Value(), 0.0);

  // One reference picture per value, drawn as the selector should draw it.
  std::vector<std::vector<IColor>> references;
  {
    // The references get their own delegate and graphics, so drawing them leaves the open editor
    // untouched.
    IEditorDelegate delegate(0);
    IGraphicsHeadless reference(delegate, 1011, 718);
    reference.SetResourcePath(ResourceFolder().c_str());
    for (int i = 1; i <= 16; ++i)
    {
      char name[32];
      // File numbers start at 1 and parameter values at 0: value 0 belongs to fm_alg_01.svg,
      // stored as references[0], and value 15 to fm_alg_16.svg.
      snprintf(name, sizeof(name), "fm_alg_%02d.svg", i);
      const ISVG svg = reference.LoadSVG(name, "px", 72);
      ASSERT_TRUE(svg.IsValid()) << name;
      // Removes the previous probe, so that each reference holds a single picture.
      reference.RemoveAllControls();
      reference.AttachControl(new PictureProbe(svg));
      reference.DrawAll();
      std::vector<IColor> pixels;
      // Stored row by row, 64 pixels for each of 70 rows, 4480 in all. shownPicture() must walk in
      // the same order.
      for (float y = kPictureBounds.T; y < kPictureBounds.B; y += 1.f)
        for (float x = kPictureBounds.L; x < kPictureBounds.R; x += 1.f)
          pixels.push_back(reference.GetPixel(x, y));
      references.push_back(pixels);
    }
  }
  // Redraws the editor and returns the index of the first reference that matches in every pixel,
  // or -1 if none does.
  auto shownPicture = [&]() {
    g.DrawAll();
    for (size_t picture = 0; picture < references.size(); ++picture)
    {
      // i runs on across rows and is not reset with x, so row 1, column 0 is compared with entry
      // 64.
      size_t i = 0, differing = 0;
      for (float y = kPictureBounds.T; y < kPictureBounds.B; y += 1.f)
        for (float x = kPictureBounds.L; x < kPictureBounds.R; x += 1.f, ++i)
          if (!(g.GetPixel(x, y) == references[picture][i]))
            ++differing;
      if (differing == 0)
        return static_cast<int>(picture);
    }
    return -1;
  };

  const IRECT prev = At(kAlgorithmPrev)->GetRECT(), next = At(kAlgorithmNext)->GetRECT();
  // The checks come before the click, so round v sees the state after v clicks. The sixteenth
  // click starts from value 15 and causes the wrap tested below.
  for (int v = 0; v < 16; ++v)
  {
    SCOPED_TRACE("value " + std::to_string(v));
    EXPECT_EQ(pAlgorithm->Value(), v);
    EXPECT_EQ(shownPicture(), v) << "value v shows picture v + 1";
    g.Click(next.MW(), next.MH());
  }
  EXPECT_EQ(pAlgorithm->Value(), 0.0) << "next from the last wraps to the first";
  g.Click(prev.MW(), prev.MH());
  EXPECT_EQ(pAlgorithm->Value(), 15.0) << "previous from the first wraps to the last";
  EXPECT_EQ(shownPicture(), 15);
  g.Click(prev.MW(), prev.MH());
  EXPECT_EQ(pAlgorithm->Value(), 14.0);

  // A value set from elsewhere (automation, a preset) is where the arrows step from.
  pAlgorithm->Set(5.0);
  // Set() changes the parameter; this call passes the new value on to the controls, so that the
  // selector shows it.
  mPlug->SendParameterValueFromDelegate(kParamAlgorithm, pAlgorithm->GetNormalized(), true);
  EXPECT_EQ(shownPicture(), 5);
  g.Click(next.MW(), next.MH());
  EXPECT_EQ(pAlgorithm->Value(), 6.0);
}

TEST_F(AlgorithmSectionTest, TheFilterTypeCaptionShowsShortTextsAndListsEveryType)
{
  IGraphicsHeadless& g = Open();
  auto* pCaption = static_cast<ITWCaptionControl*>(At(kFilterType));
  IParam* pType = mPlug->GetParam(kParamFilterType);
  const char* shortTexts[] = {"LP 6",  "LP 12", "LP 18", "LP 24", "HP 12", "BP 12",
                              "Fmt A", "Fmt E", "Fmt I", "Fmt O", "Fmt U"};
  for (int v = 0; v < 11; ++v)
  {
    pType->Set(v);
    pCaption->SetValueFromDelegate(pType->GetNormalized());
    EXPECT_EQ(pCaption->GetCaptionText(), shortTexts[v]);
  }

  g.Click(965, 52);
  ASSERT_TRUE(g.HasOpenMenu());
  const IPopupMenu* pMenu = g.GetOpenMenu().pMenu;
  ASSERT_EQ(pMenu->NItems(), 11);
  for (int i = 0; i < 11; ++i)
  {
    EXPECT_STREQ(pMenu->GetItem(i)->GetText(), pType->GetDisplayTextAtIdx(i));
    // The loop above left the parameter at its last value, 10, so that item must carry the check
    // mark.
    EXPECT_EQ(pMenu->IsItemChecked(i), i == 10) << "item " << i;
  }
  // Index 3 is both the new parameter value and the position of "LP 24" in shortTexts.
  ASSERT_TRUE(g.ChooseMenuItemAt({3}));
  EXPECT_EQ(pType->Value(), 3.0);
  EXPECT_EQ(pCaption->GetCaptionText(), "LP 24");
}

TEST_F(AlgorithmSectionTest, HoveringAParameterControlShowsItInTheReadout)
{
  IGraphicsHeadless& g = Open();
  struct Case
  {
    float x, y;
    int param;
  };
  const Case cases[] = {
    {561, 110, kParamAlgorithm},      {651, 100, kParamFeedback},        {723, 100, kParamFMAmount},
    {960, 52, kParamFilterType},      {815, 100, kParamFilterCutoff},    {887, 100, kParamFilterResonance},
    {959, 100, kParamFilterVelSense},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(mPlug->GetParam(c.param)->GetName());
    // Leaves the section first, so each case enters its control afresh from outside.
    g.MouseMove(500, 500);
    g.MouseMove(c.x, c.y);
    EXPECT_STREQ(mPlug->mParamDisplay->mParamNameLine.Get(), mPlug->GetParam(c.param)->GetName());
  }
}

TEST_F(AlgorithmSectionTest, TheSectionDrawsAtOneAndTwoTimes)
{
  for (float scale : {1.f, 2.f})
  {
    SCOPED_TRACE(scale);
    // Set before Open() so that the opening takes it up. The coordinates below are the same at
    // both scales.
    mPlug->mUIScale = scale;
    IGraphicsHeadless& g = Open();
    g.DrawAll();
    char name[64];
    snprintf(name, sizeof(name), "/editor-algorithm-section-%gx.png", scale);
    EXPECT_TRUE(g.WritePNG((std::string(NORVO_TEST_OUTPUT_DIR) + name).c_str()));
    // The selector's panel left of its picture, the envelope editor's background and the selected tab's face.
    const IColor panel = g.GetPixel(530, 76);
    EXPECT_EQ(panel.R, Norvo::ColorPanel.R);
    // Right of the fitted envelope's last point the editor's background shows (between grid lines).
    int background = 0;
    // Takes 18 samples, x 926 to 943, and counts those within 8 of the background's red. Half of
    // them suffice, which leaves room for grid lines.
    for (float x = 926; x < 944; x += 1)
      background += std::abs(g.GetPixel(x, 240).R - IVMultistageEnvelopeControl::DEFAULT_BG_COLOR.R) <= 8;
    EXPECT_GE(background, 9);
    // Both points lie 2 right of and 2 below their tab's top left corner. That equal offset is
    // what allows the exact comparison of swapped faces after the click.
    const IColor selected = g.GetPixel(946, 174), other = g.GetPixel(973, 174);
    EXPECT_NE(selected.R, other.R) << "the selected and the other tab differ";

    g.Click(984, 181);
    g.DrawAll();
    EXPECT_EQ(g.GetPixel(973, 174), selected) << "the tabs swap their faces";
    EXPECT_EQ(g.GetPixel(946, 174), other);
    snprintf(name, sizeof(name), "/editor-algorithm-section-%gx-page2.png", scale);
    EXPECT_TRUE(g.WritePNG((std::string(NORVO_TEST_OUTPUT_DIR) + name).c_str()));
  }
}
} // namespace
