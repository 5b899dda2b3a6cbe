// The caption, dropdown and cycle selectors on the headless back end: what they show for a value in its own units,
// the menus they open and what a choice sends, the arrows' wrap-around, and pictures only for values that have one.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "_Shared/Controls/ICyclePanelControl.h"
#include "_Shared/Controls/IDropdownPanelControl.h"
#include "_Shared/Controls/ITWCaptionControl.h"
#include "_Shared/Controls/ITextActionControl.h"
#include "support/ControlProbe.h"

using namespace controlprobe;

namespace {

// The values are the parameter indices in the delegate. kNumParams sizes it, so a new parameter
// goes before that entry and also needs its Init call in the fixture.
enum Params
{
  kFilterType, // enum of 11 long names
  kAlgorithm,  // enum "1".."16", unit label "ALGORITHM"
  kWave,       // enum of 15 waveform names, unit label "WAVEFORM"
  kLetters,    // enum "A", "B", "C", no unit label
  // The value 3 is (3 - 2) / 4 = 0.25 normalized, and the minimum 2 is 0. A control that mixes up
  // the two picks a visibly wrong text or picture.
  kOctave,     // int 2..6: own units and normalized differ
  kWide,       // enum of 20: more values than pictures
  kSemitones,  // int -24..24, unit label "st"
  kNumParams
};

// One entry for each value of kFilterType, in the order of the long names in the fixture: value 3
// is "LP 24" here and "Lowpass 24 db/Oct" there.
const std::vector<std::string> kFilterShort = {"LP 6",  "LP 12", "LP 18", "LP 24", "HP 12", "BP 12",
                                               "Fmt A", "Fmt E", "Fmt I", "Fmt O", "Fmt U"};
// The middle part of the picture file names, in the order of the values of kWave: value 4, "TX
// W2", belongs to "tx2".
const char* const kWaveFiles[] = {"sine", "saw", "square", "tri", "tx2", "tx3", "tx4", "tx5",
                                  "tx6", "tx7", "tx8", "tx9", "tx10", "tx11", "tx12"};

// The delegate is built before the graphics that refer to it and outlives them. The constructor
// sets up all parameters before a test attaches a control, because controls take their value,
// texts and range from them.
struct SelectorFixture : ::testing::Test
{
  RecordingDelegate dlg{kNumParams};
  IGraphicsHeadless g{dlg, 400, 300};
  // -2 is no parameter index and not kNoParameter either, so a hover callback that never ran can
  // be told from one that reported something.
  int mouseOverParam = -2;

  SelectorFixture()
  {
    dlg.GetParam(kFilterType)->InitEnum("Filter Type", 0,
                                        {"Lowpass 6 db/Oct", "Lowpass 12 db/Oct", "Lowpass 18 db/Oct",
                                         "Lowpass 24 db/Oct", "Highpass 12 db/Oct", "Bandpass 12 db/Oct", "Formant A",
                                         "Formant E", "Formant I", "Formant O", "Formant U"});
    IParam* alg = dlg.GetParam(kAlgorithm);
    alg->InitEnum("FM Algorithm", 0, 16, "ALGORITHM");
    // Display texts count from 1 while values count from 0: value 2 shows "3".
    for (int i = 0; i < 16; i++) alg->SetDisplayText(i, std::to_string(i + 1).c_str());
    dlg.GetParam(kWave)->InitEnum("Operator A Waveform", 0, 15, "WAVEFORM", 0, "", "Sine", "Saw", "Square",
                                  "Triangle", "TX W2", "TX W3", "TX W4", "TX W5", "TX W6", "TX W7", "TX W8", "TX W9",
                                  "TX W10", "TX W11", "TX W12");
    dlg.GetParam(kLetters)->InitEnum("Letters", 0, {"A", "B", "C"});
    dlg.GetParam(kOctave)->InitInt("Octave", 2, 2, 6);
    dlg.GetParam(kWide)->InitEnum("Wide", 0, 20);
    dlg.GetParam(kSemitones)->InitInt("Transpose", 0, -24, 24, "st");
    g.OpenWindowForDelegate();
  }

