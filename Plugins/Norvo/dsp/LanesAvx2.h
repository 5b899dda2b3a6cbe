#pragma once

// Eight float lanes in an AVX2 register, with the members of Sse2Lanes.
// Include only between NORVO_BEGIN_AVX2 and NORVO_END_AVX2 (TargetAvx2.h),
// with <immintrin.h> and <cstdint> included before.

#ifndef NORVO_BEGIN_AVX2
#error "include TargetAvx2.h and open NORVO_BEGIN_AVX2 first"
#endif

struct Avx2Lanes
{
  static constexpr int kWidth = 8;
  static constexpr bool kGathers = true;
  static constexpr bool kRoundsToFloor = true;
  typedef float F __attribute__((vector_size(32)));
  typedef int32_t I __attribute__((vector_size(32)));

  static F Load(const float* p) { return reinterpret_cast<F>(_mm256_load_ps(p)); }
  static I LoadInt(const int32_t* p) { return reinterpret_cast<I>(_mm256_load_si256(reinterpret_cast<const __m256i*>(p))); }
  static void Store(float* p, F v) { _mm256_store_ps(p, reinterpret_cast<__m256>(v)); }
  static F Splat(float x) { return reinterpret_cast<F>(_mm256_set1_ps(x)); }
  static I SplatInt(int32_t x) { return reinterpret_cast<I>(_mm256_set1_epi32(x)); }
  static F Min(F a, F b)
  {
    return reinterpret_cast<F>(_mm256_min_ps(reinterpret_cast<__m256>(a), reinterpret_cast<__m256>(b)));
  }
  static F Max(F a, F b)
  {
    return reinterpret_cast<F>(_mm256_max_ps(reinterpret_cast<__m256>(a), reinterpret_cast<__m256>(b)));
  }
  static F RoundDown(F v)
  {
    return reinterpret_cast<F>(_mm256_round_ps(reinterpret_cast<__m256>(v), _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC));
  }
  static I Trunc(F v) { return reinterpret_cast<I>(_mm256_cvttps_epi32(reinterpret_cast<__m256>(v))); }
  static F ToFloat(I v) { return reinterpret_cast<F>(_mm256_cvtepi32_ps(reinterpret_cast<__m256i>(v))); }
  static int MoveMask(I m) { return _mm256_movemask_ps(reinterpret_cast<__m256>(m)); }

  static void ReadPairs(const float* const* tables, I i, F& a, F& b)
  {
    alignas(32) int32_t index[kWidth];
    _mm256_store_si256(reinterpret_cast<__m256i*>(index), reinterpret_cast<__m256i>(i));
    // Each lane's two neighbouring samples in one 64-bit load.
    __m128d p[kWidth];
    for (int l = 0; l < kWidth; ++l)
      p[l] = _mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i_u*>(tables[l] + index[l])));
    const __m256 low = _mm256_castpd_ps(_mm256_set_m128d(_mm_unpacklo_pd(p[2], p[3]), _mm_unpacklo_pd(p[0], p[1])));
    const __m256 high = _mm256_castpd_ps(_mm256_set_m128d(_mm_unpacklo_pd(p[6], p[7]), _mm_unpacklo_pd(p[4], p[5])));
    Deinterleave(low, high, a, b);
  }

  // low = a0 b0 a1 b1 | a2 b2 a3 b3, high = a4 b4 a5 b5 | a6 b6 a7 b7.
  static void Deinterleave(__m256 low, __m256 high, F& a, F& b)
  {
    const __m256 as = _mm256_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0)); // a0 a1 a4 a5 | a2 a3 a6 a7
    const __m256 bs = _mm256_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1));
    a = reinterpret_cast<F>(_mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(as), _MM_SHUFFLE(3, 1, 2, 0))));
    b = reinterpret_cast<F>(_mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(bs), _MM_SHUFFLE(3, 1, 2, 0))));
  }

  static F ReadOne(const float* const* tables, I i)
  {
    alignas(32) int32_t index[kWidth];
    _mm256_store_si256(reinterpret_cast<__m256i*>(index), reinterpret_cast<__m256i>(i));
    alignas(32) float v[kWidth];
    for (int l = 0; l < kWidth; ++l)
      v[l] = tables[l][index[l]];
    return Load(v);
  }

  static F ReadOneIndexed(const float* base, I index)
  {
    return reinterpret_cast<F>(_mm256_i32gather_ps(base, reinterpret_cast<__m256i>(index), 4));
  }

  // ReadPairs through one base and per-lane element indices: each lane's two
  // neighbouring samples as one 64-bit element, four lanes per gather (on
  // some machines far cheaper than eight 32-bit elements twice). Lanes 0, 1,
  // 4, 5 go to the first gather and 2, 3, 6, 7 to the second, so that one
  // shuffle per half puts a and b in lane order.
  static void ReadIndexed(const float* base, I index, F& a, F& b)
  {
    const __m256i i = _mm256_permutevar8x32_epi32(reinterpret_cast<__m256i>(index),
                                                  _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7));
    const double* pairs = reinterpret_cast<const double*>(base);
    // The masked form, with every lane taken: the plain one reads an
    // unset source register in some compilers' headers.
    const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    // first = a0 b0 a1 b1 | a4 b4 a5 b5, second = a2 b2 a3 b3 | a6 b6 a7 b7.
    const __m256 first = _mm256_castpd_ps(
      _mm256_mask_i32gather_pd(_mm256_setzero_pd(), pairs, _mm256_castsi256_si128(i), all, 4));
    const __m256 second = _mm256_castpd_ps(
      _mm256_mask_i32gather_pd(_mm256_setzero_pd(), pairs, _mm256_extracti128_si256(i, 1), all, 4));
    a = reinterpret_cast<F>(_mm256_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0)));
    b = reinterpret_cast<F>(_mm256_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1)));
  }
};
