#pragma once

// A voice's eight-slot modulation matrix with its two modulation envelopes and
// two LFOs. The voice stores the eight source values once per chunk and calls
// ProcessTargets, which sums source x amount into the targets.

#include <atomic>
#include <cstring>

#include "dsp/Lfo.h"
#include "dsp/MultistageEnvelope.h"
#include "model/GlobalParams.h"
#include "model/RelaxedAtomic.h"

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
    if (mRoutesInUse.exchange(true, std::memory_order_acquire))
    {
      mRoutesStale.store(true, std::memory_order_release);
      return;
    }
    mRoutesStale.store(false, std::memory_order_relaxed);
    SetRoutes(BuildRoutes());
    mRoutesInUse.store(false, std::memory_order_release);
  }

  /** EModSource s's bit in RoutedSources() and its entry in mSources. */
  static constexpr unsigned SourceBit(int source) { return 1u << (source - 1); }
  static constexpr int SourceEntry(int source) { return source - 1; }

  /** Bit s - 1 for every EModSource s that some route reads (as of the last
   *  rebuild): the voice computes only the sources that are read. */
  unsigned RoutedSources() const { return mRoutedSources.load(std::memory_order_relaxed); }

  /** Re-sums every target from mSources and the slot amounts, and writes the
   *  four phase offsets into the operators of GlobalParams. Never blocks: when
   *  the routing is being rebuilt it keeps the last sums. `exclusive`: the
   *  caller's thread is the only one that rebuilds the routes (the engine's
   *  audio thread once setter calls are queued), so they need not be taken. */
  void ProcessTargets(bool exclusive = false)
  {
    // With no route every sum is 0: no lock to take and nothing to add.
    if (mRoutedSources.load(std::memory_order_relaxed) == 0 && !mRoutesStale.load(std::memory_order_acquire))
    {
      if (!mTargetsZero)
      {
        std::memset(mTargets, 0, sizeof(mTargets));
        std::memset(mPhaseTargets, 0, sizeof(mPhaseTargets));
        mTargetsZero = true;
      }
    }
    else
      SumRoutes(exclusive);
    for (int op = 0; op < 4; ++op)
      mParams->mOp[op].mPhaseMod = static_cast<float>(mPhaseTargets[op]);
  }

  /** The sums of the routes, unless they are taken (then the last sums stay). */
  __attribute__((noinline)) void SumRoutes(bool exclusive)
  {
    if (!exclusive && mRoutesInUse.exchange(true, std::memory_order_acquire))
      return;
    // A plain load first: the exchange is a locked operation, taken only when
    // there is something to rebuild.
    if (mRoutesStale.load(std::memory_order_acquire) && mRoutesStale.exchange(false, std::memory_order_acq_rel))
      SetRoutes(BuildRoutes());
    // The targets, then the phase offsets. Each kind's product in one form:
    // source x amount x 1, source x amount x kPhaseScale, source x 12 x amount.
    T sums[kNumModTargets + 4] = {};
    for (int r = 0; r < mRoutes.mCount; ++r)
    {
      const Route& route = mRoutes.mList[r];
      const T src = mSources[route.mSource];
      const T amount = static_cast<T>(mSlots[route.mSlot].mAmount);
      const bool pitch = route.mKind == kRoutePitch;
      const T first = pitch ? static_cast<T>(12) : amount;
      const T second = pitch ? amount : route.mFactor;
      sums[route.mSum] += (src * first) * second;
    }
    if (!exclusive)
      mRoutesInUse.store(false, std::memory_order_release);
    std::memcpy(mTargets, sums, sizeof(mTargets));
    std::memcpy(mPhaseTargets, sums + kNumModTargets, sizeof(mPhaseTargets));
    mTargetsZero = false;
  }

  T mTargets[kNumModTargets] = {};
  /** This voice's phase offsets (table samples) for operators A..D, as last summed. */
  T mPhaseTargets[4] = {};
  MultistageEnvelope<T> mModEnv1;
  MultistageEnvelope<T> mModEnv2;
  Lfo mLfo1;
  Lfo mLfo2;
  ModSlot mSlots[kNumSlots];
  GlobalParams* mParams;
  /** Held while the routes are read or rebuilt; whoever finds it taken does
   *  not wait (Update marks the routes stale, ProcessTargets keeps its sums). */
  std::atomic<bool> mRoutesInUse{false};
  /** Source values, entry s - 1 for EModSource s; written by the voice per chunk. */
  T mSources[kNumSources] = {};

