#pragma once

// Checks of the lane sets against the scalar operator, clamp and saturator:
// one build of them per lane set (lane_checks_sse2.cpp, lane_checks_avx2.cpp,
// the latter for machines with AVX2 only).

#include <cstdint>
#include <cstring>
#include <vector>

#include "dsp/WaveTableOsc.h"

namespace lanecheck
{
inline uint32_t Bits(float v)
{
  uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// Eight distinct tables of irregular values in one block, so that a lane
// reading another lane's table or a neighbouring sample shows.
struct Tables
{
  Tables()
    : data(8 * WaveTableSet::kTableLength)
  {
    uint32_t seed = 12345u;
    for (int k = 0; k < 8; ++k)
    {
      float* t = data.data() + k * WaveTableSet::kTableLength;
      for (int i = 0; i < WaveTableSet::kTableLength; ++i)
      {
        seed = seed * 1664525u + 1013904223u;
        t[i] = static_cast<float>(static_cast<int32_t>(seed)) * 0x1p-31f;
      }
      t[WaveTableSet::kTableSize] = t[0];
      ptr[k] = t;
    }
    block = data.data();
  }
  std::vector<float> data;
  const float* ptr[8];
  const float* block;
};

inline const Tables& SharedTables()
{
  static const Tables tables;
  return tables;
}

// Lane l takes the values of entry l % 4 and table l; gtest failures report
// the first difference.
void Sse2StepsMatchScalar(const float phase0[4], const float step[4], const float offset[4], int steps);
void Avx2StepsMatchScalar(const float phase0[4], const float step[4], const float offset[4], int steps);
void Sse2ClampIsStdClamp(float v);
void Avx2ClampIsStdClamp(float v);
void Sse2SaturatorIsTheScalarOne(const float* values, int count);
void Avx2SaturatorIsTheScalarOne(const float* values, int count);
} // namespace lanecheck
