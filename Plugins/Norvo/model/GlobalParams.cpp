/*
 * Keeps the FM sound model consistent: operator settings, routing depths, output gains and six
 * envelopes. A constant table describes the algorithms; the constructor copies its carrier flags
 * for IsCarrier, and SetAlgorithm turns one row into depths and gains from the polarities and
 * scales already in place. SetEnvelopeParams and CopyToEnvelopes prepare a complete envelope first
 * and take the model lock only to swap it in.
 */
#include "model/GlobalParams.h"

#include <utility>

namespace
{
constexpr int kA = 0, kB = 1, kC = 2, kD = 3;

struct Route
{
  int source;
  int target;
};

// Only the first numRoutes routes count. Unused entries are zero-filled and would otherwise read
// as A modulating itself.
struct Algorithm
{
  Route routes[4];
  int numRoutes;
  bool carriers[kNumOperators];
};

// Feedback D>D is added to every algorithm.
constexpr Algorithm kAlgorithms[GlobalParams::kNumAlgorithms] = {
  {{{kB, kA}, {kC, kB}, {kD, kC}}, 3, {true, false, false, false}},
  {{{kB, kA}, {kC, kB}, {kD, kB}}, 3, {true, false, false, false}},
  {{{kB, kA}, {kC, kB}, {kD, kA}}, 3, {true, false, false, false}},
  {{{kB, kA}, {kC, kA}, {kD, kC}}, 3, {true, false, false, false}},
  {{{kB, kA}, {kD, kC}}, 2, {true, false, true, false}},
  {{{kD, kA}, {kD, kB}, {kD, kC}}, 3, {true, true, true, false}},
  {{{kD, kC}}, 1, {true, true, true, false}},
  {{{kB, kA}, {kC, kA}, {kD, kB}, {kD, kC}}, 4, {true, false, false, false}},
  {{{kB, kA}, {kC, kA}, {kD, kA}}, 3, {true, false, false, false}},
  {{{kB, kA}, {kD, kB}}, 2, {true, false, true, false}},
  {{{kB, kA}, {kC, kB}}, 2, {true, false, false, true}},
  {{{kC, kA}, {kC, kB}, {kD, kC}}, 3, {true, true, false, false}},
  {{{kC, kA}, {kD, kA}}, 2, {true, true, false, false}},
  {{{kB, kA}, {kC, kA}}, 2, {true, false, false, true}},
  {{{kD, kB}, {kD, kC}}, 2, {true, true, true, false}},
  {{}, 0, {true, true, true, true}},
};
} // namespace

void OpParams::Init()
{
  mWaveform = 0;
  mWaveTableIdx = 0;
  mRatio = 1.f;
  mOffset = 0.f;
  mVelToFreq = 0.f;
  mPhase = 0.f;
  mPhaseMod = 0.f;
  mLevel = 0.f;
  mVelSense = 0.f;
  mDisplayModInput = 0.f;
  // Derived from the table-to-rate ratio, which Init leaves as it is.
  mDisplayPhaseInc = 2.f * mTableSizeDivSampleRate;
  EnvelopeParameter fresh;
  // The previous stages end up in fresh and are freed on return, while the caller still holds the
  // lock.
  mEnvelope.Swap(fresh);
}

GlobalParams::GlobalParams()
{
  for (int a = 0; a < kNumAlgorithms; ++a)
    for (int op = 0; op < kNumOperators; ++op)
      mAlgorithmCarriers[a][op] = kAlgorithms[a].carriers[op];
  // The fourth column is set only here; SetAlgorithm clears just the first three.
  for (auto& row : mFmRouting)
    row[3] = 1.f;
  InitSound();
}

