#include "SharedTables.h"

#include "EnvelopeParameter.h"
#include "PerlinOsc.h"
#include "SimpleOsc.h"
#include "WaveTableOsc.h"

void AcquireSharedTables()
{
  WaveTableOsc::AcquireInstance();
  ++SimpleOsc::mNumInstances;
  SimpleOsc::InitWaveforms();
  PerlinOsc::Init();
  if (!EnvelopeStageParameter::mInit)
  {
    EnvelopeStageParameter::BuildCurveTables();
    EnvelopeStageParameter::mInit = true;
  }
}

void ReleaseSharedTables()
{
  WaveTableOsc::ReleaseInstance();
  if (--SimpleOsc::mNumInstances <= 0)
  {
    SimpleOsc::mNumInstances = 0;
    SimpleOsc::ClearWaveforms();
  }
}
