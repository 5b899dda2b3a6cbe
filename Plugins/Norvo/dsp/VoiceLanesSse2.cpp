/*
 * Runs the shared voice-lane kernel with Sse2Lanes, passing its arguments through.
 */
#include "dsp/LanesSse2.h"
#include "dsp/VoiceLaneKernel.h"

void RenderVoiceLanesSse2(VoiceLaneGroup* const* groups, int count, int n)
{
  lanes::Render<Sse2Lanes>(groups, count, n);
}
