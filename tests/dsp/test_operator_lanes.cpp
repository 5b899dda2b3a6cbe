#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "dsp/OperatorLanes.h"
#include "dsp/WaveTableOsc.h"

namespace
{
constexpr float kSize = static_cast<float>(WaveTableSet::kTableSize);
constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

uint32_t Bits(float v)
{
  uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// Four distinct tables of irregular values, so that a lane reading another
// lane's table or a neighbouring sample shows.
struct Tables
{
  Tables()
  {
    uint32_t seed = 12345u;
    for (auto& t : data)
    {
      t.resize(WaveTableSet::kTableLength);
      for (float& v : t)
      {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<float>(static_cast<int32_t>(seed)) * 0x1p-31f;
      }
      t.back() = t.front();
    }
    for (int k = 0; k < 4; ++k)
      ptr[k] = data[k].data();
  }
  std::vector<float> data[4];
  const float* ptr[4];
};

// Runs `steps` steps of the four lanes and of four scalar operators from the
// same state and expects the same bits for every output and phase.
void ExpectLanesMatchScalar(const float phase0[4], const float step[4], const float offset[4], int steps)
{
  static const Tables tables;
  const OperatorLanes lanes(tables.ptr);
  __m128 phase = _mm_loadu_ps(phase0);
  float scalarPhase[4];
  std::copy(phase0, phase0 + 4, scalarPhase);
  for (int n = 0; n < steps; ++n)
  {
    alignas(16) float out[4];
    alignas(16) float lanePhase[4];
    _mm_store_ps(out, lanes.Step(phase, _mm_loadu_ps(step), _mm_loadu_ps(offset)));
    _mm_store_ps(lanePhase, phase);
    for (int k = 0; k < 4; ++k)
    {
      const float expected = WaveTableOsc::Step(tables.ptr[k], scalarPhase[k], step[k], offset[k]);
      ASSERT_EQ(Bits(out[k]), Bits(expected)) << "lane " << k << " step " << n << " offset " << offset[k];
      ASSERT_EQ(Bits(lanePhase[k]), Bits(scalarPhase[k])) << "lane " << k << " step " << n;
    }
  }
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
  // change sign, over many periods.
  Tables tables;
  const OperatorLanes lanes(tables.ptr);
  const float step[4] = {8191.99f, 0.0001f, 4096.f, 2731.7f};
  float scalarPhase[4] = {0.f, 8191.999f, 0.f, 5000.f};
  __m128 phase = _mm_loadu_ps(scalarPhase);
  for (int n = 0; n < 20000; ++n)
  {
    const float base = std::sin(static_cast<float>(n) * 0.01f) * 9000.f;
    const float offset[4] = {base, -base, base * 0.5f, base * 1.9f};
    alignas(16) float out[4];
    _mm_store_ps(out, lanes.Step(phase, _mm_loadu_ps(step), _mm_loadu_ps(offset)));
    for (int k = 0; k < 4; ++k)
      ASSERT_EQ(Bits(out[k]), Bits(WaveTableOsc::Step(tables.ptr[k], scalarPhase[k], step[k], offset[k])))
        << "lane " << k << " sample " << n;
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
    alignas(16) float out[4];
    _mm_store_ps(out, OperatorLanes::ClampUnit(_mm_setr_ps(v, -v, v * 0.5f, v * 2.f)));
    const float in[4] = {v, -v, v * 0.5f, v * 2.f};
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(Bits(out[k]), Bits(std::clamp(in[k], -1.f, 1.f))) << in[k];
  }
}
