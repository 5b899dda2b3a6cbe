// From note-on to sample:
//
//   note-on   MidiSynth's VoiceAllocator picks a voice and calls Trigger:
//             glide start, the envelopes' start and the note-start resets
//             (phases, LFOs, filter).
//   block     NorvoDSP::ProcessBlock -> RenderSection ->
//             MidiSynth::ProcessBlockSection, which hands the busy voices of
//             each chunk (32 samples) to NorvoDSP::RenderVoices.
//   chunk     BeginLanes fills the voice's lane of a VoiceLaneGroup, once:
//             SumModulation, PitchIntoLane, FilterIntoLane, RoutingIntoLane.
//             FillLanes adds the operator envelopes' values for the chunk.
//   sample    the lane kernel (VoiceLaneKernel.h, RenderVoiceLanes) makes every
//             sample of all lanes: operators, FM, mix and the ladder filter;
//             FilterLane runs the other filter modes over the lane afterwards.
//   chunk end RenderVoices adds the lanes to the outputs; EndLanes empties the
//             lane back into the voice (phases, FM inputs, filter state) and
//             steps the modulation sources over the rest of the chunk.

#include "dsp/NorvoVoice.h"

#include <algorithm>
#include <cmath>

#include "WDL_String.h"
#include "model/ParamUnits.h"

template <typename T>
NorvoDSP<T>::Voice::Voice(NorvoDSP<T>* owner, int index)
  : mOwner(owner)
  , mVoiceIndex(index)
{
  GlobalParams* gp = owner->mGlobalParams;
  for (int k = 0; k < kNumOperators; ++k)
  {
    mOps[k].mParams = &gp->mOp[k];
    WDL_String name;
    name.SetFormatted(32, "Op EG %i", k);
    mOpEnv[k] = std::make_unique<MultistageEnvelope<float>>(name.Get(), false);
  }
  mModMatrix = std::make_unique<ModMatrix<float>>(gp);
  mFilter.SetType(kFilterLP6);
}

template <typename T>
bool NorvoDSP<T>::Voice::GetBusy() const
{
  if (!mOpEnv[0]->IsIdle())
    return true;
  const bool* carriers = mOwner->mGlobalParams->mAlgorithmCarriers[mOwner->mGlobalParams->GetAlgorithmRow()];
  for (int k = 1; k < kNumOperators; ++k)
  {
    if (carriers[k] && !mOpEnv[k]->IsIdle())
      return true;
  }
  return false;
}

template <typename T>
void NorvoDSP<T>::Voice::Trigger(double velocity, bool /*retrigger*/)
{
  GlobalParams& gp = *mOwner->mGlobalParams;
  const float v = static_cast<float>(velocity);
  float gain[kNumOperators];
  for (int k = 0; k < kNumOperators; ++k)
  {
    const float sense = gp.mOp[k].mVelSense;
    gain[k] = std::pow(std::max(0.f, sense * v + (1.f - sense)), 0.8f);
  }

  const int note = GetKey() + gp.mTranspose;
  // Velocity > Frequency raises each operator by whole semitones; the note
  // itself is carried by the glide value, so the operator offsets hold only
  // the shift (and the drift added below).
  const int baseNote = std::clamp(note, 0, 127);
  for (int k = 0; k < kNumOperators; ++k)
  {
    const double shifted = velocity * static_cast<double>(gp.mOp[k].mVelToFreq) + note;
    const int n = std::clamp(static_cast<int>(std::clamp(shifted, -1e6, 1e6)), 0, 127);
    mOpNoteOffset[k] = static_cast<float>(n - 69);
    mOpOctave[k] = static_cast<float>(baseNote - 69) / 12.f;
  }

  const int prev = mOwner->mLastNote;
  mOwner->mLastNote = note;
  float r = mOwner->NextDrift();
  const float drift = gp.mPitchDrift;

  if (!gp.mMonophonic)
  {
    StartGlide(prev, note);
    for (float& offset : mOpNoteOffset)
      offset += r * drift;
    StartEnvelopes(gain);
    NoteStartResets();
    return;
  }

  if (mVoiceIndex == 0)
  {
    const int s = mOwner->mMonoVoiceCounter;
    mOwner->mMonoVoiceCounter = (s + 1) % std::max(1, mOwner->NVoices());
    gp.mMonoVoice = s;
    gp.mMonoPrevNote = prev;
    gp.mMonoDrift = r;
  }
  else
    r = gp.mMonoDrift;

  const bool sounding = (mVoiceIndex == gp.mMonoVoice);
  if (sounding)
    StartEnvelopes(gain);
  else
    Release();
  for (float& offset : mOpNoteOffset)
    offset += r * drift;
  StartGlide(gp.mMonoPrevNote, note);
  if (sounding)
    NoteStartResets();
}

