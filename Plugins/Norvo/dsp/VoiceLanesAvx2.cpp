// The eight-lane kernel. Everything it shares with other files is included
// first, so that only this file's own code is built for AVX2.
#include <immintrin.h>

#include <cmath>
#include <cstdint>

#include "dsp/Lfo.h"
#include "dsp/SimpleOsc.h"
#include "dsp/TargetAvx2.h"
#include "dsp/VoiceFilter.h"
#include "dsp/VoiceLaneGroup.h"
#include "dsp/WaveTableOsc.h"

NORVO_BEGIN_AVX2
namespace
{
#include "dsp/LanesAvx2.h"
} // namespace
#include "dsp/VoiceLaneKernel.h"

void RenderVoiceLanesAvx2(VoiceLaneGroup* const* groups, int count, int n)
{
  lanes::Render<Avx2Lanes>(groups, count, n);
}
NORVO_END_AVX2

NORVO_BEGIN_AVX2
void AdvanceTablePhasesAvx2(float* phase, const float* inc, int steps)
{
  lanes::AdvancePhases<Avx2Lanes, Lfo::SkipBatch::kMaxLfos>(phase, inc, steps,
                                                           static_cast<float>(SimpleOsc::kTableSize));
}
NORVO_END_AVX2

NORVO_BEGIN_AVX2
void AddEightLanesAvx2(const float (*lanes)[VoiceLaneGroup::kMaxLanes], int n, double* out)
{
  // Four samples at a time: their rows of eight lanes turned into one column
  // per lane, each column widened and added in lane order.
  int s = 0;
  for (; s + 4 <= n; s += 4)
  {
    const __m256 r0 = _mm256_load_ps(lanes[s]), r1 = _mm256_load_ps(lanes[s + 1]);
    const __m256 r2 = _mm256_load_ps(lanes[s + 2]), r3 = _mm256_load_ps(lanes[s + 3]);
    const __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpackhi_ps(r0, r1);
    const __m256 t2 = _mm256_unpacklo_ps(r2, r3), t3 = _mm256_unpackhi_ps(r2, r3);
    // Lanes l and l + 4 of the four samples.
    const __m256 c0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 c1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 c2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 c3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
    __m256d a = _mm256_loadu_pd(out + s);
    a = _mm256_add_pd(a, _mm256_cvtps_pd(_mm256_castps256_ps128(c0)));
    a = _mm256_add_pd(a, _mm256_cvtps_pd(_mm256_castps256_ps128(c1)));
    a = _mm256_add_pd(a, _mm256_cvtps_pd(_mm256_castps256_ps128(c2)));
    a = _mm256_add_pd(a, _mm256_cvtps_pd(_mm256_castps256_ps128(c3)));
    a = _mm256_add_pd(a, _mm256_cvtps_pd(_mm256_extractf128_ps(c0, 1)));
    a = _mm256_add_pd(a, _mm256_cvtps_pd(_mm256_extractf128_ps(c1, 1)));
    a = _mm256_add_pd(a, _mm256_cvtps_pd(_mm256_extractf128_ps(c2, 1)));
    a = _mm256_add_pd(a, _mm256_cvtps_pd(_mm256_extractf128_ps(c3, 1)));
    _mm256_storeu_pd(out + s, a);
  }
  for (; s < n; ++s)
  {
    double a = out[s];
    for (int l = 0; l < 8; ++l)
      a += static_cast<double>(lanes[s][l]);
    out[s] = a;
  }
}
NORVO_END_AVX2
