/*
 * Instantiates the check templates of LaneStepChecks.inc for Sse2Lanes; including them in the
 * unnamed namespace keeps these copies apart from the AVX2 ones, so other files reach them through
 * the wrappers.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "LaneChecks.h"
#include "dsp/LaneMath.h"
#include "dsp/LanesSse2.h"
#include "dsp/VoiceFilter.h"

namespace lanecheck
{
namespace
{
#include "LaneStepChecks.inc"
} // namespace

void Sse2StepsMatchScalar(const float phase0[4], const float step[4], const float offset[4], int steps)
{
  StepsMatchScalar<Sse2Lanes>(SharedTables(), phase0, step, offset, steps);
}

void Sse2ClampIsStdClamp(float v)
{
  ClampIsStdClamp<Sse2Lanes>(v);
}

void Sse2SaturatorIsTheScalarOne(const float* values, int count)
{
  SaturatorIsTheScalarOne<Sse2Lanes>(values, count);
}
} // namespace lanecheck
