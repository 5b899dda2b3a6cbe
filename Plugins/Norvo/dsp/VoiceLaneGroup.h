#pragma once

// Up to eight voices of one chunk side by side: lane l of every array belongs
// to voice l of the group. The voices write their chunk's state and envelope
// values into it, a lane kernel renders the samples of all of them at once,
// and the voices take their state back (NorvoDSP::RenderVoices).
//
// Thread: audio thread. Kernels allocate nothing and take no lock.

#include <cstdint>

#include "dsp/MultistageEnvelope.h"

struct VoiceLaneGroup
{
  static constexpr int kMaxLanes = 8;
  static constexpr int kMaxChunk = 32;
  static constexpr int kOps = 4;

  // Modulation depths by source and target operator.
  enum EDepth
  {
    kDepthBA,
    kDepthCA,
    kDepthDA,
    kDepthCB,
    kDepthDB,
    kDepthDC,
    kDepthDD,
    kNumDepths
  };

  // Operators, per chunk.
  alignas(32) float mPhase[kOps][kMaxLanes];
  alignas(32) float mStep[kOps][kMaxLanes];
  alignas(32) float mModIn[kOps][kMaxLanes];
  alignas(32) float mPhaseOffset[kOps][kMaxLanes];
  alignas(32) float mLevelMod[kOps][kMaxLanes]; // 0 where the lane's voice skips the operator
  alignas(32) float mMixGain[kOps][kMaxLanes];
  alignas(32) float mDepth[kNumDepths][kMaxLanes];
  alignas(32) float mVoiceGain[kMaxLanes];
  const float* mTable[kOps][kMaxLanes];
  // The tables as element indices from mTableBase, when they all lie within
  // 2^31 elements of it (mIndexed).
  const float* mTableBase = nullptr;
  alignas(32) int32_t mTableIndex[kOps][kMaxLanes];
  bool mIndexed = false;
  const float* mIndexedTables[kOps][kMaxLanes] = {}; // mTable at the last IndexTables

  // The ladder's coefficients and states, per chunk.
  alignas(32) float mG[kMaxLanes];
  alignas(32) float mInvOnePlusG[kMaxLanes];
  alignas(32) float mK[kMaxLanes];
  alignas(32) float mInvNorm[kMaxLanes];
  alignas(32) float mSatIn[kMaxLanes];
  alignas(32) float mSatOut[kMaxLanes];
  alignas(32) float mMakeup[kMaxLanes];
  alignas(32) float mSecondTap[kMaxLanes];
  alignas(32) float mMix0[kMaxLanes];
  alignas(32) float mS[4][kMaxLanes];

  // Per stretch of at most kMaxChunk samples, the operator envelopes: each
  // lane either as a formula (MultistageEnvelope::Stretch, evaluated by the
  // kernel) or, where a stage ends within the stretch, as values in mEnv
  // (bit l of mEnvExplicit[k]). A voice that skips the operator gives 0.
  alignas(32) int32_t mEnvPosition[kOps][kMaxLanes];
  alignas(32) float mEnvInvLength[kOps][kMaxLanes];
  alignas(32) float mEnvSpan[kOps][kMaxLanes];
  alignas(32) float mEnvBase[kOps][kMaxLanes];
  alignas(32) float mEnvGain[kOps][kMaxLanes];
  const float* mEnvCurve[kOps][kMaxLanes];
  alignas(32) int32_t mEnvCurveIndex[kOps][kMaxLanes]; // from mEnvCurveBase, when mIndexed
  alignas(32) int32_t mEnvExplicitMask[kOps][kMaxLanes]; // -1 for the lanes of mEnvExplicit
  unsigned mEnvExplicit[kOps] = {};
  // Lanes whose formula holds one level over the stretch (bit l of
  // mEnvHolding[k]), and that level times the gain.
  alignas(32) float mEnvHeld[kOps][kMaxLanes];
  unsigned mEnvHolding[kOps] = {};
  const float* mEnvCurveBase = EnvelopeCurveBase();
  alignas(32) float mEnv[kOps][kMaxChunk][kMaxLanes];
  // The smoothed operator levels shared by every voice, and what the kernel
  // leaves per lane.
  const float (*mLevel)[kMaxChunk] = nullptr; // [operator][sample], shared by the groups of a chunk
  unsigned mLevelSettled = 0; // bit k: mLevel[k] holds one value over the stretch
  alignas(32) float mOut[kMaxChunk][kMaxLanes];

