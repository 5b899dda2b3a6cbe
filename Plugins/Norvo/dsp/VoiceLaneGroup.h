#pragma once

// Up to eight voices of one chunk side by side: lane l of every array belongs
// to voice l of the group. The voices write their chunk's state and envelope
// values into it, a lane kernel renders the samples of all of them at once,
// and the voices take their state back (NorvoDSP::RenderVoices).
//
// Thread: audio thread. Kernels allocate nothing and take no lock.

#include <cstdint>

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

  // Per stretch of at most kMaxChunk samples: the envelopes (0 where the
  // lane's voice skips the operator), the smoothed operator levels shared by
  // every voice, and what the kernel leaves per lane.
  alignas(32) float mEnv[kOps][kMaxChunk][kMaxLanes];
  alignas(32) float mLevel[kOps][kMaxChunk];
  alignas(32) float mOut[kMaxChunk][kMaxLanes];

  unsigned mActiveOps = 0; // bit k: some lane plays operator k
  int mLanes = 0;          // voices in the group
  // The kernel runs the ladder with this tap (VoiceFilter's mLadderTap);
  // otherwise mOut holds each voice's filter input.
  bool mLadder = true;
  int mLadderTap = 3;

  /** Lane l plays nothing and changes nothing that is read: zero state,
   *  tables borrowed from lane 0 (or `silence`). */
  void ClearLane(int l, const float* silence);
  /** After the lanes are filled: mTableBase and mTableIndex when the tables
   *  allow it. */
  void IndexTables();
};

/** Renders n samples (n <= kMaxChunk) of the group: four lanes per SSE2
 *  register, or eight per AVX2 register where the machine has AVX2. */
void RenderVoiceLanes(VoiceLaneGroup& group, int n);

/** Voices per group on this machine: 8 with AVX2, else 4 (or the limit). */
int VoiceLaneWidth();

/** For tests and benchmarks: at most `lanes` voices per group (4 forces the
 *  SSE2 kernel, 1 renders one voice at a time; 8 or more lets the machine
 *  choose). Not while rendering. */
void SetVoiceLaneLimit(int lanes);

// The kernels themselves (VoiceLanesSse2.cpp, VoiceLanesAvx2.cpp).
void RenderVoiceLanesSse2(VoiceLaneGroup& group, int n);
void RenderVoiceLanesAvx2(VoiceLaneGroup& group, int n); // only where the CPU has AVX2
