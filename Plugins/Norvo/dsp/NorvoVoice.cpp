#include "NorvoVoice.h"

#include <algorithm>
#include <cmath>

#include "OperatorLanes.h"
#include "ParamUnits.h"
#include "WDL_String.h"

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
void NorvoDSP<T>::Voice::ProcessSamplesAccumulating(iplug::sample** inputs, iplug::sample** outputs,
                                                    int /*nInputs*/, int /*nOutputs*/, int startIdx, int nFrames)
{
  GlobalParams& gp = *mOwner->mGlobalParams;
  const Routing& routing = mOwner->GetRouting();
  ModMatrix<float>& mm = *mModMatrix;

  // Glide: one value per chunk, the one at its end.
  float g;
  if (mGlideCounter < mGlideSamples)
  {
    g = mGlideStart + static_cast<float>(std::min(mGlideCounter + nFrames, mGlideSamples)) * mGlideStep;
    mGlideCounter += nFrames + 1;
  }
  else
  {
    g = mGlideTarget;
    // Bounded so that a long note never overflows the counter.
    mGlideCounter = std::min(mGlideCounter + nFrames, 1 << 30);
  }

  float b = static_cast<float>(GetPitchBend()) * mOwner->mPitchBendScale;
  if (!(std::fabs(b) <= static_cast<float>(kMaxBendSemitones)))
    b = std::isnan(b) ? 0.f : std::copysign(static_cast<float>(kMaxBendSemitones), b);
  const float pressure = static_cast<float>(GetPressure());
  const float timbre = static_cast<float>(GetTimbre());

  // Modulation, stepped once here for the chunk's first sample.
  mm.mSources[0] = mm.mModEnv1.FastProcess();
  mm.mSources[1] = mm.mModEnv2.FastProcess();
  mm.mSources[2] = mm.mLfo1.GetOutput();
  mm.mSources[3] = mm.mLfo2.GetOutput();
  mm.mSources[4] = mOwner->mModWheel;
  mm.mSources[5] = mOwner->mAftertouch;
  mm.mSources[6] = pressure;
  mm.mSources[7] = timbre;
  mm.ProcessTargets();
  const float* targets = mm.mTargets;

  const WaveTableSet* set = mOwner->GetTableSet();
  float phaseOffset[kNumOperators];
  float levelMod[kNumOperators];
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
      const float f = 440.f * std::exp2(exponent);
      mOpHz[k] = std::isfinite(f) ? f : 0.f;
    }
    const float hz = mOpHz[k];
    const float inc = (op.mRatio * hz + op.mOffset) * op.mTableSizeDivSampleRate;
    mOps[k].Prepare(set, op.mWaveTableIdx, hz, inc);
    phaseOffset[k] = op.mPhase + mm.mPhaseTargets[k];
    levelMod[k] = targets[kTargetOpALevel + k];
  }

  mFilter.UpdateCoefficients(gp.mFilterType, gp.mFilterCutoff, targets[kTargetCutoff],
                             targets[kTargetResonance]);

  const float S = targets[kTargetFMAmount] + static_cast<float>(gp.mFMAmount);
  const float rBA = routing.mDepth[1][0] * S, rCA = routing.mDepth[2][0] * S, rDA = routing.mDepth[3][0] * S;
  const float rCB = routing.mDepth[2][1] * S, rDB = routing.mDepth[3][1] * S;
  const float rDC = routing.mDepth[3][2] * S;
  const float rDD =
    routing.mDepth[3][3] * (static_cast<float>(gp.mFeedback) + targets[kTargetOpDFeedback]) * S;
  const float gA = routing.mGain[0], gB = routing.mGain[1], gC = routing.mGain[2], gD = routing.mGain[3];
  const float voiceGain = static_cast<float>(GetGain());

  double* out0 = outputs[0] + startIdx;
  double* out1 = outputs[1] + startIdx;

  // The operator state lives in registers for the chunk, one operator per
  // lane, so that the stores of the loop (which may alias any float) do not
  // force it back to memory.
  const float* const tables[kNumOperators] = {mOps[0].GetTable(), mOps[1].GetTable(), mOps[2].GetTable(),
                                              mOps[3].GetTable()};
  const OperatorLanes lanes(tables);
  __m128 phase = _mm_setr_ps(mOps[0].mPhase, mOps[1].mPhase, mOps[2].mPhase, mOps[3].mPhase);
  const __m128 step = _mm_setr_ps(mOps[0].mPhaseInc, mOps[1].mPhaseInc, mOps[2].mPhaseInc, mOps[3].mPhaseInc);
  __m128 modIn = _mm_setr_ps(mOps[0].mModInput, mOps[1].mModInput, mOps[2].mModInput, mOps[3].mModInput);
  const __m128 offset = _mm_loadu_ps(phaseOffset);
  // Modulation inputs: A = (rBA B + rCA C) + rDA D, B = rCB C + rDB D,
  // C = rDC D, D = rDD D; lanes take the first terms, then the second
  // for A and B, then the third for A.
  const __m128 depth1 = _mm_setr_ps(rBA, rCB, rDC, rDD);
  const __m128 depth2 = _mm_setr_ps(rCA, rDB, 0.f, 0.f);
  const __m128 depth3 = _mm_set_ss(rDA);
  const __m128 mixGain = _mm_setr_ps(gA, gB, gC, gD);

  // Operators that cannot change the output this chunk only keep their phase
  // and envelope running: a silent one (amplitude 0 at every sample) adds
  // exactly 0 to the mix and to every modulation input, and one that is
  // neither heard nor modulates anything (its own feedback included) is read
  // by nobody.
  // Bit k for operator k, from lane masks: a value that is not 0 (NaN
  // included) makes the operator count.
  const __m128 zero = _mm_setzero_ps();
  const unsigned heard = static_cast<unsigned>(_mm_movemask_ps(_mm_cmpneq_ps(mixGain, zero)));
  const unsigned first = static_cast<unsigned>(_mm_movemask_ps(_mm_cmpneq_ps(depth1, zero)));  // B, C, D, D
  const unsigned second = static_cast<unsigned>(_mm_movemask_ps(_mm_cmpneq_ps(depth2, zero))); // C, D
  const unsigned third = static_cast<unsigned>(_mm_movemask_ps(_mm_cmpneq_ps(depth3, zero)));  // D
  const unsigned reaches = heard | ((first & 3u) << 1) | ((first & 12u) != 0 ? 8u : 0u) | ((second & 3u) << 2) |
                           ((third & 1u) << 3);
  unsigned silent = 0;
  for (int k = 0; k < kNumOperators; ++k)
    silent |= static_cast<unsigned>(mOpEnv[k]->OutputsZero() || mOwner->OpLevelIsZero(k)) << k;
  silent &= static_cast<unsigned>(_mm_movemask_ps(_mm_cmpeq_ps(_mm_loadu_ps(levelMod), zero)));
  const unsigned activeMask = reaches & ~silent;
  const int numActive = __builtin_popcount(activeMask);
  const int lastActive = activeMask ? 31 - __builtin_clz(activeMask) : -1;

  for (int done = 0; done < nFrames; done += kChunkSize)
  {
    const int n = std::min(kChunkSize, nFrames - done);
    double* o0 = out0 + done;
    double* o1 = out1 + done;

    if (numActive <= 1)
    {
      for (int k = 0; k < kNumOperators; ++k)
      {
        if (k != lastActive)
          mOpEnv[k]->Skip(n);
      }
      ChunkLanes state{phase, step, modIn, depth1, depth2, depth3};
      if (lastActive < 0)
        RenderFewOperators(state, -1, nullptr, 0.f, 0.f, nullptr, 0.f, 0.f, voiceGain, n, o0, o1);
      else
      {
        const int j = lastActive;
        const float gains[kNumOperators] = {gA, gB, gC, gD};
        // Only operator D modulates itself; the others' inputs come from
        // operators that output 0.
        RenderFewOperators(state, j, tables[j], phaseOffset[j], levelMod[j],
                           inputs[kSmoothOpALevel + j] + startIdx + done, j == 3 ? rDD : 0.f, gains[j], voiceGain,
                           n, o0, o1);
      }
      phase = state.mPhase;
      modIn = state.mModIn;
      continue;
    }

    // Per operator: envelope x smoothed level + level modulation, one
    // operator at a time (the loop vectorises), then turned into the four
    // operators of a sample side by side.
    const int padded = (n + 3) & ~3;
    alignas(16) float ampOf[kNumOperators][kChunkSize];
    for (int k = 0; k < kNumOperators; ++k)
    {
      float* a = ampOf[k];
      int from = 0;
      if (!(activeMask & (1u << k)))
        mOpEnv[k]->Skip(n);
      else
      {
        mOpEnv[k]->ProcessBlock(a, n);
        const double* level = inputs[kSmoothOpALevel + k] + startIdx + done;
        const float mod = levelMod[k];
        for (int s = 0; s < n; ++s)
          a[s] = a[s] * static_cast<float>(level[s]) + mod;
        from = n;
      }
      for (int s = from; s < padded; ++s)
        a[s] = 0.f;
    }
    alignas(16) float amp[kChunkSize][kNumOperators];
    for (int s = 0; s < n; s += 4)
    {
      __m128 r0 = _mm_load_ps(ampOf[0] + s), r1 = _mm_load_ps(ampOf[1] + s);
      __m128 r2 = _mm_load_ps(ampOf[2] + s), r3 = _mm_load_ps(ampOf[3] + s);
      _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
      _mm_store_ps(amp[s], r0);
      _mm_store_ps(amp[s + 1], r1);
      _mm_store_ps(amp[s + 2], r2);
      _mm_store_ps(amp[s + 3], r3);
    }

    mFilter.ProcessBlock(
      n,
      [&](int s) __attribute__((always_inline)) {
        const __m128 x = lanes.Step(phase, step, _mm_add_ps(modIn, offset));
        const __m128 out = OperatorLanes::ClampUnit(_mm_mul_ps(x, _mm_load_ps(amp[s])));

        const __m128 first = _mm_mul_ps(depth1, _mm_shuffle_ps(out, out, _MM_SHUFFLE(3, 3, 2, 1)));
        const __m128 second = _mm_mul_ps(depth2, _mm_shuffle_ps(out, out, _MM_SHUFFLE(3, 3, 3, 2)));
        const __m128 third = _mm_mul_ss(depth3, _mm_shuffle_ps(out, out, _MM_SHUFFLE(3, 3, 3, 3)));
        const __m128 sum2 = _mm_castpd_ps(
          _mm_move_sd(_mm_castps_pd(first), _mm_castps_pd(_mm_add_ps(first, second))));
        modIn = _mm_add_ss(sum2, third);

        alignas(16) float mix[kNumOperators];
        _mm_store_ps(mix, _mm_mul_ps(out, mixGain));
        return voiceGain * (((mix[0] + mix[1]) + mix[2]) + mix[3]);
      },
      [&](int s, float filtered) __attribute__((always_inline)) {
        const double y = filtered;
        o0[s] += y;
        o1[s] += y;
      });
  }

  alignas(16) float state[kNumOperators];
  _mm_store_ps(state, phase);
  for (int k = 0; k < kNumOperators; ++k)
    mOps[k].mPhase = state[k];
  _mm_store_ps(state, modIn);
  for (int k = 0; k < kNumOperators; ++k)
    mOps[k].mModInput = state[k];

  // The sources advance with every further sample of the chunk; their values
  // are read at the next chunk's start, so they step apart from the operators.
  if (nFrames > 1)
  {
    mm.mModEnv1.Skip(nFrames - 1);
    mm.mModEnv2.Skip(nFrames - 1);
    mm.mLfo1.Skip(nFrames - 1);
    mm.mLfo2.Skip(nFrames - 1);
  }
}

