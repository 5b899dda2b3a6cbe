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
