// Built for AVX2; called only where the machine has it. Everything shared
// with other files is included before NORVO_BEGIN_AVX2.
#include <gtest/gtest.h>

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "LaneChecks.h"
#include "dsp/TargetAvx2.h"
#include "dsp/VoiceFilter.h"
#include "dsp/WaveTableOsc.h"

NORVO_BEGIN_AVX2
namespace lanecheck
{
namespace
{
#include "dsp/LanesAvx2.h"
} // namespace
} // namespace lanecheck
#include "dsp/LaneMath.h"
namespace lanecheck
{
namespace
{
#include "LaneStepChecks.inc"
} // namespace

void Avx2StepsMatchScalar(const float phase0[4], const float step[4], const float offset[4], int steps)
{
  StepsMatchScalar<Avx2Lanes>(SharedTables(), phase0, step, offset, steps);
}

void Avx2ClampIsStdClamp(float v)
{
  ClampIsStdClamp<Avx2Lanes>(v);
}

void Avx2SaturatorIsTheScalarOne(const float* values, int count)
{
  SaturatorIsTheScalarOne<Avx2Lanes>(values, count);
}
} // namespace lanecheck
NORVO_END_AVX2