template <typename T>
__attribute__((noinline)) void NorvoDSP<T>::Voice::RenderFewOperators(ChunkLanes& lanes, int j, const float* table,
                                                                      float offset, float levelMod,
                                                                      const double* level, float selfDepth,
                                                                      float mixGain, float voiceGain, int n,
                                                                      double* o0, double* o1)
{
  auto sink = [&](int s, float filtered) __attribute__((always_inline)) {
    const double y = filtered;
    o0[s] += y;
    o1[s] += y;
  };
  alignas(16) float lane[kNumOperators];
  float last = 0.f;
  if (j >= 0)
  {
    float amp[kChunkSize];
    mOpEnv[j]->ProcessBlock(amp, n);
    for (int s = 0; s < n; ++s)
      amp[s] = amp[s] * static_cast<float>(level[s]) + levelMod;

    _mm_store_ps(lane, lanes.mPhase);
    float phase = lane[j];
    _mm_store_ps(lane, lanes.mModIn);
    float modIn = lane[j];
    const float step = mOps[j].mPhaseInc;
    mFilter.ProcessBlock(
      n,
      [&](int s) __attribute__((always_inline)) {
        const float w = WaveTableOsc::Step(table, phase, step, modIn + offset);
        const float out = std::clamp(w * amp[s], -1.f, 1.f);
        modIn = selfDepth * out;
        last = out;
        return voiceGain * (out * mixGain);
      },
      sink);
  }
  else
    mFilter.ProcessBlock(n, [&](int) __attribute__((always_inline)) { return voiceGain * 0.f; }, sink);

  // Every phase advances as the lanes would advance it.
  const __m128 size = _mm_set1_ps(static_cast<float>(WaveTableSet::kTableSize));
  __m128 phase = lanes.mPhase;
  for (int s = 0; s < n; ++s)
  {
    const __m128 next = _mm_add_ps(phase, lanes.mStep);
    phase = _mm_sub_ps(next, _mm_and_ps(_mm_cmpge_ps(next, size), size));
  }
  lanes.mPhase = phase;
  // The inputs the last sample leaves for the next one, as the lanes compute them.
  for (float& v : lane)
    v = 0.f;
  if (j >= 0)
    lane[j] = last;
  const __m128 out = _mm_load_ps(lane);
  const __m128 first = _mm_mul_ps(lanes.mDepth1, _mm_shuffle_ps(out, out, _MM_SHUFFLE(3, 3, 2, 1)));
  const __m128 second = _mm_mul_ps(lanes.mDepth2, _mm_shuffle_ps(out, out, _MM_SHUFFLE(3, 3, 3, 2)));
  const __m128 third = _mm_mul_ss(lanes.mDepth3, _mm_shuffle_ps(out, out, _MM_SHUFFLE(3, 3, 3, 3)));
  const __m128 sum2 = _mm_castpd_ps(_mm_move_sd(_mm_castps_pd(first), _mm_castps_pd(_mm_add_ps(first, second))));
  lanes.mModIn = _mm_add_ss(sum2, third);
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
template void NorvoDSP<double>::Voice::RenderFewOperators(ChunkLanes& lanes, int j, const float* table, float offset,
                                                          float levelMod, const double* level, float selfDepth,
                                                          float mixGain, float voiceGain, int n, double* o0,
                                                          double* o1);
template void NorvoDSP<double>::Voice::SetGlideTime(double ms);
template void NorvoDSP<double>::Voice::StartGlide(int fromNote, int toNote);
template void NorvoDSP<double>::Voice::StartEnvelopes(const float* gain);
template void NorvoDSP<double>::Voice::NoteStartResets();
