#include "LanesSse2.h"
#include "VoiceLaneKernel.h"

void RenderVoiceLanesSse2(VoiceLaneGroup* const* groups, int count, int n)
{
  lanes::Render<Sse2Lanes>(groups, count, n);
}
