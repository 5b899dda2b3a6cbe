#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

#include "LaneChecks.h"

using namespace lanecheck;

namespace
{
constexpr float kSize = static_cast<float>(WaveTableSet::kTableSize);
constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

bool HasAvx2()
{
  return __builtin_cpu_supports("avx2");
}

// Every lane set this machine runs.
void ExpectLanesMatchScalar(const float phase0[4], const float step[4], const float offset[4], int steps)
{
  Sse2StepsMatchScalar(phase0, step, offset, steps);
  if (HasAvx2())
    Avx2StepsMatchScalar(phase0, step, offset, steps);
}
} // namespace

TEST(OperatorLanesTest, EveryLaneStepsExactlyAsTheScalarOperator)
{
  // Offsets across every branch of the wrap: inside, one period above and
  // below, tiny negatives that round up to the size, far values, the period
  // edges, signed zeros and non-finite values; one such lane is enough to
  // send the others through the slow path too.
  const float cases[][4] = {
    {0.f, 100.25f, 8191.9f, -0.f},
    {8192.f, 12000.5f, 16383.99f, -8192.f},
    {-0.001f, -1e-9f, -8191.5f, -4000.75f},
    {16384.f, -8192.01f, 1e9f, -1e9f},
    {kNaN, 3.5f, 7.f, 9000.f},
    {kInf, -kInf, 0.5f, -0.5f},
    {1e-30f, -1e-30f, 8192.f - 0.0005f, 24576.25f},
    // Where the quotient leaves the range of the integer conversion.
    {0x1p36f, -0x1p36f, 0x1p44f, -0x1p44f},
    {0x1p44f + 0x1p21f, -0x1p44f - 0x1p21f, 0x1p44f - 0x1p20f, -0x1p44f + 0x1p20f},
    {0x1p31f * 8192.f * 3.f, -0x1p31f * 8192.f * 3.f, 3e38f, -3e38f},
    {0x1p36f - 0x1p12f, -0x1p36f + 0x1p12f, 0x1p23f + 1.f, -0x1p23f - 1.f},
  };
  const float phase0[4] = {0.f, 4095.5f, 8191.75f, 17.125f};
  const float step[4] = {0.f, 1.5f, 8191.f, 333.3f};
  for (const auto& offset : cases)
    ExpectLanesMatchScalar(phase0, step, offset, 64);
}

TEST(OperatorLanesTest, DenormalOffsetsMatchWithAndWithoutFlushToZero)
{
  // The audio thread flushes denormals; tiny offsets must agree either way.
  const float cases[][4] = {
    {1e-40f, -1e-40f, 1e-39f, -3e-39f},
    {-1e-38f, 1e-38f, -1e-45f, 1e-45f},
  };
  const float phase0[4] = {0.f, 0.f, 8191.f, 4096.f};
  const float step[4] = {0.f, 1e-39f, 0.5f, 1.f};
  const unsigned int saved = _mm_getcsr();
  for (const unsigned int mode : {saved, saved | 0x8040u})
  {
    _mm_setcsr(mode);
    for (const auto& offset : cases)
      ExpectLanesMatchScalar(phase0, step, offset, 8);
  }
  _mm_setcsr(saved);
}

TEST(OperatorLanesTest, RunningPhasesWrapLikeTheScalarOperator)
{
  // Large and small steps in every lane, with modulation-like offsets that
  // change sign, over many periods (the state carries from call to call).
  const float step[4] = {8191.99f, 0.0001f, 4096.f, 2731.7f};
  float phase[4] = {0.f, 8191.999f, 0.f, 5000.f};
  for (int n = 0; n < 2000; ++n)
  {
    const float base = std::sin(static_cast<float>(n) * 0.01f) * 9000.f;
    const float offset[4] = {base, -base, base * 0.5f, base * 1.9f};
    ExpectLanesMatchScalar(phase, step, offset, 1);
    for (int k = 0; k < 4; ++k)
      WaveTableOsc::Step(SharedTables().ptr[k], phase[k], step[k], offset[k]);
  }
}

TEST(OperatorLanesTest, OffsetsManyPeriodsAwayWrapLikeTheScalarOperator)
{
  // Deep modulation lands many periods from the table, in every lane at
  // once or mixed with lanes near it; magnitudes up to and past 2^23 x size.
  uint32_t seed = 777u;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(static_cast<int32_t>(seed)) * 0x1p-31f;
  };
  const float scales[] = {kSize * 0.9f, kSize * 3.f, kSize * 100.f, 1e7f, 1e11f, 1e20f};
  const float step[4] = {1.25f, 300.5f, 7000.f, 8191.5f};
  const float phase0[4] = {0.f, 1000.f, 5000.5f, 8191.f};
  for (float scale : scales)
    for (int n = 0; n < 200; ++n)
    {
      const float offset[4] = {next() * scale, next() * scale, next() * kSize, next() * scale};
      ExpectLanesMatchScalar(phase0, step, offset, 4);
    }
  // Offsets of any bit pattern: every exponent, NaNs, infinities, denormals.
  for (int n = 0; n < 20000; ++n)
  {
    float offset[4];
    for (float& v : offset)
    {
      seed = seed * 1664525u + 1013904223u;
      std::memcpy(&v, &seed, sizeof v);
    }
    ExpectLanesMatchScalar(phase0, step, offset, 1);
  }
}

TEST(OperatorLanesTest, ClampUnitIsStdClampIncludingNaNAndSignedZero)
{
  const float values[] = {0.f, -0.f, 1.f, -1.f, 1.0000001f, -1.0000001f, 0.5f, -0.75f, 1e30f, -1e30f, kInf, -kInf, kNaN};
  for (float v : values)
  {
    Sse2ClampIsStdClamp(v);
    if (HasAvx2())
      Avx2ClampIsStdClamp(v);
  }
}

TEST(OperatorLanesTest, TheLaddersSaturatorIsTheScalarOneInEveryLane)
{
  // Both sides of the series' range, its edge, tiny and special values.
  std::vector<float> values;
  for (int i = 0; i < 4096; ++i)
    values.push_back(std::ldexp(static_cast<float>(i % 97) / 97.f, -(i % 30)) * ((i & 1) ? -0.25f : 0.25f));
  const float specials[] = {0.2f, -0.2f, std::nextafter(0.2f, 0.f), 0.f, -0.f, 1e-40f, 3.f, -1e30f, kInf, kNaN};
  for (int r = 0; r < 8; ++r)
    values.insert(values.end(), std::begin(specials), std::end(specials));
  Sse2SaturatorIsTheScalarOne(values.data(), static_cast<int>(values.size()));
  if (HasAvx2())
    Avx2SaturatorIsTheScalarOne(values.data(), static_cast<int>(values.size()));
}
