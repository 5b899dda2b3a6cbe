// The multistage envelope editor driven through the headless back end, on envelopes of a real sound model.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "IGraphicsHeadless.h"
#include "controls/IVMultistageEnvelopeControl.h"
#include "model/GlobalParams.h"

using namespace iplug;
using namespace iplug::igraphics;

namespace {

struct Stage
{
  float start, end;
  int length;
};

void SetStages(EnvelopeParameter& env, const std::vector<Stage>& stages)
{
  env.InitStages(static_cast<int>(stages.size()));
  for (size_t i = 0; i < stages.size(); ++i)
  {
    env.GetStage(static_cast<int>(i))->SetLevels(stages[i].start, stages[i].end);
    env.GetStage(static_cast<int>(i))->SetLength(stages[i].length);
  }
}

std::string Picture(const char* name) { return std::string(NORVO_TEST_PICTURES_DIR) + "/" + name; }

const IMouseMod kLeft(true);
const IMouseMod kRight(false, true);

struct EnvelopeEditorFixture : ::testing::Test
{
  IEditorDelegate dlg{0};
  IGraphicsHeadless g{dlg, 500, 330};
  GlobalParams model;
  EnvelopeParameter& env = model.mOp[kEnvelopeOpA].mEnvelope;
  IVMultistageEnvelopeControl* editor = nullptr;

  void SetUp() override
  {
    g.LoadFont("Roboto-Regular", (std::string(NORVO_TEST_RESOURCE_DIR) + "/Roboto-Regular.ttf").c_str());
    editor = Make(IRECT(20, 198, 483, 316), env);
  }

  IVMultistageEnvelopeControl* Make(const IRECT& bounds, EnvelopeParameter& e)
  {
    std::vector<ISVG> sus = {g.LoadSVG(Picture("button_sus_off_yellow_26x14.svg").c_str()),
                             g.LoadSVG(Picture("button_sus_on_yellow_26x14.svg").c_str())};
    std::vector<ISVG> loop = {g.LoadSVG(Picture("button_loop_off_yellow_26x14.svg").c_str()),
                              g.LoadSVG(Picture("button_loop_on_yellow_26x14.svg").c_str())};
    auto* c = new IVMultistageEnvelopeControl(bounds, &e, model.mMutex, sus, loop);
    g.AttachControl(c);
    return c;
  }

  const IRECT& G() const { return editor->GetGraphRect(); }
  EnvCoord P(int i) const { return editor->GetCoords().at(static_cast<size_t>(i)); }
  /** Fits the whole envelope into the graph, as the plug-in does after bulk changes. */
  void Fit() { editor->OnMouseDblClick(G().L + 1.f, G().T + 1.f, IMouseMod()); }
  /** Drags the graph where no node is, dY down lowering the zoom by 0.0025 per pixel. */
  void DragGraph(float dX, float dY)
  {
    const float x = G().R - 2.f, y = G().T + 2.f;
    g.MouseDown(x, y, kLeft);
    g.MouseDrag(x + dX, y + dY, kLeft);
    g.MouseUp(x + dX, y + dY, kLeft);
  }
  void DragNode(int i, float dX, float dY, int steps = 1)
  {
    const EnvCoord c = P(i);
    g.MouseDown(c.x, c.y, kLeft);
    g.MouseDrag(c.x + dX, c.y + dY, kLeft, steps);
    g.MouseUp(c.x + dX, c.y + dY, kLeft);
  }
  void ExpectCoordsMatchEnvelope() const
  {
    const auto& coords = editor->GetCoords();
    ASSERT_EQ(coords.size(), static_cast<size_t>(env.NumStages()) + 1);
    float x = G().L - editor->GetScroll();
    for (int i = 0; i < env.NumStages(); ++i)
    {
      x += editor->GetZoom() * env.GetStage(i)->mLength * 1000.f / env.mSampleRate;
      EXPECT_NEAR(coords[static_cast<size_t>(i + 1)].x, x, 1e-3f) << i;
      EXPECT_NEAR(coords[static_cast<size_t>(i + 1)].y, G().B - G().H() * env.GetStage(i)->mEndLevel, 1e-3f) << i;
    }
  }
  bool Tinted(float x, float y)
  {
    const IColor c = g.GetPixel(x, y);
    return c.B - c.R > 15; // the line colour's blue over the grey background
  }
};

} // namespace

