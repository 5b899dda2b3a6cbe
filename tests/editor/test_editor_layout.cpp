// The editor's top section and main menu, driven through the headless back end: a Norvo
// instance opens and closes its editor as the VST3 view does, with fonts and pictures from
// the build and the file dialogs and document opener answered by the test.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "EditorFixture.h"
#include "IGraphicsHeadless.h"
#include "IPanelControl.h"
#include "ITextControl.h"
#include "Norvo.h"
#include "_Shared/Controls/IFrameLabelControl.h"
#include "_Shared/Controls/IMessageboxControl.h"
#include "_Shared/Controls/IParamDisplayControl.h"
#include "_Shared/Controls/ITWSVGSwitchControl.h"
#include "_Shared/Controls/ITabStripControl2.h"
#include "_Shared/Controls/ITextActionControl.h"
#include "controls/IPresetNameControl.h"
#include "controls/IVTWDiskPresetManagerControl.h"
#include "editor/EditorLayout.h"
#include "editor/EditorTags.h"
#include "plugin/NorvoTestSupport.h"
#include "sysex/SysexTestBanks.h"

using namespace iplug;
using namespace iplug::igraphics;
namespace fs = std::filesystem;

using namespace editortest;


// The back end is given the logical size and the scale separately: the width stays 1011 at every
// scale, and the height depends only on whether the keyboard strip shows.
TEST_F(EditorLayoutTest, TheGraphicsContextIsMadeAtTheEditorsOwnSizeAndTheStoredScale)
{
  struct Case
  {
    float scale;
    bool keyboard;
    int height;
  };
  // 0.85 is not in the size menu, yet a stored value like it is still used as the drawing scale.
  for (const Case c : {Case{1.f, true, 718}, Case{1.25f, true, 718}, Case{0.85f, false, 631}})
  {
    mPlug->mUIScale = c.scale;
    mPlug->mShowKeyboard = c.keyboard;
    // A resize of an earlier editor leaves its window size in the delegate; it must not matter.
    mPlug->SetEditorSize(1264, 898);
    // Forgets the calls of the previous pass, so that the size check below counts this opening
    // alone.
    mMakerCalls.clear();
    IGraphicsHeadless& g = OpenEditor();
    ASSERT_EQ(mMakerCalls.size(), 1u);
    EXPECT_EQ(mMakerCalls[0].width, 1011);
    EXPECT_EQ(mMakerCalls[0].height, c.height);
    EXPECT_EQ(mMakerCalls[0].fps, 60);
    EXPECT_EQ(mMakerCalls[0].scale, c.scale);
    EXPECT_EQ(g.Width(), 1011);
    EXPECT_EQ(g.Height(), c.height);
    EXPECT_EQ(g.GetDrawScale(), c.scale);
    EXPECT_EQ(g.NumPlatformResizes(), 0) << "the layout's resize changes nothing";
  }
}

// An entry's index in the list is the control's index in the editor. Controls are drawn in the
// order they are attached, so adding or moving one changes what lies on top and shifts every index
// used below.
TEST_F(EditorLayoutTest, TheTopSectionAttachesItsControlsInOrderWithTheirTagsAndPlaces)
{
  IGraphicsHeadless& g = OpenEditor();
  const std::vector<Expected> expected = {
    {typeid(IPanelControl), IRECT(0, 0, 1011, 718), kNoTag}, // the window background
    {typeid(IFrameLabelControl), IRECT(12, 42, 491, 325), kNoTag},
    {typeid(IFrameLabelControl), IRECT(503, 42, 763, 159), kNoTag},
    {typeid(IFrameLabelControl), IRECT(775, 42, 999, 159), kNoTag},
    {typeid(IFrameLabelControl), IRECT(503, 171, 999, 325), kNoTag},
    {typeid(IFrameLabelControl), IRECT(12, 337, 190, 490), kNoTag},
    {typeid(IFrameLabelControl), IRECT(202, 337, 563, 490), kNoTag},
    {typeid(IFrameLabelControl), IRECT(575, 337, 999, 490), kNoTag},
    {typeid(IFrameLabelControl), IRECT(12, 502, 174, 619), kNoTag},
    {typeid(IFrameLabelControl), IRECT(186, 502, 442, 619), kNoTag},
    {typeid(IFrameLabelControl), IRECT(454, 502, 710, 619), kNoTag},
    {typeid(IFrameLabelControl), IRECT(669, 631, 999, 706), kNoTag},
    {typeid(IPanelControl), IRECT(0, 0, 1011, 30), kNoTag},
    {typeid(ITextControl), IRECT(10, 0, 110, 30), kNoTag},
    {typeid(ITextControl), IRECT(110, 0, 170, 30), kNoTag},
    {typeid(ITextControl), IRECT(849, 709, 999, 718), kNoTag},
    {typeid(IParamDisplayControl), IRECT(722, 502, 999, 619), kNoTag},
    {typeid(IVTWDiskPresetManagerControl), IRECT(355, 3, 655, 27), kNoTag},
    {typeid(ITextActionControl), IRECT(355, 3, 379, 27), kCtrlTagPresetPrevious}, // the bar's children
    {typeid(IPresetNameControl), IRECT(379, 3, 631, 27), kCtrlTagPresetName}, // a text action that fits its name
    {typeid(ITextActionControl), IRECT(631, 3, 655, 27), kCtrlTagPresetNext},
    {typeid(ITextActionControl), IRECT(663, 3, 679, 27), kNoTag},
    {typeid(ITWSVGSwitchControl), IRECT(311, 6, 347, 24), kNoTag},
    {typeid(ITextActionControl), IRECT(978, 0, 999, 30), kNoTag},
  };
  // At least, not exactly: the sound controls and the message box are attached after these 24.
  ASSERT_GE(g.NControls(), static_cast<int>(expected.size())) << g.DumpControls();
  for (size_t i = 0; i < expected.size(); ++i)
    ExpectControl(g, static_cast<int>(i), expected[i]);

  EXPECT_EQ(mPlug->mFirstPatchControlIdx, static_cast<int>(expected.size()))
    << "the sound controls start right after the top section, the background counted";
  // The plug-in keeps plain pointers to controls that the editor owns; they must point at the
  // controls of this opening.
  EXPECT_EQ(g.GetControl(16), mPlug->mParamDisplay);
  EXPECT_EQ(g.GetControl(17), mPlug->mPresetBar);
  EXPECT_EQ(g.GetControl(22)->GetParamIdx(), kParamMPE);

  // The message box lies over everything, hidden until something is shown.
  IControl* pLast = g.GetControl(g.NControls() - 1);
  // The last control attached is drawn last and is first to get the mouse, which is what lets the
  // box cover the others.
  ASSERT_TRUE(Is<IMessageboxControl>(pLast)) << g.DumpControls();
  EXPECT_EQ(pLast, mPlug->mMessageBox);
  EXPECT_TRUE(pLast->IsHidden());
  // The full 718 matters when the strip is toggled on later: the box must still reach the bottom.
  EXPECT_EQ(pLast->GetRECT().B, 718.f) << "the overlay covers the editor at its tallest";

  std::set<int> tags;
  for (int i = 0; i < g.NControls(); ++i)
  {
    const int tag = g.GetControl(i)->GetTag();
    if (tag != kNoTag)
    {
      // insert reports false for a value already in the set. Controls are looked up by tag, so a
      // second one with the same tag could not be told from the first. Untagged controls all share
      // kNoTag and are left out.
      EXPECT_TRUE(tags.insert(tag).second) << "tag " << tag << " is used twice";
    }
  }

  // The frames: ten with a caption band, the keyboard strip's without.
  const auto* pLfo = dynamic_cast<const IFrameLabelControl*>(g.GetControl(5));
  const auto* pStrip = dynamic_cast<const IFrameLabelControl*>(g.GetControl(11));
  ASSERT_TRUE(pLfo && pStrip);
  EXPECT_EQ(pLfo->GetCaptionBounds().H(), 21.f);
  EXPECT_EQ(pStrip->GetCaptionBounds().H(), 0.f);
}

