#pragma once

// A small instrument for testing the VST3 layer. It records what reaches it and writes
// each observation into its output at the sample where it happened, so that tests that
// only see the plug-in through a loaded bundle can check offsets and values:
//   left channel:  a MIDI message at its offset, as (status << 16 | data1 << 8 | data2) / 2^24
//   right channel: a host parameter change at its offset, as (index + 1) / 256
// Every other sample is 0. Controller 71 sets "Cutoff" from data2 through
// SendParameterValueFromAPI; every MIDI message is echoed to the MIDI output.

#include <atomic>
#include <string>
#include <vector>

#include "IPlugVST3.h"

class ProbePlug final : public iplug::IPlugVST3 {
public:
  enum EParams { kGain, kCutoff, kMode, kSwitch, kSteps, kLocked, kNumProbeParams };

  struct ParamEvent {
    int idx;
    iplug::EParamSource source;
    int offset;
    double value;
  };

  explicit ProbePlug(const iplug::InstanceInfo& info);
  ~ProbePlug() override;

  void OnParamChange(int paramIdx, iplug::EParamSource source, int sampleOffset) override;
  void ProcessMidiMsg(const iplug::IMidiMsg& msg) override;
  void ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames) override;
  void OnReset() override { mResets.fetch_add(1); }
  void OnIdle() override;

  // Observations, for tests that create the plug-in in their own process.
  std::vector<ParamEvent> mParamEvents;   // audio thread
  std::vector<iplug::IMidiMsg> mMidi;     // audio thread
  std::vector<int> mBlockSizes;           // audio thread
  std::string mOrder;                     // audio thread: P param, M MIDI, B block
  std::atomic<int> mResets{0};
  std::atomic<int> mIdleCalls{0};
  std::atomic<double> mIdleTempo{0.0};
  std::atomic<bool> mMidiOrderOk{true};

private:
  struct Mark {
    int offset;
    double value;
  };
  static constexpr int kMaxMarks = 512;
  Mark mLeft[kMaxMarks];
  Mark mRight[kMaxMarks];
  int mNumLeft = 0;
  int mNumRight = 0;
  int mLastMidiOffset = 0;
};

// Live ProbePlug objects in the process (to check that hosts release them).
int ProbePlugLiveCount();
