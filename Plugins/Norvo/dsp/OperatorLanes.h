#pragma once

// The four operators of a voice stepped together, one per lane of an SSE
// register. Every lane performs the IEEE operations of WaveTableOsc::Step and
// WrapPhase in the same order (no fused multiply-add, the same conversions),
// so each lane gives exactly what the scalar step gives.

#include <emmintrin.h>

#include "PhaseWrap.h"
#include "WaveTableOsc.h"

class OperatorLanes
{
public:
  /** Lane k reads tables[k]; each table holds kTableLength samples. */
  explicit OperatorLanes(const float* const tables[4])
    : mTable0(tables[0])
    , mTable1(tables[1])
    , mTable2(tables[2])
    , mTable3(tables[3])
  {
  }

  /** Reads each lane's table at WrapPhase(phase + offset), interpolating
   *  linearly, and advances phase by step (0 <= phase, step < table size). */
  __attribute__((always_inline)) __m128 Step(__m128& phase, __m128 step, __m128 offset) const
  {
    const __m128 size = _mm_set1_ps(kSize);
    const __m128 zero = _mm_setzero_ps();
    const __m128 x = _mm_add_ps(phase, offset);

    // Within one period either side of the table one add or subtraction
    // wraps; further out x - size * floor(x / size).
    const __m128 below = _mm_cmplt_ps(x, zero);
    const __m128 above = _mm_cmpge_ps(x, size);
    const __m128 near = _mm_and_ps(_mm_cmpge_ps(x, _mm_set1_ps(-kSize)), _mm_cmplt_ps(x, _mm_set1_ps(2.f * kSize)));
    // Dividing by the power of two is exact, so multiplying by its inverse
    // gives the same quotient.
    const __m128 far = _mm_sub_ps(x, _mm_mul_ps(size, Floor(_mm_mul_ps(x, _mm_set1_ps(1.f / kSize)))));
    __m128 w = Select(above, _mm_sub_ps(x, size), x);
    w = Select(below, _mm_add_ps(x, size), w);
    w = Select(near, w, far);
    // x + size can round up to size for a tiny negative x; NaN fails both.
    w = _mm_and_ps(w, _mm_and_ps(_mm_cmpge_ps(w, zero), _mm_cmplt_ps(w, size)));

    const __m128i i = _mm_cvttps_epi32(w);
    const __m128 frac = _mm_sub_ps(w, _mm_cvtepi32_ps(i));
    const int i0 = _mm_cvtsi128_si32(i);
    const int i1 = _mm_cvtsi128_si32(_mm_shuffle_epi32(i, _MM_SHUFFLE(1, 1, 1, 1)));
    const int i2 = _mm_cvtsi128_si32(_mm_shuffle_epi32(i, _MM_SHUFFLE(2, 2, 2, 2)));
    const int i3 = _mm_cvtsi128_si32(_mm_shuffle_epi32(i, _MM_SHUFFLE(3, 3, 3, 3)));
    const __m128 a = _mm_setr_ps(mTable0[i0], mTable1[i1], mTable2[i2], mTable3[i3]);
    const __m128 b = _mm_setr_ps(mTable0[i0 + 1], mTable1[i1 + 1], mTable2[i2 + 1], mTable3[i3 + 1]);
    const __m128 out = _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), frac));

    const __m128 next = _mm_add_ps(phase, step);
    phase = Select(_mm_cmpge_ps(next, size), _mm_sub_ps(next, size), next);
    return out;
  }

  /** std::clamp(v, -1, 1) per lane, NaN passed through as std::clamp does. */
  static __m128 ClampUnit(__m128 v) { return _mm_min_ps(_mm_set1_ps(1.f), _mm_max_ps(_mm_set1_ps(-1.f), v)); }

private:
  static constexpr float kSize = static_cast<float>(WaveTableSet::kTableSize);

  /** std::floor per lane, except that -0 gives +0 (Step uses it only beyond
   *  a period from the table). Floats of magnitude 2^23 and more are whole
   *  numbers already, and NaN and infinities are their own floor. */
  static __m128 Floor(__m128 v)
  {
    const __m128 absV = _mm_and_ps(v, _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)));
    const __m128 small = _mm_cmplt_ps(absV, _mm_set1_ps(8388608.f));
    const __m128 t = _mm_cvtepi32_ps(_mm_cvttps_epi32(v));
    const __m128 down = _mm_sub_ps(t, _mm_and_ps(_mm_cmpgt_ps(t, v), _mm_set1_ps(1.f)));
    return Select(small, down, v);
  }

  static __m128 Select(__m128 mask, __m128 ifSet, __m128 otherwise)
  {
    return _mm_or_ps(_mm_and_ps(mask, ifSet), _mm_andnot_ps(mask, otherwise));
  }

  const float* mTable0;
  const float* mTable1;
  const float* mTable2;
  const float* mTable3;
};