TEST_F(EditorLayoutTest, TheTopSectionDrawsItsColours)
{
  // Set before the editor opens, so that the layout itself has to pick the name up.
  mPlug->mPresetName.Set("Glass Pad");
  IGraphicsHeadless& g = OpenEditor();
  // Pixels can only be read once a frame has been drawn.
  g.DrawAll();
  EXPECT_TRUE(g.WritePNG(NORVO_TEST_OUTPUT_DIR "/editor-layout-headless.png"));
  struct Probe
  {
    float x, y;
    IColor color;
  };
  // The points lie on flat areas, away from text and glyphs, so a tolerance of 2 is enough. Moving
  // a control can put one of them on other ink, and then the point has to move, not the colour.
  const Probe probes[] = {
    {250, 15, Norvo::ColorBackgroundTopBar}, // top bar, left of the MPE switch
    {360, 26, IColor(255, 15, 15, 15)},      // preset bar, below its arrow glyph
    {14, 44, Norvo::ColorFrame},             // the operator frame's caption band
    {300, 160, Norvo::ColorFrameBg},         // inside the operator frame, between its controls
    {780, 648, Norvo::ColorFrameBg},         // the keyboard strip's frame, between its switches and knobs
    {669, 680, Norvo::ColorFrame},           // its border
  };
  for (const Probe& p : probes)
  {
    SCOPED_TRACE(std::to_string(int(p.x)) + "," + std::to_string(int(p.y)));
    const IColor c = g.GetPixel(p.x, p.y);
    EXPECT_NEAR(c.R, p.color.R, 2);
    EXPECT_NEAR(c.G, p.color.G, 2);
    EXPECT_NEAR(c.B, p.color.B, 2);
  }
  // The background runs from the lighter grey at the top to the darker at the bottom.
  const IColor top = g.GetPixel(5, 32), bottom = g.GetPixel(5, 716);
  EXPECT_NEAR(top.R, 102, 3);
  EXPECT_NEAR(bottom.R, 75, 3);
}

// Works on device pixels, because fitting text to its box can go wrong at one scale only. The two
// names are told apart by colour, and their extents are compared column by column.
TEST_F(EditorLayoutTest, TheMakersNameKeepsToItsBoxAndClearOfTheProductsName)
{
  for (const float scale : {0.8f, 1.f, 1.25f, 2.f})
  {
    SCOPED_TRACE(scale);
    mPlug->mUIScale = scale;
    IGraphicsHeadless& g = OpenEditor();
    g.DrawAll();
    // Per device column of the top bar: whether it holds ink of the grey maker's name or of the blue product's name.
    int greyFirst = -1, greyLast = -1, blueFirst = -1;
    // Covers the left 200 x 30 logical pixels of the bar, at scale 1.25 for example 250 x 37
    // device pixels. Columns are the outer loop, so the first hit is the leftmost one.
    for (int x = 0; x < int(200 * scale); ++x)
      for (int y = 0; y < int(30 * scale); ++y)
      {
        const IColor c = g.GetDevicePixel(x, y);
        // Blue ink has clearly more blue than red. Text edges blend into the bar and may miss the
        // limit, so this finds the solid part of a letter.
        if (c.B - c.R > 40 && blueFirst < 0)
          blueFirst = x;
        // Grey ink has nearly equal red and blue. The limit of 80 leaves out the bar itself, which
        // is grey too but much darker.
        if (c.R > 80 && std::abs(c.R - c.B) < 16)
        {
          if (greyFirst < 0)
            greyFirst = x;
          greyLast = x;
        }
      }
    ASSERT_GE(greyFirst, 0);
    ASSERT_GE(blueFirst, 0);
    // The box scales along: at 1.25 it runs from 12.5 to 137.5 device pixels, and the ink has to
    // span more than 112.5 of them.
    EXPECT_GE(greyFirst, 10 * scale);
    EXPECT_LT(greyLast, 110 * scale) << "inside its box (10,0)-(110,30)";
    // Both are column numbers, so the + 1 asks for at least one empty column: with grey ending at
    // 100, blue may start at 102 but not at 101.
    EXPECT_LT(greyLast + 1, blueFirst) << "a column of the bar between the two names";
    EXPECT_GT(greyLast - greyFirst, 90 * scale) << "and not shrunk much below its box";
  }
}

