/*
 * Drives the modulation matrix by hand: a test writes source values straight into mSources,
 * configures slots through the setters, calls ProcessTargets and reads the sums back. Most
 * destinations land in the matrix's mTargets, while phase offsets land in the operators of the
 * GlobalParams it was built with. Slot edits take effect at the next ProcessTargets call, so every
 * check follows one. Two tests set the mRoutesInUse flag themselves to imitate a second thread,
 * and must clear it before new sums can appear.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "dsp/ModMatrix.h"

namespace
{
using Matrix = ModMatrix<float>;

class ModMatrixTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // A slot's source number is one higher than its index here, since 0 means no source.
    // kNumSources must not exceed the eight values listed below.
    for (int s = 0; s < Matrix::kNumSources; ++s)
      mMatrix.mSources[s] = kSourceValues[s];
  }

  // Distinct source values so that a wrong source shows.
  static constexpr float kSourceValues[8] = {0.9f, 0.3f, -0.7f, 0.45f, 1.f, 0.6f, 0.2f, 0.8f};

  float Phase(int op) const { return mParams.mOp[op].mPhaseMod; }

  // Declared before mMatrix, which takes its address: members are built in this order and
  // destroyed in reverse, so the pointer stays valid throughout.
  GlobalParams mParams;
  Matrix mMatrix{&mParams};
};

// Where destination d lands: an accumulator index, or -1 - op for a phase offset.
int TargetOf(int d)
{
  // Operator A's phase gives -1 and operator D's gives -4, so a phase result can't be mistaken for
  // an accumulator index.
  if (d >= kModDstOpAPhase && d <= kModDstOpDPhase)
    return -1 - (d - kModDstOpAPhase);
  // Indexed by destination number, so the order must follow the kModDst values. The four zeros
  // only fill the phase positions, which have already returned above; -99 matches neither an
  // accumulator nor an operator.
  const int table[18] = {-99,
                         kTargetOpALevel,  kTargetOpBLevel, kTargetOpCLevel, kTargetOpDLevel, 0, 0, 0, 0,
                         kTargetOpDFeedback, kTargetFMAmount, kTargetCutoff, kTargetResonance,
                         kTargetGlobalPitch, kTargetOpAPitch, kTargetOpBPitch, kTargetOpCPitch, kTargetOpDPitch};
  return table[d];
}
} // namespace

TEST_F(ModMatrixTest, EverySourceReachesEveryDestinationWithItsScaling)
{
  for (int s = 1; s <= 8; ++s)
  {
    for (int d = 1; d <= 17; ++d)
    {
      SCOPED_TRACE(testing::Message() << "source " << s << " destination " << d);
      // Slot 3 is reused for all 136 pairs, so each pass also proves that the previous route has
      // gone.
      mMatrix.SetSlotSource(3, s);
      mMatrix.SetSlotDestination(3, d);
      mMatrix.SetSlotAmount(3, -40.0);
      mMatrix.ProcessTargets();
      const float amount = static_cast<float>(-40.0) * 0.01f; // percent as the setter stores it
      const float term = kSourceValues[s - 1] * amount;
      // The comparisons are exact, so the factors must be multiplied in this order to round alike.
      // Source 1 (0.9) at -40 percent gives about -0.36 plain, -4.32 for a pitch and 542505.6 for
      // a phase.
      float expected;
      if (d >= kModDstOpAPhase && d <= kModDstOpDPhase)
        expected = term * -1506960.f;
      else if (d >= kModDstGlobalPitch)
        expected = (kSourceValues[s - 1] * 12.f) * amount;
      else
        expected = term;
      const int where = TargetOf(d);
      for (int t = 0; t < kNumModTargets; ++t)
        ASSERT_EQ(mMatrix.mTargets[t], t == where ? expected : 0.f) << "target " << t;
      for (int op = 0; op < 4; ++op)
        ASSERT_EQ(Phase(op), where == -1 - op ? expected : 0.f) << "phase " << op;
    }
  }
}

TEST_F(ModMatrixTest, RoutingCases)
{
  // The same source twice into one destination: only the lower slot counts.
  mMatrix.SetSlotSource(0, kModSrcLfo1);
  mMatrix.SetSlotDestination(0, kModDstCutoff);
  mMatrix.SetSlotAmount(0, 50.0);
  mMatrix.SetSlotSource(1, kModSrcLfo1);
  mMatrix.SetSlotDestination(1, kModDstCutoff);
  mMatrix.SetSlotAmount(1, 100.0);
  mMatrix.mSources[2] = 0.8f;
  mMatrix.ProcessTargets();
  // Gives 0.4; counting both slots would give 1.2.
  EXPECT_FLOAT_EQ(mMatrix.mTargets[kTargetCutoff], 0.8f * 0.5f);

  // Two sources into one destination add.
  mMatrix.SetSlotSource(1, kModSrcLfo2);
  // Slot 1 keeps its destination and its 100 percent, so the sum becomes 0.4 - 0.25 = 0.15.
  mMatrix.mSources[3] = -0.25f;
  mMatrix.ProcessTargets();
  EXPECT_FLOAT_EQ(mMatrix.mTargets[kTargetCutoff], 0.8f * 0.5f + -0.25f * 1.f);

  // An amount change counts at the next sum, without a rebuild.
  mMatrix.mSlots[0].mAmount = 0.1f;
  mMatrix.ProcessTargets();
  EXPECT_FLOAT_EQ(mMatrix.mTargets[kTargetCutoff], 0.8f * 0.1f - 0.25f);
}

TEST_F(ModMatrixTest, WheelToPitchAndEnvelopeToPhase)
{
  mMatrix.SetSlotSource(5, kModSrcModWheel);
  mMatrix.SetSlotDestination(5, kModDstGlobalPitch);
  mMatrix.SetSlotAmount(5, 100.0);
  mMatrix.mSources[4] = 1.f;
  mMatrix.ProcessTargets();
  EXPECT_FLOAT_EQ(mMatrix.mTargets[kTargetGlobalPitch], 12.f);
  mMatrix.SetSlotAmount(5, -100.0);
  mMatrix.ProcessTargets();
  EXPECT_FLOAT_EQ(mMatrix.mTargets[kTargetGlobalPitch], -12.f);

  mMatrix.SetSlotSource(6, kModSrcModEnv1);
  mMatrix.SetSlotDestination(6, kModDstOpBPhase);
  mMatrix.SetSlotAmount(6, 1.0);
  mMatrix.mSources[0] = 1.f;
  mMatrix.ProcessTargets();
  // One percent of the full phase scale; the tolerance absorbs float rounding at this magnitude.
  EXPECT_NEAR(Phase(1), -15069.6f, 0.01f);
  EXPECT_EQ(mMatrix.mPhaseTargets[1], Phase(1));
}

TEST_F(ModMatrixTest, EmptyAndOutOfRangeSlotsAddNothing)
{
  mMatrix.ProcessTargets();
  for (float t : mMatrix.mTargets)
    EXPECT_EQ(t, 0.f);
  for (int op = 0; op < 4; ++op)
    EXPECT_EQ(Phase(op), 0.f);

  // Source or destination "-" and values outside 1..8 / 1..17 route nothing.
  const std::pair<int, int> cases[] = {{0, kModDstCutoff}, {kModSrcLfo1, 0}, {9, kModDstCutoff}, {-1, kModDstCutoff},
                                       {kModSrcLfo1, 18},  {kModSrcLfo1, -3}, {1000, 1000}};
  int slot = 0;
  for (auto [source, destination] : cases)
  {
    mMatrix.SetSlotSource(slot % 8, source);
    mMatrix.SetSlotDestination(slot % 8, destination);
    // Full amount with nonzero sources, so a wrongly accepted route would show in the sums.
    mMatrix.SetSlotAmount(slot % 8, 100.0);
    ++slot;
  }
  // Slot indices outside 0..7 are ignored.
  mMatrix.SetSlotSource(8, kModSrcLfo1);
  mMatrix.SetSlotDestination(-1, kModDstCutoff);
  mMatrix.SetSlotAmount(8, 100.0);
  mMatrix.ProcessTargets();
  for (float t : mMatrix.mTargets)
    EXPECT_EQ(t, 0.f);
  for (int op = 0; op < 4; ++op)
    EXPECT_EQ(Phase(op), 0.f);
}

TEST_F(ModMatrixTest, SummingNeverWaitsForARebuildAndKeepsTheLastSums)
{
  mMatrix.SetSlotSource(0, kModSrcModEnv2);
  mMatrix.SetSlotDestination(0, kModDstOpCPhase);
  mMatrix.SetSlotAmount(0, 10.0);
  mMatrix.SetSlotSource(1, kModSrcModWheel);
  mMatrix.SetSlotDestination(1, kModDstFMAmount);
  mMatrix.SetSlotAmount(1, 50.0);
  mMatrix.ProcessTargets();
  const float fm = mMatrix.mTargets[kTargetFMAmount];
  const float phase = Phase(2);
  ASSERT_NE(fm, 0.f);

  // Another voice's sums in the shared phase fields, and a rebuild holding the routes.
  mParams.mOp[2].mPhaseMod = 123.f;
  mMatrix.mRoutesInUse = true;
  // A fresh sum would now give 0 for the FM amount, so an unchanged value proves that the summing
  // was skipped.
  mMatrix.mSources[4] = 0.f;
  mMatrix.ProcessTargets(); // returns at once with the previous sums
  EXPECT_EQ(mMatrix.mTargets[kTargetFMAmount], fm);
  // The 123 is overwritten even on the early return, because the phase fields are shared and must
  // hold this matrix's own last sums.
  EXPECT_EQ(Phase(2), phase);
  mMatrix.mRoutesInUse = false;
  mMatrix.ProcessTargets();
  EXPECT_EQ(mMatrix.mTargets[kTargetFMAmount], 0.f);
}

TEST_F(ModMatrixTest, ARoutingChangeNeverWaitsForTheLockAndLandsAtTheNextSum)
{
  mMatrix.SetSlotSource(0, kModSrcLfo1);
  mMatrix.SetSlotDestination(0, kModDstCutoff);
  mMatrix.SetSlotAmount(0, 50.0);
  mMatrix.ProcessTargets();
  // LFO 1 reads -0.7 from the fixture, so this is about -0.35.
  const float cutoff = mMatrix.mTargets[kTargetCutoff];
  ASSERT_NE(cutoff, 0.f);

  mMatrix.mRoutesInUse = true; // as while another thread reads or rebuilds them
  mMatrix.SetSlotDestination(0, kModDstResonance); // the routes are taken: returns at once
  mMatrix.SetSlotSource(1, kModSrcModWheel);
  mMatrix.SetSlotDestination(1, kModDstFMAmount);
  mMatrix.SetSlotAmount(1, 25.0);
  mMatrix.ProcessTargets(); // still taken: the last sums stay
  EXPECT_EQ(mMatrix.mTargets[kTargetCutoff], cutoff);
  mMatrix.mRoutesInUse = false;

  mMatrix.ProcessTargets();
  // The first sum after the flag clears picks up every edit made meanwhile: cutoff loses its
  // route, resonance takes over the same value, and the wheel adds 0.25 to the FM amount.
  EXPECT_EQ(mMatrix.mTargets[kTargetCutoff], 0.f);
  EXPECT_EQ(mMatrix.mTargets[kTargetResonance], cutoff);
  EXPECT_EQ(mMatrix.mTargets[kTargetFMAmount], kSourceValues[4] * 0.25f);
}

TEST_F(ModMatrixTest, OwnsTwoModulationEnvelopesAndTwoLfos)
{
  EXPECT_TRUE(mMatrix.mModEnv1.mSkipShortFirstStage);
  EXPECT_TRUE(mMatrix.mModEnv2.mSkipShortFirstStage);
  EXPECT_STREQ(mMatrix.mModEnv1.mName.Get(), "");
  EXPECT_TRUE(mMatrix.mModEnv1.IsIdle());
  // The LFOs point into the shared parameters instead of copying them, so the GlobalParams object
  // must outlive the matrix.
  EXPECT_EQ(mMatrix.mLfo1.mParams, &mParams.mLfo[0]);
  EXPECT_EQ(mMatrix.mLfo2.mParams, &mParams.mLfo[1]);
}
