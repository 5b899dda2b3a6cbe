// The six envelope menus and their cogs, through the headless back end: a small layout (the top
// section, the envelope menus, the six cogs and, where a test asks for them, envelope editors that
// log their refits) stands in for the sections that place the cogs and editors.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "EditorFixture.h"
#include "IGraphicsHeadless.h"
#include "IPanelControl.h"
#include "Norvo.h"
#include "_Shared/Controls/ITextActionControl.h"
#include "controls/IVMultistageEnvelopeControl.h"
#include "editor/EditorLayout.h"
#include "editor/EditorTags.h"

using namespace iplug;
using namespace iplug::igraphics;
using namespace editortest;
namespace fs = std::filesystem;

namespace
{
// Indexed by envelope number and used for the source half of a command only. The target half is
// worded differently: envelope 4 is "Mod 1" as a source but "Mod Env 1" as a target.
const char* const kSourceNames[kNumEnvelopes] = {"A", "B", "C", "D", "Mod 1", "Mod 2"};
// Left, top, right, bottom. The four operator cogs share this rectangle and the two modulation
// cogs share the next one, so a click reaches the intended cog only while the others at that spot
// are hidden.
const IRECT kOpCogBounds(20, 169, 41, 190);
const IRECT kModCogBounds(503, 171, 524, 192);

// Envelopes 0 to 3 take a letter, the rest a number counted from 1: t = 2 gives "Op Env C", t = 4
// gives "Mod Env 1" and t = 5 gives "Mod Env 2".
std::string TargetName(int t)
{
  return t < kEnvelopeMod1 ? std::string("Op Env ") + "ABCD"[t] : "Mod Env " + std::to_string(t - 3);
}

// One copy command: the menu tag, the full item text, the envelope copied from and the envelopes
// copied to. The order of targets matters, because the refit log is compared with it element by
// element.
struct CopyCase
{
  int tag;
  std::string text;
  int source;
  std::vector<int> targets;
};

/** The copy commands as the menus name them, tags counted through the six menus in order. */
std::vector<CopyCase> ExpectedCopies()
{
  std::vector<CopyCase> cases;
  auto add = [&cases](int source, std::string text, std::vector<int> targets) {
    // The tag is the size of the list before the push, so it equals the case's own index.
    // Reordering the add calls below would renumber the expected tags.
    cases.push_back({static_cast<int>(cases.size()), std::move(text), source, std::move(targets)});
  };
  for (int s = 0; s < kNumEnvelopes; ++s)
  {
    const std::string from = std::string("Copy ") + kSourceNames[s] + " to ";
    std::vector<int> otherOps, others;
    for (int t = 0; t < kNumEnvelopes; ++t)
    {
      if (t == s)
        continue;
      others.push_back(t);
      // A modulation source is never skipped here, so its list holds all four operators. An
      // operator source gets the three others.
      if (t < kEnvelopeMod1)
        otherOps.push_back(t);
    }
    for (int t : others)
      add(s, from + TargetName(t), {t});
    // Copying to all operators leaves the source out of its targets, so the command from B is
    // expected to touch A, C and D.
    add(s, from + "all Op Envelopes", otherOps);
    // Only operator sources get this command; a modulation source would be one of its own targets.
    if (s < kEnvelopeMod1)
      add(s, from + "all Mod Envelopes", {kEnvelopeMod1, kEnvelopeMod2});
  }
  // An operator source adds 5 + 1 + 1 = 7 cases and a modulation source 5 + 1 = 6, so 4 * 7 + 2 *
  // 6 = 40 in total. Tags 0 to 6 belong to A, 7 to 13 to B, 28 to 33 to Mod 1 and 34 to 39 to Mod
  // 2.
  return cases;
}

using Stage = std::tuple<float, float, int>;
// A snapshot by value of what a copy or load has to carry over. It holds no pointers into the
// model, so it stays valid after the envelope changes.
struct Shape
{
  std::vector<Stage> stages;
  bool sustain, loop;
  int sustainIndex;
  // Floats are compared exactly, so neither a copy nor a save followed by a load may round a level
  // or length. The EXPECT_NE on shapes also relies on this operator, through C++20's rewriting of
  // != in terms of ==.
  bool operator==(const Shape& o) const
  {
    return stages == o.stages && sustain == o.sustain && loop == o.loop && sustainIndex == o.sustainIndex;
  }
};

// GoogleTest finds this by argument-dependent lookup and prints readable stages when a comparison
// fails, instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Shape& s)
{
  os << s.stages.size() << " stages:";
  for (const Stage& st : s.stages)
    os << " (" << std::get<0>(st) << "," << std::get<1>(st) << "," << std::get<2>(st) << ")";
  return os << " sus " << s.sustain << "@" << s.sustainIndex << " loop " << s.loop;
}

Shape ShapeOf(const EnvelopeParameter& env)
{
  Shape s{{}, env.mSustain, env.mLoop, env.mSustainIndex};
  for (int i = 0; i < env.NumStages(); ++i)
  {
    const EnvelopeStageParameter* st = env.GetStage(i);
    s.stages.emplace_back(st->mStartLevel, st->mEndLevel, st->mLength);
  }
  return s;
}

/** An envelope editor that logs its tag whenever it is double-clicked (the refit's second step). */
class LoggingEnvelopeEditor : public IVMultistageEnvelopeControl
{
public:
  // The log is kept by reference, so the vector passed in has to outlive the control. The fixture
  // passes mRefits, which gathers the refits of all editors in one sequence.
  LoggingEnvelopeEditor(const IRECT& bounds, EnvelopeParameter* env, std::recursive_mutex& lock,
                        const std::vector<ISVG>& sus, const std::vector<ISVG>& loop, std::vector<int>& log)
  : IVMultistageEnvelopeControl(bounds, env, lock, sus, loop), mLog(log)
  {
  }
  void OnMouseDblClick(float x, float y, const IMouseMod& mod) override
  {
    // Logged before the base class acts, and as the control tag rather than the envelope number,
    // so expected values have to go through kEnvelopeCtrlTags.
    mLog.push_back(GetTag());
    IVMultistageEnvelopeControl::OnMouseDblClick(x, y, mod);
  }

private:
  std::vector<int>& mLog;
};

class EnvelopeMenus : public EditorLayoutTest
{
protected:
  void SetUp() override
  {
    // Has to come first, since the next statement already writes through mPlug.
    EditorLayoutTest::SetUp();
    // The layout runs when the editor opens, not here. A test can therefore still change
    // mEditorsFor, mStrangers and mFillModMenus, provided it does so before OpenEditor.
    mPlug->mLayoutFunc = [this](IGraphics* pGraphics) { SmallLayout(*pGraphics); };
  }