TEST_F(EditorLayoutTest, TheMainMenuAndItsSizeSubmenuHoldTheirItems)
{
  OpenEditor();
  ASSERT_NE(mPlug->mMainMenu, nullptr);
  ASSERT_NE(mPlug->mUISizeMenu, nullptr);
  const IPopupMenu& main = *mPlug->mMainMenu;
  struct Item
  {
    const char* text;
    int tag;
    int flags;
  };
  // The tags are what the menu handler acts on, so they may not follow the row numbers. Rows
  // without text are separators; they and the submenu's own row carry -1, which stands for no
  // action.
  const std::vector<Item> mainItems = {
    {"Init Preset", 0, 0},   {"Import Sysex...", 2, 0}, {"", -1, 8},       {"Save Preset...", 4, 0},
    {"", -1, 8},             {"UI Size", -1, 0},        {"", -1, 8},       {"Toggle Keyboard", 8, 0},
    {"", -1, 8},             {"User Manual", 9, 0},
  };
  ASSERT_EQ(main.NItems(), static_cast<int>(mainItems.size()));
  for (int i = 0; i < main.NItems(); ++i)
  {
    SCOPED_TRACE(i);
    EXPECT_STREQ(main.GetItem(i)->GetText(), mainItems[i].text);
    EXPECT_EQ(main.GetItem(i)->GetTag(), mainItems[i].tag);
    EXPECT_EQ(main.GetItem(i)->GetFlags(), mainItems[i].flags);
  }
  // Separators count as rows here, so "UI Size" is row 5: three items and two separators come
  // before it.
  EXPECT_EQ(main.GetItem(5)->GetSubmenu(), mPlug->mUISizeMenu);
  // The size items have no handler of their own; without the inherited function, choosing one
  // would do nothing.
  EXPECT_TRUE(mPlug->mUISizeMenu->GetFunction()) << "the size menu inherits the main menu's function";

  const char* sizes[] = {"80%", "90%", "100%", "110%", "125%", "150%", "175%", "200%"};
  ASSERT_EQ(mPlug->mUISizeMenu->NItems(), 8);
  for (int i = 0; i < 8; ++i)
  {
    EXPECT_STREQ(mPlug->mUISizeMenu->GetItem(i)->GetText(), sizes[i]);
    // The eight sizes take the tags 10 to 17 in order, so "125%" at row 4 has tag 14.
    EXPECT_EQ(mPlug->mUISizeMenu->GetItem(i)->GetTag(), 10 + i);
  }
}

TEST_F(EditorLayoutTest, TheStoredScaleChecksItsSizeItemAndAnyOtherValueChecks100)
{
  struct Case
  {
    float scale;
    int checked;
  };
  // 0.85 and 1.2 lie between menu sizes and check "100%" at row 2; the nearest size is not chosen.
  for (const Case c : {Case{0.8f, 0}, Case{0.85f, 2}, Case{1.f, 2}, Case{1.1f, 3}, Case{1.25f, 4}, Case{2.f, 7},
                       Case{1.2f, 2}})
  {
    SCOPED_TRACE(c.scale);
    // The menu is built anew with each opening, so the scale has to be set first.
    mPlug->mUIScale = c.scale;
    OpenEditor();
    for (int i = 0; i < 8; ++i)
      EXPECT_EQ(mPlug->mUISizeMenu->IsItemChecked(i), i == c.checked) << "item " << i;
  }
}

TEST_F(EditorLayoutTest, Choosing125ResizesStoresTheScaleAndStaysCheckedAfterReopening)
{
  IGraphicsHeadless& g = OpenEditor();
  ChooseFromMainMenu({"UI Size", "125%"});
  // The window is 1011 x 718 times 1.25, that is 1263.75 x 897.5, rounded to 1264 x 898. Width()
  // stays logical, so the layout's coordinates hold at every scale.
  EXPECT_EQ(g.WindowWidth(), 1264);
  EXPECT_EQ(g.WindowHeight(), 898);
  EXPECT_EQ(g.Width(), 1011) << "controls keep their logical places";
  // An exact comparison is fine, as 1.25 has an exact binary form.
  EXPECT_EQ(mPlug->mUIScale, 1.25f);
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(mPlug->mUISizeMenu->IsItemChecked(i), i == 4);

  CloseEditor();
  mMakerCalls.clear();
  IGraphicsHeadless& again = OpenEditor();
  ASSERT_EQ(mMakerCalls.size(), 1u);
  // If the scaled 1264 were passed on as the logical width, the editor would grow by a quarter
  // with each reopening.
  EXPECT_EQ(mMakerCalls[0].width, 1011) << "not the delegate's scaled size of the last window";
  EXPECT_EQ(mMakerCalls[0].height, 718);
  EXPECT_EQ(again.WindowWidth(), 1264);
  EXPECT_TRUE(mPlug->mUISizeMenu->IsItemChecked(4));
  EXPECT_FALSE(mPlug->mUISizeMenu->IsItemChecked(2));

  // The choice is in the settings file for the next instance.
  auto next = MakeInstance();
  EXPECT_EQ(next->mUIScale, 1.25f);
}