template <typename T>
void NorvoDSP<T>::Voice::Release()
{
  for (auto& env : mOpEnv)
    env->Release();
  mModMatrix->mModEnv1.Release();
  mModMatrix->mModEnv2.Release();
}

template <typename T>
void NorvoDSP<T>::Voice::ProcessSamplesAccumulating(iplug::sample** inputs, iplug::sample** outputs, int nInputs,
                                                    int nOutputs, int startIdx, int nFrames)
{
  iplug::SynthVoice* self = this;
  mOwner->RenderVoices(&self, 1, inputs, outputs, nInputs, nOutputs, startIdx, nFrames);
}

template <typename T>
void NorvoDSP<T>::Voice::BeginLanes(VoiceLaneGroup& group, int lane, int nFrames)
{
  const float* targets = SumModulation();
  PitchIntoLane(group, lane, nFrames, targets);
  FilterIntoLane(group, lane, targets);
  RoutingIntoLane(group, lane, targets);
}

template <typename T>
const float* NorvoDSP<T>::Voice::SumModulation()
{
  using MM = ModMatrix<float>;
  constexpr unsigned kReadControllers = MM::SourceBit(kModSrcModWheel) | MM::SourceBit(kModSrcAftertouch) |
                                            MM::SourceBit(kModSrcMPEPressure) | MM::SourceBit(kModSrcMPETimbre);
  MM& mm = *mModMatrix;
  float* sources = mm.mSources;
  // Stepped once here for the chunk's first sample; sources that no route
  // reads only step (EndLanes).
  mReadSources = mm.RoutedSources();
  if (mReadSources & kReadModEnv1)
    sources[MM::SourceEntry(kModSrcModEnv1)] = mm.mModEnv1.FastProcess();
  if (mReadSources & kReadModEnv2)
    sources[MM::SourceEntry(kModSrcModEnv2)] = mm.mModEnv2.FastProcess();
  if (mReadSources & kReadLfo1)
    sources[MM::SourceEntry(kModSrcLfo1)] = mm.mLfo1.GetOutput();
  if (mReadSources & kReadLfo2)
    sources[MM::SourceEntry(kModSrcLfo2)] = mm.mLfo2.GetOutput();
  // The controllers cost nothing to read: all of them when any is routed.
  if (mReadSources & kReadControllers)
  {
    sources[MM::SourceEntry(kModSrcModWheel)] = mOwner->mModWheel;
    sources[MM::SourceEntry(kModSrcAftertouch)] = mOwner->mAftertouch;
    sources[MM::SourceEntry(kModSrcMPEPressure)] = static_cast<float>(GetPressure());
    sources[MM::SourceEntry(kModSrcMPETimbre)] = static_cast<float>(GetTimbre());
  }
  // Rendering starts after the first reset, when every setter call reaches
  // the engine through its queue on this thread: nobody rebuilds the routes
  // meanwhile.
  mm.ProcessTargets(mOwner->QueuesChanges());
  return mm.mTargets;
}

template <typename T>
float NorvoDSP<T>::Voice::StepGlide(int nFrames)
{
  // One value per chunk, the one at its end.
  if (mGlideCounter < mGlideSamples)
  {
    const float g = mGlideStart + static_cast<float>(std::min(mGlideCounter + nFrames, mGlideSamples)) * mGlideStep;
    mGlideCounter += nFrames + 1;
    return g;
  }
  // Bounded so that a long note never overflows the counter.
  mGlideCounter = std::min(mGlideCounter + nFrames, 1 << 30);
  return mGlideTarget;
}

