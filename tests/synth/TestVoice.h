#pragma once

// A voice that records what the synthesizer asks of it and renders a constant
// 1.0 while busy, so tests can see where in a block a note starts and stops.

#include <string>
#include <vector>

#include "SynthVoice.h"

class TestVoice : public iplug::SynthVoice
{
public:
  struct Event
  {
    char type; // 'T' trigger, 'R' release
    int key;
    int channel;
    double velocity;
    bool retrigger;
  };

  explicit TestVoice(int index) : mIndex(index) {}

  bool GetBusy() const override { return mBusy; }
  void Trigger(double velocity, bool retrigger) override
  {
    mBusy = true;
    mEvents.push_back({'T', GetKey(), GetChannel(), velocity, retrigger});
    if (mTriggerLog)
      mTriggerLog->push_back(mIndex);
  }
  void Release() override
  {
    // Releases end at once, so a released voice is free again.
    mBusy = false;
    mEvents.push_back({'R', GetKey(), GetChannel(), 0., false});
  }
  void ProcessSamplesAccumulating(iplug::sample** /*inputs*/, iplug::sample** outputs, int /*nInputs*/,
                                  int nOutputs, int startIdx, int nFrames) override
  {
    mChunks.push_back({startIdx, nFrames});
    for (int c = 0; c < nOutputs; ++c)
      for (int s = startIdx; s < startIdx + nFrames; ++s)
        outputs[c][s] += 1.0;
  }
  void SetSampleRateAndBlockSize(double sampleRate, int) override { mSampleRate = sampleRate; }

  int mIndex;
  bool mBusy = false;
  double mSampleRate = 0.;
  std::vector<Event> mEvents;
  std::vector<std::pair<int, int>> mChunks;
  std::vector<int>* mTriggerLog = nullptr;

  int CountEvents(char type) const
  {
    int n = 0;
    for (const Event& e : mEvents)
      n += (e.type == type) ? 1 : 0;
    return n;
  }
};
