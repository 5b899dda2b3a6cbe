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

    // x - size * floor(x / size) is, lane by lane, the very operation
    // WrapPhase performs for each of its cases: x - 0 within the table,
    // x - size and x - (-size) one period either side, the same formula
    // further out. Dividing by the power of two is exact, so multiplying by
    // its inverse gives the same quotient.
    __m128 w = _mm_sub_ps(x, _mm_mul_ps(size, Floor(_mm_mul_ps(x, _mm_set1_ps(1.f / kSize)))));
    // x + size can round up to size for a tiny negative x; NaN fails both.
    w = _mm_and_ps(w, _mm_and_ps(_mm_cmpge_ps(w, zero), _mm_cmplt_ps(w, size)));

    const __m128i i = _mm_cvttps_epi32(w);
    const __m128 frac = _mm_sub_ps(w, _mm_cvtepi32_ps(i));
    // The indices lie in [0, size): two per 64-bit move, zero-extended.
    const auto low = static_cast<unsigned long long>(_mm_cvtsi128_si64(i));
    const auto high = static_cast<unsigned long long>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(i, i)));
    // Each lane's two neighbouring samples in one load, then a and b apart.
    const __m128 pair0 = LoadPair(mTable0 + static_cast<unsigned>(low));
    const __m128 pair1 = LoadPair(mTable1 + static_cast<unsigned>(low >> 32));
    const __m128 pair2 = LoadPair(mTable2 + static_cast<unsigned>(high));
    const __m128 pair3 = LoadPair(mTable3 + static_cast<unsigned>(high >> 32));
    const __m128 ab01 = _mm_unpacklo_ps(pair0, pair1);
    const __m128 ab23 = _mm_unpacklo_ps(pair2, pair3);
    const __m128 a = _mm_movelh_ps(ab01, ab23);
    const __m128 b = _mm_movehl_ps(ab23, ab01);
    const __m128 out = _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), frac));

    const __m128 next = _mm_add_ps(phase, step);
    // Subtracting +0 leaves every value as it is.
    phase = _mm_sub_ps(next, _mm_and_ps(_mm_cmpge_ps(next, size), size));
    return out;
  }

  /** std::clamp(v, -1, 1) per lane, NaN passed through as std::clamp does. */
  static __m128 ClampUnit(__m128 v) { return _mm_min_ps(_mm_set1_ps(1.f), _mm_max_ps(_mm_set1_ps(-1.f), v)); }

private:
  static constexpr float kSize = static_cast<float>(WaveTableSet::kTableSize);

  /** Step's floor of x / size, for every x whose wrapped value Step keeps:
   *  exact below 2^31 in magnitude, and -0 gives +0 (x - size * +0 and
   *  x - size * -0 agree for every x but 0, which is kept as it is, as
   *  x - +0 keeps it). Beyond 2^31 (|x| >= 2^44), NaN and infinities the
   *  conversion gives -2^31; there every float x is a multiple of the size,
   *  so WrapPhase gives 0, and x + 2^44 is 0, negative, at least the size or
   *  not finite, which Step turns into 0 too. */
  static __m128 Floor(__m128 v)
  {
    const __m128 t = _mm_cvtepi32_ps(_mm_cvttps_epi32(v));
    return _mm_sub_ps(t, _mm_and_ps(_mm_cmpgt_ps(t, v), _mm_set1_ps(1.f)));
  }

  static __m128 LoadPair(const float* p)
  {
    return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i_u*>(p)));
  }

  const float* mTable0;
  const float* mTable1;
  const float* mTable2;
  const float* mTable3;
};
