/*
 * Checks the range and spread of the random draws behind a patch. The static mappings from raw
 * values are tested at their end points, then seeded runs hold each draw against its bounds and
 * count the results.
 */
#include <array>
#include <climits>
#include <cstdlib>

#include <gtest/gtest.h>

#include "presets/PatchRandom.h"

TEST(PatchRandom, UnitDrawStaysBelowOne)
{
  EXPECT_EQ(PatchRandom::UnitFromWords(0u, 0u), 0.0);
  // With all 64 bits set, a plain division by 2^64 in double rounds up to exactly 1.0, so this
  // input is the critical one.
  EXPECT_LT(PatchRandom::UnitFromWords(0xFFFFFFFFu, 0xFFFFFFFFu), 1.0);
  EXPECT_EQ(PatchRandom::UnitFromWords(0u, 0x80000000u), 0.5); // the second draw is the high word
  EXPECT_LT(PatchRandom::UnitFromWords(0xFFFFFFFFu, 0u), 1e-9);

  PatchRandom random(1234);
  for (int i = 0; i < 10000; ++i)
  {
    const double u = random.Unit();
    ASSERT_GE(u, 0.0);
    ASSERT_LT(u, 1.0);
  }
}

TEST(PatchRandom, AlgorithmNeverReachesTheSixteenth)
{
  EXPECT_EQ(PatchRandom::AlgorithmFromRand(0), 0);
  EXPECT_EQ(PatchRandom::AlgorithmFromRand(RAND_MAX), 14);
  EXPECT_EQ(PatchRandom::AlgorithmFromRand(INT_MAX), 14);
  // Half of 15 is 7.5, so the expected 7 means the fraction is cut, not rounded.
  EXPECT_EQ(PatchRandom::AlgorithmFromRand(1 << 30), 7); // half way
  std::array<int, 15> seen{};
  std::srand(7);
  for (int i = 0; i < 3000; ++i)
  {
    const int a = PatchRandom::AlgorithmFromRand(std::rand());
    ASSERT_GE(a, 0);
    ASSERT_LE(a, 14);
    ++seen[static_cast<size_t>(a)];
  }
  for (int count : seen)
    EXPECT_GT(count, 0);
}

TEST(PatchRandom, SineIsEightTimesAsLikelyAsEachOtherWaveform)
{
  PatchRandom random(99);
  // 22 shares of 10000: eight for Sine, one for each of 14 others.
  constexpr int kDraws = 220000;
  std::array<int, PatchRandom::kNumWaveforms> counts{};
  for (int i = 0; i < kDraws; ++i)
  {
    const int w = random.Waveform();
    ASSERT_GE(w, 0);
    ASSERT_LT(w, PatchRandom::kNumWaveforms);
    ++counts[static_cast<size_t>(w)];
  }
  // Expected 80000 for Sine and 10000 for each other one; a few hundred either way.
  EXPECT_NEAR(counts[0], 80000, 1500);
  // One standard deviation is about 98 here and 226 for Sine, so both tolerances exceed six.
  for (int w = 1; w < PatchRandom::kNumWaveforms; ++w)
    EXPECT_NEAR(counts[static_cast<size_t>(w)], 10000, 600) << w;

  for (int i = 0; i < 1000; ++i)
  {
    const int u = random.Uniform(1, 8);
    ASSERT_GE(u, 1);
    ASSERT_LE(u, 8);
  }
}