TEST_F(EnvelopeEditorFixture, GeometryOfTheDefaultEnvelopeAndTheFit)
{
  EXPECT_EQ(G(), IRECT(24.5f, 202.5f, 438.f, 311.5f));
  EXPECT_EQ(editor->GetSustainRect(), IRECT(448.f, 273.5f, 474.f, 287.5f));
  EXPECT_EQ(editor->GetLoopRect(), IRECT(448.f, 293.5f, 474.f, 307.5f));
  EXPECT_EQ(editor->GetSelectedNode(), 1);

  ASSERT_EQ(editor->GetCoords().size(), 4u);
  const float xs[4] = {0.f, 0.4535f, 60.4535f, 61.3605f};
  const float levels[4] = {0.f, 1.f, 1.f, 0.f};
  for (int i = 0; i < 4; ++i)
  {
    EXPECT_NEAR(P(i).x, G().L + xs[i], 1e-3f) << i;
    EXPECT_NEAR(P(i).y, G().B - G().H() * levels[i], 1e-3f) << i;
  }

  // Scrolled and zoomed first: the fit still lands the end at 95 % of the width, from the start.
  DragGraph(-30.f, -40.f);
  EXPECT_NEAR(editor->GetZoom(), 0.3f, 1e-6f);
  EXPECT_GT(editor->GetScroll(), 0.f);
  g.DoubleClick(G().L + 1.f, G().T + 1.f);
  EXPECT_EQ(editor->GetScroll(), 0.f);
  EXPECT_NEAR(P(0).x, G().L, 1e-4f);
  EXPECT_NEAR(P(3).x, G().L + 0.95f * G().W(), 1e-2f);
  ExpectCoordsMatchEnvelope();

  // Outside the graph a double click changes nothing.
  const float zoom = editor->GetZoom();
  g.DoubleClick(G().R + 5.f, G().T + 1.f);
  EXPECT_EQ(editor->GetZoom(), zoom);
}

TEST_F(EnvelopeEditorFixture, NodeDragsSetLevelsAndTimesWithinTheirLimits)
{
  // Node 1 down to half height, then far above the top: clamped to level 1.
  DragNode(1, 0.f, G().H() * 0.5f);
  EXPECT_NEAR(env.GetStage(0)->mEndLevel, 0.5f, 1e-5f);
  EXPECT_NEAR(env.GetStage(1)->mStartLevel, 0.5f, 1e-5f);
  EXPECT_NEAR(env.GetStage(1)->mLevelSpan, 0.5f, 1e-5f);
  // A vertical move leaves both times as they were.
  EXPECT_EQ(env.GetStage(0)->mLength, 100);
  EXPECT_EQ(env.GetStage(1)->mLength, 13230);
  DragNode(1, 0.f, -500.f);
  EXPECT_EQ(env.GetStage(0)->mEndLevel, 1.f);
  EXPECT_EQ(env.GetStage(1)->mStartLevel, 1.f);
  EXPECT_EQ(editor->GetSelectedNode(), 1);
  EXPECT_FALSE(editor->IsDraggingNode());

  // The last node: no vertical change, but its time follows.
  DragNode(3, 20.f, -40.f);
  EXPECT_EQ(env.GetStage(2)->mEndLevel, 0.f);
  EXPECT_NEAR(P(3).y, G().B, 1e-4f);
  EXPECT_NEAR(env.GetStage(2)->mLength, (20.0 + 200.0 / 44.1 * 0.2) / 0.2 * 44.1, 1.0);

  // A falling stage stays at least 200 samples long when its node is pushed onto the previous one.
  SetStages(env, {{0.f, 1.f, 4410}, {1.f, 0.f, 4410}, {0.f, 0.f, 4410}});
  editor->Update();
  DragNode(2, -(P(2).x - P(1).x), 0.f);
  EXPECT_EQ(env.GetStage(1)->mLength, 200);
  EXPECT_NEAR(P(2).x, P(1).x, 1e-4f);
}