  /** A value from the host or a preset load: the parameter and its controls follow, nothing is drawn. */
  void FromHost(int param, double value)
  {
    // The parameter is set first, then the controls are told. The last argument says that the
    // value is in the parameter's own units, not normalized.
    dlg.GetParam(param)->Set(value);
    dlg.SendParameterValueFromDelegate(param, value, false);
  }

  ITWCaptionControl* Caption(int param, const std::vector<std::string>& itemTexts = {}, bool showLabel = false,
                             const std::vector<int>& separators = {})
  {
    return Attach(g, new ITWCaptionControl(IRECT(10, 10, 110, 30), param, [this](int p) { mouseOverParam = p; },
                                           IText(14.f), COLOR_BLACK, showLabel, itemTexts, COLOR_GRAY, COLOR_WHITE,
                                           separators));
  }

  IDropdownPanelControl* Dropdown(int param, int numPictures = 0, const char* colour = "_yellow")
  {
    auto* c = new IDropdownPanelControl(IRECT(20, 71, 120, 151), param, [this](int p) { mouseOverParam = p; },
                                        IText(14.f), "WAVEFORM      ", 20.f, IColor(255, 20, 20, 20),
                                        IText(15.f, IColor(255, 221, 221, 221), "RobotoCondensed-Light"),
                                        IColor(255, 30, 30, 30), 80.f, 30.f, 8.f);
    // All normal pictures come first, then all inverted ones, so the inverted one of value i is at
    // numPictures + i. The limit of 15 is the number of names in kWaveFiles.
    for (const char* inv : {"", "_inv"})
      for (int i = 0; i < numPictures && i < 15; i++)
        c->mPictures.push_back(
          g.LoadSVG(PicturePath(("wave_" + std::string(kWaveFiles[i]) + colour + inv + "_80x30.svg").c_str()).c_str()));
    return Attach(g, c);
  }

  std::vector<ISVG> Algorithms(int n = 16)
  {
    std::vector<ISVG> svgs;
    char name[32];
    for (int i = 1; i <= n; i++)
    {
      // The files are numbered from 1, so the picture for value 0 is fm_alg_01.svg.
      std::snprintf(name, sizeof(name), "fm_alg_%02d.svg", i);
      svgs.push_back(g.LoadSVG(PicturePath(name).c_str()));
    }
    return svgs;
  }

  ICyclePanelControl* Cycle(int param, const std::vector<ISVG>& svgs)
  {
    // The arrows are 18 wide, which leaves 229 to 293 between them for the picture.
    return Attach(g, new ICyclePanelControl(IRECT(211, 71, 311, 151), param, svgs,
                                            [this](int p) { mouseOverParam = p; }, nullptr,
                                            IText(18.f, IColor(255, 221, 221, 221), "ForkAwesome"), 18.f,
                                            IColor(255, 30, 30, 30), "\xEF\x83\x99", "\xEF\x83\x9A"));
  }
};

} // namespace

