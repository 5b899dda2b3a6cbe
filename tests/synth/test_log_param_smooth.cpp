#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "LogParamSmooth.h"

using iplug::LogParamSmooth;

TEST(LogParamSmoothTest, FollowsTheOnePoleStepResponsePerChannel)
{
  LogParamSmooth<double, 2> smoother;
  const double c = std::exp(-2. * M_PI / 240.);
  EXPECT_NEAR((LogParamSmooth<double, 2>::kCoefficient), c, 1e-15);

  std::vector<double> a(100), b(100);
  double* out[2] = {a.data(), b.data()};
  const double targets[2] = {1., -2.};
  smoother.ProcessBlock(targets, out, 100);
  for (int n : {0, 1, 9, 99})
  {
    EXPECT_NEAR(a[n], 1. - std::pow(c, n + 1), 1e-12) << n;
    EXPECT_NEAR(b[n], -2. * (1. - std::pow(c, n + 1)), 1e-12) << n;
  }
  // The state carries over between blocks, also with an offset into the outputs.
  std::vector<double> a2(10), b2(10);
  double* out2[2] = {a2.data(), b2.data()};
  smoother.ProcessBlock(targets, out2, 5, 5);
  EXPECT_NEAR(a2[5], 1. - std::pow(c, 101), 1e-12);
  EXPECT_EQ(a2[0], 0.);
}

TEST(LogParamSmoothTest, DecayEndsInExactZeroAndNonFiniteTargetsHold)
{
  LogParamSmooth<double, 1> smoother(1.0);
  std::vector<double> buf(40000);
  double* out[1] = {buf.data()};
  const double zero[1] = {0.};
  smoother.ProcessBlock(zero, out, 40000);
  for (double y : buf)
    EXPECT_FALSE(std::fpclassify(y) == FP_SUBNORMAL);
  EXPECT_EQ(buf.back(), 0.);

  smoother.SetSmoothedValue(0, 0.5);
  const double nan[1] = {std::numeric_limits<double>::quiet_NaN()};
  smoother.ProcessBlock(nan, out, 16);
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(buf[i], 0.5);
}

// A settled channel's buffer holds its value in every later block without
// being written again: a longer block fills only the new tail, another
// buffer or a jump of the value writes every sample, ForgetOutputs too.
TEST(LogParamSmoothTest, SettledChannelsKeepTheirSamplesAndRefillWhatIsNew)
{
  LogParamSmooth<double, 1> smoother(0.25);
  const double target[1] = {0.25};
  std::vector<double> buf(64, -1.), other(64, -1.);
  double* out[1] = {buf.data()};
  smoother.ProcessBlock(target, out, 32);
  EXPECT_TRUE(smoother.IsSettled(0));
  for (int i = 0; i < 32; ++i)
    ASSERT_EQ(buf[i], 0.25) << i;
  EXPECT_EQ(buf[32], -1.);

  buf[3] = 7.; // not the smoother's to repair: it does not look again
  smoother.ProcessBlock(target, out, 64);
  EXPECT_EQ(buf[3], 7.);
  for (int i = 32; i < 64; ++i)
    ASSERT_EQ(buf[i], 0.25) << i;

  smoother.ForgetOutputs();
  smoother.ProcessBlock(target, out, 64);
  EXPECT_EQ(buf[3], 0.25);

  double* elsewhere[1] = {other.data()};
  smoother.ProcessBlock(target, elsewhere, 16);
  for (int i = 0; i < 16; ++i)
    ASSERT_EQ(other[i], 0.25) << i;

  smoother.SetSmoothedValue(0, 1.);
  EXPECT_FALSE(smoother.IsSettled(0));
  smoother.ProcessBlock(target, out, 8);
  EXPECT_FALSE(smoother.IsSettled(0));
  EXPECT_LT(buf[0], 1.);
  EXPECT_GT(buf[0], 0.9);
}