TEST_F(EnvelopeEditorFixture, NodeMovesStopAtFiveSecondsAndRefuseToPassTheirNeighbours)
{
  DragGraph(0.f, 60.f); // zoom 0.2 -> 0.05: 5000 ms are 250 px
  ASSERT_NEAR(editor->GetZoom(), 0.05f, 1e-6f);
  const EnvCoord node1 = P(1);
  const float gap = P(3).x - P(2).x;
  const int lastLength = env.GetStage(2)->mLength;

  DragNode(2, 300.f, 0.f);
  EXPECT_NEAR(P(2).x, node1.x + 250.f, 1e-3f);
  EXPECT_NEAR(env.GetStage(1)->mLength, 220500, 1);
  EXPECT_NEAR(P(3).x - P(2).x, gap, 1e-3f); // later points follow
  EXPECT_EQ(env.GetStage(2)->mLength, lastLength);
  const int capped = env.GetStage(1)->mLength;

  struct Case
  {
    const char* what;
    float dX;
  } cases[] = {{"left of the previous node", -260.f}, {"past the graph's right edge", 200.f}};
  for (const Case& c : cases)
  {
    const EnvCoord before = P(2);
    DragNode(2, c.dX, 0.f);
    EXPECT_EQ(P(2).x, before.x) << c.what;
    EXPECT_EQ(env.GetStage(1)->mLength, capped) << c.what;
  }
}

TEST_F(EnvelopeEditorFixture, GraphDragsZoomAndScrollWithinLimits)
{
  DragGraph(0.f, -10000.f);
  EXPECT_EQ(editor->GetZoom(), IVMultistageEnvelopeControl::kMaxZoom);
  DragGraph(0.f, 10000.f);
  EXPECT_EQ(editor->GetZoom(), IVMultistageEnvelopeControl::kMinZoom);
  DragGraph(0.f, -40.f);
  EXPECT_NEAR(editor->GetZoom(), 0.115f, 1e-6f);

  const float width = P(3).x - P(0).x;
  DragGraph(-10000.f, 0.f);
  EXPECT_NEAR(editor->GetScroll(), width, 1e-3f);
  DragGraph(10000.f, 0.f);
  EXPECT_EQ(editor->GetScroll(), 0.f);
  EXPECT_EQ(env.NumStages(), 3);
  EXPECT_EQ(env.GetStage(1)->mLength, 13230);
}

TEST_F(EnvelopeEditorFixture, RightClicksMergeAndSplitStages)
{
  // Three stages: no merge, the node is only selected.
  g.Click(P(2).x, P(2).y, kRight);
  EXPECT_EQ(env.NumStages(), 3);
  EXPECT_EQ(editor->GetSelectedNode(), 2);

  // Between nodes 1 and 2 at mid height: stage 1 splits at the time under the mouse, level 0.5.
  const float x = P(1).x + 30.f;
  g.Click(x, G().B - 0.5f * G().H(), kRight);
  ASSERT_EQ(env.NumStages(), 4);
  EXPECT_NEAR(env.GetStage(1)->mEndLevel, 0.5f, 1e-5f);
  EXPECT_NEAR(env.GetStage(1)->mLength, 44100 * 0.150, 1.0);
  EXPECT_EQ(env.GetStage(2)->mStartLevel, env.GetStage(1)->mEndLevel);
  EXPECT_EQ(env.mSustainIndex, 3);
  ExpectCoordsMatchEnvelope();

  // Four stages: node 2 merges stage 2 into stage 1 and clears the selection.
  g.Click(P(2).x, P(2).y, kRight);
  ASSERT_EQ(env.NumStages(), 3);
  EXPECT_EQ(env.GetStage(1)->mEndLevel, 1.f);
  EXPECT_EQ(editor->GetSelectedNode(), -1);
  ExpectCoordsMatchEnvelope();
}