TEST_F(SelectorFixture, CaptionTextFollowsTheValueInItsOwnUnits)
{
  struct Row
  {
    const char* name;
    int param;
    std::vector<std::string> itemTexts;
    bool showLabel;
    double value;
    const char* text;
  };
  // With showLabel on, a blank follows the text even where no unit label comes after it. The item
  // text is picked by the value itself: with four texts the value 5 is past the last index 3, so
  // the parameter's own text "5" is shown.
  const Row rows[] = {
    {"short text of the filter type", kFilterType, kFilterShort, false, 10, "Fmt U"},
    {"display text without item texts", kFilterType, {}, false, 4, "Highpass 12 db/Oct"},
    {"an empty unit label still adds its blank", kLetters, {}, true, 1, "B "},
    {"the unit label after a blank", kSemitones, {}, true, 3, "3 st"},
    {"a value with a display text keeps the blank but not the unit label", kAlgorithm, {}, true, 2, "3 "},
    {"item texts by the value, not by the normalized value", kOctave, {"o0", "o1", "o2", "o3", "o4", "o5", "o6"},
     false, 3, "o3"},
    {"a value past the item texts shows its display text", kOctave, {"o0", "o1", "o2", "o3"}, false, 5, "5"},
    {"item texts with the unit label", kOctave, {"o0", "o1", "o2", "o3"}, true, 2, "o2 "},
  };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.name);
    auto* caption = Caption(row.param, row.itemTexts, row.showLabel);
    FromHost(row.param, row.value);
    EXPECT_EQ(caption->GetCaptionText(), row.text);
    // Every row puts its caption at the same place, so the old one goes first. This deletes it,
    // and the pointer must not be used after this line.
    g.RemoveAllControls();
  }
}

TEST_F(SelectorFixture, CaptionMenuListsTheDisplayTextsAndAChoiceIsAUserEdit)
{
  auto* caption = Caption(kFilterType, kFilterShort);
  FromHost(kFilterType, 10);
  g.Click(20, 20, IMouseMod(false, true)); // the right button too
  ASSERT_TRUE(g.HasOpenMenu());
  const IPopupMenu& menu = *g.GetOpenMenu().pMenu;
  EXPECT_STREQ(menu.GetRootTitle(), "Filter Type");
  ASSERT_EQ(menu.NItems(), 11);
  EXPECT_STREQ(menu.GetItemText(0), "Lowpass 6 db/Oct");
  // The menu shows the long names of the parameter even though the caption itself uses the short
  // item texts.
  EXPECT_STREQ(menu.GetItemText(10), "Formant U");
  for (int i = 0; i < 11; i++) EXPECT_EQ(menu.IsItemChecked(i), i == 10) << i;
  EXPECT_EQ(g.GetOpenMenu().anchor, caption->GetRECT());

  ASSERT_TRUE(g.ChooseMenuItemAt({3}));
  EXPECT_DOUBLE_EQ(dlg.Value(kFilterType), 3.0);
  EXPECT_EQ(caption->GetCaptionText(), "LP 24");
  EXPECT_EQ(dlg.Count('S'), 1);
  // Looks at the last three events only: the value is sent between one begin and one end, so a
  // host can record the choice as a single edit.
  EXPECT_EQ(dlg.Kinds().substr(dlg.Kinds().size() - 3), "BSE") << "the choice is one gesture of its own";

  // Dismissed, or with prompts disabled: nothing changes. No menu for other buttons.
  g.Click(20, 20);
  g.DismissMenu();
  caption->DisablePrompt(true);
  g.Click(20, 20);
  // The menu still opens with prompts disabled and the entry can be chosen, but the value stays at
  // 3.
  ASSERT_TRUE(g.ChooseMenuItemAt({7}));
  EXPECT_DOUBLE_EQ(dlg.Value(kFilterType), 3.0);
  // Neither the left nor the right button is set here.
  g.Click(20, 20, IMouseMod(false, false));
  EXPECT_FALSE(g.HasOpenMenu());

  // Has to be on before the move, as the graphics do not pass hover moves to controls otherwise.
  g.EnableMouseOver(true);
  g.MouseMove(20, 20);
  EXPECT_EQ(mouseOverParam, kFilterType);
  EXPECT_TRUE(caption->GetMouseIsOver());
}