TEST_F(EditorLayoutTest, ToggleKeyboardChangesOnlyTheHeightAndIsKeptAcrossOpenings)
{
  // A scale other than 1 shows whether the toggle wrongly resets it, or mixes logical and device
  // heights.
  mPlug->mUIScale = 1.5f;
  IGraphicsHeadless& g = OpenEditor();
  ChooseFromMainMenu({"Toggle Keyboard"});
  EXPECT_FALSE(mPlug->mShowKeyboard);
  EXPECT_EQ(g.Width(), 1011);
  EXPECT_EQ(g.Height(), 631);
  EXPECT_EQ(g.GetDrawScale(), 1.5f);
  // The version label lies below the shortened window.
  g.DrawAll();
  // 631 x 1.5 is 946.5, and lround takes halves away from zero, so the image has to be 947 rows
  // high.
  EXPECT_EQ(g.ImageHeight(), static_cast<int>(std::lround(631 * 1.5)));

  CloseEditor();
  mMakerCalls.clear();
  IGraphicsHeadless& again = OpenEditor();
  EXPECT_EQ(mMakerCalls.at(0).height, 631);
  EXPECT_EQ(again.Height(), 631);
  ChooseFromMainMenu({"Toggle Keyboard"});
  EXPECT_TRUE(mPlug->mShowKeyboard);
  EXPECT_EQ(again.Height(), 718);
  // A new instance knows only what was saved, so this shows that the second toggle was stored too.
  EXPECT_EQ(MakeInstance()->mShowKeyboard, true);
}

TEST_F(EditorLayoutTest, HoveringAndEditingShowTheParameterInTheReadout)
{
  IGraphicsHeadless& g = OpenEditor();
  IParamDisplayControl* pDisplay = mPlug->mParamDisplay;
  ASSERT_NE(pDisplay, nullptr);
  EXPECT_STREQ(pDisplay->mParamNameLine.Get(), "");

  // The middle of the switch's box (311,6)-(347,24). No button is pressed, so hovering alone has
  // to fill the readout.
  g.MouseMove(329, 15); // the MPE switch
  EXPECT_STREQ(pDisplay->mParamNameLine.Get(), "MPE");
  EXPECT_STREQ(pDisplay->mParamValueLine.Get(), "Off");

  // An edit of another parameter (host or editor) shows that one, with its unit.
  mPlug->GetParam(kParamFilterCutoff)->Set(1000.0);
  // Setting the parameter does not by itself tell the editor; this call does, and the readout must
  // leave the hovered MPE for the edited parameter.
  mPlug->OnParamChangeUI(kParamFilterCutoff);
  EXPECT_STREQ(pDisplay->mParamNameLine.Get(), mPlug->GetParam(kParamFilterCutoff)->GetName());
  WDL_String value;
  mPlug->GetParam(kParamFilterCutoff)->GetDisplayWithLabel(value);
  EXPECT_STREQ(pDisplay->mParamValueLine.Get(), value.Get());

  // Clicking the switch edits the parameter through the framework.
  g.Click(329, 15);
  EXPECT_TRUE(mPlug->IsMPEOn());
  EXPECT_STREQ(pDisplay->mParamNameLine.Get(), "MPE");
  EXPECT_STREQ(pDisplay->mParamValueLine.Get(), "On");

  // Out of range: nothing, no failure.
  NorvoEditor::ShowParamInDisplay(*mPlug, kNumParams);
  NorvoEditor::ShowParamInDisplay(*mPlug, -1);
  EXPECT_STREQ(pDisplay->mParamNameLine.Get(), "MPE");
}

TEST_F(EditorLayoutTest, TheReadoutShowsThePresetNameAndCategory)
{
  mPlug->mPresetName.Set("Glass Pad");
  mPlug->mPresetCategory.Set("Pads");
  OpenEditor();
  ASSERT_NE(mPlug->mPresetBar->mNameControl, nullptr);
  EXPECT_STREQ(mPlug->mPresetBar->mNameControl->GetStr(), "Glass Pad");
  EXPECT_STREQ(mPlug->mParamDisplay->mPresetLine.Get(), "Glass Pad");
  EXPECT_STREQ(mPlug->mParamDisplay->mCategoryLine.Get(), "Pads");

  mPlug->mPresetName.Set("Bell");
  // A changed name does not reach the controls by itself; this one call has to update both the
  // readout and the preset bar.
  mPlug->UpdateDisplayPresetName();
  EXPECT_STREQ(mPlug->mParamDisplay->mPresetLine.Get(), "Bell");
  EXPECT_STREQ(mPlug->mPresetBar->mNameControl->GetStr(), "Bell");
}

