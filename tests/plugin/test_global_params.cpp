/*
 * Exercises the shared synth model through its own calls and public fields: FM routing, sound
 * reset and envelope editing. The routing tests set an algorithm, then compare the whole 4 by 4
 * matrix and the four output gains with a table of expected routes and carriers. The envelope
 * tests address envelopes by index and check stage counts, lengths and object identity after a
 * copy, a preset load or a swap. Each test builds a model of its own, so no state passes from one
 * to the next.
 */
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "model/GlobalParams.h"

namespace
{
// Operator indices serve as matrix rows and columns and as positions in mOp and mOpOutput.
constexpr int A = 0, B = 1, C = 2, D = 3;

// The matrix is stored flat with the source as the major index, so D>C is entry 4 * 3 + 2 = 14.
float Depth(const GlobalParams& g, int source, int target)
{
  return g.mFmRouting[4 * source + target][GlobalParams::kRoutingDepthIdx];
}

struct AlgorithmCase
{
  int algorithm;
  std::set<std::pair<int, int>> routes; // (source, target), besides D>D
  std::set<int> carriers;
};

// Position equals algorithm number, and other tests rely on kCases[0] being algorithm 0, so the
// order must stay. In algorithm 4, for example, B feeds A and D feeds C, which leaves A and C as
// carriers.
const std::vector<AlgorithmCase> kCases = {
  {0, {{B, A}, {C, B}, {D, C}}, {A}},
  {1, {{B, A}, {C, B}, {D, B}}, {A}},
  {2, {{B, A}, {C, B}, {D, A}}, {A}},
  {3, {{B, A}, {C, A}, {D, C}}, {A}},
  {4, {{B, A}, {D, C}}, {A, C}},
  {5, {{D, A}, {D, B}, {D, C}}, {A, B, C}},
  {6, {{D, C}}, {A, B, C}},
  {7, {{B, A}, {C, A}, {D, B}, {D, C}}, {A}},
  {8, {{B, A}, {C, A}, {D, A}}, {A}},
  {9, {{B, A}, {D, B}}, {A, C}},
  {10, {{B, A}, {C, B}}, {A, D}},
  {11, {{C, A}, {C, B}, {D, C}}, {A, B}},
  {12, {{C, A}, {D, A}}, {A, B}},
  {13, {{B, A}, {C, A}}, {A, D}},
  {14, {{D, B}, {D, C}}, {A, B, C}},
  {15, {}, {A, B, C, D}},
};

// Expects positive polarities throughout, so it fits models whose operators are not inverted. The
// exact float comparisons hold because 16384, 3000 and 0.125 have exact binary forms.
void ExpectRouting(const GlobalParams& g, const AlgorithmCase& c)
{
  for (int s = 0; s < 4; ++s)
  {
    for (int t = 0; t < 4; ++t)
    {
      // Pairs missing from the set must read zero, which catches a route left behind by the
      // previous algorithm.
      float expected = c.routes.count({s, t}) ? 16384.f : 0.f;
      // D feeds itself in all sixteen algorithms, even in 15, whose route set is empty.
      if (s == D && t == D)
        expected = 3000.f;
      EXPECT_EQ(Depth(g, s, t), expected) << "algorithm " << c.algorithm << " row " << s << ">" << t;
      EXPECT_EQ(g.mFmRouting[4 * s + t][0], 0.f);
      EXPECT_EQ(g.mFmRouting[4 * s + t][1], 0.f);
      EXPECT_EQ(g.mFmRouting[4 * s + t][3], 1.f);
    }
  }
  for (int op = 0; op < 4; ++op)
  {
    const bool carrier = c.carriers.count(op) > 0;
    EXPECT_EQ(g.mOpOutput[op].mGain, carrier ? 0.125f : 0.f) << "algorithm " << c.algorithm << " op " << op;
    EXPECT_EQ(g.IsCarrier(op), carrier);
  }
}
} // namespace

TEST(GlobalParams, DefaultModelPlaysOperatorAAlone)
{
  GlobalParams g;
  EXPECT_EQ(g.mAlgorithm, 0);
  EXPECT_EQ(g.mSampleRate, 44100.f);
  EXPECT_EQ(g.mOp[A].mLevel, 1.f);
  for (int op = B; op <= D; ++op)
    EXPECT_EQ(g.mOp[op].mLevel, 0.f);
  // No SetAlgorithm call comes first, so construction itself must have filled the matrix and the
  // gains.
  ExpectRouting(g, kCases[0]);
  EXPECT_EQ(g.mFilterCutoff, 18000.);
  EXPECT_EQ(g.mFMAmount, 0.);
  EXPECT_TRUE(g.mLfo[0].mSync);
  EXPECT_FALSE(g.mLfo[1].mFreeRun);
  EXPECT_EQ(g.mOp[C].mDisplayPoints, 408);
}