TEST_F(SelectorFixture, CaptionMenuSeparatorsAndGroupsKeepEachItemsValue)
{
  // A separator goes before the items 1 and 2, while 99 and -1 match no item and are ignored. That
  // gives A, separator, B, separator, C: five entries.
  auto* caption = Caption(kLetters, {}, false, {1, 2, 99, -1});
  g.Click(20, 20);
  ASSERT_TRUE(g.HasOpenMenu());
  const IPopupMenu& menu = *g.GetOpenMenu().pMenu;
  ASSERT_EQ(menu.NItems(), 5);
  EXPECT_TRUE(menu.GetItem(1)->GetIsSeparator());
  EXPECT_TRUE(menu.GetItem(3)->GetIsSeparator());
  ASSERT_TRUE(g.ChooseMenuItem({"C"}));
  // C is at position 4 in the menu but sends 2: separators must not shift the values.
  EXPECT_DOUBLE_EQ(dlg.Value(kLetters), 2.0);

  g.RemoveAllControls();
  caption = Caption(kFilterType);
  // Each group has a title, a first and a last value, both included: four lowpass types and five
  // formants. Values 4 and 5 belong to no group and stay at the top level between them, so Formant
  // is at position 3.
  caption->mGroups = {{"Lowpass", 0, 3}, {"Formant", 6, 10}};
  g.Click(20, 20);
  ASSERT_TRUE(g.HasOpenMenu());
  const IPopupMenu& grouped = *g.GetOpenMenu().pMenu;
  ASSERT_EQ(grouped.NItems(), 4);
  EXPECT_STREQ(grouped.GetItemText(0), "Lowpass");
  EXPECT_EQ(grouped.GetItem(0)->GetSubmenu()->NItems(), 4);
  EXPECT_TRUE(grouped.GetItem(0)->GetSubmenu()->IsItemChecked(0));
  EXPECT_STREQ(grouped.GetItemText(3), "Formant");
  ASSERT_TRUE(g.ChooseMenuItem({"Formant", "Formant I"}));
  // Third in its submenu, which starts at 6: 6 + 2 = 8.
  EXPECT_DOUBLE_EQ(dlg.Value(kFilterType), 8.0);
}

TEST_F(SelectorFixture, DropdownLayoutAndItsMenuOpenOnlyFromThePanel)
{
  auto* dd = Dropdown(kWave);
  // The label band takes the top 20, so the panel starts at 71 + 20 = 91. The value box is inset
  // by 8 on both sides, and the 80 by 30 picture is centred across the panel and ends 8 above its
  // bottom.
  EXPECT_EQ(dd->GetPanelBounds(), IRECT(20, 91, 120, 151));
  EXPECT_EQ(dd->GetValueBox(), IRECT(28, 91, 112, 110));
  EXPECT_EQ(dd->GetTriangleRect(), IRECT(103, 98, 112, 103));
  EXPECT_EQ(dd->GetPictureBounds(), IRECT(30, 113, 110, 143));
  EXPECT_EQ(dd->GetValueText(), "Sine ") << "a waveform's name needs no unit label";

  g.Click(70, 80); // the label band
  EXPECT_FALSE(g.HasOpenMenu());
  // Below the value box, which ends at 110, but still inside the panel. The menu is anchored to
  // the value box wherever the panel was clicked.
  g.Click(70, 140);
  ASSERT_TRUE(g.HasOpenMenu());
  EXPECT_EQ(g.GetOpenMenu().anchor, dd->GetValueBox());
  ASSERT_TRUE(g.ChooseMenuItem({"Saw"}));
  EXPECT_DOUBLE_EQ(dlg.Value(kWave), 1.0);
  EXPECT_EQ(dd->GetValueText(), "Saw ");

  g.EnableMouseOver(true);
  g.MouseMove(70, 140);
  EXPECT_EQ(mouseOverParam, kWave);
}

