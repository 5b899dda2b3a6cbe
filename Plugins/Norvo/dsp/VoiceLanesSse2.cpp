#include "LanesSse2.h"
#include "VoiceLaneKernel.h"

void RenderVoiceLanesSse2(VoiceLaneGroup& group, int n)
{
  lanes::Render<Sse2Lanes>(group, n);
}
