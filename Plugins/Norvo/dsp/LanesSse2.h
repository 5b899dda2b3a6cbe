#pragma once

// Four float lanes in an SSE2 register: the baseline every x86-64 machine
// runs. The lane helpers (LaneMath.h) are written against this interface; the
// AVX2 set (LanesAvx2.h) has the same members at eight lanes.

#include <emmintrin.h>

#include <cstdint>

struct Sse2Lanes
{
  static constexpr int kWidth = 4;
  static constexpr bool kGathers = false; // ReadIndexed would be the same four loads
  static constexpr bool kRoundsToFloor = false; // no rounding instruction before SSE4.1
  typedef float F __attribute__((vector_size(16)));
  typedef int32_t I __attribute__((vector_size(16)));

  static F Load(const float* p) { return reinterpret_cast<F>(_mm_load_ps(p)); }
  static I LoadInt(const int32_t* p) { return reinterpret_cast<I>(_mm_load_si128(reinterpret_cast<const __m128i*>(p))); }
  static void Store(float* p, F v) { _mm_store_ps(p, reinterpret_cast<__m128>(v)); }
  static F Splat(float x) { return reinterpret_cast<F>(_mm_set1_ps(x)); }
  static I SplatInt(int32_t x) { return reinterpret_cast<I>(_mm_set1_epi32(x)); }
  // The x86 min and max: the second operand when either is NaN.
  static F Min(F a, F b) { return reinterpret_cast<F>(_mm_min_ps(reinterpret_cast<__m128>(a), reinterpret_cast<__m128>(b))); }
  static F Max(F a, F b) { return reinterpret_cast<F>(_mm_max_ps(reinterpret_cast<__m128>(a), reinterpret_cast<__m128>(b))); }
  // Truncation; -2^31 for values out of range and NaN.
  static I Trunc(F v) { return reinterpret_cast<I>(_mm_cvttps_epi32(reinterpret_cast<__m128>(v))); }
  static F ToFloat(I v) { return reinterpret_cast<F>(_mm_cvtepi32_ps(reinterpret_cast<__m128i>(v))); }
  static int MoveMask(I m) { return _mm_movemask_ps(reinterpret_cast<__m128>(m)); }

  // a = table_l[i_l] and b = table_l[i_l + 1] for each lane l, i in [0, size).
  static void ReadPairs(const float* const* tables, I i, F& a, F& b)
  {
    const __m128i v = reinterpret_cast<__m128i>(i);
    const auto low = static_cast<unsigned long long>(_mm_cvtsi128_si64(v));
    const auto high = static_cast<unsigned long long>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(v, v)));
    // Each lane's two neighbouring samples in one load, then a and b apart.
    const __m128 pair0 = LoadPair(tables[0] + static_cast<unsigned>(low));
    const __m128 pair1 = LoadPair(tables[1] + static_cast<unsigned>(low >> 32));
    const __m128 pair2 = LoadPair(tables[2] + static_cast<unsigned>(high));
    const __m128 pair3 = LoadPair(tables[3] + static_cast<unsigned>(high >> 32));
    const __m128 ab01 = _mm_unpacklo_ps(pair0, pair1);
    const __m128 ab23 = _mm_unpacklo_ps(pair2, pair3);
    a = reinterpret_cast<F>(_mm_movelh_ps(ab01, ab23));
    b = reinterpret_cast<F>(_mm_movehl_ps(ab23, ab01));
  }

  // table_l[i_l] for each lane l.
  static F ReadOne(const float* const* tables, I i)
  {
    const __m128i v = reinterpret_cast<__m128i>(i);
    const auto low = static_cast<unsigned long long>(_mm_cvtsi128_si64(v));
    const auto high = static_cast<unsigned long long>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(v, v)));
    return reinterpret_cast<F>(_mm_setr_ps(tables[0][static_cast<unsigned>(low)], tables[1][static_cast<unsigned>(low >> 32)],
                                           tables[2][static_cast<unsigned>(high)], tables[3][static_cast<unsigned>(high >> 32)]));
  }

  static __m128 LoadPair(const float* p)
  {
    return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i_u*>(p)));
  }
};
