#pragma once

// The sample loop of a group of voices, one voice per lane (L: Sse2Lanes or
// Avx2Lanes): the four operators, the FM routing, the carrier mix and the
// ladder, each lane exactly as one voice computes alone. Included by the
// kernel files only, after their lane set.

#include "LaneMath.h"
#include "VoiceLaneGroup.h"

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
  VoiceLaneGroup& g;
  F<L> phase0, phase1, phase2, phase3;
  const F<L> step0, step1, step2, step3;
  F<L> mod0, mod1, mod2, mod3;
  const F<L> dBA, dCA, dDA, dCB, dDB, dDC, dDD;
  const F<L> voiceGain;
  const F<L> offset0, offset1, offset2, offset3;
  const F<L> levelMod0, levelMod1, levelMod2, levelMod3;
  const F<L> gain0, gain1, gain2, gain3;
  const unsigned active;
  const int form0, form1, form2, form3; // EEnvelopeForm of each operator
  const F<L> amp0, amp1, amp2, amp3;    // the amplitudes of kAmpHeld operators
  Ladder<L> ladder;

  explicit GroupLoop(VoiceLaneGroup& group)
    : g(group)
    , phase0(L::Load(g.mPhase[0]))
    , phase1(L::Load(g.mPhase[1]))
    , phase2(L::Load(g.mPhase[2]))
    , phase3(L::Load(g.mPhase[3]))
    , step0(L::Load(g.mStep[0]))
    , step1(L::Load(g.mStep[1]))
    , step2(L::Load(g.mStep[2]))
    , step3(L::Load(g.mStep[3]))
    , mod0(L::Load(g.mModIn[0]))
    , mod1(L::Load(g.mModIn[1]))
    , mod2(L::Load(g.mModIn[2]))
    , mod3(L::Load(g.mModIn[3]))
    , dBA(L::Load(g.mDepth[VoiceLaneGroup::kDepthBA]))
    , dCA(L::Load(g.mDepth[VoiceLaneGroup::kDepthCA]))
    , dDA(L::Load(g.mDepth[VoiceLaneGroup::kDepthDA]))
    , dCB(L::Load(g.mDepth[VoiceLaneGroup::kDepthCB]))
    , dDB(L::Load(g.mDepth[VoiceLaneGroup::kDepthDB]))
    , dDC(L::Load(g.mDepth[VoiceLaneGroup::kDepthDC]))
    , dDD(L::Load(g.mDepth[VoiceLaneGroup::kDepthDD]))
    , voiceGain(L::Load(g.mVoiceGain))
    , offset0(L::Load(g.mPhaseOffset[0]))
    , offset1(L::Load(g.mPhaseOffset[1]))
    , offset2(L::Load(g.mPhaseOffset[2]))
    , offset3(L::Load(g.mPhaseOffset[3]))
    , levelMod0(L::Load(g.mLevelMod[0]))
    , levelMod1(L::Load(g.mLevelMod[1]))
    , levelMod2(L::Load(g.mLevelMod[2]))
    , levelMod3(L::Load(g.mLevelMod[3]))
    , gain0(L::Load(g.mMixGain[0]))
    , gain1(L::Load(g.mMixGain[1]))
    , gain2(L::Load(g.mMixGain[2]))
    , gain3(L::Load(g.mMixGain[3]))
    , active(g.mActiveOps)
    , form0(AmplitudeForm(0))
    , form1(AmplitudeForm(1))
    , form2(AmplitudeForm(2))
    , form3(AmplitudeForm(3))
    , amp0(HeldAmplitude(form0, 0, levelMod0))
    , amp1(HeldAmplitude(form1, 1, levelMod1))
    , amp2(HeldAmplitude(form2, 2, levelMod2))
    , amp3(HeldAmplitude(form3, 3, levelMod3))
    , ladder(g)
  {
  }

  int AmplitudeForm(int k) const
  {
    const int form = EnvelopeForm<L>(g, k);
    return (form == kEnvHeld && (g.mLevelSettled & (1u << k))) ? kAmpHeld : form;
  }

  // What Amplitude gives at every sample of the stretch, for kAmpHeld.
  F<L> HeldAmplitude(int form, int k, F<L> levelMod) const
  {
    return form == kAmpHeld ? Amplitude<L, Indexed>(g, kEnvHeld, k, 0, levelMod) : L::Splat(0.f);
  }

  __attribute__((always_inline)) void Sample(int s)
  {
    // An operator no lane plays adds exactly 0 to every input and to the
    // mix; its phase runs on all the same.
    const F<L> zero = L::Splat(0.f);
    F<L> out0 = zero, out1 = zero, out2 = zero, out3 = zero;
    if (active & 1u)
      out0 = Operator<L, Indexed>(g, form0, 0, s, phase0, step0, mod0, offset0, levelMod0, amp0);
    else
      phase0 = Advance<L>(phase0, step0);
    if (active & 2u)
      out1 = Operator<L, Indexed>(g, form1, 1, s, phase1, step1, mod1, offset1, levelMod1, amp1);
    else
      phase1 = Advance<L>(phase1, step1);
    if (active & 4u)
      out2 = Operator<L, Indexed>(g, form2, 2, s, phase2, step2, mod2, offset2, levelMod2, amp2);
    else
      phase2 = Advance<L>(phase2, step2);
    if (active & 8u)
      out3 = Operator<L, Indexed>(g, form3, 3, s, phase3, step3, mod3, offset3, levelMod3, amp3);
    else
      phase3 = Advance<L>(phase3, step3);

    // Inputs for the next sample: A = (rBA B + rCA C) + rDA D, B = rCB C +
    // rDB D, C = rDC D, D = rDD D.
    // With only operator A playing (the Init sound) every input is 0 and the
    // mix is A's share (up to the sign of a zero).
    F<L> mix;
    if (active == 1u)
    {
      mod0 = mod1 = mod2 = mod3 = zero;
      mix = voiceGain * (out0 * gain0);
    }
    else
    {
      mod0 = (dBA * out1 + dCA * out2) + dDA * out3;
      mod1 = dCB * out2 + dDB * out3;
      mod2 = dDC * out3;
      mod3 = dDD * out3;
      mix = voiceGain * (((out0 * gain0 + out1 * gain1) +
                          out2 * gain2) +
                         out3 * gain3);
    }
    if constexpr (Tap == kNoLadder)
      L::Store(g.mOut[s], mix);
    else
      L::Store(g.mOut[s], ladder.template Process<Tap>(mix));
  }

  void Store()
  {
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