TEST_F(EnvelopeEditorFixture, SplitsStopAfterSeventeenPoints)
{
  std::vector<Stage> stages(15, Stage{0.f, 0.f, 441}); // 16 points of 2 px each
  SetStages(env, stages);
  editor->Update();
  const float y = G().T + 10.f;
  g.Click(P(15).x - 1.f, y, kRight);
  EXPECT_EQ(env.NumStages(), 16);
  EXPECT_EQ(editor->GetCoords().size(), 17u);
  g.Click(P(16).x - 0.5f, G().B - 20.f, kRight); // below the new node, which a right click would merge
  EXPECT_EQ(env.NumStages(), 16);
  // Right of the last point there is no segment to split.
  SetStages(env, {{0.f, 1.f, 441}});
  editor->Update();
  g.Click(P(1).x + 20.f, y, kRight);
  EXPECT_EQ(env.NumStages(), 1);
}

TEST_F(EnvelopeEditorFixture, ButtonsInvertSustainAndLoopAndTheirPicturesFollow)
{
  g.DrawAll();
  const IRECT sus = editor->GetSustainRect(), loop = editor->GetLoopRect();
  const auto picture = [&](const IRECT& r) {
    std::vector<int> px;
    for (float y = r.T + 1.f; y < r.B; y += 2.f)
      for (float x = r.L + 1.f; x < r.R; x += 2.f)
      {
        const IColor c = g.GetPixel(x, y);
        px.insert(px.end(), {c.R, c.G, c.B});
      }
    return px;
  };
  const auto susOn = picture(sus), loopOff = picture(loop);

  g.Click(sus.MW(), sus.MH());
  EXPECT_FALSE(env.mSustain);
  EXPECT_FALSE(env.mLoop);
  g.Click(loop.MW(), loop.MH());
  EXPECT_TRUE(env.mLoop);
  ASSERT_TRUE(g.DrawDirty());
  EXPECT_NE(picture(sus), susOn);
  EXPECT_NE(picture(loop), loopOff);

  g.Click(loop.MW(), loop.MH());
  g.Click(sus.MW(), sus.MH());
  EXPECT_TRUE(env.mSustain);
  EXPECT_FALSE(env.mLoop);
  g.DrawDirty();
  EXPECT_EQ(picture(sus), susOn);
  EXPECT_EQ(picture(loop), loopOff);
}

TEST_F(EnvelopeEditorFixture, NodesScrolledOutOfTheGraphNeitherTakeNorMergeOnPresses)
{
  // Node 1 lies right of the graph, under the middle of the sustain button, where it is not drawn.
  const IRECT sus = editor->GetSustainRect();
  const float level = (G().B - sus.MH()) / G().H();
  const double ms = (sus.MW() - G().L) / editor->GetZoom();
  SetStages(env, {{0.f, level, static_cast<int>(ms * env.mSampleRate / 1000.0)},
                  {level, 1.f, 200},
                  {1.f, 0.5f, 200},
                  {0.5f, 0.f, 200}});
  editor->Update();
  ASSERT_GT(P(1).x, G().R);
  ASSERT_TRUE(IRECT(P(1).x - 5.f, P(1).y - 5.f, P(1).x + 5.f, P(1).y + 5.f).Contains(sus.MW(), sus.MH()));

  g.Click(sus.MW(), sus.MH());
  EXPECT_FALSE(env.mSustain);
  EXPECT_FALSE(editor->IsDraggingNode());

  g.MouseDown(sus.MW(), sus.MH(), kRight);
  g.MouseUp(sus.MW(), sus.MH(), kRight);
  EXPECT_EQ(env.NumStages(), 4);
  EXPECT_TRUE(env.mSustain);
}