  void SmallLayout(IGraphics& g)
  {
    Norvo& plug = *mPlug;
    // Menus left from an earlier layout are released before new ones replace the pointers to them.
    plug.ReleaseEditorMenus();
    NorvoEditor::LayoutTopSection(plug, g, EditorPlatform());
    NorvoEditor::MakeEnvelopeMenus(plug, g);
    const std::vector<ISVG> sus = {g.LoadSVG("button_sus_off_yellow_26x14.svg", "px", 72),
                                   g.LoadSVG("button_sus_on_yellow_26x14.svg", "px", 72)};
    const std::vector<ISVG> loop = {g.LoadSVG("button_loop_off_yellow_26x14.svg", "px", 72),
                                    g.LoadSVG("button_loop_on_yellow_26x14.svg", "px", 72)};
    for (int e : mEditorsFor)
    {
      // Editors of one group lie on top of each other in the same rectangle, just below the
      // group's cog.
      const IRECT bounds = e < kEnvelopeMod1 ? IRECT(20, 192, 480, 318) : IRECT(503, 194, 999, 318);
      g.AttachControl(new LoggingEnvelopeEditor(bounds, plug.mGlobalParams->GetEnvelope(e), plug.mGlobalParams->mMutex,
                                                sus, loop, mRefits),
                      kEnvelopeCtrlTags[e]);
    }
    // Plain panels that occupy a tag normally held by an envelope editor, so that a lookup by tag
    // finds a control of the wrong type.
    for (const auto& [tag, bounds] : mStrangers)
      g.AttachControl(new IPanelControl(bounds, COLOR_GRAY), tag);
    // The operator menus are complete after MakeEnvelopeMenus, but the modulation menus stay empty
    // until this call. Skipping it imitates an opening that stopped early.
    if (mFillModMenus)
      NorvoEditor::FillModEnvelopeMenus(plug);
    for (int e = 0; e < kNumEnvelopes; ++e)
    {
      // The pointer is kept for hiding and clicking, while the graphics context owns the control
      // once it is attached. Each new layout overwrites the pointers, and they must not be used
      // after the editor closes.
      mCogs[e] = NorvoEditor::MakeEnvelopeCog(plug, g, e);
      g.AttachControl(mCogs[e]);
    }
    NorvoEditor::AttachMessageBox(plug, g);
  }

