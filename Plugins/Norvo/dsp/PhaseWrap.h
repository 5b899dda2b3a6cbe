#pragma once

#include <cmath>

/** Brings a table position into [0, size) in constant time, whatever the input:
 *  the usual one-period overshoot takes a single compare and add, larger values
 *  one floor; NaN and infinities become 0. Safe for the audio thread. */
inline float WrapPhase(float x, float size)
{
  if (x >= 0.f && x < size)
    return x;
  if (x >= size && x < 2.f * size)
    x -= size;
  else if (x < 0.f && x >= -size)
    x += size;
  else
    x -= size * std::floor(x / size);
  // Rounding can land exactly on size (e.g. a tiny negative input plus size);
  // NaN fails both tests.
  if (!(x >= 0.f && x < size))
    x = 0.f;
  return x;
}

/** One step of a running phase with 0 <= phase, step < size: the sum stays
 *  below 2 x size, so one compare and subtraction keep it in [0, size).
 *  Stepping and skipping share it, so that both land on the same phase. */
inline void AdvancePhase(float& phase, float step, float size)
{
  phase += step;
  if (phase >= size)
    phase -= size;
}