TEST_F(EnvelopeEditorFixture, ReplacementWithFewerStagesDuringANodeDrag)
{
  std::vector<Stage> six(6, Stage{0.5f, 0.5f, 2205});
  SetStages(env, six);
  editor->Update();
  Fit();
  g.MouseDown(P(5).x, P(5).y, kLeft);
  g.MouseDrag(P(5).x - 3.f, P(5).y + 5.f, kLeft);
  ASSERT_TRUE(editor->IsDraggingNode());

  // A preset load replaces the envelope with two stages while the button is still down; its stage objects stay.
  SynthPresetEnvelope preset;
  preset.stages = {{0.0, 1.0, 10.0}, {1.0, 0.0, 100.0}};
  const EnvelopeStageParameter* stage0 = env.GetStage(0);
  model.SetEnvelopeParams(kEnvelopeOpA, preset);
  EXPECT_EQ(env.GetStage(0), stage0);

  // Dragged before anyone calls Update: nothing is read past the two stages.
  g.MouseDrag(P(1).x + 5.f, P(1).y - 5.f, kLeft);
  EXPECT_EQ(editor->GetSelectedNode(), -1);
  EXPECT_FALSE(editor->IsDraggingNode());
  EXPECT_EQ(env.GetStage(1)->mLength, 4410);
  EXPECT_EQ(env.GetStage(0)->mEndLevel, 1.f);
  g.MouseUp(P(1).x, P(1).y, kLeft);
  ExpectCoordsMatchEnvelope();

  // The same through Update, as the plug-in refreshes after a load.
  SetStages(env, six);
  editor->Update();
  g.MouseDown(P(6).x, P(6).y, kLeft);
  ASSERT_EQ(editor->GetSelectedNode(), 6);
  model.SetEnvelopeParams(kEnvelopeOpA, preset);
  editor->Update();
  Fit();
  EXPECT_EQ(editor->GetSelectedNode(), -1);
  EXPECT_FALSE(editor->IsDraggingNode());
  g.MouseDrag(P(2).x - 50.f, P(2).y - 20.f, kLeft);
  g.MouseUp(P(2).x, P(2).y, kLeft);
  EXPECT_EQ(env.GetStage(1)->mLength, 4410);
  ExpectCoordsMatchEnvelope();
  g.DrawAll();

  // Drawn before anyone calls Update: the draw catches up with the shorter envelope.
  SetStages(env, six);
  editor->Update();
  g.Click(P(6).x, P(6).y, kLeft);
  model.SetEnvelopeParams(kEnvelopeOpA, preset);
  g.DrawAll();
  EXPECT_EQ(editor->GetSelectedNode(), -1);
  ExpectCoordsMatchEnvelope();

  // A selection that still exists survives the replacement.
  g.Click(P(1).x, P(1).y, kLeft);
  model.SetEnvelopeParams(kEnvelopeOpA, preset);
  editor->Update();
  EXPECT_EQ(editor->GetSelectedNode(), 1);
}

TEST_F(EnvelopeEditorFixture, EditsWaitForTheModelLock)
{
  // Each edit runs on a second thread while a third holds the model lock; while it is held the envelope must not
  // change, and the edit must finish only after it was released.
  struct Edit
  {
    const char* what;
    std::function<void()> run;
  };
  const EnvCoord n1 = P(1);
  const IRECT sus = editor->GetSustainRect();
  const std::vector<Edit> edits = {
    {"node drag", [&] { g.MouseDown(n1.x, n1.y, kLeft); g.MouseDrag(n1.x + 10.f, n1.y + 30.f, kLeft); }},
    {"sustain", [&] { g.Click(sus.MW(), sus.MH()); }},
    {"split", [&] { g.Click(P(1).x + 30.f, G().MH(), kRight); }},
  };
  for (const Edit& e : edits)
  {
    g.MouseUp(0, 0);
    const float level = env.GetStage(0)->mEndLevel;
    const int length = env.GetStage(0)->mLength;
    const bool sustain = env.mSustain;
    const int stages = env.NumStages();
    std::atomic<bool> locked{false}, released{false}, editDoneAfterRelease{false}, unchangedWhileLocked{false};
    std::thread holder([&] {
      std::lock_guard<std::recursive_mutex> lock(model.mMutex);
      locked = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      unchangedWhileLocked = env.GetStage(0)->mEndLevel == level && env.GetStage(0)->mLength == length &&
                             env.mSustain == sustain && env.NumStages() == stages;
      released = true;
    });
    while (!locked)
      std::this_thread::yield();
    std::thread worker([&] {
      e.run();
      editDoneAfterRelease = released.load();
    });
    holder.join();
    worker.join();
    EXPECT_TRUE(unchangedWhileLocked) << e.what;
    EXPECT_TRUE(editDoneAfterRelease) << e.what;
  }
  EXPECT_EQ(env.NumStages(), 4); // the split did happen
}