TEST_F(EditorLayoutTest, InitAndSaveFromTheMainMenuAndTheSaveIcon)
{
  IGraphicsHeadless& g = OpenEditor();
  IParam* pCutoff = mPlug->GetParam(kParamFilterCutoff);
  // Moves the cutoff away first, so that the reset has something to undo.
  pCutoff->Set(pCutoff->GetMin());
  ChooseFromMainMenu({"Init Preset"});
  EXPECT_EQ(pCutoff->Value(), pCutoff->GetDefault());

  const fs::path target = mSettingsDir / "Presets" / "My Pad.preset";
  // The answer has to be in place before the menu choice, because the dialog is answered while the
  // choice is being handled.
  g.SetFileDialogAnswer(target.string());
  ChooseFromMainMenu({"Save Preset..."});
  EXPECT_TRUE(g.GetLastFileRequest().asked);
  EXPECT_EQ(g.GetLastFileRequest().action, EFileAction::Save);
  EXPECT_EQ(g.GetLastFileRequest().ext, "preset");
  EXPECT_TRUE(fs::exists(target));
  EXPECT_STREQ(mPlug->mPresetName.Get(), "My Pad");
  EXPECT_STREQ(mPlug->mParamDisplay->mPresetLine.Get(), "My Pad");
  // The category is the name of the folder that holds the file, here the Presets folder itself.
  EXPECT_STREQ(mPlug->mParamDisplay->mCategoryLine.Get(), "Presets");
  // The bar's menu lists the new file, and the arrows step from it.
  IVTWDiskPresetManagerControl* pBar = mPlug->mPresetBar;
  ASSERT_EQ(pBar->NumSortedItems(), 1);
  EXPECT_STREQ(pBar->GetSortedItem(0)->GetText(), "My Pad");
  // The bar's selection and the plug-in's preset index must agree, as the arrows step from there.
  EXPECT_EQ(pBar->mSelectedIndex, mPlug->mPresetIndex);

  const fs::path second = mSettingsDir / "Presets" / "Other.preset";
  g.SetFileDialogAnswer(second.string());
  g.Click(671, 15); // the save icon
  EXPECT_TRUE(fs::exists(second));
  ASSERT_EQ(pBar->NumSortedItems(), 2);
  // The list is sorted by name, so "Other" comes after "My Pad" and the index has moved from 0 to
  // 1.
  EXPECT_STREQ(pBar->GetSortedItem(mPlug->mPresetIndex)->GetText(), "Other");

  // Next from the last preset wraps to the first; the bar loads it by its index.
  g.Click(643, 15);
  // Index 1 is the last of two presets, so the next step goes back to 0.
  EXPECT_EQ(mPlug->mPresetIndex, 0);
  EXPECT_STREQ(mPlug->mPresetBar->mNameControl->GetStr(), "My Pad");
  EXPECT_FALSE(g.HasOpenMenu());
}

// Init Preset has to reset more than parameters: the operator link, the pages shown and the choice
// between tempo and Hz knobs are view state that a parameter reset alone would leave behind.
TEST_F(EditorLayoutTest, InitPresetShowsTheInitSoundOnEveryControlTheLinkOffAndTheFirstPages)
{
  IGraphicsHeadless& g = OpenEditor();
  // A sound and a view that differ from the Init ones: a dragged knob, MPE on, the link on, LFO 1
  // unsynced, and every strip on its second page.
  const IRECT cutoff = g.GetControlWithTag(kCtrlTagFilterCutoff)->GetRECT();
  // Press, drag and release in this order make one complete gesture, as a user would do it.
  g.MouseDown(cutoff.MW(), cutoff.MH());
  g.MouseDrag(cutoff.MW(), cutoff.MH() + 100, IMouseMod(true), 5);
  g.MouseUp(cutoff.MW(), cutoff.MH() + 100);
  g.Click(329, 15);                                             // MPE
  g.Click(27, 58);                                              // operator link
  g.Click(49, 471);                                             // LFO 1 sync
  // Each click lands on a strip's second tab. The first pair is spelled out so that the compiler
  // can deduce the type of the list.
  for (const auto& [x, y] : {std::pair{422, 56}, {175, 351}, {548, 351}, {984, 185}, {690, 512}})
    g.Click(x, y);
  // Makes sure that the clicks took effect. If a control had moved, the checks after the reset
  // would pass without having tested anything.
  ASSERT_TRUE(mPlug->IsMPEOn());
  ASSERT_TRUE(mPlug->mOperatorLink.load());

  ChooseFromMainMenu({"Init Preset"});

  // Goes through the hidden pages as well, since an out-of-date knob there would show up at the
  // next tab change. Controls without a parameter return null and are skipped.
  for (int i = 0; i < g.NControls(); ++i)
  {
    const IControl* pControl = g.GetControl(i);
    if (const IParam* pParam = pControl->GetParam())
    {
      EXPECT_DOUBLE_EQ(pControl->GetValue(), pParam->GetNormalized())
        << "control " << i << " shows a value other than " << pParam->GetName() << "'s";
    }
  }
  EXPECT_FALSE(mPlug->IsMPEOn());
  EXPECT_FALSE(mPlug->mOperatorLink.load());
  // The flag and the button are checked apart, because one can be reset without the other.
  EXPECT_EQ(g.GetControlWithTag(kCtrlTagOperatorLink)->GetValue(), 0.);
  for (int tag : {kCtrlTagOperatorTabs, kCtrlTagModEnvTabs, kCtrlTagLfoTabs, kCtrlTagModMatrixPages})
  {
    SCOPED_TRACE(tag);
    auto* pStrip = dynamic_cast<ITabStripControl2*>(g.GetControlWithTag(tag));
    ASSERT_NE(pStrip, nullptr);
    EXPECT_EQ(pStrip->GetSelectedTab(), 0);
  }
  // LFO 1 synced again: its tempo knob alone; neither LFO 2 rate knob.
  EXPECT_FALSE(g.GetControlWithTag(kCtrlTagLfo1RateSync)->IsHidden());
  EXPECT_TRUE(g.GetControlWithTag(kCtrlTagLfo1RateHz)->IsHidden());
  EXPECT_TRUE(g.GetControlWithTag(kCtrlTagLfo2RateSync)->IsHidden());
  EXPECT_TRUE(g.GetControlWithTag(kCtrlTagLfo2RateHz)->IsHidden());
  // The delay page with the time knob of the synced default; no reverb knob over it.
  EXPECT_EQ(dynamic_cast<ITabStripControl2*>(g.GetControlWithTag(kCtrlTagDelayReverbTabs))->GetSelectedTab(), 0);
  EXPECT_TRUE(g.GetControlWithTag(kCtrlTagReverbReflection)->IsHidden());
  EXPECT_TRUE(g.GetControlWithTag(kCtrlTagDelayTimeMs)->IsHidden());
  EXPECT_FALSE(g.GetControlWithTag(kCtrlTagDelayTimeSync)->IsHidden());
  // Operator A's page with its own controls, B's hidden.
  EXPECT_FALSE(g.GetControlWithTag(kCtrlTagOpALevel)->IsHidden());
  EXPECT_TRUE(g.GetControlWithTag(kCtrlTagOpBLevel)->IsHidden());
}