TEST_F(SelectorFixture, DropdownPicksThePictureByValueAndOffsetAndDrawsNoneOutOfRange)
{
  auto* dd = Dropdown(kWave, 15);
  ASSERT_EQ(dd->mPictures.size(), 30u);
  FromHost(kWave, 3);
  EXPECT_EQ(dd->GetPictureIndex(), 3);
  dd->mPictureOffset = 15; // the inverted picture of the same waveform
  // 3 + 15 = 18: the offset skips the fifteen normal pictures.
  EXPECT_EQ(dd->GetPictureIndex(), 18);
  g.DrawAll();
  const IRECT pic = dd->GetPictureBounds();
  const IColor panel(255, 30, 30, 30);
  EXPECT_GT(CountDiffering(g, pic, panel), 50);

  // Fewer pictures than values (only the normal set): nothing is drawn rather than something out of range.
  g.RemoveAllControls();
  dd = Dropdown(kWave, 4);
  // Dropdown adds the inverted pictures too, eight in all, so the list is cut back to the four
  // normal ones. Value 2 with offset 15 then gives 17, past the end, and the index becomes -1.
  dd->mPictures.resize(4);
  dd->mPictureOffset = 15;
  FromHost(kWave, 2);
  EXPECT_EQ(dd->GetPictureIndex(), -1);
  g.DrawAll();
  EXPECT_EQ(CountDiffering(g, pic, panel), 0);
  // 2 - 5 = -3: a negative sum is out of range as well.
  dd->mPictureOffset = -5;
  EXPECT_EQ(dd->GetPictureIndex(), -1);

  // The index is the value in its own units: an integer parameter starting at 2 picks picture 2 for its minimum.
  g.RemoveAllControls();
  dd = Dropdown(kOctave, 6);
  // The normalized minimum would be 0 and pick the first picture.
  EXPECT_EQ(dd->GetPictureIndex(), 2);
}

TEST_F(SelectorFixture, CycleArrowsStepWrapAndStartFromTheParametersCurrentValue)
{
  auto* cycle = Cycle(kAlgorithm, Algorithms());
  ASSERT_NE(cycle->GetPrevControl(), nullptr);
  EXPECT_EQ(cycle->GetPrevControl()->GetRECT(), IRECT(211, 71, 229, 151));
  EXPECT_EQ(cycle->GetNextControl()->GetRECT(), IRECT(293, 71, 311, 151));
  EXPECT_EQ(cycle->GetPictureBounds(), IRECT(229, 79, 293, 149));

  const float prevX = 220, nextX = 302, y = 110;
  // The parameter starts at 0, so the step back wraps to the last of the sixteen pictures, 15.
  g.Click(prevX, y); // first -> last
  EXPECT_DOUBLE_EQ(dlg.Value(kAlgorithm), 15.0);
  EXPECT_EQ(dlg.Kinds(), "BSE");
  g.Click(nextX, y); // last -> first
  EXPECT_DOUBLE_EQ(dlg.Value(kAlgorithm), 0.0);
  g.Click(nextX, y);
  EXPECT_DOUBLE_EQ(dlg.Value(kAlgorithm), 1.0);

  // A preset load moves the algorithm; the next click steps from there even before a redraw.
  FromHost(kAlgorithm, 7);
  g.Click(nextX, y);
  EXPECT_DOUBLE_EQ(dlg.Value(kAlgorithm), 8.0);
  FromHost(kAlgorithm, 12);
  g.Click(prevX, y);
  EXPECT_DOUBLE_EQ(dlg.Value(kAlgorithm), 11.0);

  // A press that reaches the panel itself goes to the arrow under it.
  cycle->OnMouseDown(nextX, y, IMouseMod(true));
  EXPECT_DOUBLE_EQ(dlg.Value(kAlgorithm), 12.0);
  cycle->OnMouseDown(260, y, IMouseMod(true));
  EXPECT_DOUBLE_EQ(dlg.Value(kAlgorithm), 12.0);

  // Drawing reads the value in its own units.
  FromHost(kAlgorithm, 5);
  g.DrawAll();
  // Read after drawing, which is when the panel takes over the value the host has set.
  EXPECT_EQ(cycle->GetCurrentItem(), 5);
  EXPECT_GT(CountDiffering(g, cycle->GetPictureBounds(), IColor(255, 30, 30, 30)), 50);

  g.EnableMouseOver(true);
  g.MouseMove(260, y);
  EXPECT_EQ(mouseOverParam, kAlgorithm);
}

