/*
 * Checks the two-cycle picture that Waveform draws from a GlobalParams patch. Constructing a
 * Waveform already renders it and Update renders again, so the tests change mParams and then do
 * one or the other. Unless the patch is silent, the points come out scaled to a peak of 1. The
 * modulation carried from one render to the next sits in the operators of mParams, so it even
 * passes between Waveform objects. The fixture holds one oscillator instance for the whole suite
 * to keep the tables built, while the last test clears them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <mutex>

#include "dsp/WaveTableOsc.h"
#include "dsp/Waveform.h"
#include "model/GlobalParams.h"

namespace
{
// Two cycles over 408 points make 204 points a cycle and 51 a quarter cycle, so the first crest of
// a ratio 1 sine falls on point 51.
constexpr int kPoints = 408;

class WaveformTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { WaveTableOsc::AcquireInstance(); }
  static void TearDownTestSuite() { WaveTableOsc::ReleaseInstance(); }

  void SetAlgorithm(int algorithm)
  {
    std::lock_guard<std::recursive_mutex> lock(mParams.mMutex);
    mParams.SetAlgorithm(algorithm);
  }

  // Counts steps from below zero to zero or above. Point 0 has no predecessor, so a picture that
  // starts exactly at zero loses its first rise.
  int ZeroCrossingsUp(const Waveform& w)
  {
    int n = 0;
    for (int i = 1; i < w.GetNumPoints(); ++i)
      n += w.GetPoints()[i - 1] < 0.0 && w.GetPoints()[i] >= 0.0;
    return n;
  }

  GlobalParams mParams; // Init sound: operator A alone, a sine at ratio 1
};
} // namespace

TEST_F(WaveformTest, TwoCyclesOfASingleSineCarrier)
{
  Waveform w(&mParams, kPoints);
  ASSERT_EQ(w.GetNumPoints(), kPoints);
  for (int k = 0; k < 4; ++k)
  {
    EXPECT_EQ(mParams.mOp[k].mDisplayPoints, kPoints);
    // The step is 2 * 8192 / 408, about 40.16 table samples per point.
    EXPECT_FLOAT_EQ(mParams.mOp[k].mDisplayPhaseInc, 2.f * 8192.f / kPoints);
  }
  const double* p = w.GetPoints();
  EXPECT_EQ(p[0], 0.0);
  int argmax = 0;
  for (int i = 0; i < kPoints; ++i)
  {
    ASSERT_NEAR(p[i], std::sin(2.0 * M_PI * 2.0 * i / kPoints), 2e-3) << i;
    if (p[i] > p[argmax])
      argmax = i;
  }
  // Exact equality holds because the peak point is divided by itself.
  EXPECT_EQ(p[argmax], 1.0);
  EXPECT_NEAR(argmax, 51, 1);
}

TEST_F(WaveformTest, RatioAndOffsetSetTheCycleCount)
{
  struct Case
  {
    float ratio, offset;
    int cycles;
  };
  // An offset of 100 adds one cycle to the two of ratio 1, as much as raising the ratio by 0.5.
  const Case cases[] = {{0.5f, 0.f, 1}, {2.f, 0.f, 4}, {1.f, 100.f, 3}, {3.f, 0.f, 6}};
  for (const Case& c : cases)
  {
    mParams.mOp[0].mRatio = c.ratio;
    mParams.mOp[0].mOffset = c.offset;
    // Starting 100 table samples early puts the first rise inside the picture, where it can be
    // counted. At ratio 0.5 the step is about 20, so the rise comes at point 5.
    mParams.mOp[0].mPhase = 8092.f; // just below the rising zero crossing
    Waveform w(&mParams, kPoints);
    EXPECT_EQ(ZeroCrossingsUp(w), c.cycles) << c.ratio << " " << c.offset;
  }
}

TEST_F(WaveformTest, SilentAndFlatPatches)
{
  mParams.mOp[0].mLevel = 0.f;
  // The peak is zero here. Comparing with 0.0 also fails on NaN, so this covers the division by
  // the peak.
  Waveform silent(&mParams, kPoints);
  for (int i = 0; i < kPoints; ++i)
    ASSERT_EQ(silent.GetPoints()[i], 0.0);

  // Ratio 0, offset 0: every operator stays at its start phase.
  mParams.mOp[0].mLevel = 0.5f;
  mParams.mOp[0].mRatio = 0.f;
  mParams.mOp[0].mPhase = 2048.f; // a quarter cycle: the sine's top
  // The raw signal is a constant 0.5, which scaling brings to 1.0.
  Waveform flat(&mParams, kPoints);
  for (int i = 0; i < kPoints; ++i)
    ASSERT_EQ(flat.GetPoints()[i], 1.0);
}

TEST_F(WaveformTest, InvertedCarrierFlipsThePicture)
{
  Waveform plain(&mParams, kPoints);
  // A copy is needed because Update renders into the same object again.
  std::vector<double> before(plain.GetPoints(), plain.GetPoints() + kPoints);
  mParams.mOpOutput[0].mPolarity = -1.f;
  SetAlgorithm(0);
  plain.Update();
  for (int i = 0; i < kPoints; ++i)
    ASSERT_EQ(plain.GetPoints()[i], -before[i]);
}

TEST_F(WaveformTest, ModulatorsActOnlyThroughTheFmAmount)
{
  mParams.mOp[1].mLevel = 1.f;
  mParams.mOp[1].mRatio = 3.f;
  mParams.mOp[1].mWaveform = mParams.mOp[1].mWaveTableIdx = kWaveSaw;
  Waveform w(&mParams, kPoints);
  std::vector<double> noFm(w.GetPoints(), w.GetPoints() + kPoints);
  for (int i = 0; i < kPoints; ++i)
    ASSERT_NEAR(noFm[i], std::sin(2.0 * M_PI * 2.0 * i / kPoints), 2e-3);

  // With FM the picture changes, and the second render starts from the
  // modulation left by the first one's last point.
  mParams.mFMAmount = 0.3;
  Waveform fm(&mParams, kPoints);
  std::vector<double> first(fm.GetPoints(), fm.GetPoints() + kPoints);
  double diff = 0.0;
  for (int i = 0; i < kPoints; ++i)
    diff = std::max(diff, std::fabs(first[i] - noFm[i]));
  EXPECT_GT(diff, 0.1);
  // The constructor drew the first FM picture starting without modulation, hence its zero at point
  // 0. This second one starts with what that render left in mParams.
  fm.Update();
  EXPECT_EQ(first[0], 0.0);
  EXPECT_NE(fm.GetPoints()[0], first[0]);
  double peak = 0.0;
  for (int i = 0; i < kPoints; ++i)
    peak = std::max(peak, std::fabs(fm.GetPoints()[i]));
  EXPECT_EQ(peak, 1.0);
}

TEST_F(WaveformTest, AllFourCarriersWithFeedback)
{
  SetAlgorithm(15);
  for (int k = 0; k < 4; ++k)
  {
    mParams.mOp[k].mLevel = 1.f;
    mParams.mOp[k].mRatio = static_cast<float>(k + 1);
  }
  mParams.mFeedback = 1.0;
  mParams.mFMAmount = 1.0;
  Waveform w(&mParams, kPoints);
  double peak = 0.0;
  for (int i = 0; i < kPoints; ++i)
  {
    ASSERT_TRUE(std::isfinite(w.GetPoints()[i]));
    peak = std::max(peak, std::fabs(w.GetPoints()[i]));
  }
  EXPECT_EQ(peak, 1.0);
}

TEST_F(WaveformTest, CarriersOfSeveralAlgorithmsSumToTheirSines)
{
  // Without FM the picture is the carriers' sines at their ratios, summed
  // with the carrier gains and normalised; with FM it still repeats after
  // one cycle of ratio 1.
  for (int algorithm : {0, 4, 5, 11, 15})
  {
    SCOPED_TRACE(algorithm);
    SetAlgorithm(algorithm);
    const float levels[4] = {1.f, 0.5f, 0.8f, 0.3f};
    for (int k = 0; k < 4; ++k)
    {
      mParams.mOp[k].mLevel = levels[k];
      mParams.mOp[k].mRatio = static_cast<float>(k + 1);
    }
    mParams.mFMAmount = 0.0;
    for (auto& op : mParams.mOp) // the last render's modulation would shift point 0
      op.mDisplayModInput = 0.f;
    Waveform w(&mParams, kPoints);
    std::vector<double> expected(kPoints);
    double peak = 0.0;
    for (int i = 0; i < kPoints; ++i)
    {
      // Operator k has ratio k + 1 and so makes 2 * (k + 1) cycles. An operator that is not a
      // carrier has to drop out through its mGain.
      for (int k = 0; k < 4; ++k)
        expected[i] += mParams.mOpOutput[k].mGain * levels[k] * std::sin(2.0 * M_PI * (k + 1) * 2.0 * i / kPoints);
      peak = std::max(peak, std::fabs(expected[i]));
    }
    for (int i = 0; i < kPoints; ++i)
      ASSERT_NEAR(w.GetPoints()[i], expected[i] / peak, 3e-3) << i;

    mParams.mFMAmount = 0.4;
    w.Update();
    // The first update still starts from the state of the render without FM. The second starts
    // from a modulated one, as a repeating picture needs.
    w.Update();
    double top = 0.0;
    for (int i = 0; i < kPoints; ++i)
    {
      top = std::max(top, std::fabs(w.GetPoints()[i]));
      // Half the picture is one cycle of ratio 1, and whole-number ratios all repeat after it. The
      // first two points are left out because the carried-over modulation affects the start.
      if (i >= 2 && i + kPoints / 2 < kPoints)
      {
        ASSERT_NEAR(w.GetPoints()[i], w.GetPoints()[i + kPoints / 2], 2e-3) << i;
      }
    }
    EXPECT_EQ(top, 1.0);
  }
}

TEST_F(WaveformTest, BrokenSettingsAndEmptyPictures)
{
  Waveform none(&mParams, 0);
  EXPECT_EQ(none.GetNumPoints(), 0);
  EXPECT_EQ(none.GetPoints(), nullptr);
  // Updating an empty picture must do nothing, as there is no buffer to write to.
  none.Update();
  Waveform negative(&mParams, -5);
  EXPECT_EQ(negative.GetNumPoints(), 0);

  const float inf = std::numeric_limits<float>::infinity();
  mParams.mOp[0].mWaveform = mParams.mOp[0].mWaveTableIdx = 77;
  mParams.mOp[0].mPhase = 1e30f;
  mParams.mOp[1].mWaveTableIdx = -3;
  mParams.mOp[1].mLevel = 1.f;
  mParams.mOp[1].mPhase = -inf;
  mParams.mFMAmount = 1.0;
  Waveform w(&mParams, kPoints);
  // These steps are broken after construction because the constructor sets mDisplayPhaseInc
  // itself.
  mParams.mOp[0].mDisplayPhaseInc = std::numeric_limits<float>::quiet_NaN();
  mParams.mOp[2].mDisplayPhaseInc = 1e38f;
  w.Update();
  for (int i = 0; i < kPoints; ++i)
  {
    ASSERT_TRUE(std::isfinite(w.GetPoints()[i]));
    ASSERT_LE(std::fabs(w.GetPoints()[i]), 1.0);
  }
  // Bad steps must not stick in the oscillators either: a phase outside 0 to 8192 would index
  // beyond the table on a later render.
  for (const auto& osc : w.mOsc)
  {
    EXPECT_GE(osc.phase, 0.f);
    EXPECT_LT(osc.phase, 8192.f);
  }
}

TEST(WaveformWithoutTables, RendersSilence)
{
  WaveTableOsc::ClearWaveforms();
  GlobalParams params;
  Waveform w(&params, kPoints);
  for (int i = 0; i < kPoints; ++i)
    ASSERT_EQ(w.GetPoints()[i], 0.0);
}