TEST_F(EditorLayoutTest, WithoutADialogProgramSaveAndImportSayWhichProgramsAreNeeded)
{
  IGraphicsHeadless& g = OpenEditor();
  g.SetFileDialogMissing(true);
  // An answer is given although the dialog is missing: if the missing program were ignored,
  // Never.preset would be written and the check on the folder below would fail.
  g.SetFileDialogAnswer((mSettingsDir / "Presets" / "Never.preset").string());
  const std::string name = mPlug->mPresetName.Get();
  // Compared as a whole, line break included, so a change to the message has to be made here too.
  const std::string text = "No file dialog could be opened: Norvo asks for files with the program zenity or "
                           "kdialog, and neither was found.\nPlease install one of them (for example the package "
                           "zenity).";
  struct Case
  {
    const char* title;
    bool envelopeMenu; // else the main menu
    std::vector<std::string> path;
  };
  const Case cases[] = {
    {"Save Preset", false, {"Save Preset..."}},
    {"Sysex Import", false, {"Import Sysex..."}},
    {"Save Envelope", true, {"Envelope Presets", "Save current Envelope..."}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.title);
    if (c.envelopeMenu)
    {
      g.Click(30, 179); // operator A's cog
      ASSERT_TRUE(g.HasOpenMenu());
      // Makes sure that the cog opened operator A's own menu, as the same path may exist in the
      // menus of the other envelopes.
      ASSERT_EQ(g.GetOpenMenu().pMenu, mPlug->mEnvelopeTopMenus[kEnvelopeOpA]);
      ASSERT_TRUE(g.ChooseMenuItem(c.path));
    }
    else
    {
      ChooseFromMainMenu(c.path);
    }
    ASSERT_FALSE(MessageBox()->IsHidden());
    EXPECT_EQ(MessageBox()->mType, kMessageboxError);
    EXPECT_STREQ(MessageBox()->mTitle.Get(), c.title);
    EXPECT_STREQ(MessageBox()->mMessage.Get(), text.c_str());
    const IRECT ok = MessageBox()->GetButtonBounds();
    // The box has to be dismissed before the next case, since it takes the clicks meant for the
    // controls below it.
    g.Click(ok.MW(), ok.MH());
    EXPECT_TRUE(MessageBox()->IsHidden());
  }
  // Nothing was written, and nothing else changed.
  EXPECT_TRUE(fs::is_empty(mSettingsDir / "Presets"));
  EXPECT_TRUE(!fs::exists(mSettingsDir / "Envelopes") || fs::is_empty(mSettingsDir / "Envelopes"));
  EXPECT_EQ(mPlug->mPresetName.Get(), name);
  EXPECT_EQ(mPlug->mEnvelopeMenus[kEnvelopeOpA]->NItems(), 2);

  // With a dialog again, a cancel says nothing.
  g.SetFileDialogMissing(false);
  // An empty path is how a cancelled dialog answers. It must stay apart from a missing dialog
  // program, which does show a message.
  g.SetFileDialogAnswer("");
  ChooseFromMainMenu({"Save Preset..."});
  EXPECT_TRUE(MessageBox()->IsHidden());
}