template <typename T>
void NorvoDSP<T>::Voice::PitchIntoLane(VoiceLaneGroup& group, int l, int nFrames, const float* targets)
{
  GlobalParams& gp = *mOwner->mGlobalParams;
  const float g = StepGlide(nFrames);
  float b = static_cast<float>(GetPitchBend()) * mOwner->mPitchBendScale;
  if (!(std::fabs(b) <= static_cast<float>(kMaxBendSemitones)))
    b = std::isnan(b) ? 0.f : std::copysign(static_cast<float>(kMaxBendSemitones), b);

  const WaveTableSet* set = mOwner->GetTableSet();
  const float* phaseTargets = mModMatrix->mPhaseTargets;
  for (int k = 0; k < kNumOperators; ++k)
  {
    OpParams& op = gp.mOp[k];
    const float semis = mOpNoteOffset[k] + b + targets[kTargetOpAPitch + k] + targets[kTargetGlobalPitch];
    // The pitch of a held note without pitch modulation repeats: exp2 only
    // when the exponent moves.
    const float exponent = semis / 12.f + g - mOpOctave[k];
    if (!(exponent == mOpExponent[k]))
    {
      mOpExponent[k] = exponent;
      // Operators usually share the note's pitch: one exp2 serves them all.
      if (k > 0 && exponent == mOpExponent[k - 1])
        mOpHz[k] = mOpHz[k - 1];
      else
      {
        const float f = 440.f * std::exp2(exponent);
        mOpHz[k] = std::isfinite(f) ? f : 0.f;
      }
    }
    const float hz = mOpHz[k];
    const float inc = (op.mRatio * hz + op.mOffset) * op.mTableSizeDivSampleRate;
    mOps[k].Prepare(set, op.mWaveTableIdx, hz, inc);
    group.mPhase[k][l] = mOps[k].mPhase;
    group.mStep[k][l] = mOps[k].mPhaseInc;
    group.mModIn[k][l] = mOps[k].mModInput;
    group.mPhaseOffset[k][l] = op.mPhase + phaseTargets[k];
    group.mTable[k][l] = mOps[k].GetTable();
  }
}

template <typename T>
void NorvoDSP<T>::Voice::FilterIntoLane(VoiceLaneGroup& group, int l, const float* targets)
{
  const GlobalParams& gp = *mOwner->mGlobalParams;
  mFilter.UpdateCoefficients(gp.mFilterType, gp.mFilterCutoff, targets[kTargetCutoff],
                             targets[kTargetResonance]);
  group.mG[l] = mFilter.G;
  group.mInvOnePlusG[l] = mFilter.mInvOnePlusG;
  group.mK[l] = mFilter.k;
  group.mInvNorm[l] = mFilter.mInvFeedbackNorm;
  group.mSatIn[l] = mFilter.mSatInScale;
  group.mSatOut[l] = mFilter.mSatOutScale;
  group.mMakeup[l] = mFilter.mMakeup;
  group.mSecondTap[l] = mFilter.mSecondTapWeight;
  group.mMix0[l] = mFilter.mFilterMix[0];
  group.mS[0][l] = mFilter.s1;
  group.mS[1][l] = mFilter.s2;
  group.mS[2][l] = mFilter.s3;
  group.mS[3][l] = mFilter.s4;
}