TEST_F(SelectorFixture, CycleWithoutAPictureForTheValueDrawsNothingAndStepsBackIntoRange)
{
  // Four pictures for twenty values. The arrows move within the pictures, not within the
  // parameter's range: from 9, previous goes to the last picture, 3, and next goes to 0.
  auto* cycle = Cycle(kWide, Algorithms(4));
  FromHost(kWide, 9);
  g.DrawAll();
  EXPECT_EQ(CountDiffering(g, cycle->GetPictureBounds(), IColor(255, 30, 30, 30)), 0);
  cycle->StepPrevious();
  EXPECT_DOUBLE_EQ(dlg.Value(kWide), 3.0);
  FromHost(kWide, 9);
  cycle->StepNext();
  EXPECT_DOUBLE_EQ(dlg.Value(kWide), 0.0);

  g.RemoveAllControls();
  // Forgets the events of the steps above, so the check at the end covers only the panel without
  // pictures. There is nothing to step through there, and no edit may reach the host.
  dlg.events.clear();
  auto* empty = Cycle(kWide, {});
  empty->StepNext();
  empty->StepPrevious();
  g.DrawAll();
  EXPECT_TRUE(dlg.events.empty());
}

TEST_F(SelectorFixture, SelectorsLookRight)
{
  // Attached controls read their values from the parameters.
  FromHost(kWave, 2);
  FromHost(kAlgorithm, 4);
  FromHost(kFilterType, 10);
  // A second set of graphics on the same delegate, drawn at twice the size. Its controls show the
  // values set just above.
  IGraphicsHeadless shot{dlg, 340, 170, 60, 2.f};
  LoadFonts(shot);
  shot.AttachPanelBackground(IColor(255, 45, 45, 45));
  const IColor label(255, 221, 221, 221), labelBg(255, 20, 20, 20), valueBg(255, 25, 25, 25);
  const IText textLabel(14.f, label, "RobotoCondensed-Light");
  auto* dd = new IDropdownPanelControl(IRECT(10, 10, 110, 90), kWave, nullptr, textLabel, "WAVEFORM      ", 20.f,
                                       labelBg, IText(15.f, label, "RobotoCondensed-Light"), IColor(255, 30, 30, 30),
                                       80.f, 30.f, 8.f);
  for (const char* inv : {"", "_inv"})
    for (const char* w : kWaveFiles)
      dd->mPictures.push_back(
        shot.LoadSVG(PicturePath(("wave_" + std::string(w) + "_lilac" + inv + "_80x30.svg").c_str()).c_str()));
  shot.AttachControl(dd);
  shot.AttachControl(new ICyclePanelControl(IRECT(120, 10, 220, 90), kAlgorithm, Algorithms(), nullptr, nullptr,
                                            IText(18.f, label, "ForkAwesome"), 18.f, IColor(255, 30, 30, 30),
                                            "\xEF\x83\x99", "\xEF\x83\x9A"));
  shot.AttachControl(new ITWCaptionControl(IRECT(240, 30, 304, 49), kFilterType, nullptr,
                                           IText(17.f, IColor(255, 138, 217, 255), "Roboto-Regular"), valueBg, false,
                                           kFilterShort, label, COLOR_WHITE, {}));
  shot.AttachControl(new ITWCaptionControl(IRECT(10, 110, 110, 130), kLetters, nullptr, textLabel, valueBg, true, {},
                                           label, COLOR_WHITE, {}));
  shot.DrawAll();
  // Only the writing of the image is checked. No pixel is compared, so the look itself has to be
  // judged from the picture.
  EXPECT_TRUE(shot.WritePNG(OutputPath("selectors.png").c_str()));
}