  /** Shows only envelope e's cog (as the pages would) and clicks it. */
  void ClickCog(int e)
  {
    // Without hiding the rest, the click would land on whichever of the overlapping cogs is
    // topmost.
    for (int i = 0; i < kNumEnvelopes; ++i)
      mCogs[i]->Hide(i != e);
    const IRECT& r = mCogs[e]->GetRECT();
    mUI->Click(r.MW(), r.MH());
  }

  // Opens envelope e's menu through its cog and follows the item texts in path, one per menu
  // level. A failed ASSERT here returns from this helper only; the calling test carries on.
  void Choose(int e, const std::vector<std::string>& path)
  {
    ClickCog(e);
    ASSERT_TRUE(mUI->HasOpenMenu());
    ASSERT_EQ(mUI->GetOpenMenu().pMenu, mPlug->mEnvelopeTopMenus[e]);
    ASSERT_TRUE(mUI->ChooseMenuItem(path)) << path.back();
  }

  /** Gives every envelope a shape of its own. */
  void MakeShapesDistinct()
  {
    // The same mutex is handed to the editors, so the envelopes are rebuilt as one step from their
    // point of view.
    std::lock_guard<std::recursive_mutex> lock(mPlug->mGlobalParams->mMutex);
    for (int e = 0; e < kNumEnvelopes; ++e)
    {
      EnvelopeParameter* env = mPlug->mGlobalParams->GetEnvelope(e);
      env->InitStages(3 + e);
      // The arguments depend on both e and i, so no two envelopes or stages match. For e = 2 and i
      // = 1 they are 0.2, 0.1 and 40 + 50 + 10 = 100.
      for (int i = 0; i < env->NumStages(); ++i)
        env->SetStageFromTime(i, 0.1f * e, 0.05f * (i + 1), 40.f + 25.f * e + 10.f * i);
      // The modulo keeps the sustain index within the stage count. Together with the loop flag,
      // set for the odd envelopes, it shows whether a copy takes more than the stages.
      env->mSustainIndex = e % env->NumStages();
      env->mLoop = e % 2 == 1;
    }
  }

  std::vector<Shape> Shapes() const
  {
    std::vector<Shape> shapes;
    for (int e = 0; e < kNumEnvelopes; ++e)
      shapes.push_back(ShapeOf(*mPlug->mGlobalParams->GetEnvelope(e)));
    return shapes;
  }

  // Null when the tag is free or held by another kind of control. Tests that dereference the
  // result need that envelope listed in mEditorsFor.
  LoggingEnvelopeEditor* Editor(int e) const
  {
    return dynamic_cast<LoggingEnvelopeEditor*>(mUI->GetControlWithTag(kEnvelopeCtrlTags[e]));
  }

  std::string EnvelopesFolder() const { return mPlug->mEnvelopesPath.Get(); }

  void WriteFile(const std::string& path, const std::string& text)
  {
    fs::create_directories(fs::path(path).parent_path());
    // The temporary stream closes at the end of the statement, so the file is complete when this
    // returns. Binary mode keeps line ends as given.
    std::ofstream(path, std::ios::binary) << text;
  }

  std::vector<int> mEditorsFor = {0, 1, 2, 3, 4, 5};
  std::vector<std::pair<int, IRECT>> mStrangers;
  bool mFillModMenus = true;
  // Valid only while the editor is open.
  IControl* mCogs[kNumEnvelopes] = {};
  // Control tags in the order the editors were refitted. It is never cleared by the layout, so a
  // test clears it before the step it wants to measure.
  std::vector<int> mRefits;
};

/** The editor's graph is fitted: first point at its left edge, last at 95 % of its width. */
void ExpectFitted(const IVMultistageEnvelopeControl& editor)
{
  const IRECT& graph = editor.GetGraphRect();
  // Stops here on an empty list, because front() and back() below would be undefined.
  ASSERT_FALSE(editor.GetCoords().empty());
  EXPECT_EQ(editor.GetScroll(), 0.f);
  EXPECT_NEAR(editor.GetCoords().front().x, graph.L, 1e-3);
  // For a graph that starts at 20 and is 100 wide, the last point belongs at 20 + 95 = 115.
  EXPECT_NEAR(editor.GetCoords().back().x, graph.L + 0.95f * graph.W(), 0.05);
}
} // namespace