template <typename T>
void NorvoDSP<T>::Voice::RoutingIntoLane(VoiceLaneGroup& group, int l, const float* targets)
{
  const GlobalParams& gp = *mOwner->mGlobalParams;
  const Routing& routing = mOwner->GetRouting();
  const float S = targets[kTargetFMAmount] + static_cast<float>(gp.mFMAmount);
  const float feedback = static_cast<float>(gp.mFeedback) + targets[kTargetOpDFeedback];
  // The depths and what they reach repeat while the routing, the FM amount
  // and the feedback hold.
  if (!(routing.mVersion == mDepthVersion && S == mDepthAmount && feedback == mDepthFeedback))
  {
    mDepthVersion = routing.mVersion;
    mDepthAmount = S;
    mDepthFeedback = feedback;
    float* depth = mDepth;
    depth[VoiceLaneGroup::kDepthBA] = routing.mDepth[1][0] * S;
    depth[VoiceLaneGroup::kDepthCA] = routing.mDepth[2][0] * S;
    depth[VoiceLaneGroup::kDepthDA] = routing.mDepth[3][0] * S;
    depth[VoiceLaneGroup::kDepthCB] = routing.mDepth[2][1] * S;
    depth[VoiceLaneGroup::kDepthDB] = routing.mDepth[3][1] * S;
    depth[VoiceLaneGroup::kDepthDC] = routing.mDepth[3][2] * S;
    depth[VoiceLaneGroup::kDepthDD] = routing.mDepth[3][3] * feedback * S;

    // Operators that cannot change the output this chunk only keep their
    // phase and envelope running: a silent one (amplitude 0 at every sample)
    // adds exactly 0 to the mix and to every modulation input, and one that
    // is neither heard nor modulates anything (its own feedback included) is
    // read by nobody. A value that is not 0 (NaN included) makes an operator
    // count.
    auto nonZero = [](float v) { return !(v == 0.f); };
    unsigned reaches = 0;
    for (int k = 0; k < kNumOperators; ++k)
      reaches |= static_cast<unsigned>(nonZero(routing.mGain[k])) << k;
    if (nonZero(depth[VoiceLaneGroup::kDepthBA]))
      reaches |= 2u;
    if (nonZero(depth[VoiceLaneGroup::kDepthCA]) || nonZero(depth[VoiceLaneGroup::kDepthCB]))
      reaches |= 4u;
    if (nonZero(depth[VoiceLaneGroup::kDepthDA]) || nonZero(depth[VoiceLaneGroup::kDepthDB]) ||
        nonZero(depth[VoiceLaneGroup::kDepthDC]) || nonZero(depth[VoiceLaneGroup::kDepthDD]))
      reaches |= 8u;
    mReaches = reaches;
  }
  for (int d = 0; d < VoiceLaneGroup::kNumDepths; ++d)
    group.mDepth[d][l] = mDepth[d];
  for (int k = 0; k < kNumOperators; ++k)
    group.mMixGain[k][l] = routing.mGain[k];
  group.mVoiceGain[l] = static_cast<float>(GetGain());

  const float* levelMod = targets + kTargetOpALevel;
  unsigned silent = 0;
  for (int k = 0; k < kNumOperators; ++k)
  {
    if ((mOpEnv[k]->OutputsZero() || mOwner->OpLevelIsZero(k)) && levelMod[k] == 0.f)
      silent |= 1u << k;
  }
  mActiveOps = mReaches & ~silent;
  for (int k = 0; k < kNumOperators; ++k)
    group.mLevelMod[k][l] = (mActiveOps & (1u << k)) ? levelMod[k] : 0.f;
  group.mActiveOps |= mActiveOps;
}

template <typename T>
void NorvoDSP<T>::Voice::FillLanes(VoiceLaneGroup& group, int lane, int n)
{
  for (int k = 0; k < kNumOperators; ++k)
  {
    const bool read = group.mActiveOps & (1u << k);
    if (!(mActiveOps & (1u << k)))
    {
      mOpEnv[k]->Skip(n);
      if (read)
        group.SetEnvelope(k, lane, VoiceLaneGroup::SilentEnvelope());
      continue;
    }
    // Within one stage the kernel computes the values; across a stage's
    // end the envelope writes them.
    MultistageEnvelope<float>::Stretch stretch;
    if (mOpEnv[k]->PlanBlock(n, stretch))
      group.SetEnvelope(k, lane, stretch);
    else
    {
      group.SetEnvelopeValues(k, lane);
      mOpEnv[k]->template ProcessBlock<VoiceLaneGroup::kMaxLanes>(&group.mEnv[k][0][lane], n);
    }
  }
}

template <typename T>
void NorvoDSP<T>::Voice::FilterLane(VoiceLaneGroup& group, int lane, int n)
{
  mFilter.ProcessBlock(
    n, [&](int s) { return group.mOut[s][lane]; }, [&](int s, float y) { group.mOut[s][lane] = y; });
}

template <typename T>
void NorvoDSP<T>::Voice::EndLanes(const VoiceLaneGroup& group, int lane, int nFrames, Lfo::SkipBatch& rest,
                                   Lfo::SkipBatch& whole)
{
  for (int k = 0; k < kNumOperators; ++k)
  {
    mOps[k].mPhase = group.mPhase[k][lane];
    mOps[k].mModInput = group.mModIn[k][lane];
  }
  if (group.mLadder)
  {
    mFilter.s1 = group.mS[0][lane];
    mFilter.s2 = group.mS[1][lane];
    mFilter.s3 = group.mS[2][lane];
    mFilter.s4 = group.mS[3][lane];
  }

  // The sources advance with every further sample of the chunk (every
  // sample, when BeginLanes did not read them); their values are read at the
  // next chunk's start, so they step apart from the operators.
  ModMatrix<float>& mm = *mModMatrix;
  mm.mModEnv1.Skip((mReadSources & kReadModEnv1) ? nFrames - 1 : nFrames);
  mm.mModEnv2.Skip((mReadSources & kReadModEnv2) ? nFrames - 1 : nFrames);
  ((mReadSources & kReadLfo1) ? rest : whole).Add(mm.mLfo1);
  ((mReadSources & kReadLfo2) ? rest : whole).Add(mm.mLfo2);
}