TEST_F(EditorLayoutTest, ImportSysexShowsItsOutcomeInTheMessageBox)
{
  IGraphicsHeadless& g = OpenEditor();
  const fs::path junk = mRoot / "junk.syx";
  // The temporary stream is closed at the end of the statement, so the file is complete when the
  // import reads it.
  std::ofstream(junk) << "not a bank";
  g.SetFileDialogAnswer(junk.string());
  ChooseFromMainMenu({"Import Sysex..."});
  EXPECT_EQ(g.GetLastFileRequest().action, EFileAction::Open);
  EXPECT_EQ(g.GetLastFileRequest().ext, "syx");
  ASSERT_NE(MessageBox(), nullptr);
  EXPECT_FALSE(MessageBox()->IsHidden());
  EXPECT_EQ(MessageBox()->mType, kMessageboxError);
  EXPECT_STREQ(MessageBox()->mTitle.Get(), "Sysex Import");
  EXPECT_NE(std::string(MessageBox()->mMessage.Get()).find("not recognized"), std::string::npos);

  // While the box shows, the controls under it take no clicks.
  const bool mpeBefore = mPlug->IsMPEOn();
  // The same click on the MPE switch toggles it when no box is showing.
  g.Click(329, 15);
  EXPECT_EQ(mPlug->IsMPEOn(), mpeBefore);
  const IRECT ok = MessageBox()->GetButtonBounds();
  g.Click(ok.MW(), ok.MH());
  EXPECT_TRUE(MessageBox()->IsHidden());

  const fs::path bank = mRoot / "My Bank.syx";
  // A bank of 32 default voices has to become 32 presets, in a folder named after the file without
  // its extension.
  sysextest::WriteFile(bank.string(), sysextest::MakeBank(std::vector<sysextest::Voice>(32)));
  g.SetFileDialogAnswer(bank.string());
  ChooseFromMainMenu({"Import Sysex..."});
  EXPECT_FALSE(MessageBox()->IsHidden());
  EXPECT_EQ(MessageBox()->mType, kMessageboxInfo);
  EXPECT_NE(std::string(MessageBox()->mMessage.Get()).find("'My Bank' folder"), std::string::npos)
    << MessageBox()->mMessage.Get();
  EXPECT_TRUE(fs::is_directory(mSettingsDir / "Presets" / "My Bank"));
  // The preset bar's menu shows the bank as a submenu of 32 presets.
  IVTWDiskPresetManagerControl* pBar = mPlug->mPresetBar;
  // The sorted list is flat and counts the presets inside folders, while the menu holds the bank
  // as a single row with a submenu.
  EXPECT_EQ(pBar->NumSortedItems(), 32);
  const int bankItem = pBar->GetMenu().GetIndexOfItem("My Bank");
  ASSERT_GE(bankItem, 0);
  ASSERT_NE(pBar->GetMenu().GetItem(bankItem)->GetSubmenu(), nullptr);
  EXPECT_EQ(pBar->GetMenu().GetItem(bankItem)->GetSubmenu()->NItems(), 32);
}

TEST_F(EditorLayoutTest, UserManualOpensTheFileOrSaysWhereItWasLookedFor)
{
  OpenEditor();
  const std::string manual = (mSettingsDir / "Norvo Manual.pdf").string();
  ChooseFromMainMenu({"User Manual"});
  // Without the file the opener must not be called at all; the message names the full path, so
  // that a user can see where the manual belongs.
  EXPECT_TRUE(mOpenedDocuments.empty());
  EXPECT_FALSE(MessageBox()->IsHidden());
  EXPECT_NE(std::string(MessageBox()->mMessage.Get()).find(manual), std::string::npos) << MessageBox()->mMessage.Get();
  // Hidden by hand, so that the check at the end shows whether the second try brought up a new
  // message.
  MessageBox()->Hide(true);

  std::ofstream(manual) << "%PDF-1.4";
  ChooseFromMainMenu({"User Manual"});
  ASSERT_EQ(mOpenedDocuments.size(), 1u);
  // The file name has a space in it, so a path that was split or quoted on the way would not
  // compare equal.
  EXPECT_EQ(mOpenedDocuments[0], manual) << "the whole path, as one argument";
  EXPECT_TRUE(MessageBox()->IsHidden());
}

TEST_F(EditorLayoutTest, TheMainMenuHandlerIgnoresItemsWithoutAnAction)
{
  IGraphicsHeadless& g = OpenEditor();
  const float scale = g.GetDrawScale();
  // 3, 5, 6 and 7 are gaps between the tags of the menu's items, 18 is one past the last size at
  // 17, and -1 is the tag of separators. None of them may be taken for a size or a command.
  for (int tag : {3, 5, 6, 7, 18, -1})
  {
    IPopupMenu menu;
    menu.AddItem("x", tag);
    // The handler reads the chosen item, so it has to be set as if the user had picked the row.
    menu.SetChosenItemIdx(0);
    NorvoEditor::HandleMainMenu(*mPlug, g, &menu, EditorPlatform());
  }
  NorvoEditor::HandleMainMenu(*mPlug, g, nullptr, EditorPlatform());
  // A menu closed without a choice has no chosen item; the handler has to cope with that as it
  // does with a null menu.
  IPopupMenu nothingChosen;
  NorvoEditor::HandleMainMenu(*mPlug, g, &nothingChosen, EditorPlatform());
  EXPECT_EQ(g.GetDrawScale(), scale);
  EXPECT_EQ(g.Height(), 718);
}

// Closing the editor destroys its controls and menus, so each pointer and function through which
// the plug-in reaches them has to be cleared; otherwise the next parameter change or save would
// use freed memory.
TEST_F(EditorLayoutTest, OpeningAndClosingAHundredTimesLeavesNoHookIntoTheEditor)
{
  for (int i = 0; i < 100; ++i)
  {
    IGraphicsHeadless& g = OpenEditor();
    // Ten of the hundred passes, at 0, 10 and so on up to 90, close in the middle of something,
    // when more than the bare controls has to be torn down.
    if (i % 10 == 0)
    {
      // Close with the main menu open, and with a message shown.
      g.Click(988, 15);
      mPlug->mShowMessage(kMessageboxInfo, "t", "m");
    }
    CloseEditor();
  }
  EXPECT_EQ(mPlug->mParamDisplay, nullptr);
  EXPECT_EQ(mPlug->mPresetBar, nullptr);
  EXPECT_EQ(mPlug->mMessageBox, nullptr);
  EXPECT_EQ(mPlug->mMainMenu, nullptr);
  EXPECT_EQ(mPlug->mUISizeMenu, nullptr);
  EXPECT_FALSE(mPlug->mSaveFileDialog);
  EXPECT_FALSE(mPlug->mOpenFileDialog);
  EXPECT_FALSE(mPlug->mShowMessage);

  // With the editor closed, a save and an import (given dialogs of their own) work and show nothing.
  const fs::path target = mSettingsDir / "Presets" / "Closed.preset";
  const fs::path bank = mRoot / "Closed Bank.syx";
  sysextest::WriteFile(bank.string(), sysextest::MakeBank(std::vector<sysextest::Voice>(32)));
  // Closing cleared the editor's dialog functions, so the test supplies its own; they return the
  // paths at once.
  mPlug->mSaveFileDialog = [&](const char*, const char*, const char*) { return WDL_String(target.c_str()); };
  mPlug->mOpenFileDialog = [&](const char*, const char*, const char*) { return WDL_String(bank.c_str()); };
  mPlug->SavePreset();
  mPlug->ImportSysex();
  // These calls normally end in the readout and the preset bar. With both pointers null they have
  // to return without doing anything.
  mPlug->OnParamChangeUI(kParamMPE);
  mPlug->UpdateDisplayPresetName();
  EXPECT_TRUE(fs::exists(target));
  EXPECT_STREQ(mPlug->mPresetName.Get(), "Closed");
  EXPECT_TRUE(fs::is_directory(mSettingsDir / "Presets" / "Closed Bank"));
}