TEST_F(EnvelopeMenus, EachMenuHoldsItsPresetSubmenuAndItsCopiesInOrder)
{
  OpenEditor();
  const std::vector<CopyCase> copies = ExpectedCopies();
  ASSERT_EQ(copies.size(), 40u);
  for (int e = 0; e < kNumEnvelopes; ++e)
  {
    SCOPED_TRACE(kSourceNames[e]);
    const IPopupMenu* top = mPlug->mEnvelopeTopMenus[e];
    IPopupMenu* presets = mPlug->mEnvelopeMenus[e];
    ASSERT_TRUE(top && presets);
    // Comparing with the earlier menus only is enough: over the outer loop this covers all 15
    // pairs.
    for (int other = 0; other < e; ++other)
    {
      EXPECT_NE(top, mPlug->mEnvelopeTopMenus[other]);
      EXPECT_NE(presets, mPlug->mEnvelopeMenus[other]);
    }
    EXPECT_STREQ(top->GetRootTitle(), "");
    EXPECT_EQ(top->GetPrefix(), 0);
    EXPECT_FALSE(top->GetMultiCheck());

    struct Item
    {
      std::string text;
      int tag, flags;
    };
    // The fixed head of the list: the entry that opens the submenu, then a separator, which reads
    // back as empty text, tag -1 and flag value 8.
    std::vector<Item> want = {{"Envelope Presets", -1, 0}, {"", -1, 8}};
    int n = 0;
    for (const CopyCase& c : copies)
    {
      if (c.source != e)
        continue;
      // The second separator goes in before the sixth copy, between the five single targets and
      // the group commands. In B's menu it falls between tags 11 and 12. An operator menu thus has
      // 2 + 5 + 1 + 2 = 10 items, a modulation menu 9.
      if (n++ == 5)
        want.push_back({"", -1, 8});
      want.push_back({c.text, c.tag, 0});
    }
    ASSERT_EQ(top->NItems(), static_cast<int>(want.size()));
    for (int i = 0; i < top->NItems(); ++i)
    {
      SCOPED_TRACE(i);
      EXPECT_EQ(top->GetItem(i)->GetText(), want[i].text);
      EXPECT_EQ(top->GetItem(i)->GetTag(), want[i].tag);
      EXPECT_EQ(top->GetItem(i)->GetFlags(), want[i].flags);
      EXPECT_EQ(top->GetItem(i)->GetSubmenu() != nullptr, i == 0);
    }
    EXPECT_EQ(top->GetItem(0)->GetSubmenu(), presets);
    EXPECT_TRUE(presets->GetFunction()) << "the submenu inherits the handler";

    // An empty Envelopes folder: the save entry and the separator.
    ASSERT_EQ(presets->NItems(), 2);
    EXPECT_STREQ(presets->GetItem(0)->GetText(), "Save current Envelope...");
    EXPECT_EQ(presets->GetItem(0)->GetTag(), kMenuSaveEnvelope + e);
    EXPECT_TRUE(presets->GetItem(1)->GetIsSeparator());
    EXPECT_EQ(presets->GetItem(1)->GetTag(), -1);
  }
}