TEST_F(EnvelopeEditorFixture, WheelDuringANodeDragZoomsAndLeavesTheNode)
{
  const EnvCoord n1 = P(1);
  g.MouseDown(n1.x, n1.y, kLeft);
  g.MouseDrag(n1.x, n1.y + 20.f, kLeft);
  const float level = env.GetStage(0)->mEndLevel;
  const int length = env.GetStage(0)->mLength;
  const float zoom = editor->GetZoom();

  g.Wheel(n1.x, n1.y + 20.f, 2.f);
  EXPECT_NEAR(editor->GetZoom(), zoom + 0.05f, 1e-6f);
  EXPECT_EQ(env.GetStage(0)->mEndLevel, level);
  EXPECT_EQ(env.GetStage(0)->mLength, length);
  ExpectCoordsMatchEnvelope();

  // The drag goes on where it was.
  EXPECT_TRUE(editor->IsDraggingNode());
  EXPECT_FALSE(editor->IsDraggingGraph());
  g.MouseDrag(n1.x, n1.y + 30.f, kLeft);
  EXPECT_LT(env.GetStage(0)->mEndLevel, level);
  g.MouseUp(n1.x, n1.y + 30.f, kLeft);

  // Without a drag: one notch is 0.025, down zooms out.
  g.Wheel(G().MW(), G().MH(), -1.f);
  EXPECT_NEAR(editor->GetZoom(), zoom + 0.025f, 1e-6f);
}

TEST_F(EnvelopeEditorFixture, ALostCaptureEndsTheNodeDrag)
{
  // Each way of losing the pointer while a node is held: later moves reach no node, the envelope stays.
  struct Case
  {
    const char* what;
    std::function<void()> lose;
  };
  IPopupMenu menu;
  menu.AddItem("Item");
  const std::vector<Case> cases = {
    {"hidden", [&] { editor->Hide(true); editor->Hide(false); }},
    {"a menu opened", [&] { g.CreatePopupMenu(*editor, menu, IRECT()); g.DismissMenu(); }},
    {"released elsewhere", [&] { g.ReleaseMouseCapture(); }},
  };
  for (const Case& c : cases)
  {
    const EnvCoord n1 = P(1);
    g.MouseDown(n1.x, n1.y, kLeft);
    ASSERT_TRUE(editor->IsDraggingNode()) << c.what;
    c.lose();
    EXPECT_FALSE(editor->IsDraggingNode()) << c.what;
    EXPECT_FALSE(editor->IsDraggingGraph()) << c.what;
    const float level = env.GetStage(0)->mEndLevel;
    editor->OnMouseDrag(n1.x, n1.y + 30.f, 0.f, 30.f, kLeft); // a stray move delivered anyway
    EXPECT_EQ(env.GetStage(0)->mEndLevel, level) << c.what;
    EXPECT_EQ(editor->GetZoom(), 0.2f) << c.what;
  }
}

TEST_F(EnvelopeEditorFixture, FitAndGridSurviveDegenerateEnvelopes)
{
  struct Case
  {
    const char* what;
    std::function<void(EnvelopeParameter&)> make;
  } cases[] = {
    {"no stages", [](EnvelopeParameter& e) { e.mStages->Empty(true); }},
    {"sample rate NaN", [](EnvelopeParameter& e) { e.mSampleRate = std::numeric_limits<float>::quiet_NaN(); }},
    {"sample rate 0", [](EnvelopeParameter& e) { e.mSampleRate = 0.f; }},
    {"sixteen giant stages", [](EnvelopeParameter& e) {
       SetStages(e, std::vector<Stage>(16, Stage{0.f, 1.f, 2000000000}));
     }},
    {"one sample", [](EnvelopeParameter& e) { SetStages(e, {{0.f, 1.f, 1}}); }},
  };
  for (const Case& c : cases)
  {
    EnvelopeParameter e;
    c.make(e);
    IVMultistageEnvelopeControl* ed = Make(IRECT(20, 10, 483, 128), e);
    const IRECT gr = ed->GetGraphRect();
    ed->OnMouseDblClick(gr.L + 1.f, gr.T + 1.f, IMouseMod());
    EXPECT_TRUE(std::isfinite(ed->GetZoom()) && ed->GetZoom() > 0.f) << c.what;
    for (const EnvCoord& p : ed->GetCoords())
      EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << c.what;
    if (ed->GetCoords().size() >= 2)
    {
      EXPECT_NEAR(ed->GetCoords().back().x, gr.L + 0.95f * gr.W(), 0.5f) << c.what;
    }
    g.DrawAll(); // grid loops end, nothing is indexed out of range
    ed->OnMouseWheel(gr.MW(), gr.MH(), IMouseMod(), 1.f);
    g.DrawAll();
    g.RemoveAllControls();
  }
}

