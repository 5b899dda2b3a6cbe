#pragma once

// The sample loop of a group of voices, one voice per lane (L: Sse2Lanes or
// Avx2Lanes): the four operators, the FM routing, the carrier mix and the
// ladder, each lane exactly as one voice computes alone. Included by the
// kernel files only, after their lane set.

#include "LaneMath.h"
#include "VoiceLaneGroup.h"

namespace lanes
{

// Operator k's envelope in every lane at sample s of the stretch:
// MultistageEnvelope's level times its gain, from the lane's formula or its
// values.
template <class L, bool Indexed>
__attribute__((always_inline)) inline F<L> Envelope(const VoiceLaneGroup& g, int k, int s)
{
  constexpr unsigned kAll = (1u << L::kWidth) - 1;
  if ((g.mEnvExplicit[k] & kAll) == kAll)
    return L::Load(g.mEnv[k][s]);
  if ((g.mEnvHolding[k] & kAll) == kAll)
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
  if (g.mEnvExplicit[k] == 0)
    return level;
  return Select<L>(L::LoadInt(g.mEnvExplicitMask[k]), L::Load(g.mEnv[k][s]), level);
}

// One operator of every lane for one sample: its clamped output.
template <class L, bool Indexed>
__attribute__((always_inline)) inline F<L> Operator(const VoiceLaneGroup& g, int k, int s, F<L>& phase,
                                                    F<L> step, F<L> modIn, F<L> offset, F<L> levelMod)
{
  F<L> x;
  if constexpr (Indexed)
    x = StepIndexed<L>(g.mTableBase, L::LoadInt(g.mTableIndex[k]), phase, step, modIn + offset);
  else
    x = Step<L>(g.mTable[k], phase, step, modIn + offset);
  const F<L> amp = Envelope<L, Indexed>(g, k, s) * L::Splat(g.mLevel[k][s]) + levelMod;
  return ClampUnit<L>(x * amp);
}

template <class L>
struct Ladder
{
  F<L> G, invOnePlusG, k, invNorm, satIn, satOut, makeup, second, mix0;
  F<L> a1, a2, a3, a4;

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
    const F<L> S = (((G * a1 + a2) * G + a3) * G + a4) * invOnePlusG;
    const F<L> u = (x - k * S) * invNorm;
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

template <class L, int Tap, bool Indexed>
void RenderLoop(VoiceLaneGroup& g, int n)
{
  F<L> phase0 = L::Load(g.mPhase[0]), phase1 = L::Load(g.mPhase[1]);
  F<L> phase2 = L::Load(g.mPhase[2]), phase3 = L::Load(g.mPhase[3]);
  const F<L> step0 = L::Load(g.mStep[0]), step1 = L::Load(g.mStep[1]);
  const F<L> step2 = L::Load(g.mStep[2]), step3 = L::Load(g.mStep[3]);
  F<L> mod0 = L::Load(g.mModIn[0]), mod1 = L::Load(g.mModIn[1]);
  F<L> mod2 = L::Load(g.mModIn[2]), mod3 = L::Load(g.mModIn[3]);
  const F<L> dBA = L::Load(g.mDepth[VoiceLaneGroup::kDepthBA]), dCA = L::Load(g.mDepth[VoiceLaneGroup::kDepthCA]);
  const F<L> dDA = L::Load(g.mDepth[VoiceLaneGroup::kDepthDA]), dCB = L::Load(g.mDepth[VoiceLaneGroup::kDepthCB]);
  const F<L> dDB = L::Load(g.mDepth[VoiceLaneGroup::kDepthDB]), dDC = L::Load(g.mDepth[VoiceLaneGroup::kDepthDC]);
  const F<L> dDD = L::Load(g.mDepth[VoiceLaneGroup::kDepthDD]);
  const F<L> voiceGain = L::Load(g.mVoiceGain);
  const unsigned active = g.mActiveOps;
  const F<L> zero = L::Splat(0.f);
  Ladder<L> ladder(g);

  for (int s = 0; s < n; ++s)
  {
    // An operator no lane plays adds exactly 0 to every input and to the
    // mix; its phase runs on all the same.
    F<L> out0 = zero, out1 = zero, out2 = zero, out3 = zero;
    if (active & 1u)
      out0 = Operator<L, Indexed>(g, 0, s, phase0, step0, mod0, L::Load(g.mPhaseOffset[0]), L::Load(g.mLevelMod[0]));
    else
      phase0 = Advance<L>(phase0, step0);
    if (active & 2u)
      out1 = Operator<L, Indexed>(g, 1, s, phase1, step1, mod1, L::Load(g.mPhaseOffset[1]), L::Load(g.mLevelMod[1]));
    else
      phase1 = Advance<L>(phase1, step1);
    if (active & 4u)
      out2 = Operator<L, Indexed>(g, 2, s, phase2, step2, mod2, L::Load(g.mPhaseOffset[2]), L::Load(g.mLevelMod[2]));
    else
      phase2 = Advance<L>(phase2, step2);
    if (active & 8u)
      out3 = Operator<L, Indexed>(g, 3, s, phase3, step3, mod3, L::Load(g.mPhaseOffset[3]), L::Load(g.mLevelMod[3]));
    else
      phase3 = Advance<L>(phase3, step3);

    // Inputs for the next sample: A = (rBA B + rCA C) + rDA D, B = rCB C +
    // rDB D, C = rDC D, D = rDD D.
    mod0 = (dBA * out1 + dCA * out2) + dDA * out3;
    mod1 = dCB * out2 + dDB * out3;
    mod2 = dDC * out3;
    mod3 = dDD * out3;

    const F<L> mix = voiceGain * (((out0 * L::Load(g.mMixGain[0]) + out1 * L::Load(g.mMixGain[1])) +
                                   out2 * L::Load(g.mMixGain[2])) +
                                  out3 * L::Load(g.mMixGain[3]));
    if constexpr (Tap == kNoLadder)
      L::Store(g.mOut[s], mix);
    else
      L::Store(g.mOut[s], ladder.template Process<Tap>(mix));
  }

  L::Store(g.mPhase[0], phase0);
  L::Store(g.mPhase[1], phase1);
  L::Store(g.mPhase[2], phase2);
  L::Store(g.mPhase[3], phase3);
  L::Store(g.mModIn[0], mod0);
  L::Store(g.mModIn[1], mod1);
  L::Store(g.mModIn[2], mod2);
  L::Store(g.mModIn[3], mod3);
  if constexpr (Tap != kNoLadder)
    ladder.Store(g);
}

template <class L, bool Indexed>
void RenderTap(VoiceLaneGroup& g, int n)
{
  if (!g.mLadder)
    return RenderLoop<L, kNoLadder, Indexed>(g, n);
  switch (g.mLadderTap)
  {
  case 0: return RenderLoop<L, 0, Indexed>(g, n);
  case 1: return RenderLoop<L, 1, Indexed>(g, n);
  case 2: return RenderLoop<L, 2, Indexed>(g, n);
  case 3: return RenderLoop<L, 3, Indexed>(g, n);
  default: return RenderLoop<L, -1, Indexed>(g, n);
  }
}

template <class L>
void Render(VoiceLaneGroup& g, int n)
{
  if constexpr (L::kGathers)
  {
    if (g.mIndexed)
      return RenderTap<L, true>(g, n);
  }
  RenderTap<L, false>(g, n);
}

} // namespace lanes