TEST_F(EnvelopeMenus, EveryCopyDeepCopiesTheSourceAndRefitsTheTargetEditorsInOrder)
{
  OpenEditor();
  for (const CopyCase& c : ExpectedCopies())
  {
    SCOPED_TRACE(c.text);
    // Repeated for each command, since the previous copy left several envelopes equal and a wrong
    // source could then go unnoticed.
    MakeShapesDistinct();
    // Every editor off its fit, so that a refit shows.
    float zoomBefore[kNumEnvelopes];
    for (int e = 0; e < kNumEnvelopes; ++e)
    {
      // The model was changed directly, so the editor takes in the new stages before its zoom is
      // moved and recorded.
      Editor(e)->Update();
      Editor(e)->OnMouseWheel(0, 0, IMouseMod(), 4.f);
      zoomBefore[e] = Editor(e)->GetZoom();
    }
    const std::vector<Shape> before = Shapes();
    mRefits.clear();

    Choose(c.source, {c.text});

    const std::vector<Shape> after = Shapes();
    std::vector<int> wantRefits;
    for (int t = 0; t < kNumEnvelopes; ++t)
    {
      const bool target = std::find(c.targets.begin(), c.targets.end(), t) != c.targets.end();
      EXPECT_EQ(after[t], target ? before[c.source] : before[t]) << "envelope " << t;
      if (!target)
      {
        EXPECT_EQ(Editor(t)->GetZoom(), zoomBefore[t]) << "editor " << t << " is left alone";
      }
    }
    for (int t : c.targets)
    {
      // Built in the order of c.targets, so the comparison below also fails when the right editors
      // are refitted in the wrong order or more than once.
      wantRefits.push_back(kEnvelopeCtrlTags[t]);
      ExpectFitted(*Editor(t));
      // A graph has one point for the start and one for the end of each stage, so 5 stages give 6
      // points. This proves that the editor shows the copied stages and not its old ones.
      EXPECT_EQ(Editor(t)->GetCoords().size(), before[c.source].stages.size() + 1);
    }
    EXPECT_EQ(mRefits, wantRefits);

    // Deep copies: the source changing later leaves the targets as they are.
    {
      std::lock_guard<std::recursive_mutex> lock(mPlug->mGlobalParams->mMutex);
      EnvelopeParameter* source = mPlug->mGlobalParams->GetEnvelope(c.source);
      // Changes both the number of stages and the levels of one. A target sharing either the list
      // or the stage objects with the source would change along with it.
      ASSERT_TRUE(source->SplitStage(0, 0.9f, 5.f));
      source->GetStage(1)->SetLevels(0.33f, 0.66f);
    }
    for (int t : c.targets)
      EXPECT_EQ(ShapeOf(*mPlug->mGlobalParams->GetEnvelope(t)), before[c.source]) << "target " << t;
  }
}

TEST_F(EnvelopeMenus, CopiesReachTheModelWhenEditorsAreMissingOrAnotherControlHoldsTheTag)
{
  // Leaves three situations for the targets of A: B's tag is held by a plain panel, C has a real
  // editor and D has no control at all. Only C can log a refit, yet all three envelopes must
  // change.
  mEditorsFor = {kEnvelopeOpC};
  mStrangers = {{kCtrlTagOpBEnvelope, IRECT(100, 200, 200, 300)}};
  OpenEditor();
  MakeShapesDistinct();
  const std::vector<Shape> before = Shapes();

  Choose(kEnvelopeOpA, {"Copy A to all Op Envelopes"});
  EXPECT_EQ(mRefits, std::vector<int>{kCtrlTagOpCEnvelope});
  const std::vector<Shape> after = Shapes();
  for (int t : {1, 2, 3})
    EXPECT_EQ(after[t], before[0]) << t;

  Choose(kEnvelopeMod2, {"Copy Mod 2 to Mod Env 1"});
  EXPECT_EQ(Shapes()[kEnvelopeMod1], before[kEnvelopeMod2]);
}