TEST(GlobalParams, SixteenRoutingsAndCarrierTables)
{
  GlobalParams g;
  for (const AlgorithmCase& c : kCases)
  {
    std::lock_guard<std::recursive_mutex> lock(g.mMutex);
    g.SetAlgorithm(c.algorithm);
    EXPECT_EQ(g.mAlgorithm, c.algorithm);
    ExpectRouting(g, c);
    for (int op = 0; op < 4; ++op)
      EXPECT_EQ(g.mAlgorithmCarriers[c.algorithm][op], c.carriers.count(op) > 0);
  }
}

TEST(GlobalParams, OutOfRangeAlgorithmIsStoredButRoutedAsAlgorithmZero)
{
  GlobalParams g;
  for (int a : {-1, 16, 1000, -1000})
  {
    // Going through algorithm 5 first replaces the matrix; otherwise a call that changed nothing
    // would still show algorithm 0 from construction or the previous pass.
    g.SetAlgorithm(5);
    g.SetAlgorithm(a);
    EXPECT_EQ(g.mAlgorithm, a);
    EXPECT_EQ(g.GetAlgorithmRow(), 0);
    ExpectRouting(g, kCases[0]);
  }
}

TEST(GlobalParams, PolaritiesSignDepthsAndGains)
{
  GlobalParams g;
  // Polarities are set before SetAlgorithm because the call works them into the depths and gains.
  g.mOpOutput[B].mPolarity = -1.f;
  g.mOpOutput[D].mPolarity = -1.f;
  g.SetAlgorithm(0);
  EXPECT_EQ(Depth(g, B, A), -16384.f);
  // The sign follows the source, not the target: C>B stays positive although B is inverted.
  EXPECT_EQ(Depth(g, C, B), 16384.f);
  EXPECT_EQ(Depth(g, D, C), -16384.f);
  EXPECT_EQ(Depth(g, D, D), -3000.f);

  // Algorithm 15 makes all four operators carriers, so an inverted one shows as 0.125 * -1 in its
  // gain.
  g.SetAlgorithm(15);
  EXPECT_EQ(g.mOpOutput[D].mGain, -0.125f);
  EXPECT_EQ(g.mOpOutput[B].mGain, -0.125f);
  EXPECT_EQ(g.mOpOutput[C].mGain, 0.125f);
}

TEST(GlobalParams, InitSoundResetsTheSoundButKeepsPolaritiesAndGlobalSwitches)
{
  GlobalParams g;
  g.mOpOutput[C].mPolarity = -1.f;
  g.mOp[B].mLevel = 0.7f;
  g.mOp[A].mRatio = 3.f;
  g.mFilterCutoff = 500.;
  g.mMonophonic = true;
  g.mVintageDAC = true;
  g.mTranspose = 7;
  g.mReverbOn = true;
  g.mLfo[1].mSync = false;
  // Stage counts of 7 and 5 differ from the default 3, so the reset is visible in both an operator
  // and a modulation envelope.
  g.mOp[A].mEnvelope.InitStages(7);
  g.mModEnv[1].InitStages(5);
  g.SetAlgorithm(15);

  g.InitSound();
  EXPECT_EQ(g.mOpOutput[C].mPolarity, -1.f);
  EXPECT_EQ(g.mOp[B].mLevel, 0.f);
  EXPECT_EQ(g.mOp[A].mLevel, 1.f);
  EXPECT_EQ(g.mOp[A].mRatio, 1.f);
  EXPECT_EQ(g.mFilterCutoff, 18000.);
  EXPECT_FALSE(g.mMonophonic);
  EXPECT_FALSE(g.mVintageDAC);
  EXPECT_TRUE(g.mLfo[1].mSync);
  EXPECT_EQ(g.mTranspose, 7);
  EXPECT_TRUE(g.mReverbOn);
  EXPECT_EQ(g.mAlgorithm, 0);
  EXPECT_EQ(g.mOp[A].mEnvelope.NumStages(), 3);
  EXPECT_EQ(g.mModEnv[1].NumStages(), 3);
  // Algorithm 0 with C inverted: C>B is negative.
  EXPECT_EQ(Depth(g, C, B), -16384.f);
}

TEST(GlobalParams, EnvelopeSelection)
{
  GlobalParams g;
  EXPECT_EQ(g.GetEnvelope(kEnvelopeOpC), &g.mOp[C].mEnvelope);
  EXPECT_EQ(g.GetEnvelope(kEnvelopeMod2), &g.mModEnv[1]);
  // Indices just outside the six envelopes give null, not a pointer beyond the arrays.
  EXPECT_EQ(g.GetEnvelope(-1), nullptr);
  EXPECT_EQ(g.GetEnvelope(6), nullptr);
}

