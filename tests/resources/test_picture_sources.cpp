// What the pictures are drawn from: the waveforms must be the synth's own tables and the diagrams its own routing,
// laid out so that every box, arrow and loop has room.

#include <gtest/gtest.h>

#include <cmath>

#include "AlgorithmLayout.h"
#include "WaveShapes.h"
#include "dsp/PerlinOsc.h"
#include "dsp/SimpleOsc.h"
#include "dsp/WaveTableOsc.h"
#include "model/GlobalParams.h"

using namespace norvo::svggen;

// Each family's drawn wave is compared sample by sample with band 0 of a table set built at 48
// kHz.
TEST(PictureShapes, OperatorWavesAreTheSynthsRichestBandAt48kHz)
{
  const WaveTableSet set(48000);
  // Must hold first: with a different number of harmonics the two waves would differ by more than
  // the tolerance for reasons unrelated to the drawing.
  ASSERT_EQ(set.HarmonicCount(0), kOperatorHarmonics);
  for (int family = 0; family < kNumOperatorWaves; ++family)
  {
    SCOPED_TRACE(family);
    const std::vector<double> drawn = OperatorWave(family);
    const float* table = set.Table(family, 0);
    ASSERT_EQ(drawn.size(), static_cast<size_t>(kOperatorTableSize));
    // Both assertions stop the test before the loop below indexes the vector or reads through the
    // pointer.
    ASSERT_NE(table, nullptr);
    // Keeping only the largest deviation gives one failure per family instead of one per sample.
    double worst = 0;
    for (int j = 0; j < kOperatorTableSize; ++j) worst = std::max(worst, std::fabs(drawn[j] - table[j]));
    EXPECT_LT(worst, 2e-5);
  }
  // An index past the last family or below zero must give an empty vector.
  EXPECT_TRUE(OperatorWave(15).empty());
  EXPECT_TRUE(OperatorWave(-1).empty());
}

TEST(PictureShapes, LfoShapesAreTheSynthsTables)
{
  // Runs before the first read of mWaveTables in the loop below.
  SimpleOsc::InitWaveforms();
  for (int shape = 0; shape < 4; ++shape)
  {
    const std::vector<double> drawn = LfoWave(shape);
    ASSERT_EQ(drawn.size(), static_cast<size_t>(SimpleOsc::kTableSize));
    for (int j = 0; j < SimpleOsc::kTableSize; ++j)
      ASSERT_NEAR(drawn[j], SimpleOsc::mWaveTables[shape][j], 1e-6) << shape << " " << j;
  }
  // The noise is drawn from the engine's table itself, so it cannot drift from what the LFO plays.
  const std::vector<double> noise = LfoWave(5);
  EXPECT_EQ(noise, std::vector<double>(PerlinOsc::mSamples, PerlinOsc::mSamples + PerlinOsc::kTableSize));
  // Shape 4 is checked for range only: -1 is allowed, 1 is not.
  for (double v : LfoWave(4)) EXPECT_TRUE(v >= -1.0 && v < 1.0);
  EXPECT_TRUE(LfoWave(6).empty());
}

TEST(PictureAlgorithms, RoutingsAreTheSynths)
{
  GlobalParams model;
  for (int a = 0; a < kNumAlgorithms; ++a)
  {
    SCOPED_TRACE(a);
    {
      // The lock covers just the change of algorithm and is released before the reads below.
      std::lock_guard<std::recursive_mutex> lock(model.mMutex);
      model.SetAlgorithm(a);
    }
    const Algorithm& alg = AlgorithmRouting(a);
    // A full matrix lets the comparison catch extra routes as well as missing ones.
    bool routed[4][4] = {};
    for (const Route& r : alg.routes) routed[r.source][r.target] = true;
    for (int s = 0; s < 4; ++s)
      for (int t = 0; t < 4; ++t)
      {
        if (s == 3 && t == 3) continue; // feedback, drawn in every diagram
        // Depths are stored row by row by source, so source 2 into target 1 is entry 4 * 2 + 1 =
        // 9; a nonzero depth counts as a route.
        EXPECT_EQ(routed[s][t], model.mFmRouting[4 * s + t][GlobalParams::kRoutingDepthIdx] != 0.f) << s << ">" << t;
      }
    for (int op = 0; op < 4; ++op) EXPECT_EQ(alg.carrier[op], model.mOpOutput[op].mGain != 0.f) << op;
  }
}

TEST(PictureAlgorithms, DiagramsStackModulatorsOverCarriersWithRoomForEveryBox)
{
  constexpr double W = 64, H = 70;
  const BoxMetrics m;
  for (int a = 0; a < kNumAlgorithms; ++a)
  {
    SCOPED_TRACE(a);
    const Algorithm& alg = AlgorithmRouting(a);
    const AlgorithmDiagram d = LayoutAlgorithm(a, W, H, m);
    for (int op = 0; op < 4; ++op)
    {
      const OperatorBox& b = d.boxes[op];
      EXPECT_EQ(b.row == 0, alg.carrier[op]) << "carriers, and only they, sit on the output row";
      EXPECT_GE(b.l, 1.0);
      EXPECT_LE(b.r, W - 1.0);
      EXPECT_EQ(b.l, std::round(b.l)) << "whole-pixel corners";
      EXPECT_GE(b.t, 1.0);
      EXPECT_LT(b.b, d.outputY);
      for (int other = op + 1; other < 4; ++other)
      {
        const OperatorBox& o = d.boxes[other];
        // A gap of 2 on one side is enough: a box ending at 20 clears a neighbour that starts at
        // 22.
        const bool apart = b.r + 2 <= o.l || o.r + 2 <= b.l || b.b + 2 <= o.t || o.b + 2 <= b.t;
        EXPECT_TRUE(apart) << op << " and " << other << " overlap";
      }
    }
    // Row 0 is the bottom row, so a higher number stands higher. The strict comparison also means
    // a self-route in the list would fail here.
    for (const Route& r : alg.routes)
      EXPECT_GT(d.boxes[r.source].row, d.boxes[r.target].row) << "modulators stand above what they modulate";
    const OperatorBox& dBox = d.boxes[3];
    EXPECT_LE(dBox.r + m.loopReach, W) << "the feedback loop fits beside D";
    EXPECT_GE(dBox.t - m.loopRise, 0.0) << "and above it";
    EXPECT_LE(d.outputY + 2.0, H);
  }
  // The plainest cases: a stack of four, and four carriers side by side.
  EXPECT_EQ(LayoutAlgorithm(0, W, H).numRows, 4);
  const AlgorithmDiagram flat = LayoutAlgorithm(15, W, H);
  EXPECT_EQ(flat.numRows, 1);
  for (int op = 1; op < 4; ++op) EXPECT_GT(flat.boxes[op].l, flat.boxes[op - 1].l);
}