TEST_F(EnvelopeMenus, ASavedEnvelopeIsListedInAllSixSubmenusAndLoadsWhereItIsChosen)
{
  OpenEditor();
  MakeShapesDistinct();
  IPopupMenu* submenus[kNumEnvelopes];
  for (int e = 0; e < kNumEnvelopes; ++e)
    submenus[e] = mPlug->mEnvelopeMenus[e];

  // A cancelled save lists nothing new.
  mUI->SetFileDialogAnswer("");
  Choose(kEnvelopeOpB, {"Envelope Presets", "Save current Envelope..."});
  EXPECT_TRUE(mUI->GetLastFileRequest().asked);
  for (int e = 0; e < kNumEnvelopes; ++e)
    EXPECT_EQ(mPlug->mEnvelopeMenus[e]->NItems(), 2);

  mUI->SetFileDialogAnswer(EnvelopesFolder() + "/Pluck.envelope");
  Choose(kEnvelopeOpB, {"Envelope Presets", "Save current Envelope..."});
  ASSERT_TRUE(fs::exists(EnvelopesFolder() + "/Pluck.envelope"));
  for (int e = 0; e < kNumEnvelopes; ++e)
  {
    SCOPED_TRACE(e);
    IPopupMenu* sub = mPlug->mEnvelopeMenus[e];
    // The top menu keeps pointing at its submenu, so a refill has to keep the same object.
    EXPECT_EQ(sub, submenus[e]) << "refilled in place";
    EXPECT_EQ(mPlug->mEnvelopeTopMenus[e]->GetItem(0)->GetSubmenu(), sub);
    EXPECT_TRUE(sub->GetFunction());
    ASSERT_EQ(sub->NItems(), 3);
    // Save and load tags both carry the envelope as an offset, so the same file listed in six
    // submenus loads into the envelope whose menu was used.
    EXPECT_EQ(sub->GetItem(0)->GetTag(), kMenuSaveEnvelope + e);
    EXPECT_STREQ(sub->GetItem(2)->GetText(), "Pluck");
    EXPECT_EQ(sub->GetItem(2)->GetTag(), kMenuLoadEnvelope + e);
  }

  // Chosen in modulation envelope 2's menu, it loads there and refits that editor only.
  const std::vector<Shape> before = Shapes();
  mRefits.clear();
  Choose(kEnvelopeMod2, {"Envelope Presets", "Pluck"});
  const std::vector<Shape> after = Shapes();
  for (int e = 0; e < kNumEnvelopes; ++e)
    EXPECT_EQ(after[e], e == kEnvelopeMod2 ? before[kEnvelopeOpB] : before[e]) << e;
  EXPECT_EQ(mRefits, std::vector<int>{kCtrlTagModEnv2});
  ExpectFitted(*Editor(kEnvelopeMod2));

  // A second save from another menu lists both files everywhere.
  mUI->SetFileDialogAnswer(EnvelopesFolder() + "/Swell.envelope");
  Choose(kEnvelopeMod1, {"Envelope Presets", "Save current Envelope..."});
  for (int e = 0; e < kNumEnvelopes; ++e)
  {
    ASSERT_EQ(mPlug->mEnvelopeMenus[e]->NItems(), 4);
    // The order of the two files is not fixed, so any position after the save entry and separator
    // will do. A missing item gives -1 and fails as well.
    EXPECT_GE(mPlug->mEnvelopeMenus[e]->GetIndexOfItem("Swell"), 2);
  }
}

TEST_F(EnvelopeMenus, EntriesWithTheSameTextEachLoadTheirOwnFile)
{
  OpenEditor();
  MakeShapesDistinct();
  const std::vector<Shape> shapes = Shapes();
  // Two files that both list as "Pluck", holding envelopes C and D.
  mUI->SetFileDialogAnswer(EnvelopesFolder() + "/Pluck.envelope");
  Choose(kEnvelopeOpC, {"Envelope Presets", "Save current Envelope..."});
  // Renaming frees the name, so the second save makes a new file instead of overwriting C's. The
  // renamed file shows up in the menus only once that second save refills them.
  fs::rename(EnvelopesFolder() + "/Pluck.envelope", EnvelopesFolder() + "/Pluck_envelope");
  mUI->SetFileDialogAnswer(EnvelopesFolder() + "/Pluck.envelope");
  Choose(kEnvelopeOpD, {"Envelope Presets", "Save current Envelope..."});

  IPopupMenu* sub = mPlug->mEnvelopeMenus[kEnvelopeOpA];
  ASSERT_EQ(sub->NItems(), 4);
  EXPECT_STREQ(sub->GetItem(2)->GetText(), "Pluck");
  EXPECT_STREQ(sub->GetItem(3)->GetText(), "Pluck");

  std::vector<Shape> loaded;
  for (int item : {2, 3})
  {
    ClickCog(kEnvelopeOpA);
    // Chosen by position, since the texts are equal: 0 is the "Envelope Presets" entry, then the
    // item inside its submenu.
    ASSERT_TRUE(mUI->ChooseMenuItemAt({0, item}));
    loaded.push_back(ShapeOf(*mPlug->mGlobalParams->GetEnvelope(kEnvelopeOpA)));
  }
  // The listing's order is the folder's; between them the two items load both files.
  EXPECT_NE(loaded[0], loaded[1]);
  // Together with the inequality above, this means that one item loaded C and the other D. The
  // comparison uses the shapes taken before anything was loaded into A.
  for (const Shape& s : loaded)
    EXPECT_TRUE(s == shapes[kEnvelopeOpC] || s == shapes[kEnvelopeOpD]) << s;
}