private:
  enum ERouteKind
  {
    kRouteTarget, // mTargets[mIndex] += source x amount
    kRoutePhase,  // mPhaseTargets[mIndex] += source x amount x kPhaseScale
    kRoutePitch   // mTargets[mIndex] += source x 12 x amount
  };

  struct Route
  {
    int mKind;
    int mIndex;
    int mSource; // source index s - 1
    int mSlot;   // the slot it comes from
    int mSum;    // mIndex in SumRoutes' sums (phase offsets after the targets)
    T mFactor;   // 1, or kPhaseScale for a phase
  };

  // The routes in destination order, and within a destination in slot
  // order: the order of the sums.
  struct Routes
  {
    int mCount = 0;
    Route mList[kNumDestinations * kNumSlots];
  };

  Routes BuildRoutes() const
  {
    int count[kNumDestinations] = {};
    int sources[kNumDestinations][kNumSlots] = {};
    int slots[kNumDestinations][kNumSlots] = {};
    for (int k = 0; k < kNumSlots; ++k)
    {
      const int d = mSlots[k].mDestination;
      const int s = mSlots[k].mSource;
      if (d < 1 || d > kNumDestinations || s < 1 || s > kNumSources)
        continue;
      int& n = count[d - 1];
      bool present = false;
      for (int i = 0; i < n; ++i)
        present = present || sources[d - 1][i] == s - 1;
      if (present)
        continue;
      sources[d - 1][n] = s - 1;
      slots[d - 1][n] = k;
      ++n;
    }
    Routes routes;
    for (int d = 0; d < kNumDestinations; ++d)
    {
      const int dest = d + 1;
      Route r{kRouteTarget, 0, 0, 0, 0, static_cast<T>(1)};
      if (dest <= kModDstOpDLevel)
        r.mIndex = kTargetOpALevel + dest - kModDstOpALevel;
      else if (dest <= kModDstOpDPhase)
      {
        r.mKind = kRoutePhase;
        r.mIndex = dest - kModDstOpAPhase;
      }
      else if (dest <= kModDstResonance)
        r.mIndex = kTargetOpDFeedback + dest - kModDstOpDFeedback;
      else
      {
        r.mKind = kRoutePitch;
        r.mIndex = kTargetGlobalPitch + dest - kModDstGlobalPitch;
      }
      r.mSum = r.mKind == kRoutePhase ? kNumModTargets + r.mIndex : r.mIndex;
      r.mFactor = static_cast<T>(r.mKind == kRoutePhase ? kPhaseScale : 1.f);
      for (int i = 0; i < count[d]; ++i)
      {
        r.mSource = sources[d][i];
        r.mSlot = slots[d][i];
        routes.mList[routes.mCount++] = r;
      }
    }
    return routes;
  }

  void SetRoutes(const Routes& routes)
  {
    mRoutes = routes;
    unsigned sources = 0;
    for (int r = 0; r < routes.mCount; ++r)
      sources |= 1u << routes.mList[r].mSource;
    mRoutedSources.store(sources, std::memory_order_relaxed);
  }

  Routes mRoutes;
  std::atomic<unsigned> mRoutedSources{0};
  bool mTargetsZero = true; // mTargets and mPhaseTargets hold only zeros
  // An Update could not take the lock: the lists lag behind the slots.
  std::atomic<bool> mRoutesStale{false};
};