TEST_F(EnvelopeEditorFixture, FillDropsToTheBottomAtTheLastPoint)
{
  // Ends at half level inside the graph: the area under the last stage is filled up to the last point and no
  // further.
  SetStages(env, {{0.f, 1.f, 441}, {1.f, 1.f, 44100}, {1.f, 0.5f, 8820}});
  editor->Update();
  g.DrawAll();
  const EnvCoord last = P(3);
  ASSERT_LT(last.x + 20.f, G().R);
  EXPECT_TRUE(Tinted(last.x - 4.f, G().B - 3.f));
  EXPECT_TRUE(Tinted(last.x - 4.f, last.y + 10.f));
  EXPECT_FALSE(Tinted(last.x + 7.f, G().B - 3.f));
  EXPECT_FALSE(Tinted(last.x + 7.f, last.y + 10.f));

  // Cut at the right edge: filled down to the graph's corner.
  DragGraph(0.f, -200.f);
  g.DrawAll();
  ASSERT_GT(P(3).x, G().R);
  EXPECT_TRUE(Tinted(G().R - 3.f, G().B - 3.f));
}

TEST_F(EnvelopeEditorFixture, PicturesAtOneAndTwoTimes)
{
  // Sustain and loop on with node 2 selected: dotted sustain and loop paths, the read-out, the fill.
  SetStages(env, {{0.f, 1.f, 441}, {1.f, 0.6f, 8820}, {0.6f, 0.35f, 13230}, {0.35f, 0.f, 22050}});
  env.mLoop = true;
  env.mSustainIndex = 3;
  for (float scale : {1.f, 2.f})
  {
    IEditorDelegate d{0};
    IGraphicsHeadless gs{d, 500, 140, 60, scale};
    gs.LoadFont("Roboto-Regular", (std::string(NORVO_TEST_RESOURCE_DIR) + "/Roboto-Regular.ttf").c_str());
    std::vector<ISVG> sus = {gs.LoadSVG(Picture("button_sus_off_yellow_26x14.svg").c_str()),
                             gs.LoadSVG(Picture("button_sus_on_yellow_26x14.svg").c_str())};
    std::vector<ISVG> loop = {gs.LoadSVG(Picture("button_loop_off_yellow_26x14.svg").c_str()),
                              gs.LoadSVG(Picture("button_loop_on_yellow_26x14.svg").c_str())};
    const IColor yellow(255, 255, 214, 82);
    auto* ed = new IVMultistageEnvelopeControl(IRECT(20, 10, 483, 128), &env, model.mMutex, sus, loop, yellow,
                                               yellow);
    gs.AttachControl(ed);
    ed->OnMouseDblClick(ed->GetGraphRect().L + 1.f, ed->GetGraphRect().T + 1.f, IMouseMod());
    gs.OnMouseDown(ed->GetCoords()[2].x, ed->GetCoords()[2].y, kLeft);
    gs.OnMouseUp(ed->GetCoords()[2].x, ed->GetCoords()[2].y, kLeft);
    gs.DrawAll();
    const std::string name = scale == 1.f ? "envelope_editor_1x.png" : "envelope_editor_2x.png";
    EXPECT_TRUE(gs.WritePNG((std::string(NORVO_TEST_OUTPUT_DIR) + "/" + name).c_str()));
    EXPECT_EQ(gs.ImageWidth(), static_cast<int>(500 * scale));
  }
}