TEST_F(EnvelopeMenus, ALoadRefitsItsEditorOnlyWhileTheEditorIsOpen)
{
  OpenEditor();
  MakeShapesDistinct();
  const Shape b = ShapeOf(*mPlug->mGlobalParams->GetEnvelope(kEnvelopeOpB));
  mUI->SetFileDialogAnswer(EnvelopesFolder() + "/Pluck.envelope");
  Choose(kEnvelopeOpB, {"Envelope Presets", "Save current Envelope..."});

  // Moves the editor off its fit, otherwise ExpectFitted could pass without a refit having
  // happened.
  Editor(kEnvelopeMod2)->OnMouseWheel(0, 0, IMouseMod(), 4.f);
  mRefits.clear();
  // Called directly, without a menu, so the refit has to come from the load itself and not from
  // the menu handler.
  mPlug->LoadAndActivateEnvelopePreset("Pluck", kEnvelopeMod2);
  EXPECT_EQ(ShapeOf(*mPlug->mGlobalParams->GetEnvelope(kEnvelopeMod2)), b);
  EXPECT_EQ(mRefits, std::vector<int>{kCtrlTagModEnv2});
  ExpectFitted(*Editor(kEnvelopeMod2));

  // An unreadable file changes nothing and refits nothing.
  WriteFile(EnvelopesFolder() + "/Broken.envelope", R"({"plugin": "Norvo", "version": 1, "name": "B"})");
  mRefits.clear();
  const std::vector<Shape> before = Shapes();
  mPlug->LoadAndActivateEnvelopePreset("Broken", kEnvelopeOpA);
  EXPECT_EQ(Shapes(), before);
  EXPECT_TRUE(mRefits.empty());

  // The log is still empty from the failed load, so an entry after this point could only come from
  // a load with the editor closed.
  CloseEditor();
  mPlug->LoadAndActivateEnvelopePreset("Pluck", kEnvelopeOpA);
  EXPECT_EQ(ShapeOf(*mPlug->mGlobalParams->GetEnvelope(kEnvelopeOpA)), b) << "the model still changes";
  EXPECT_TRUE(mRefits.empty());
}

TEST_F(EnvelopeMenus, ItemsWithoutAnActionAndDismissedMenusChangeNothing)
{
  OpenEditor();
  MakeShapesDistinct();
  const std::vector<Shape> before = Shapes();
  const IPopupMenu::MenuFunc handler = mPlug->mEnvelopeTopMenus[kEnvelopeOpA]->GetFunction();
  ASSERT_TRUE(handler);

  // Tags past the load tags, a separator's -1, and no chosen item at all.
  for (int tag : {52, 53, 1000, -1, -7})
  {
    SCOPED_TRACE(tag);
    IPopupMenu menu;
    // A menu built by hand lets the handler see tags that the real menus never offer. The chosen
    // index has to be set, or the call would only repeat the case without a choice tested below.
    menu.AddItem("Pluck", tag);
    menu.SetChosenItemIdx(0);
    handler(&menu);
  }
  IPopupMenu unchosen;
  // The tag is a valid copy command, so only the lack of a chosen item keeps the handler from
  // copying A to B.
  unchosen.AddItem("Copy A to Op Env B", kMenuCopyAToOpEnvB);
  handler(&unchosen);
  handler(nullptr);

  // The "Envelope Presets" entry cannot be chosen; a dismissed menu calls nothing.
  ClickCog(kEnvelopeOpA);
  EXPECT_FALSE(mUI->ChooseMenuItem({"Envelope Presets"}));
  mUI->DismissMenu();
  EXPECT_FALSE(mUI->HasOpenMenu());

  EXPECT_EQ(Shapes(), before);
  EXPECT_TRUE(mRefits.empty());
  EXPECT_FALSE(mUI->GetLastFileRequest().asked);
}