  unsigned mActiveOps = 0; // bit k: some lane plays operator k
  int mLanes = 0;          // voices in the group
  // The kernel runs the ladder with this tap (VoiceFilter's mLadderTap);
  // otherwise mOut holds each voice's filter input.
  bool mLadder = true;
  int mLadderTap = 3;

  /** Lane l (above a filled lane 0) plays nothing and changes nothing that
   *  is read: zero state, tables borrowed from lane 0. */
  void ClearLane(int l);
  /** After the lanes are filled: mTableBase and mTableIndex when the tables
   *  allow it. */
  void IndexTables();
  /** Lane l's envelope of operator k over the next stretch as a formula. */
  void SetEnvelope(int k, int l, const MultistageEnvelope<float>::Stretch& s)
  {
    mEnvPosition[k][l] = s.position;
    mEnvInvLength[k][l] = s.invLength;
    mEnvSpan[k][l] = s.span;
    mEnvBase[k][l] = s.base;
    mEnvGain[k][l] = s.gain;
    mEnvCurve[k][l] = s.curve;
    mEnvCurveIndex[k][l] = static_cast<int32_t>(
      (reinterpret_cast<uintptr_t>(s.curve) - reinterpret_cast<uintptr_t>(mEnvCurveBase)) / sizeof(float));
    mEnvExplicitMask[k][l] = 0;
    // curve x 0 + base is base (up to the sign of a zero): a holding stage
    // needs no table read.
    mEnvHeld[k][l] = s.base * s.gain;
    const unsigned bit = 1u << l;
    mEnvExplicit[k] &= ~bit;
    mEnvHolding[k] = (s.invLength == 0.f && s.span == 0.f) ? (mEnvHolding[k] | bit) : (mEnvHolding[k] & ~bit);
  }
  /** Lane l's envelope of operator k over the next stretch as the values
   *  the caller writes into mEnv[k][s][l]. */
  void SetEnvelopeValues(int k, int l);
  /** The formula of a voice that skips the operator: 0 at every sample. */
  static const MultistageEnvelope<float>::Stretch& SilentEnvelope();
  /** The curve tables' common base for mEnvCurveIndex. */
  static const float* EnvelopeCurveBase();
};

/** Lanes per register the kernel for a group of `lanes` voices uses: 8
 *  where the machine has AVX2 and more than four voices fill the group, else 4. */
int VoiceLaneKernelWidth(int lanes);

/** Renders n samples (n <= kMaxChunk) of one group, or of two side by side
 *  (count 2) when they use the same kernel width, filter mode, tap and table
 *  indexing (else one after the other): four lanes per SSE2 register, or
 *  eight per AVX2 register. Lanes up to the kernel width must be filled
 *  (ClearLane for the lanes no voice plays). */
void RenderVoiceLanes(VoiceLaneGroup* const* groups, int count, int n);

/** Voices per group on this machine: 8 with AVX2, else 4 (or the limit). */
int VoiceLaneWidth();

/** For tests and benchmarks: at most `lanes` voices per group (4 forces the
 *  SSE2 kernel, 1 renders one voice at a time; 8 or more lets the machine
 *  choose). Not while rendering. */
void SetVoiceLaneLimit(int lanes);

// The kernels themselves (VoiceLanesSse2.cpp, VoiceLanesAvx2.cpp), for groups
// that render together.
void RenderVoiceLanesSse2(VoiceLaneGroup* const* groups, int count, int n);
void RenderVoiceLanesAvx2(VoiceLaneGroup* const* groups, int count, int n); // only where the CPU has AVX2

/** out[s] += lanes[s][0], then lanes[s][1], ... lanes[s][7] (in double, in
 *  that order) for s < n: a full group's output added as its voices one by
 *  one would add it. Only where the CPU has AVX2. */
void AddEightLanesAvx2(const float (*lanes)[VoiceLaneGroup::kMaxLanes], int n, double* out);
