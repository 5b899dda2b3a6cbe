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
  static I Trunc(F v) { return reinterpret_cast<I>(_mm256_cvttps_epi32(reinterpret_cast<__m256>(v))); }
  static F ToFloat(I v) { return reinterpret_cast<F>(_mm256_cvtepi32_ps(reinterpret_cast<__m256i>(v))); }
  static int MoveMask(I m) { return _mm256_movemask_ps(reinterpret_cast<__m256>(m)); }

  static void ReadPairs(const float* const* tables, I i, F& a, F& b)
  {
    alignas(32) int32_t index[kWidth];
    _mm256_store_si256(reinterpret_cast<__m256i*>(index), reinterpret_cast<__m256i>(i));
    alignas(32) float av[kWidth], bv[kWidth];
    for (int l = 0; l < kWidth; ++l)
    {
      av[l] = tables[l][index[l]];
      bv[l] = tables[l][index[l] + 1];
    }
    a = Load(av);
    b = Load(bv);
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

  // ReadPairs through one base and per-lane element indices.
  static void ReadIndexed(const float* base, I index, F& a, F& b)
  {
    const __m256i i = reinterpret_cast<__m256i>(index);
    a = reinterpret_cast<F>(_mm256_i32gather_ps(base, i, 4));
    b = reinterpret_cast<F>(_mm256_i32gather_ps(base + 1, i, 4));
  }
};