TEST(GlobalParams, CopyToEnvelopesMakesIndependentCopiesAndSkipsBadEntries)
{
  GlobalParams g;
  // Splitting turns the default three stages into four and ends the first one at 0.5, which marks
  // the copies made below.
  g.mOp[A].mEnvelope.SplitStage(0, 0.5f, 1.f);
  g.mOp[A].mEnvelope.mLoop = true;
  g.mModEnv[0].InitStages(6);

  // The invalid targets 9 and -1 stand among valid ones: a bad entry must be skipped without
  // ending the loop, or the second modulation envelope would keep three stages.
  g.CopyToEnvelopes(kEnvelopeOpA, {kEnvelopeOpB, static_cast<Envelope>(9), kEnvelopeMod2, static_cast<Envelope>(-1)});
  EXPECT_EQ(g.mOp[B].mEnvelope.NumStages(), 4);
  EXPECT_TRUE(g.mOp[B].mEnvelope.mLoop);
  EXPECT_EQ(g.mModEnv[1].NumStages(), 4);
  EXPECT_EQ(g.mModEnv[0].NumStages(), 6);
  EXPECT_NE(g.mOp[B].mEnvelope.GetStage(0), g.mOp[A].mEnvelope.GetStage(0));
  g.mOp[A].mEnvelope.GetStage(0)->mEndLevel = 0.25f;
  EXPECT_EQ(g.mOp[B].mEnvelope.GetStage(0)->mEndLevel, 0.5f);

  g.CopyToEnvelopes(static_cast<Envelope>(7), {kEnvelopeOpC});
  EXPECT_EQ(g.mOp[C].mEnvelope.NumStages(), 3);

  // A list naming the source itself keeps the source whole.
  g.CopyToEnvelopes(kEnvelopeMod1, {kEnvelopeMod1, kEnvelopeOpD});
  EXPECT_EQ(g.mModEnv[0].NumStages(), 6);
  EXPECT_EQ(g.mOp[D].mEnvelope.NumStages(), 6);
}

TEST(GlobalParams, SetEnvelopeParamsBuildsAtTheModelRate)
{
  GlobalParams g;
  // The rate must be set before the preset is applied, since stage times become sample counts
  // then: 10 ms at 48000 Hz is 480 samples, while the default 44100 Hz would give 441.
  g.mSampleRate = 48000.f;
  SynthPresetEnvelope preset;
  preset.sustain = false;
  preset.loop = true;
  preset.sustainIndex = 1;
  preset.stages = {{0.0, 1.0, 10.0}, {1.0, 0.0, 100.0}};
  g.SetEnvelopeParams(kEnvelopeMod1, preset);
  const EnvelopeParameter& e = g.mModEnv[0];
  ASSERT_EQ(e.NumStages(), 2);
  EXPECT_EQ(e.GetStage(0)->mLength, 480);
  EXPECT_EQ(e.GetStage(1)->mLength, 4800);
  EXPECT_EQ(e.mSampleRate, 48000.f);
  EXPECT_FALSE(e.mSustain);
  EXPECT_TRUE(e.mLoop);

  g.SetEnvelopeParams(static_cast<Envelope>(6), preset); // ignored
  EXPECT_EQ(g.mOp[A].mEnvelope.NumStages(), 3);
}

TEST(GlobalParams, ReplacingAnEnvelopeKeepsItsStageObjects)
{
  GlobalParams g;
  EnvelopeParameter& target = g.mOp[C].mEnvelope;
  // These pointers must stay valid while the envelope shrinks from three stages to two and then
  // grows to five, so stages in common are overwritten in place.
  const EnvelopeStageParameter* stage0 = target.GetStage(0);
  const EnvelopeStageParameter* stage1 = target.GetStage(1);

  SynthPresetEnvelope preset;
  preset.stages = {{0.0, 0.5, 10.0}, {0.5, 0.0, 100.0}};
  g.SetEnvelopeParams(kEnvelopeOpC, preset);
  ASSERT_EQ(target.NumStages(), 2);
  EXPECT_EQ(target.GetStage(0), stage0);
  EXPECT_EQ(target.GetStage(1), stage1);
  EXPECT_EQ(target.GetStage(0)->mEndLevel, 0.5f);

  g.mModEnv[0].InitStages(5);
  g.CopyToEnvelopes(kEnvelopeMod1, {kEnvelopeOpC});
  ASSERT_EQ(target.NumStages(), 5);
  EXPECT_EQ(target.GetStage(0), stage0);
  EXPECT_EQ(target.GetStage(1), stage1);
  EXPECT_NE(target.GetStage(4), g.mModEnv[0].GetStage(4));
}

TEST(GlobalParams, SwapEnvelopesExchangesAllSix)
{
  GlobalParams g;
  EnvelopeParameter incoming[kNumEnvelopes];
  // Counts from 1 to 6 tie each envelope to its slot, and the default count of 3 coming back in
  // the array shows an exchange, not a copy.
  for (int e = 0; e < kNumEnvelopes; ++e)
    incoming[e].InitStages(e + 1);
  g.SwapEnvelopes(incoming);
  for (int e = 0; e < kNumEnvelopes; ++e)
  {
    EXPECT_EQ(g.GetEnvelope(e)->NumStages(), e + 1);
    EXPECT_EQ(incoming[e].NumStages(), 3);
  }
}
