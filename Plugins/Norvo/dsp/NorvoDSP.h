#pragma once

// Silent stand-in for the synth engine. It offers the engine's interface to the
// plug-in class (construction, reset, setter, block processing, tempo and the
// MIDI-derived members) and renders silence until the real engine replaces it.

#include <cstring>

class GlobalParams;

template <typename T>
class NorvoDSP
{
public:
  // Stand-in for the synthesizer inside the engine: accepts what the plug-in
  // class hands it and does nothing.
  class SilentMidiSynth
  {
  public:
    template <typename Msg>
    void AddMidiMsgToQueue(const Msg&) {}
    void SetMPEZones(int /*masterChannel*/, int /*numChannels*/) {}
    void SetPitchBendRange(int /*range*/) {}
    void SetSampleRateAndBlockSize(double /*sampleRate*/, int /*blockSize*/) {}
    void Reset() {}
    template <typename F>
    void ForEachVoice(F&&) {}
  };

  // Stand-in for the reverb; the preset load clears its lines.
  class SilentReverb
  {
  public:
    void ClearLines() {}
  };

  NorvoDSP(int nVoices, GlobalParams* globalParams)
    : mGlobalParams(globalParams)
    , mNumVoices(nVoices)
  {
  }

  NorvoDSP(const NorvoDSP&) = delete;
  NorvoDSP& operator=(const NorvoDSP&) = delete;

  void Reset(double sampleRate, int blockSize)
  {
    mSampleRate = sampleRate;
    mBlockSize = blockSize;
  }

  void SetParam(int /*paramIdx*/, double /*value*/) {}

  void SetTempo(double tempo)
  {
    if (tempo > 0.0 && tempo == tempo)
      mTempo = tempo;
  }

  void ProcessBlock(T** /*inputs*/, T** outputs, int nOutputs, int nFrames, double /*qnPos*/ = 0.,
                    bool /*transportIsRunning*/ = false, double /*tempo*/ = 120.)
  {
    if (!outputs || nFrames <= 0)
      return;
    for (int c = 0; c < nOutputs; ++c)
    {
      if (outputs[c])
        std::memset(outputs[c], 0, sizeof(T) * static_cast<size_t>(nFrames));
    }
  }

  GlobalParams* mGlobalParams = nullptr;
  float mModWheel = 0.f;
  float mAftertouch = 0.f;
  bool mMPEEnabled = false;
  float mPitchBendScale = 1.f;
  int mRPNMsb = 127;
  int mRPNLsb = 127;
  double mTempo = 120.;
  SilentReverb mReverb;
  SilentMidiSynth mSynth;

private:
  int mNumVoices = 0;
  double mSampleRate = 44100.;
  int mBlockSize = 0;
};
