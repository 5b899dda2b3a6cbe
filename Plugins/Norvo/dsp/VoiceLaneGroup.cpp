#include "dsp/VoiceLaneGroup.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>

#include "dsp/WaveTableOsc.h"

namespace
{
bool MachineHasAvx2()
{
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

std::atomic<int> gLaneLimit{VoiceLaneGroup::kMaxLanes};

// Both curve tables from the lower one, when an int32 index reaches the
// other (they are neighbouring static arrays, so it always does).
const uintptr_t gRising = reinterpret_cast<uintptr_t>(EnvelopeStageParameter::PowTableRising);
const uintptr_t gFalling = reinterpret_cast<uintptr_t>(EnvelopeStageParameter::PowTableFalling);
const float* const gEnvelopeCurveBase = reinterpret_cast<const float*>(gRising < gFalling ? gRising : gFalling);
const bool gEnvelopeCurvesIndexed =
  (gRising > gFalling ? gRising - gFalling : gFalling - gRising) % sizeof(float) == 0 &&
  (gRising > gFalling ? gRising - gFalling : gFalling - gRising) <
    ((uintptr_t{1} << 31) - EnvelopeStageParameter::kCurveTableSize - 2) * sizeof(float);
} // namespace

void VoiceLaneGroup::ClearLane(int l)
{
  for (int k = 0; k < kOps; ++k)
  {
    mPhase[k][l] = mStep[k][l] = mModIn[k][l] = mPhaseOffset[k][l] = 0.f;
    mLevelMod[k][l] = mMixGain[k][l] = 0.f;
    mTable[k][l] = mTable[k][0];
    SetEnvelope(k, l, SilentEnvelope());
  }
  for (float(&d)[kMaxLanes] : mDepth)
    d[l] = 0.f;
  mVoiceGain[l] = 0.f;
  mG[l] = mInvOnePlusG[l] = mK[l] = mInvNorm[l] = mSatIn[l] = mSatOut[l] = 0.f;
  mMakeup[l] = mSecondTap[l] = mMix0[l] = 0.f;
  for (float(&s)[kMaxLanes] : mS)
    s[l] = 0.f;
}

void VoiceLaneGroup::IndexTables()
{
  // Held notes keep their tables: the indices of the last call still hold.
  if (std::memcmp(mIndexedTables, mTable, sizeof(mTable)) == 0)
    return;
  std::memcpy(mIndexedTables, mTable, sizeof(mTable));
  const int lanes = kMaxLanes; // a group of four leaves the rest from earlier groups: harmless here
  uintptr_t low = UINTPTR_MAX, high = 0;
  for (int k = 0; k < kOps; ++k)
  {
    for (int l = 0; l < lanes; ++l)
    {
      const auto p = reinterpret_cast<uintptr_t>(mTable[k][l]);
      low = p < low ? p : low;
      high = p > high ? p : high;
    }
  }
  // Every table lies in the block of one table set (or is the one silent
  // table), so the spread is a few megabytes; anything wider than an int32
  // index reaches, or a table not aligned to its floats, reads lane by lane.
  constexpr uintptr_t kMaxSpread = ((uintptr_t{1} << 31) - WaveTableSet::kTableLength - 1) * sizeof(float);
  mIndexed = false;
  if (high - low > kMaxSpread)
    return;
  for (int k = 0; k < kOps; ++k)
  {
    for (int l = 0; l < lanes; ++l)
    {
      const uintptr_t bytes = reinterpret_cast<uintptr_t>(mTable[k][l]) - low;
      if (bytes % sizeof(float) != 0)
        return;
      mTableIndex[k][l] = static_cast<int32_t>(bytes / sizeof(float));
    }
  }
  mTableBase = reinterpret_cast<const float*>(low);
  mIndexed = gEnvelopeCurvesIndexed;
}

const float* VoiceLaneGroup::EnvelopeCurveBase()
{
  return gEnvelopeCurveBase;
}

const MultistageEnvelope<float>::Stretch& VoiceLaneGroup::SilentEnvelope()
{
  static const MultistageEnvelope<float>::Stretch kSilent{EnvelopeStageParameter::PowTableRising, 0, 0.f, 0.f, 0.f,
                                                          0.f};
  return kSilent;
}

void VoiceLaneGroup::SetEnvelopeValues(int k, int l)
{
  // The lane's formula must still read a valid table entry: the kernel
  // evaluates every lane before it picks the values.
  SetEnvelope(k, l, SilentEnvelope());
  mEnvExplicitMask[k][l] = -1;
  mEnvExplicit[k] |= 1u << l;
  mEnvHolding[k] &= ~(1u << l);
}

int VoiceLaneWidth()
{
  const int limit = gLaneLimit.load(std::memory_order_relaxed);
  if (limit >= 8 && MachineHasAvx2())
    return 8;
  return std::clamp(limit, 1, 4);
}

void SetVoiceLaneLimit(int lanes)
{
  gLaneLimit.store(lanes, std::memory_order_relaxed);
}

int VoiceLaneKernelWidth(int lanes)
{
  // A group of four voices or fewer costs no more lanes than it plays.
  return (lanes > 4 && VoiceLaneWidth() == 8) ? 8 : 4;
}

void RenderVoiceLanes(VoiceLaneGroup* const* groups, int count, int n)
{
  const int width = VoiceLaneKernelWidth(groups[0]->mLanes);
  if (count == 2)
  {
    const VoiceLaneGroup& a = *groups[0];
    const VoiceLaneGroup& b = *groups[1];
    const bool together = VoiceLaneKernelWidth(b.mLanes) == width && a.mLadder == b.mLadder &&
                          a.mLadderTap == b.mLadderTap && (width == 4 || a.mIndexed == b.mIndexed);
    if (!together)
    {
      RenderVoiceLanes(groups, 1, n);
      RenderVoiceLanes(groups + 1, 1, n);
      return;
    }
  }
  if (width == 8)
    RenderVoiceLanesAvx2(groups, count, n);
  else
    RenderVoiceLanesSse2(groups, count, n);
}
