#pragma once

// The operator step, the clamp and the ladder's saturator on a register of
// lanes (L: Sse2Lanes or Avx2Lanes). Every lane performs the IEEE operations
// of the scalar code in the same order (no fused multiply-add, the same
// conversions), so each lane gives exactly what the scalar function gives:
// WaveTableOsc::Step, std::clamp(v, -1, 1), VoiceFilter::SaturatorAtan.

#include <cmath>

#include "dsp/VoiceFilter.h"
#include "dsp/WaveTableOsc.h"

namespace lanes
{

template <class L>
using F = typename L::F;
template <class L>
using I = typename L::I;

template <class L>
__attribute__((always_inline)) inline F<L> And(F<L> v, I<L> mask)
{
  return reinterpret_cast<F<L>>(reinterpret_cast<I<L>>(v) & mask);
}

template <class L>
__attribute__((always_inline)) inline F<L> Select(I<L> mask, F<L> a, F<L> b)
{
  return reinterpret_cast<F<L>>((mask & reinterpret_cast<I<L>>(a)) | (~mask & reinterpret_cast<I<L>>(b)));
}

/** floor(v) for every v whose wrapped value Step keeps: exact below 2^31 in
 *  magnitude, and -0 gives +0 (x - size * +0 and x - size * -0 agree for
 *  every x but 0, which is kept as it is, as x - +0 keeps it). Beyond 2^31
 *  (|x| >= 2^44), NaN and infinities the conversion gives -2^31; there every
 *  float x is a multiple of the size, so WrapPhase gives 0, and x + 2^44 is
 *  0, negative, at least the size or not finite, which Step turns into 0 too. */
template <class L>
__attribute__((always_inline)) inline F<L> Floor(F<L> v)
{
  if constexpr (L::kRoundsToFloor)
    return L::RoundDown(v); // exact everywhere: the cases above give 0 just the same
  const F<L> t = L::ToFloat(L::Trunc(v));
  return t - And<L>(L::Splat(1.f), t > v);
}

/** The phase after one step (AdvancePhase lane by lane): 0 <= phase,
 *  step < size keeps it in [0, size). */
template <class L>
__attribute__((always_inline)) inline F<L> Advance(F<L> phase, F<L> step, F<L> size)
{
  const F<L> next = phase + step;
  // Subtracting +0 leaves every value as it is.
  return next - And<L>(size, next >= size);
}

/** Advance in a wave table's size. */
template <class L>
__attribute__((always_inline)) inline F<L> Advance(F<L> phase, F<L> step)
{
  return Advance<L>(phase, step, L::Splat(static_cast<float>(WaveTableSet::kTableSize)));
}

/** `steps` Advance steps of Count phases (incremented by inc, both aligned
 *  to the register), the registers interleaved: each step waits for the one
 *  before. */
template <class L, int Count>
void AdvancePhases(float* phase, const float* inc, int steps, float size)
{
  constexpr int kRegisters = Count / L::kWidth;
  static_assert(kRegisters * L::kWidth == Count, "whole registers");
  const F<L> sz = L::Splat(size);
  F<L> p[kRegisters], d[kRegisters];
  for (int r = 0; r < kRegisters; ++r)
  {
    p[r] = L::Load(phase + r * L::kWidth);
    d[r] = L::Load(inc + r * L::kWidth);
  }
  for (int i = 0; i < steps; ++i)
  {
    for (int r = 0; r < kRegisters; ++r)
      p[r] = Advance<L>(p[r], d[r], sz);
  }
  for (int r = 0; r < kRegisters; ++r)
    L::Store(phase + r * L::kWidth, p[r]);
}

/** The wrapped table position of phase + offset and its element index. */
template <class L>
__attribute__((always_inline)) inline F<L> Position(F<L> phase, F<L> offset, I<L>& index)
{
  constexpr float kSize = static_cast<float>(WaveTableSet::kTableSize);
  const F<L> size = L::Splat(kSize);
  const F<L> x = phase + offset;
  // x - size * floor(x / size) is, lane by lane, the very operation WrapPhase
  // performs for each of its cases: x - 0 within the table, x - size and
  // x - (-size) one period either side, the same formula further out.
  // Dividing by the power of two is exact, so multiplying by its inverse
  // gives the same quotient.
  F<L> w = x - size * Floor<L>(x * L::Splat(1.f / kSize));
  // x + size can round up to size for a tiny negative x; NaN fails both.
  // With an exact floor w is never below 0 (size x floor(x / size) <= x).
  if constexpr (L::kRoundsToFloor)
    w = And<L>(w, w < size);
  else
    w = And<L>(w, (w >= L::Splat(0.f)) & (w < size));
  index = L::Trunc(w);
  return w;
}

/** Linear interpolation between a and b at the fraction of w past index. */
template <class L>
__attribute__((always_inline)) inline F<L> Interpolate(F<L> a, F<L> b, F<L> w, I<L> index)
{
  return a + (b - a) * (w - L::ToFloat(index));
}

/** Reads each lane's table at WrapPhase(phase + offset), interpolating
 *  linearly, and advances phase by step (0 <= phase, step < table size). */
template <class L>
__attribute__((always_inline)) inline F<L> Step(const float* const* tables, F<L>& phase, F<L> step, F<L> offset)
{
  I<L> index;
  const F<L> w = Position<L>(phase, offset, index);
  F<L> a, b;
  L::ReadPairs(tables, index, a, b);
  phase = Advance<L>(phase, step);
  return Interpolate<L>(a, b, w, index);
}

/** Step for tables that all lie in one block: lane l reads from
 *  base + tableIndex_l. */
template <class L>
__attribute__((always_inline)) inline F<L> StepIndexed(const float* base, I<L> tableIndex, F<L>& phase, F<L> step,
                                                       F<L> offset)
{
  I<L> index;
  const F<L> w = Position<L>(phase, offset, index);
  F<L> a, b;
  L::ReadIndexed(base, tableIndex + index, a, b);
  phase = Advance<L>(phase, step);
  return Interpolate<L>(a, b, w, index);
}

/** std::clamp(v, -1, 1) per lane, NaN passed through as std::clamp does. */
template <class L>
__attribute__((always_inline)) inline F<L> ClampUnit(F<L> v)
{
  return L::Min(L::Splat(1.f), L::Max(L::Splat(-1.f), v));
}

/** VoiceFilter::SaturatorAtan per lane: the same series below 0.2 in
 *  magnitude, std::atan for the rest (NaN included). */
template <class L>
__attribute__((always_inline)) inline F<L> SaturatorAtan(F<L> x)
{
  const F<L> ax = And<L>(x, L::SplatInt(0x7fffffff));
  const I<L> small = ax < L::Splat(0.2f);
  const F<L> z = x * x;
  F<L> p = L::Splat(VoiceFilter::kAtan9);
  p = L::Splat(VoiceFilter::kAtan7) + z * p;
  p = L::Splat(VoiceFilter::kAtan5) + z * p;
  p = L::Splat(VoiceFilter::kAtan3) + z * p;
  F<L> y = x + x * (z * p);
  if (__builtin_expect(L::MoveMask(small) != (1 << L::kWidth) - 1, 0))
  {
    alignas(32) float in[L::kWidth], out[L::kWidth];
    L::Store(in, x);
    L::Store(out, y);
    const int large = ~L::MoveMask(small);
    for (int l = 0; l < L::kWidth; ++l)
    {
      if (large & (1 << l))
        out[l] = std::atan(in[l]);
    }
    y = L::Load(out);
  }
  return y;
}

} // namespace lanes
