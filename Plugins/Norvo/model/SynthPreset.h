#pragma once

// In-memory form of preset and envelope-preset files. Plain data: the JSON
// reading and writing lives in PresetJson.h so that the sound model can use
// these types without depending on the JSON library.

#include <string>
#include <vector>

/** One envelope stage as stored in files: levels 0..1, time in milliseconds. */
struct PresetEnvStage
{
  double start = 0.0;
  double end = 0.0;
  double time = 0.0;
};

/** Most stages an envelope may have anywhere: what a voice plays, what the editor can split an
    envelope into, and what states and files may hold (more is refused as corrupt). */
constexpr int kMaxEnvelopeStages = 64;

/** One multistage envelope as stored in files. `name` is written, never read. */
struct SynthPresetEnvelope
{
  std::string name;
  bool loop = false;
  bool sustain = false;
  int sustainIndex = 0;
  std::vector<PresetEnvStage> stages;
};

/** One parameter entry; only its position in the file decides the parameter. */
struct PresetParameter
{
  int index = 0;
  std::string name;
  double value = 0.0; // in the parameter's own units, not normalised
};

/** A whole preset file. */
struct SynthPreset
{
  std::string plugin;
  int version = 0; // major * 65536 + minor * 256 + patch
  std::string name;
  std::vector<PresetParameter> parameter;
  std::vector<SynthPresetEnvelope> opEnvelopes;  // operators A..D
  std::vector<SynthPresetEnvelope> modEnvelopes; // modulation envelopes 1..2
};

/** A single envelope saved on its own. */
struct EnvelopePreset
{
  std::string plugin;
  int version = 0;
  std::string name;
  SynthPresetEnvelope envelope;
};
