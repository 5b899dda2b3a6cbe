#pragma once

// Builds an engine the way the plug-in does (shared tables, model, every
// parameter at its default), renders notes and measures the output.

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "IMidiMsg.h"
#include "ScopedFlushDenormals.h"
#include "dsp/NorvoDSP.h"
#include "dsp/NorvoVoice.h"
#include "dsp/SharedTables.h"
#include "model/EnvelopeParameter.h"
#include "model/GlobalParams.h"
#include "model/ParamTable.h"
#include "model/Params.h"

struct ParamRange
{
  double min, max, def;
};

// Range and default of a parameter, in its own units.
inline ParamRange GetParamRange(int idx)
{
  const ParamDef& d = GetParamDef(idx);
  return {d.mMin, d.mMax, d.mDefault};
}

// The process-wide tables, held for the engine's lifetime as a plug-in instance holds them.
class SharedTables
{
public:
  SharedTables() { AcquireSharedTables(); }
  ~SharedTables() { ReleaseSharedTables(); }
  SharedTables(const SharedTables&) = delete;
  SharedTables& operator=(const SharedTables&) = delete;
};

class EngineHarness
{
public:
  explicit EngineHarness(double sampleRate = 48000., int blockSize = 512, bool reset = true)
    : mSampleRate(sampleRate)
    , mBlockSize(blockSize)
  {
    mParams = std::make_unique<GlobalParams>();
    mDSP = std::make_unique<NorvoDSP<double>>(16, mParams.get());
    for (int i = 0; i < kNumParams; ++i)
      mDSP->SetParam(i, GetParamRange(i).def);
    if (reset)
      Reset(sampleRate, blockSize);
  }

  ~EngineHarness()
  {
    mDSP.reset();
    mParams.reset();
  }

  void Reset(double sampleRate, int blockSize)
  {
    mSampleRate = sampleRate;
    mBlockSize = blockSize;
    mDSP->Reset(sampleRate, blockSize);
    Render(2048); // let the smoothed gain and levels settle
    Clear();
  }

  void Set(int idx, double value) { mDSP->SetParam(idx, value); }
  void SetTempo(double bpm) { mDSP->SetTempo(bpm); }

  void Midi(int status, int data1, int data2, int offset = 0)
  {
    mDSP->mSynth.AddMidiMsgToQueue(iplug::IMidiMsg(offset, static_cast<uint8_t>(status), static_cast<uint8_t>(data1),
                                                   static_cast<uint8_t>(data2)));
  }
  void NoteOn(int key, int velocity = 127, int offset = 0, int channel = 0) { Midi(0x90 | channel, key, velocity, offset); }
  void NoteOff(int key, int offset = 0, int channel = 0) { Midi(0x80 | channel, key, 0, offset); }
  void Bend(int value14, int channel = 0) { Midi(0xE0 | channel, value14 & 0x7F, (value14 >> 7) & 0x7F); }
  void CC(int cc, int value, int channel = 0) { Midi(0xB0 | channel, cc, value); }

  // One engine block as the framework hands it over: outputs zeroed,
  // denormals flushed to zero.
  void ProcessBlock(double** out, int nFrames)
  {
    iplug::ScopedFlushDenormals flush;
    for (int c = 0; c < 2; ++c)
      std::fill(out[c], out[c] + std::max(nFrames, 0), 0.);
    mDSP->ProcessBlock(nullptr, out, 2, nFrames);
  }

  // Renders n frames in blocks of the reset's block size, appended to L and R.
  void Render(int n) { RenderBlocks(n, mBlockSize); }
  void RenderBlocks(int n, int block)
  {
    std::vector<double> l(static_cast<size_t>(block)), r(static_cast<size_t>(block));
    while (n > 0)
    {
      const int len = std::min(n, block);
      double* out[2] = {l.data(), r.data()};
      ProcessBlock(out, len);
      L.insert(L.end(), l.begin(), l.begin() + len);
      R.insert(R.end(), r.begin(), r.begin() + len);
      n -= len;
    }
  }
  void Clear()
  {
    L.clear();
    R.clear();
  }

  // An operator that holds its phase at the sine's peak: it outputs its
  // envelope times its level, which makes timing and gain easy to read.
  void MakeDcProbe(int op)
  {
    Set(ParamsOfOperator(op).mRatio, 0.);
    Set(ParamsOfOperator(op).mOffset, 0.);
    mParams->mOp[op].mPhase = 2048.f; // a quarter cycle
  }

  // Replaces an envelope: stages of (start, end, length in samples at the
  // harness's rate); sustain at sustainIndex, or none when it is -1.
  void SetEnvelope(int envelope, const std::vector<std::array<double, 3>>& stages, int sustainIndex)
  {
    std::lock_guard<std::recursive_mutex> lock(mParams->mMutex);
    EnvelopeParameter& env = *mParams->GetEnvelope(envelope);
    env.InitStages(static_cast<int>(stages.size()));
    for (size_t i = 0; i < stages.size(); ++i)
    {
      EnvelopeStageParameter* s = env.GetStage(static_cast<int>(i));
      s->SetLevels(static_cast<float>(stages[i][0]), static_cast<float>(stages[i][1]));
      s->SetLength(static_cast<int>(stages[i][2]));
    }
    env.mSustain = sustainIndex >= 0;
    env.mSustainIndex = std::max(sustainIndex, 0);
    env.mLoop = false;
    env.SetSampleRate(static_cast<float>(mSampleRate));
  }

  double mSampleRate;
  int mBlockSize;
  SharedTables mTables;
  std::unique_ptr<GlobalParams> mParams;
  std::unique_ptr<NorvoDSP<double>> mDSP;
  std::vector<double> L, R;
};

// Frequency from rising zero crossings (linear interpolation) in [from, to).
inline double MeasureFrequency(const std::vector<double>& v, double sampleRate, int from, int to)
{
  double first = -1., last = -1.;
  int count = 0;
  for (int i = std::max(from, 1); i < to && i < static_cast<int>(v.size()); ++i)
  {
    const double a = v[static_cast<size_t>(i - 1)], b = v[static_cast<size_t>(i)];
    if (a < 0. && b >= 0.)
    {
      const double t = (i - 1) + a / (a - b);
      if (first < 0.)
        first = t;
      last = t;
      ++count;
    }
  }
  if (count < 2)
    return 0.;
  return (count - 1) * sampleRate / (last - first);
}

inline double Cents(double f, double reference) { return 1200. * std::log2(f / reference); }

inline double Rms(const std::vector<double>& v, int from, int to)
{
  double e = 0.;
  to = std::min(to, static_cast<int>(v.size()));
  for (int i = from; i < to; ++i)
    e += v[static_cast<size_t>(i)] * v[static_cast<size_t>(i)];
  return to > from ? std::sqrt(e / (to - from)) : 0.;
}