// The plug-in reaches its editor only through functions that Install fills in, so an instance
// without them has to run as it is, and installing alone opens no editor.
TEST_F(EditorLayoutTest, AnInstanceHasAnEditorOnlyOnceTheEditorLayerIsInstalled)
{
  std::unique_ptr<Norvo> bare(MakeNorvo(iplug::InstanceInfo{}));
  EXPECT_FALSE(bare->mMakeGraphicsFunc);
  EXPECT_FALSE(bare->mLayoutFunc);
  EXPECT_FALSE(bare->mEditorFeedback);
  bare->OnParamChangeUI(kParamMPE); // nothing to reach
  bare->UpdateAllCustomControls();

  NorvoEditor::Install(*bare, EditorPlatform::Linux());
  EXPECT_TRUE(bare->mMakeGraphicsFunc);
  EXPECT_TRUE(bare->mLayoutFunc);
  EXPECT_TRUE(bare->mEditorFeedback);
}

TEST(EditorTheme, StylesThatDifferFromTheirNeighbours)
{
  // The styles are derived from one another, so a change to a shared one can spread. These checks
  // hold the values in which a style departs from those around it.
  EXPECT_FALSE(Norvo::StyleKnobSmall.showLabel);
  EXPECT_FALSE(Norvo::StyleKnobSmall.showValue);
  EXPECT_EQ(Norvo::StyleKnobSmall.colorSpec.GetColor(kSH), IColor(60, 0, 0, 0));
  EXPECT_EQ(Norvo::StyleKnobRegularC.colorSpec.GetColor(kSH), Norvo::ColorModArcC);
  EXPECT_EQ(Norvo::StyleButton.colorSpec.GetColor(kFR), IColor(255, 15, 15, 15));
  EXPECT_EQ(Norvo::StyleButton.colorSpec.GetColor(kHL), IColor(10, 0, 0, 0));
  EXPECT_EQ(Norvo::StyleLabel.colorSpec.GetColor(kBG), IColor(255, 0, 0, 0));
  EXPECT_EQ(Norvo::StyleMouseDrag.colorSpec.GetColor(kFG), IColor(255, 255, 255, 255));

  // Both arrays run from operator A to D, so the same index must give an operator's style and its
  // colour.
  const IVStyle* floats[] = {&Norvo::StyleMouseDragFloatA, &Norvo::StyleMouseDragFloatB,
                             &Norvo::StyleMouseDragFloatC, &Norvo::StyleMouseDragFloatD};
  const IColor* colors[] = {&Norvo::ColorA, &Norvo::ColorB, &Norvo::ColorC, &Norvo::ColorD};
  for (int op = 0; op < 4; ++op)
  {
    EXPECT_EQ(floats[op]->valueText.mFont, "Roboto Mono");
    EXPECT_EQ(floats[op]->valueText.mAlign, EAlign::Far);
    EXPECT_EQ(floats[op]->valueText.mFGColor, *colors[op]);
  }
  EXPECT_EQ(Norvo::StyleMouseDrag.valueText.mFont, "Roboto-Regular");
  EXPECT_EQ(Norvo::StyleMouseDrag.valueText.mFGColor, Norvo::ColorValueForeground);
  EXPECT_EQ(Norvo::TextIcon.mTextEntryBGColor, IColor(255, 255, 255, 255)) << "platform default";
  EXPECT_EQ(Norvo::TextPreset.mTextEntryBGColor, Norvo::ColorLabelBackground);
}

TEST(EditorTags, OperatorBlocksAndEnvelopeEditors)
{
  for (int k = 2; k <= 10; ++k)
    for (int op = 1; op < 4; ++op)
      EXPECT_EQ(OperatorCtrlTag(op, k) - OperatorCtrlTag(op - 1, k), kCtrlTagsPerOperator);
  // Operator D's block is the last and ends at 37, and the link button takes the next tag.
  EXPECT_EQ(kCtrlTagOpDEnvelope, 37);
  EXPECT_EQ(kCtrlTagOperatorLink, 38);
  // The operators' envelopes lie nine tags apart; the last two entries are the other envelopes.
  // The loop runs to kNumEnvelopes, so a new envelope needs an entry here as well.
  const int envelopeTags[] = {10, 19, 28, 37, 47, 48};
  for (int e = 0; e < kNumEnvelopes; ++e)
    EXPECT_EQ(kEnvelopeCtrlTags[e], envelopeTags[e]);
  // The menu tags are fixed numbers too: the eight sizes start at 10, so 200% has to be 17.
  EXPECT_EQ(kMenuUISize200, 17);
  EXPECT_EQ(kMenuCopyMod2ToAllOpEnvs, 39);
}
