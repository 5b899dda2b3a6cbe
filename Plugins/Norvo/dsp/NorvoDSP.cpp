// NorvoDSP: construction, reset, tempo, the queue of setter and tempo calls,
// block processing and the effect chain. The setter is NorvoDSPSetParam.cpp,
// the voice NorvoVoice.cpp.

#include "dsp/NorvoDSP.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "dsp/Lfo.h"
#include "dsp/NorvoVoice.h"
#include "dsp/SimpleOsc.h"
#include "model/ParamUnits.h"

namespace
{
// True when every value is +0 or -0 (no early exit, so that the loop vectorises).
bool IsAllZero(const double* v, int n)
{
  unsigned long long bits = 0;
  for (int i = 0; i < n; ++i)
    bits |= __builtin_bit_cast(unsigned long long, v[i]);
  return (bits << 1) == 0;
}
} // namespace

namespace
{
// Adds the group's lanes to the outputs, lane after lane in voice order, as
// voices rendered one by one would add them (inlined, a constant count of
// lanes unrolls).
inline void AddLanesTo(const VoiceLaneGroup& g, int lanes, int n, double* out)
{
  for (int s = 0; s < n; ++s)
  {
    double a = out[s];
    for (int l = 0; l < lanes; ++l)
      a += static_cast<double>(g.mOut[s][l]);
    out[s] = a;
  }
}

void AddLanes(const VoiceLaneGroup& g, int lanes, int n, double* o0, double* o1)
{
  // The channels are equal (each voice adds the same to both) unless the
  // caller handed in different samples: then one sum serves both.
  const bool equal = std::memcmp(o0, o1, sizeof(double) * static_cast<size_t>(n)) == 0;
  for (double* out : {o0, o1})
  {
    if (lanes == 8 && VoiceLaneWidth() == 8)
      AddEightLanesAvx2(g.mOut, n, out);
    else if (lanes == 4)
      AddLanesTo(g, 4, n, out);
    else
      AddLanesTo(g, lanes, n, out);
    if (equal)
    {
      std::memcpy(o1, o0, sizeof(double) * static_cast<size_t>(n));
      return;
    }
  }
}
} // namespace

template <typename T>
NorvoDSP<T>::NorvoDSP(int nVoices, GlobalParams* globalParams)
  : mGlobalParams(globalParams)
  , mSynth(iplug::VoiceAllocator::kPolyModePoly, kChunkSize)
  , mRandom(FastRandom::NewSeed())
{
  mDacLowpassL.mSampleRate = mDacLowpassR.mSampleRate = 44100.;
  nVoices = std::clamp(nVoices, 0, iplug::VoiceAllocator::kMaxVoices);
  mVoices.reserve(static_cast<size_t>(nVoices));
  for (int i = 0; i < nVoices; ++i)
  {
    mVoices.push_back(new Voice(this, i));
    mSynth.AddVoice(mVoices.back(), 0);
  }
  mSynth.SetPitchBendRange(24);
  for (auto& group : mLaneGroups)
    group = std::make_unique<VoiceLaneGroup>();
  mSynth.SetVoiceGroupRenderer(this);
  BuildChorusUnits(mSamplerate.load());
  RefreshRouting();
  std::lock_guard<std::recursive_mutex> lock(globalParams->mMutex);
  CopyEnvelopesLocked(); // so that a note never lacks envelopes to copy
}

template <typename T>
NorvoDSP<T>::~NorvoDSP()
{
  mChorus1.reset();
  mChorus2.reset();
  for (Voice* v : mVoices)
    delete v;
  mVoices.clear();
}

