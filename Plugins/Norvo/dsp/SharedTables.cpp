/*
 * Counts the holders of the process-wide tables, building on acquire and releasing at zero.
 */
#include "dsp/SharedTables.h"

#include "dsp/PerlinOsc.h"
#include "dsp/SimpleOsc.h"
#include "dsp/WaveTableOsc.h"
#include "model/EnvelopeParameter.h"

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
  // A surplus release would leave the count negative; back at 0, the next acquire counts from 1.
  if (--SimpleOsc::mNumInstances <= 0)
  {
    SimpleOsc::mNumInstances = 0;
    SimpleOsc::ClearWaveforms();
  }
}
