#pragma once

// The sample loop of a group of voices, one voice per lane (L: Sse2Lanes or
// Avx2Lanes): the four operators, the FM routing, the carrier mix and the
// ladder, each lane exactly as one voice computes alone. Included by the
// kernel files only, after their lane set.

#include "dsp/LaneMath.h"
#include "dsp/VoiceLaneGroup.h"

namespace lanes
{

// How operator k's envelope reaches the kernel over a stretch.
enum EEnvelopeForm
{
  kEnvValues,  // every lane's values in mEnv
  kEnvHeld,    // every lane holds one level (mEnvHeld)
  kEnvFormula, // the lanes' formulas
  kEnvMixed,   // formulas, and values for the lanes of mEnvExplicit
  kAmpHeld     // held, with a level that holds too: the amplitude is one value
};

template <class L>
int EnvelopeForm(const VoiceLaneGroup& g, int k)
{
  constexpr unsigned kAll = (1u << L::kWidth) - 1;
  if ((g.mEnvExplicit[k] & kAll) == kAll)
    return kEnvValues;
  if ((g.mEnvHolding[k] & kAll) == kAll)
    return kEnvHeld;
  return (g.mEnvExplicit[k] & kAll) == 0 ? kEnvFormula : kEnvMixed;
}

// Operator k's envelope in every lane at sample s of the stretch:
// MultistageEnvelope's level times its gain.
template <class L, bool Indexed>
__attribute__((always_inline)) inline F<L> Envelope(const VoiceLaneGroup& g, int form, int k, int s)
{
  if (form == kEnvValues)
    return L::Load(g.mEnv[k][s]);
  if (form == kEnvHeld)
    return L::Load(g.mEnvHeld[k]);
  constexpr float kCurveScale = static_cast<float>(EnvelopeStageParameter::kCurveTableSize);
  const I<L> position = L::LoadInt(g.mEnvPosition[k]) + L::SplatInt(s);
  const F<L> x = L::Min(L::ToFloat(position) * L::Load(g.mEnvInvLength[k]), L::Splat(1.f));
  const I<L> index = L::Trunc(x * L::Splat(kCurveScale));
  F<L> curve;
  if constexpr (Indexed)
    curve = L::ReadOneIndexed(g.mEnvCurveBase, L::LoadInt(g.mEnvCurveIndex[k]) + index);
  else
    curve = L::ReadOne(g.mEnvCurve[k], index);
  const F<L> level = (curve * L::Load(g.mEnvSpan[k]) + L::Load(g.mEnvBase[k])) * L::Load(g.mEnvGain[k]);
  if (form == kEnvFormula)
    return level;
  return Select<L>(L::LoadInt(g.mEnvExplicitMask[k]), L::Load(g.mEnv[k][s]), level);
}

// Operator k's amplitude at sample s, the envelope times the smoothed level
// plus the level modulation.
template <class L, bool Indexed>
__attribute__((always_inline)) inline F<L> Amplitude(const VoiceLaneGroup& g, int form, int k, int s, F<L> levelMod)
{
  return Envelope<L, Indexed>(g, form, k, s) * L::Splat(g.mLevel[k][s]) + levelMod;
}

// One operator of every lane for one sample: its clamped output.
template <class L, bool Indexed>
__attribute__((always_inline)) inline F<L> Operator(const VoiceLaneGroup& g, int form, int k, int s, F<L>& phase,
                                                    F<L> step, F<L> modIn, F<L> offset, F<L> levelMod, F<L> ampHeld)
{
  F<L> x;
  if constexpr (Indexed)
    x = StepIndexed<L>(g.mTableBase, L::LoadInt(g.mTableIndex[k]), phase, step, modIn + offset);
  else
    x = Step<L>(g.mTable[k], phase, step, modIn + offset);
  const F<L> amp = form == kAmpHeld ? ampHeld : Amplitude<L, Indexed>(g, form, k, s, levelMod);
  return ClampUnit<L>(x * amp);
}

template <class L>
struct Ladder
{
  F<L> G, invOnePlusG, k, invNorm, satIn, satOut, makeup, second, mix0;
  F<L> a1, a2, a3, a4;
  const bool noFeedback;