TEST_F(EnvelopeMenus, EachCogOpensItsOwnMenuBelowItsLeftEdge)
{
  OpenEditor();
  for (int e = 0; e < kNumEnvelopes; ++e)
  {
    SCOPED_TRACE(e);
    auto* cog = dynamic_cast<ITextActionControl*>(mCogs[e]);
    ASSERT_NE(cog, nullptr);
    const IRECT want = e < kEnvelopeMod1 ? kOpCogBounds : kModCogBounds;
    EXPECT_EQ(cog->GetRECT(), want) << "not fitted to the glyph";
    EXPECT_EQ(cog->GetTag(), kNoTag);
    EXPECT_STREQ(cog->GetStr(), "\xef\x80\x93");
    EXPECT_EQ(cog->GetText().mSize, Norvo::TextIconSmall.mSize);
    EXPECT_EQ(cog->GetText().mFont, Norvo::TextIconSmall.mFont);

    ClickCog(e);
    ASSERT_TRUE(mUI->HasOpenMenu());
    EXPECT_EQ(mUI->GetOpenMenu().pMenu, mPlug->mEnvelopeTopMenus[e]);
    const IRECT& anchor = mUI->GetOpenMenu().anchor;
    // An empty rectangle at the cog's bottom left corner: (20, 190) for the operators and (503,
    // 192) for the modulation envelopes.
    EXPECT_EQ(anchor, IRECT(want.L, want.B, want.L, want.B));
    // Closed before the next round, so that its HasOpenMenu check cannot be met by this menu.
    mUI->DismissMenu();
  }
  // The indices just outside 0 to 5 give no control.
  EXPECT_EQ(NorvoEditor::MakeEnvelopeCog(*mPlug, *mUI, -1), nullptr);
  EXPECT_EQ(NorvoEditor::MakeEnvelopeCog(*mPlug, *mUI, kNumEnvelopes), nullptr);

  // The visible cog draws its glyph; the picture shows the operator and modulation cogs.
  ClickCog(kEnvelopeOpA);
  mUI->DismissMenu();
  // ClickCog hid every cog but A's, so one modulation cog is shown again for the picture.
  mCogs[kEnvelopeMod1]->Hide(false);
  Editor(kEnvelopeOpA)->Hide(false);
  // Leaves one editor visible per group, those of A and Mod 1, to match the two cogs on show.
  for (int e : {1, 2, 3, 5})
    Editor(e)->Hide(true);
  mUI->DrawAll();
  EXPECT_TRUE(mUI->WritePNG(NORVO_TEST_OUTPUT_DIR "/envelope-menus-headless.png"));
  for (const IRECT& r : {kOpCogBounds, kModCogBounds})
  {
    // Samples the 21 by 21 pixels of the cog and counts the bright ones. More than 10 of 441 shows
    // that something was drawn, without depending on the exact glyph outline.
    int lit = 0;
    for (float y = r.T; y < r.B; y += 1.f)
      for (float x = r.L; x < r.R; x += 1.f)
        lit += mUI->GetPixel(x, y).R > 150;
    EXPECT_GT(lit, 10) << "a glyph at " << r.L;
  }
}

TEST_F(EnvelopeMenus, EachOpeningMakesNewMenusAndClosingFreesThem)
{
  OpenEditor();
  MakeShapesDistinct();
  // The layout has filled these menus already. A second fill must add nothing, so the count stays
  // at 2 + 5 + 1 + 1 = 9.
  NorvoEditor::FillModEnvelopeMenus(*mPlug);
  EXPECT_EQ(mPlug->mEnvelopeTopMenus[kEnvelopeMod1]->NItems(), 9) << "filled once";

  CloseEditor();
  for (int e = 0; e < kNumEnvelopes; ++e)
  {
    EXPECT_EQ(mPlug->mEnvelopeTopMenus[e], nullptr);
    EXPECT_EQ(mPlug->mEnvelopeMenus[e], nullptr);
  }

  // The modulation menus are filled at the end of their section; an opening that never got there
  // still frees their submenus (the sanitizer build sees any leak or double free).
  mFillModMenus = false;
  OpenEditor();
  EXPECT_EQ(mPlug->mEnvelopeTopMenus[kEnvelopeMod2]->NItems(), 0);
  // The menus made again within one opening: the cogs open the new ones.
  NorvoEditor::MakeEnvelopeMenus(*mPlug, *mUI);
  // The cogs were made before these menus. Choose compares the opened menu with the current
  // pointer, so it passes only if a cog looks its menu up when clicked instead of keeping the old
  // one.
  NorvoEditor::FillModEnvelopeMenus(*mPlug);
  const std::vector<Shape> before = Shapes();
  Choose(kEnvelopeMod2, {"Copy Mod 2 to Op Env A"});
  EXPECT_EQ(Shapes()[kEnvelopeOpA], before[kEnvelopeMod2]);
  CloseEditor();
  // mFillModMenus is still false, so this last opening closes with the modulation menus unfilled,
  // whereas the one before it closed with remade and filled menus.
  OpenEditor();
  CloseEditor();
}
