#include "Norvo.h"
#include "dsp/Waveform.h"

// The editor's dependent controls are brought in line here. Without an open
// editor there is nothing to update.

void Norvo::OnParamChangeUI(int /*paramIdx*/, iplug::EParamSource /*source*/)
{
  if (!GetUI())
    return;
}

void Norvo::UpdateKnobModulation(int /*slot*/, double /*amount*/)
{
  if (!GetUI())
    return;
}

void Norvo::UpdateDisplayPresetName() const
{
  if (!GetUI() || !mParamDisplay)
    return;
}

void Norvo::UpdateAllCustomControls()
{
  // The preview follows the sound even while no editor shows it.
  if (mWaveformPreview)
    mWaveformPreview->Update();
}