  explicit Ladder(const VoiceLaneGroup& g)
    : G(L::Load(g.mG))
    , invOnePlusG(L::Load(g.mInvOnePlusG))
    , k(L::Load(g.mK))
    , invNorm(L::Load(g.mInvNorm))
    , satIn(L::Load(g.mSatIn))
    , satOut(L::Load(g.mSatOut))
    , makeup(L::Load(g.mMakeup))
    , second(L::Load(g.mSecondTap))
    , mix0(L::Load(g.mMix0))
    , a1(L::Load(g.mS[0]))
    , a2(L::Load(g.mS[1]))
    , a3(L::Load(g.mS[2]))
    , a4(L::Load(g.mS[3]))
    , noFeedback(L::MoveMask(k == L::Splat(0.f)) == (1 << L::kWidth) - 1)
  {
  }

  void Store(VoiceLaneGroup& g) const
  {
    L::Store(g.mS[0], a1);
    L::Store(g.mS[1], a2);
    L::Store(g.mS[2], a3);
    L::Store(g.mS[3], a4);
  }

  // VoiceFilter's ladder step, lane by lane.
  template <int Tap>
  __attribute__((always_inline)) F<L> Process(F<L> x)
  {
    // Without resonance in any lane the feedback term is 0 (up to the sign
    // of a zero) and the input goes straight in.
    F<L> u;
    if (noFeedback)
      u = x * invNorm;
    else
    {
      const F<L> S = (((G * a1 + a2) * G + a3) * G + a4) * invOnePlusG;
      u = (x - k * S) * invNorm;
    }
    const F<L> d1 = (u - a1) * G;
    const F<L> y1 = a1 + d1;
    a1 = satOut * SaturatorAtan<L>(satIn * (y1 + d1));
    const F<L> d2 = (y1 - a2) * G;
    const F<L> y2 = a2 + d2;
    a2 = y2 + d2;
    const F<L> d3 = (y2 - a3) * G;
    const F<L> y3 = a3 + d3;
    a3 = y3 + d3;
    const F<L> d4 = (y3 - a4) * G;
    const F<L> y4 = a4 + d4;
    a4 = y4 + d4;
    F<L> o;
    if constexpr (Tap == 0)
      o = y3 * second + y4 * mix0;
    else if constexpr (Tap == 1)
      o = y2 * second + y3 * mix0;
    else if constexpr (Tap == 2)
      o = y1 * second + y2 * mix0;
    else if constexpr (Tap == 3)
      o = y1;
    else
      o = L::Splat(0.f);
    return o * makeup;
  }
};

// Tap: the ladder's output tap, or kNoLadder to leave the filter input.
constexpr int kNoLadder = 100;

// One group's sample loop: its state in locals, one sample per Sample call.
template <class L, int Tap, bool Indexed>
struct GroupLoop
{
  static constexpr int kOps = VoiceLaneGroup::kOps;

  VoiceLaneGroup& g;
  // Per operator (the loops over k unroll, so each entry stays a register).
  F<L> phase[kOps], step[kOps], mod[kOps], offset[kOps], levelMod[kOps], gain[kOps];
  int form[kOps]; // EEnvelopeForm
  F<L> amp[kOps]; // the amplitudes of kAmpHeld operators
  const F<L> dBA, dCA, dDA, dCB, dDB, dDC, dDD;
  const F<L> voiceGain;
  const unsigned active;
  Ladder<L> ladder;

  explicit GroupLoop(VoiceLaneGroup& group)
    : g(group)
    , dBA(L::Load(g.mDepth[VoiceLaneGroup::kDepthBA]))
    , dCA(L::Load(g.mDepth[VoiceLaneGroup::kDepthCA]))
    , dDA(L::Load(g.mDepth[VoiceLaneGroup::kDepthDA]))
    , dCB(L::Load(g.mDepth[VoiceLaneGroup::kDepthCB]))
    , dDB(L::Load(g.mDepth[VoiceLaneGroup::kDepthDB]))
    , dDC(L::Load(g.mDepth[VoiceLaneGroup::kDepthDC]))
    , dDD(L::Load(g.mDepth[VoiceLaneGroup::kDepthDD]))
    , voiceGain(L::Load(g.mVoiceGain))
    , active(g.mActiveOps)
    , ladder(g)
  {
#pragma GCC unroll 4
    for (int k = 0; k < kOps; ++k)
    {
      phase[k] = L::Load(g.mPhase[k]);
      step[k] = L::Load(g.mStep[k]);
      mod[k] = L::Load(g.mModIn[k]);
      offset[k] = L::Load(g.mPhaseOffset[k]);
      levelMod[k] = L::Load(g.mLevelMod[k]);
      gain[k] = L::Load(g.mMixGain[k]);
      // A held envelope over a settled level gives one amplitude.
      form[k] = EnvelopeForm<L>(g, k);
      if (form[k] == kEnvHeld && (g.mLevelSettled & (1u << k)))
        form[k] = kAmpHeld;
      amp[k] = form[k] == kAmpHeld ? Amplitude<L, Indexed>(g, kEnvHeld, k, 0, levelMod[k]) : L::Splat(0.f);
    }
  }

