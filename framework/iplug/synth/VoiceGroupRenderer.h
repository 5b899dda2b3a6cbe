#pragma once

// Renders the busy voices of one chunk together, for an owner whose voices
// compute side by side (several voices in the lanes of one register). Without
// one, MidiSynth calls each busy voice's ProcessSamplesAccumulating in turn.
//
// Thread: audio thread only, inside MidiSynth::ProcessBlockSection.

#include "IPlugConstants.h"

namespace iplug
{

class SynthVoice;

class VoiceGroupRenderer
{
public:
  virtual ~VoiceGroupRenderer() = default;

  // Adds nFrames samples (at most the chunk size) from startIdx into outputs
  // for each of the count busy voices, which arrive in voice order; the result
  // must be what their ProcessSamplesAccumulating calls in that order give.
  virtual void RenderVoices(SynthVoice* const* voices, int count, sample** inputs, sample** outputs, int nInputs,
                            int nOutputs, int startIdx, int nFrames) = 0;
};

} // namespace iplug