template <typename T>
void NorvoDSP<T>::Voice::SetSampleRateAndBlockSize(double sampleRate, int /*blockSize*/)
{
  mSampleRate = static_cast<float>(sampleRate);
  mFilter.SetSampleRate(sampleRate);
  mModMatrix->mModEnv1.mSkipShortFirstStage = true;
  mModMatrix->mModEnv2.mSkipShortFirstStage = true;
}

template <typename T>
void NorvoDSP<T>::Voice::SetGlideTime(double ms)
{
  const double wholeMs = std::trunc(std::clamp(static_cast<double>(static_cast<float>(ms)), 0., 1e6));
  mGlideSamples = static_cast<int>(std::min(static_cast<double>(mSampleRate) * wholeMs * kMsToSeconds, 1e9));
  mGlideStep = mGlideSamples != 0 ? (mGlideTarget - mGlideStart) / static_cast<float>(mGlideSamples) : 0.f;
}

template <typename T>
void NorvoDSP<T>::Voice::StartGlide(int fromNote, int toNote)
{
  mGlideStart = static_cast<float>(fromNote - 69) / 12.f;
  mGlideTarget = static_cast<float>(toNote - 69) / 12.f;
  mGlideStep = mGlideSamples != 0 ? (mGlideTarget - mGlideStart) / static_cast<float>(mGlideSamples) : 0.f;
  mGlideCounter = 0;
}

template <typename T>
void NorvoDSP<T>::Voice::StartEnvelopes(const float* gain)
{
  const EnvelopeSnapshot* env = mOwner->NoteStartEnvelopes();
  for (int k = 0; k < kNumOperators; ++k)
    mOpEnv[k]->Start(env[kEnvelopeOpA + k].Get(), gain[k], 1.f);
  mModMatrix->mModEnv1.Start(env[kEnvelopeMod1].Get(), 1.f, 1.f);
  mModMatrix->mModEnv2.Start(env[kEnvelopeMod2].Get(), 1.f, 1.f);
}

template <typename T>
void NorvoDSP<T>::Voice::NoteStartResets()
{
  for (WaveTableOsc& op : mOps)
    op.ResetPhase();
  mModMatrix->mLfo1.NoteStart();
  mModMatrix->mLfo2.NoteStart();
  mFilter.Reset();
}

// The engine is only built for double samples (NorvoDSP.cpp).
template NorvoDSP<double>::Voice::Voice(NorvoDSP<double>* owner, int index);
template bool NorvoDSP<double>::Voice::GetBusy() const;
template void NorvoDSP<double>::Voice::Trigger(double velocity, bool retrigger);
template void NorvoDSP<double>::Voice::Release();
template void NorvoDSP<double>::Voice::ProcessSamplesAccumulating(iplug::sample** inputs, iplug::sample** outputs,
                                                                  int nInputs, int nOutputs, int startIdx,
                                                                  int nFrames);
template void NorvoDSP<double>::Voice::SetSampleRateAndBlockSize(double sampleRate, int blockSize);
template void NorvoDSP<double>::Voice::BeginLanes(VoiceLaneGroup& group, int lane, int nFrames);
template void NorvoDSP<double>::Voice::FillLanes(VoiceLaneGroup& group, int lane, int n);
template void NorvoDSP<double>::Voice::FilterLane(VoiceLaneGroup& group, int lane, int n);
template void NorvoDSP<double>::Voice::EndLanes(const VoiceLaneGroup& group, int lane, int nFrames,
                                                Lfo::SkipBatch& rest, Lfo::SkipBatch& whole);
template void NorvoDSP<double>::Voice::SetGlideTime(double ms);
template void NorvoDSP<double>::Voice::StartGlide(int fromNote, int toNote);
template void NorvoDSP<double>::Voice::StartEnvelopes(const float* gain);
template void NorvoDSP<double>::Voice::NoteStartResets();