  __attribute__((always_inline)) void Sample(int s)
  {
    // An operator no lane plays adds exactly 0 to every input and to the
    // mix; its phase runs on all the same.
    const F<L> zero = L::Splat(0.f);
    F<L> out[kOps];
#pragma GCC unroll 4
    for (int k = 0; k < kOps; ++k)
    {
      out[k] = zero;
      if (active & (1u << k))
        out[k] = Operator<L, Indexed>(g, form[k], k, s, phase[k], step[k], mod[k], offset[k], levelMod[k], amp[k]);
      else
        phase[k] = Advance<L>(phase[k], step[k]);
    }

    // Inputs for the next sample: A = (rBA B + rCA C) + rDA D, B = rCB C +
    // rDB D, C = rDC D, D = rDD D.
    // With only operator A playing (the Init sound) every input is 0 and the
    // mix is A's share (up to the sign of a zero).
    F<L> mix;
    if (active == 1u)
    {
      mod[0] = mod[1] = mod[2] = mod[3] = zero;
      mix = voiceGain * (out[0] * gain[0]);
    }
    else
    {
      mod[0] = (dBA * out[1] + dCA * out[2]) + dDA * out[3];
      mod[1] = dCB * out[2] + dDB * out[3];
      mod[2] = dDC * out[3];
      mod[3] = dDD * out[3];
      mix = voiceGain * (((out[0] * gain[0] + out[1] * gain[1]) + out[2] * gain[2]) + out[3] * gain[3]);
    }
    if constexpr (Tap == kNoLadder)
      L::Store(g.mOut[s], mix);
    else
      L::Store(g.mOut[s], ladder.template Process<Tap>(mix));
  }

  void Store()
  {
#pragma GCC unroll 4
    for (int k = 0; k < kOps; ++k)
    {
      L::Store(g.mPhase[k], phase[k]);
      L::Store(g.mModIn[k], mod[k]);
    }
    if constexpr (Tap != kNoLadder)
      ladder.Store(g);
  }
};

// One group, or two side by side in one loop: each sample's dependency
// chains (the feedback operator, the ladder) are long, and a second group's
// work can run while the first one's waits.
template <class L, int Tap, bool Indexed>
void RenderLoop(VoiceLaneGroup* const* groups, int count, int n)
{
  if (count == 2)
  {
    GroupLoop<L, Tap, Indexed> a(*groups[0]), b(*groups[1]);
    for (int s = 0; s < n; ++s)
    {
      a.Sample(s);
      b.Sample(s);
    }
    a.Store();
    b.Store();
    return;
  }
  GroupLoop<L, Tap, Indexed> a(*groups[0]);
  for (int s = 0; s < n; ++s)
    a.Sample(s);
  a.Store();
}

template <class L, bool Indexed>
void RenderTap(VoiceLaneGroup* const* groups, int count, int n)
{
  const VoiceLaneGroup& g = *groups[0];
  if (!g.mLadder)
    return RenderLoop<L, kNoLadder, Indexed>(groups, count, n);
  switch (g.mLadderTap)
  {
  case 0: return RenderLoop<L, 0, Indexed>(groups, count, n);
  case 1: return RenderLoop<L, 1, Indexed>(groups, count, n);
  case 2: return RenderLoop<L, 2, Indexed>(groups, count, n);
  case 3: return RenderLoop<L, 3, Indexed>(groups, count, n);
  default: return RenderLoop<L, -1, Indexed>(groups, count, n);
  }
}

/** Renders n samples of one group or of two that share their filter mode,
 *  tap and table indexing. */
template <class L>
void Render(VoiceLaneGroup* const* groups, int count, int n)
{
  if constexpr (L::kGathers)
  {
    if (groups[0]->mIndexed)
      return RenderTap<L, true>(groups, count, n);
  }
  RenderTap<L, false>(groups, count, n);
}

} // namespace lanes