template <typename T>
int NorvoDSP<T>::ToInt(double v)
{
  if (!(v == v))
    return 0;
  return static_cast<int>(std::clamp(v, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

template <typename T>
void NorvoDSP<T>::BuildChorusUnits(int rate)
{
  mChorus1 = std::make_unique<Chorus>(mChorusRateHz[0], mChorusUp[0], mChorusDelayMs[0], rate);
  mChorus2 = std::make_unique<Chorus>(mChorusRateHz[1], mChorusUp[1], mChorusDelayMs[1], rate);
  mChorusBuiltRate = rate;
  ApplyChorusDepth();
}

template <typename T>
void NorvoDSP<T>::ApplyChorusDepth()
{
  if (mChorusDepthPercent < 0.)
    return;
  const double center = PercentToUnit(mChorusDepthPercent) * kChorusDepthRange + kChorusMinDepth;
  mChorus1->SetDepth(center, center - kChorusMinDepth);
  mChorus2->SetDepth(center, center - kChorusMinDepth);
}

template <typename T>
void NorvoDSP<T>::RefreshRouting()
{
  GlobalParams& gp = *mGlobalParams;
  std::unique_lock<std::recursive_mutex> lock(gp.mMutex, std::try_to_lock);
  if (!lock.owns_lock())
    return; // a main-thread change is under way: keep the copy of last time
  Routing fresh;
  for (int source = 0; source < kNumOperators; ++source)
    for (int target = 0; target < kNumOperators; ++target)
      fresh.mDepth[source][target] = gp.mFmRouting[4 * source + target][GlobalParams::kRoutingDepthIdx];
  const int row = gp.GetAlgorithmRow();
  for (int k = 0; k < kNumOperators; ++k)
  {
    fresh.mGain[k] = gp.mOpOutput[k].mGain;
    fresh.mCarrier[k] = gp.mAlgorithmCarriers[row][k];
  }
  // The voices keep what they derive from the routing until it changes.
  fresh.mVersion = mRouting.mVersion;
  if (std::memcmp(&fresh, &mRouting, sizeof(Routing)) != 0)
  {
    mRouting = fresh;
    ++mRouting.mVersion;
  }
}

template <typename T>
void NorvoDSP<T>::CopyEnvelopesLocked()
{
  for (int e = 0; e < kNumEnvelopes; ++e)
    mEnvelopeSnapshots[e].CopyFrom(*mGlobalParams->GetEnvelope(e));
  mSnapshotBlock = mBlockCounter;
}

template <typename T>
const EnvelopeSnapshot* NorvoDSP<T>::NoteStartEnvelopes()
{
  if (mSnapshotBlock != mBlockCounter)
  {
    GlobalParams& gp = *mGlobalParams;
    std::unique_lock<std::recursive_mutex> lock(gp.mMutex, std::try_to_lock);
    if (lock.owns_lock())
      CopyEnvelopesLocked();
  }
  return mEnvelopeSnapshots;
}

template <typename T>
void NorvoDSP<T>::RescaleEnvelopes(float newRate)
{
  GlobalParams& gp = *mGlobalParams;
  std::lock_guard<std::recursive_mutex> lock(gp.mMutex);
  for (int e = 0; e < kNumEnvelopes; ++e)
  {
    EnvelopeParameter& env = *gp.GetEnvelope(e);
    const float oldRate = env.mSampleRate;
    if (oldRate > 0.f && std::isfinite(oldRate) && oldRate != newRate)
    {
      const double factor = static_cast<double>(newRate) / static_cast<double>(oldRate);
      for (int i = 0; i < env.NumStages(); ++i)
      {
        EnvelopeStageParameter* stage = env.GetStage(i);
        const double length = std::round(static_cast<double>(stage->mLength) * factor);
        stage->SetLength(static_cast<int>(std::clamp(length, 1., 1e9)));
      }
    }
    env.SetSampleRate(newRate);
  }
}

template <typename T>
void NorvoDSP<T>::Reset(double sampleRate, int blockSize)
{
  if (!(sampleRate > 0.) || !std::isfinite(sampleRate))
    sampleRate = 44100.;
  sampleRate = std::min(sampleRate, 1e7);
  blockSize = std::clamp(blockSize, 1, 1 << 20);

  // Whatever was queued belongs to the sound that this reset continues.
  ApplyPendingChanges();

  // Shared rate values and, on a new integer rate, the operator tables.
  WaveTableOsc::SetSampleRate(sampleRate);
  SimpleOsc::SetSampleRate(sampleRate);

  mDacLowpassL.SetSampleRate(sampleRate);
  mDacLowpassR.SetSampleRate(sampleRate);

  const int r = static_cast<int>(sampleRate);
  mSamplerate.store(r);
  // Units built for another rate (or before any reset) are rebuilt; another
  // engine may already have moved the shared rate.
  if (r != mChorusBuiltRate)
    BuildChorusUnits(r);

  mSynth.SetSampleRateAndBlockSize(sampleRate, blockSize);
  mSynth.Reset();
  // Released voices are silent at once (gain 0); their filters must not ring on.
  for (Voice* v : mVoices)
    v->GetFilter().Reset();

  GlobalParams& gp = *mGlobalParams;
  gp.mSampleRate = static_cast<float>(sampleRate);
  for (OpParams& op : gp.mOp)
    op.mTableSizeDivSampleRate = 8192.f / static_cast<float>(sampleRate);
  RescaleEnvelopes(static_cast<float>(sampleRate));
  {
    std::lock_guard<std::recursive_mutex> lock(gp.mMutex);
    CopyEnvelopesLocked();
  }

  mSampleRate = sampleRate;
  mDelay.SetSampleRate(r);
  mDelayPingPong.SetSampleRate(r);
  mReverb.SetSampleRate(r);
  DownsampleL = VintageConverter::SampleHold();
  DownsampleR = VintageConverter::SampleHold();

  mModulationsData.Resize(blockSize * kNumSmoothedParams);
  std::fill(mModulationsData.Get(), mModulationsData.Get() + blockSize * kNumSmoothedParams, 0.);
  mParamSmoother.ForgetOutputs();
  mModulations.Empty(false);
  for (int c = 0; c < kNumSmoothedParams; ++c)
    mModulations.Add(mModulationsData.Get() + c * blockSize);
  mScratchChannel.assign(static_cast<size_t>(blockSize), 0.);

  mBlockSize = blockSize;
  mHasBeenReset.store(true);

  // Everything derived from the rate, from the values in their own units.
  SetDelayTime();
  UpdateLfo1(gp.mLfo[0].mSync);
  UpdateLfo2(gp.mLfo[1].mSync);
  ApplyLfoDelay(0);
  ApplyLfoDelay(1);
  ApplyGlideTime();
  RefreshRouting();
}

template <typename T>
void NorvoDSP<T>::SetRandomSeed(uint32_t seed)
{
  uint32_t stream = 0;
  mRandom = FastRandom(FastRandom::Derive(seed, stream++));
  mReverb.SetSeed(FastRandom::Derive(seed, stream++));
  for (Voice* v : mVoices)
  {
    ModMatrix<float>& mm = v->GetModMatrix();
    mm.mLfo1.Seed(FastRandom::Derive(seed, stream++));
    mm.mLfo2.Seed(FastRandom::Derive(seed, stream++));
  }
}

template <typename T>
void NorvoDSP<T>::SetTempo(double bpm)
{
  if (!(bpm > 0.) || !std::isfinite(bpm))
    return;
  // The idle timer repeats the host tempo every 20 ms: post only changes.
  if (mPostedTempo.exchange(bpm, std::memory_order_relaxed) == bpm)
    return;
  if (!mHasBeenReset.load(std::memory_order_acquire))
  {
    ApplyTempo(bpm);
    return;
  }
  PostCommand(MakeCommand(kNumParams, bpm));
}

template <typename T>
EngineCommand NorvoDSP<T>::MakeCommand(int index, double value)
{
  EngineCommand c;
  c.mType = index == kNumParams ? EngineCommand::kTempo : EngineCommand::kParam;
  c.mIndex = index;
  c.mValue = value;
  return c;
}

template <typename T>
void NorvoDSP<T>::PostCommand(const EngineCommand& command)
{
  if (!mOverflow.load(std::memory_order_acquire) && mCommands.Push(command))
    return;
  mOverflow.store(true, std::memory_order_release);
  PendingValue& slot = mOverflowValues[std::clamp(command.mIndex, 0, static_cast<int>(kNumParams))];
  slot.mValue.store(command.mValue, std::memory_order_relaxed);
  slot.mSet.store(true, std::memory_order_release);
  // Again after writing: the consumer may have emptied the table meanwhile.
  mOverflow.store(true, std::memory_order_release);
}

template <typename T>
bool NorvoDSP<T>::ApplyOverflow()
{
  if (!mOverflow.exchange(false, std::memory_order_acq_rel))
    return true;
  for (int i = 0; i <= kNumParams; ++i)
  {
    PendingValue& slot = mOverflowValues[i];
    if (!slot.mSet.exchange(false, std::memory_order_acquire))
      continue;
    if (!ApplyCommand(MakeCommand(i, slot.mValue.load(std::memory_order_relaxed))))
    {
      // The model is busy: try again at the next block, before anything newer.
      slot.mSet.store(true, std::memory_order_release);
      mOverflow.store(true, std::memory_order_release);
      return false;
    }
  }
  return true;
}

template <typename T>
void NorvoDSP<T>::ApplyTempo(double bpm)
{
  if (bpm == mTempo)
    return;
  mTempo = bpm;
  if (mGlobalParams->mDelaySync)
    SetDelayTime();
  if (mGlobalParams->mLfo[0].mSync)
    UpdateLfo1(true);
  if (mGlobalParams->mLfo[1].mSync)
    UpdateLfo2(true);
}

template <typename T>
void NorvoDSP<T>::UpdateLfo(int lfo, bool sync)
{
  LfoParams& p = mGlobalParams->mLfo[lfo];
  const double division = lfo == 0 ? mLfo1SyncDivision : mLfo2SyncDivision;
  const double freeRate = lfo == 0 ? mLfo1RateHz : mLfo2RateHz;
  p.mRate = sync ? Lfo::TempoRate(division, mTempo, p.mRate) : freeRate;
  for (Voice* v : mVoices)
  {
    ModMatrix<float>& mm = v->GetModMatrix();
    (lfo == 0 ? mm.mLfo1 : mm.mLfo2).UpdateRate();
  }
}

template <typename T>
void NorvoDSP<T>::UpdateLfo1(bool sync)
{
  UpdateLfo(0, sync);
}

template <typename T>
void NorvoDSP<T>::UpdateLfo2(bool sync)
{
  UpdateLfo(1, sync);
}

template <typename T>
void NorvoDSP<T>::SetDelayTime()
{
  if (mGlobalParams->mDelaySync)
  {
    const double s = Delay::GetQNScalar(ToInt(mDelaySyncDivision));
    // A division outside the table keeps the time it had.
    if (s > 0. && mTempo > 0.)
      mDelayTimeMs = 60000. / (s * mTempo);
  }
  else
    mDelayTimeMs = mDelayFreeMs;
  mDelay.SetDelay(mDelayTimeMs);
  mDelayPingPong.SetDelay(mDelayTimeMs);
}

template <typename T>
void NorvoDSP<T>::ApplyGlideTime()
{
  for (Voice* v : mVoices)
    v->SetGlideTime(mGlideTimeMs);
}

template <typename T>
void NorvoDSP<T>::ApplyLfoDelay(int lfo)
{
  const double samples = mSampleRate * kMsToSeconds * mLfoDelayMs[lfo];
  mGlobalParams->mLfo[lfo].mDelaySamples = ToInt(std::max(0., samples));
}

template <typename T>
bool NorvoDSP<T>::ApplyPendingChanges()
{
  EngineCommand c;
  while (mCommands.Peek(c))
  {
    if (!ApplyCommand(c))
      return false;
    mCommands.Pop();
  }
  if (!ApplyOverflow())
    return false;
  mDrainCount.fetch_add(1, std::memory_order_acq_rel);
  return true;
}

template <typename T>
bool NorvoDSP<T>::ApplyCommand(const EngineCommand& command)
{
  if (command.mType == EngineCommand::kTempo)
  {
    ApplyTempo(command.mValue);
    return true;
  }
  if (!NeedsModelLock(command.mIndex))
  {
    ApplyParam(command.mIndex, command.mValue);
    return true;
  }
  std::unique_lock<std::recursive_mutex> lock(mGlobalParams->mMutex, std::try_to_lock);
  if (!lock.owns_lock())
    return false;
  ApplyParam(command.mIndex, command.mValue);
  return true;
}

template <typename T>
void NorvoDSP<T>::ProcessBlock(T** /*inputs*/, T** outputs, int nOutputs, int nFrames, double /*qnPos*/,
                               bool /*transportIsRunning*/, double /*tempo*/)
{
  if (!outputs || nOutputs < 1 || nFrames <= 0 || !outputs[0] || mBlockSize <= 0)
    return; // not reset yet: the zeroed outputs stay silent

  ++mBlockCounter;
  ApplyPendingChanges();
  RefreshRouting();
  WaveTablePin pin;
  mTableSet = pin.Get();

  // Sections are whole chunks where the reset's block size allows, so that a
  // long block keeps the chunk grid from its sample 0.
  const int section = mBlockSize >= kChunkSize ? mBlockSize - mBlockSize % kChunkSize : mBlockSize;
  for (int start = 0; start < nFrames; start += section)
  {
    const int len = std::min(section, nFrames - start);
    RenderSection(outputs, nOutputs, start, len, start + len >= nFrames);
  }
  mTableSet = nullptr;
}

template <typename T>
void NorvoDSP<T>::RenderVoices(iplug::SynthVoice* const* voices, int count, iplug::sample** inputs,
                               iplug::sample** outputs, int /*nInputs*/, int /*nOutputs*/, int startIdx, int nFrames)
{
  const int width = VoiceLaneWidth();
  double* out0 = outputs[0] + startIdx;
  double* out1 = outputs[1] + startIdx;

  // Two groups at a time, so that the kernel can run them side by side.
  for (int first = 0; first < count; first += 2 * width)
  {
    VoiceLaneGroup* groups[2] = {mLaneGroups[0].get(), mLaneGroups[1].get()};
    Voice* lanesOf[2][VoiceLaneGroup::kMaxLanes] = {};
    int numGroups = 0;
    for (int q = 0; q < 2; ++q)
    {
      const int start = first + q * width;
      if (start >= count)
        break;
      VoiceLaneGroup& g = *groups[q];
      const int lanes = std::min(width, count - start);
      ++numGroups;
      g.mLanes = lanes;
      g.mActiveOps = 0;
      Voice** group = lanesOf[q];
      for (int l = 0; l < lanes; ++l)
      {
        group[l] = static_cast<Voice*>(voices[start + l]);
        group[l]->BeginLanes(g, l, nFrames);
      }
      for (int l = lanes; l < VoiceLaneKernelWidth(lanes); ++l)
        g.ClearLane(l);
      // The filter type is the engine's, so the voices share their mode; the
      // kernel runs the ladder when all of them use it with one tap.
      g.mLadder = true;
      g.mLadderTap = group[0]->GetFilter().LadderTap();
      for (int l = 0; l < lanes; ++l)
      {
        const VoiceFilter& f = group[l]->GetFilter();
        if (!f.IsLadder() || f.LadderTap() != g.mLadderTap)
          g.mLadder = false;
      }
      g.IndexTables();
    }

    for (int done = 0; done < nFrames; done += kChunkSize)
    {
      const int n = std::min(kChunkSize, nFrames - done);
      // The smoothed levels once for both groups.
      unsigned used = 0;
      for (int q = 0; q < numGroups; ++q)
        used |= groups[q]->mActiveOps;
      for (int k = 0; k < kNumOperators; ++k)
      {
        if (!(used & (1u << k)))
          continue;
        const double* level = inputs[kSmoothOpALevel + k] + startIdx + done;
        for (int s = 0; s < n; ++s)
          mChunkLevels[k][s] = static_cast<float>(level[s]);
      }
      for (int q = 0; q < numGroups; ++q)
      {
        VoiceLaneGroup& g = *groups[q];
        g.mLevel = mChunkLevels;
        g.mLevelSettled = mOpLevelSettled;
        for (int l = 0; l < g.mLanes; ++l)
          lanesOf[q][l]->FillLanes(g, l, n);
      }
      RenderVoiceLanes(groups, numGroups, n);
      for (int q = 0; q < numGroups; ++q)
      {
        VoiceLaneGroup& g = *groups[q];
        if (!g.mLadder)
        {
          for (int l = 0; l < g.mLanes; ++l)
            lanesOf[q][l]->FilterLane(g, l, n);
        }
        AddLanes(g, g.mLanes, n, out0 + done, out1 + done);
      }
    }
    for (int q = 0; q < numGroups; ++q)
    {
      VoiceLaneGroup& g = *groups[q];
      Lfo::SkipBatch rest(nFrames - 1), whole(nFrames);
      for (int l = 0; l < g.mLanes; ++l)
        lanesOf[q][l]->EndLanes(g, l, nFrames, rest, whole);
      rest.Run();
      whole.Run();
    }
  }
}

template <typename T>
void NorvoDSP<T>::RenderSection(T** outputs, int nOutputs, int start, int nFrames, bool lastSection)
{
  double* left = outputs[0] + start;
  double* right = (nOutputs > 1 && outputs[1]) ? outputs[1] + start : mScratchChannel.data();
  if (right == mScratchChannel.data())
    std::fill(mScratchChannel.begin(), mScratchChannel.begin() + nFrames, 0.);

  double** channels = const_cast<double**>(mModulations.GetList());
  mParamSmoother.ProcessBlock(mParamsToSmooth, channels, nFrames);
  for (int k = 0; k < kNumOperators; ++k)
  {
    const int c = kSmoothOpALevel + k;
    const bool settled = mParamSmoother.IsSettled(c);
    mOpLevelZero[k] = settled ? IsAllZero(channels[c], 1) : IsAllZero(channels[c], nFrames);
    mOpLevelSettled = settled ? (mOpLevelSettled | (1u << k)) : (mOpLevelSettled & ~(1u << k));
  }

  double* voiceOut[2] = {left, right};
  const bool voicesRendered =
    mSynth.ProcessBlockSection(channels, voiceOut, kNumSmoothedParams, 2, nFrames, start, lastSection);

  GlobalParams& gp = *mGlobalParams;
  const double* gain = channels[kSmoothGain];
  const bool chorus1 = mChorus1On, chorus2 = mChorus2On;
  const double chorusMix = mChorusMix;
  const Distortion dist = mDistortion;
  const bool distActive = !(dist.mWet == 0. && dist.mDry == 1.);
  const double width = mDelayWidth, monoMix = mDelayMonoMix;
  const bool reverbOn = gp.mReverbOn;
  const bool dacOn = gp.mVintageDAC;

  // No voice wrote into the section (it is all +0), and the chain after the
  // voices holds no state that a +0 input would change: the output is the
  // lines' silent output times the gain, exactly as the loop below gives it.
  if (!voicesRendered && !chorus1 && !chorus2 && !reverbOn && !dacOn && mDelay.IsSilent() &&
      mDelayPingPong.IsSilent())
  {
    double x = 0.;
    if (distActive)
      x = dist.Process(x);
    if (IsPositiveZero(x))
    {
      const double mono = mDelay.SilentOutput();
      const double ping = mDelayPingPong.SilentOutput();
      const double L = ping * width + mono * monoMix;
      const double R = ping * width + mono * monoMix;
      for (int i = 0; i < nFrames; ++i)
      {
        const double g = gain[i];
        left[i] = L * g;
        right[i] = R * g;
      }
      mDelay.SkipSilent(nFrames);
      mDelayPingPong.SkipSilent(nFrames);
      return;
    }
  }

  if (chorus1 || chorus2)
  {
    // The units' wet sum, a piece at a time so it fits on the stack.
    constexpr int kPiece = 64;
    double wet[kPiece];
    for (int from = 0; from < nFrames; from += kPiece)
    {
      const int n = std::min(kPiece, nFrames - from);
      std::fill(wet, wet + n, 0.);
      if (chorus1 && chorus2)
        Chorus::ProcessPair(*mChorus1, *mChorus2, left + from, wet, n); // both units in one register
      else if (chorus1)
        mChorus1->ProcessBlock(left + from, wet, n);
      else
        mChorus2->ProcessBlock(left + from, wet, n);
      for (int i = 0; i < n; ++i)
        left[from + i] = left[from + i] + wet[i] * chorusMix;
    }
  }

  if (distActive)
    for (int i = 0; i < nFrames; ++i)
      left[i] = dist.Process(left[i]);

  // The lines run at every mix: what they hold shows when the mix comes up.
  {
    constexpr int kPiece = 64;
    double mono[kPiece], pingL[kPiece], pingR[kPiece];
    for (int from = 0; from < nFrames; from += kPiece)
    {
      const int n = std::min(kPiece, nFrames - from);
      const double* x = left + from;
      mDelay.ProcessBlock(x, mono, n);
      mDelayPingPong.ProcessBlock(x, x, pingL, pingR, n);
      for (int i = 0; i < n; ++i)
      {
        left[from + i] = pingL[i] * width + mono[i] * monoMix;
        right[from + i] = pingR[i] * width + mono[i] * monoMix;
      }
    }
  }

  // Each stage runs over the whole section: it keeps its state in registers.
  if (reverbOn)
    mReverb.ProcessBlock(left, right, nFrames);

  for (int i = 0; i < nFrames; ++i)
  {
    double L = left[i];
    double R = right[i];
    if (dacOn)
    {
      // The hold repeats a value for six samples: it is quantised once.
      const double heldL = DownsampleL.Process(L), heldR = DownsampleR.Process(R);
      if (!(heldL == mDacHeldIn[0]))
      {
        mDacHeldIn[0] = heldL;
        mDacHeldOut[0] = VintageConverter::SoftLimit(VintageConverter::Quantise12(heldL));
      }
      if (!(heldR == mDacHeldIn[1]))
      {
        mDacHeldIn[1] = heldR;
        mDacHeldOut[1] = VintageConverter::SoftLimit(VintageConverter::Quantise12(heldR));
      }
      L = mDacLowpassL.Process(mDacHeldOut[0]);
      R = mDacLowpassR.Process(mDacHeldOut[1]);
    }

    const double g = gain[i];
    left[i] = L * g;
    right[i] = R * g;
  }
}

// The engine is only used with double samples; build it once here.
template class NorvoDSP<double>;
