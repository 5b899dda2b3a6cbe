// The eight-lane kernel. Everything it shares with other files is included
// first, so that only this file's own code is built for AVX2.
#include <immintrin.h>

#include <cmath>
#include <cstdint>

#include "TargetAvx2.h"
#include "VoiceFilter.h"
#include "VoiceLaneGroup.h"
#include "WaveTableOsc.h"

NORVO_BEGIN_AVX2
namespace
{
#include "LanesAvx2.h"
} // namespace
#include "VoiceLaneKernel.h"

void RenderVoiceLanesAvx2(VoiceLaneGroup* const* groups, int count, int n)
{
  lanes::Render<Avx2Lanes>(groups, count, n);
}
NORVO_END_AVX2
