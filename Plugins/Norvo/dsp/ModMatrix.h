#pragma once

// A voice's eight-slot modulation matrix with its two modulation envelopes and
// two LFOs. The voice stores the eight source values once per chunk and calls
// ProcessTargets, which sums source x amount into the targets.

#include <atomic>
#include <cstring>
#include <mutex>

#include "GlobalParams.h"
#include "Lfo.h"
#include "MultistageEnvelope.h"
#include "RelaxedAtomic.h"

/** Accumulators of ModMatrix::mTargets. */
enum EModTarget
{
  kTargetOpALevel = 0,
  kTargetOpBLevel,
  kTargetOpCLevel,
  kTargetOpDLevel,
  kTargetOpDFeedback,
  kTargetFMAmount,
  kTargetCutoff,
  kTargetResonance,
  kTargetGlobalPitch, // semitones
  kTargetOpAPitch,    // semitones, to kTargetOpDPitch
  kTargetOpBPitch,
  kTargetOpCPitch,
  kTargetOpDPitch,
  kNumModTargets
};

/** One slot; written by the setter on any thread, read by ProcessTargets. */
struct ModSlot
{
  RelaxedAtomic<int> mSource{0};      // EModSource, 0 = none
  RelaxedAtomic<int> mDestination{0}; // EModDestination, 0 = none
  RelaxedAtomic<float> mAmount{0.f};  // -1..1
};

template <typename T>
class ModMatrix
{
public:
  static constexpr int kNumSlots = 8;
  static constexpr int kNumSources = 8;       // EModSource 1..8
  static constexpr int kNumDestinations = 17; // EModDestination 1..17
  /** Phase modulation in wave-table samples per unit of source x amount. */
  static constexpr float kPhaseScale = -1506960.f;

  explicit ModMatrix(GlobalParams* params)
    : mModEnv1("", true)
    , mModEnv2("", true)
    , mLfo1(&params->mLfo[0])
    , mLfo2(&params->mLfo[1])
    , mParams(params)
  {
  }

  ModMatrix(const ModMatrix&) = delete;
  ModMatrix& operator=(const ModMatrix&) = delete;

  /** Slot setters for slot 0..7 (others do nothing). Source and destination
   *  rebuild the routing; an amount in percent takes effect at the next
   *  ProcessTargets. */
  void SetSlotSource(int slot, int source)
  {
    if (slot < 0 || slot >= kNumSlots)
      return;
    mSlots[slot].mSource = source;
    Update();
  }

  void SetSlotDestination(int slot, int destination)
  {
    if (slot < 0 || slot >= kNumSlots)
      return;
    mSlots[slot].mDestination = destination;
    Update();
  }

  void SetSlotAmount(int slot, double percent)
  {
    if (slot < 0 || slot >= kNumSlots)
      return;
    mSlots[slot].mAmount = static_cast<float>(percent) * 0.01f;
  }

  /** Rebuilds the per-destination routing from the slots. Each destination
   *  takes each source once, from the lowest slot that routes it; sources
   *  outside 1..8 and destinations outside 1..17 route nothing. Allocates
   *  nothing and never blocks: when the lists are in use, the next
   *  ProcessTargets that takes the lock rebuilds them from the slots. */
  void Update()
  {
    std::unique_lock<std::recursive_mutex> lock(mMutex, std::try_to_lock);
    if (!lock.owns_lock())
    {
      mRoutesStale.store(true, std::memory_order_release);
      return;
    }
    mRoutesStale.store(false, std::memory_order_relaxed);
    mRoutes = BuildRoutes();
  }

  /** Re-sums every target from mSources and the slot amounts, and writes the
   *  four phase offsets into the operators of GlobalParams. Never blocks: when
   *  the routing is being rebuilt it keeps the last sums. */
  void ProcessTargets()
  {
    if (mMutex.try_lock())
    {
      if (mRoutesStale.exchange(false, std::memory_order_acq_rel))
        mRoutes = BuildRoutes();
      T targets[kNumModTargets] = {};
      T phase[4] = {};
      for (int d = 0; d < kNumDestinations; ++d)
      {
        for (int i = 0; i < mRoutes.mCount[d]; ++i)
        {
          const T src = mSources[mRoutes.mSources[d][i]];
          const T amount = static_cast<T>(mSlots[mRoutes.mSlots[d][i]].mAmount);
          const int dest = d + 1;
          if (dest <= kModDstOpDLevel)
            targets[kTargetOpALevel + dest - kModDstOpALevel] += src * amount;
          else if (dest <= kModDstOpDPhase)
            phase[dest - kModDstOpAPhase] += (src * amount) * static_cast<T>(kPhaseScale);
          else if (dest <= kModDstResonance)
            targets[kTargetOpDFeedback + dest - kModDstOpDFeedback] += src * amount;
          else
            targets[kTargetGlobalPitch + dest - kModDstGlobalPitch] += (src * static_cast<T>(12)) * amount;
        }
      }
      mMutex.unlock();
      std::memcpy(mTargets, targets, sizeof(mTargets));
      std::memcpy(mPhaseTargets, phase, sizeof(mPhaseTargets));
    }
    for (int op = 0; op < 4; ++op)
      mParams->mOp[op].mPhaseMod = static_cast<float>(mPhaseTargets[op]);
  }

  T mTargets[kNumModTargets] = {};
  /** This voice's phase offsets (table samples) for operators A..D, as last summed. */
  T mPhaseTargets[4] = {};
  MultistageEnvelope<T> mModEnv1;
  MultistageEnvelope<T> mModEnv2;
  Lfo mLfo1;
  Lfo mLfo2;
  std::recursive_mutex mMutex; // guards mRoutes
  ModSlot mSlots[kNumSlots];
  GlobalParams* mParams;
  /** Source values, entry s - 1 for EModSource s; written by the voice per chunk. */
  T mSources[kNumSources] = {};

private:
  struct Routes
  {
    int mCount[kNumDestinations] = {};
    int mSources[kNumDestinations][kNumSlots] = {}; // source index s - 1
    int mSlots[kNumDestinations][kNumSlots] = {};   // the slot it comes from
  };

  Routes BuildRoutes() const
  {
    Routes routes;
    for (int k = 0; k < kNumSlots; ++k)
    {
      const int d = mSlots[k].mDestination;
      const int s = mSlots[k].mSource;
      if (d < 1 || d > kNumDestinations || s < 1 || s > kNumSources)
        continue;
      int& count = routes.mCount[d - 1];
      bool present = false;
      for (int i = 0; i < count; ++i)
        present = present || routes.mSources[d - 1][i] == s - 1;
      if (present)
        continue;
      routes.mSources[d - 1][count] = s - 1;
      routes.mSlots[d - 1][count] = k;
      ++count;
    }
    return routes;
  }

  Routes mRoutes;
  // An Update could not take the lock: the lists lag behind the slots.
  std::atomic<bool> mRoutesStale{false};
};
