#pragma once

namespace iplug
{

/** The sample type of ProcessBlock. */
using sample = double;

/** Where a parameter change came from. */
enum EParamSource
{
  kReset,
  kHost,
  kPresetRecall,
  kUI,
  kDelegate,
  kRecompile,
  kUnknown,
  kNumParamSources
};

/** Kind of plug-in, Config::plugType. */
enum EIPlugPluginType
{
  kEffect = 0,
  kInstrument = 1,
  kMIDIEffect = 2
};

constexpr double DEFAULT_SAMPLE_RATE = 44100.0;
constexpr int DEFAULT_BLOCK_SIZE = 1024;
constexpr double DEFAULT_TEMPO = 120.0;
/** Period of the main-thread idle step (OnIdleTick), in milliseconds. */
constexpr int IDLE_TIMER_RATE = 20;
/** Fixed capacities of the queues between the threads (no allocation after construction). */
constexpr int MIDI_QUEUE_CAPACITY = 1024;
/** MIDI messages one block may bring from the host. */
constexpr int MIDI_BLOCK_CAPACITY = 4096;
/** MIDI messages one block may hand the plug-in: the host's and those queued by the editor. The
    synthesizer's queue and the MIDI output hold as many, so that a full block loses nothing. */
constexpr int MIDI_PROCESS_CAPACITY = MIDI_BLOCK_CAPACITY + MIDI_QUEUE_CAPACITY;
constexpr int PARAM_QUEUE_CAPACITY = 4096;
constexpr int kNoParameter = -1;
constexpr double PI = 3.141592653589793238462643383279502884;

} // namespace iplug
