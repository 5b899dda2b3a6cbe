// The eight-lane kernel. Everything it shares with other files is included
// first, so that only this file's own code is built for AVX2.
#include <immintrin.h>

#include <cmath>
#include <cstdint>

#include "Lfo.h"
#include "SimpleOsc.h"
#include "TargetAvx2.h"
#include "VoiceFilter.h"
#include "VoiceLaneGroup.h"
#include "WaveTableOsc.h"

NORVO_BEGIN_AVX2
namespace
{
#include "LanesAvx2.h"
} // namespace
#include "VoiceLaneKernel.h"

void RenderVoiceLanesAvx2(VoiceLaneGroup* const* groups, int count, int n)
{
  lanes::Render<Avx2Lanes>(groups, count, n);
}
NORVO_END_AVX2

NORVO_BEGIN_AVX2
void AdvanceTablePhasesAvx2(float* phase, const float* inc, int steps)
{
  // As AdvanceTablePhases, eight lanes to a register.
  constexpr int kRegisters = Lfo::SkipBatch::kMaxLfos / 8;
  const __m256 size = _mm256_set1_ps(static_cast<float>(SimpleOsc::kTableSize));
  __m256 p[kRegisters], d[kRegisters];
  for (int r = 0; r < kRegisters; ++r)
  {
    p[r] = _mm256_load_ps(phase + 8 * r);
    d[r] = _mm256_load_ps(inc + 8 * r);
  }
  for (int i = 0; i < steps; ++i)
  {
    for (int r = 0; r < kRegisters; ++r)
    {
      const __m256 next = _mm256_add_ps(p[r], d[r]);
      p[r] = _mm256_sub_ps(next, _mm256_and_ps(_mm256_cmp_ps(next, size, _CMP_GE_OQ), size));
    }
  }
  for (int r = 0; r < kRegisters; ++r)
    _mm256_store_ps(phase + 8 * r, p[r]);
}
NORVO_END_AVX2