void GlobalParams::InitSound()
{
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  for (OpParams& op : mOp)
    op.Init();
  // Init has silenced the operators, so A, the only carrier of algorithm 0, gets its level back.
  mOp[kA].mLevel = 1.f;
  mMonophonic = false;
  // The scales must be reset before SetAlgorithm, which multiplies them into the carrier gains.
  for (OpOutput& out : mOpOutput)
    out.mScale = OpOutput::kCarrierScale;
  SetAlgorithm(0);
  mVintageDAC = false;
  mAlgorithm = 0;
  mFilterType = 0;
  mFeedback = 0.;
  mFMAmount = 0.;
  mFilterCutoff = 18000.;
  mFilterResonance = 0.;
  mFilterVelSense = 0.f;
  for (LfoParams& lfo : mLfo)
  {
    lfo.mWaveform = 0;
    lfo.mWaveformIdx = 0;
    lfo.mRate = 0.;
    lfo.mDelaySamples = 0;
    lfo.mSync = true;
    lfo.mFreeRun = false;
  }
  for (EnvelopeParameter& env : mModEnv)
  {
    EnvelopeParameter fresh;
    env.Swap(fresh);
  }
}

void GlobalParams::SetAlgorithm(int algorithm)
{
  mAlgorithm = algorithm;
  for (auto& row : mFmRouting)
    row[0] = row[1] = row[2] = 0.f;
  // Operator A can be left out because it is a carrier in every table row, so its gain is
  // rewritten below.
  for (int op = kB; op <= kD; ++op)
    mOpOutput[op].mGain = mOpOutput[op].mPolarity * 0.f * mOpOutput[op].mScale;

  const Algorithm& alg = kAlgorithms[AlgorithmRow(algorithm)];
  for (int i = 0; i < alg.numRoutes; ++i)
  {
    const Route& r = alg.routes[i];
    // C modulating B lands in row 4 * 2 + 1 = 9; an inverted source makes the depth -16384.
    mFmRouting[4 * r.source + r.target][kRoutingDepthIdx] = kRoutingDepth * mOpOutput[r.source].mPolarity;
  }
  for (int op = 0; op < kNumOperators; ++op)
  {
    if (alg.carriers[op])
      mOpOutput[op].mGain = mOpOutput[op].mScale * mOpOutput[op].mPolarity;
  }
  mFmRouting[kFeedbackRow][kRoutingDepthIdx] = kFeedbackDepth * mOpOutput[kD].mPolarity;
}

bool GlobalParams::IsCarrier(int op) const
{
  // The range check comes first, so the table is not indexed with a bad operator number.
  return op >= 0 && op < kNumOperators && mAlgorithmCarriers[GetAlgorithmRow()][op];
}

EnvelopeParameter* GlobalParams::GetEnvelope(int envelope)
{
  if (envelope >= kEnvelopeOpA && envelope <= kEnvelopeOpD)
    return &mOp[envelope].mEnvelope;
  if (envelope == kEnvelopeMod1 || envelope == kEnvelopeMod2)
    return &mModEnv[envelope - kEnvelopeMod1];
  return nullptr;
}

const EnvelopeParameter* GlobalParams::GetEnvelope(int envelope) const
{
  // Reuses the lookup above, which itself changes nothing.
  return const_cast<GlobalParams*>(this)->GetEnvelope(envelope);
}

void GlobalParams::SetEnvelopeParams(Envelope envelope, const SynthPresetEnvelope& preset)
{
  EnvelopeParameter* target = GetEnvelope(envelope);
  if (!target)
    return;
  // Built before locking, so the stage allocations do not lengthen the time the lock is held.
  EnvelopeParameter built(preset, mSampleRate);
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  target->Swap(built);
  // `built` now holds the old stages and frees them after the lock is released.
}

void GlobalParams::CopyToEnvelopes(Envelope from, std::initializer_list<Envelope> to)
{
  const EnvelopeParameter* source = GetEnvelope(from);
  if (!source)
    return;
  // Copy the source once first, so that a list naming `from` itself copies the original.
  const EnvelopeParameter original(*source);
  for (Envelope t : to)
  {
    EnvelopeParameter* target = GetEnvelope(t);
    if (!target)
      continue;
    // Swap hands this copy's stages over, so each target needs its own. The lock is declared later
    // and thus released first; the old stages are freed after that.
    EnvelopeParameter copy(original);
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    target->Swap(copy);
  }
}

void GlobalParams::SwapEnvelopes(EnvelopeParameter (&envelopes)[kNumEnvelopes])
{
  // One lock covers the whole loop, so no other holder of the lock sees a mix of old and new
  // envelopes. GetEnvelope is never null for these indexes.
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  for (int e = 0; e < kNumEnvelopes; ++e)
    GetEnvelope(e)->Swap(envelopes[e]);
}
