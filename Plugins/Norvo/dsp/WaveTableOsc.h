#pragma once

// The operator oscillator and the process-wide band-limited wave tables it reads.
//
// Fifteen waveform families (operator waveform order: Sine, Saw, Square,
// Triangle, Tx2 ... Tx12), each a ladder of bands: band k is meant for notes
// below 40 * 2^k Hz and, for the four spectrum-built families, holds half the
// harmonics of band k - 1. Every table holds 8192 samples of one cycle and a
// guard sample equal to sample 0, so interpolation never wraps.
//
// Table sets are immutable once published. A rebuild (new sample rate) builds
// a new set aside, publishes it with one atomic swap and frees the old set on a
// non-audio thread once no reader holds it. Readers pin the current set for the
// length of a block with WaveTablePin; pinning is lock-free and allocates
// nothing.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "dsp/PhaseWrap.h"

struct OpParams;

class WaveTableSet
{
public:
  static constexpr int kTableSize = 8192;
  static constexpr int kTableLength = kTableSize + 1; // with the guard sample
  static constexpr int kNumFamilies = 15;
  static constexpr int kMaxBands = 13;
  static constexpr int kMaxHarmonics = kTableSize / 2;
  static constexpr float kBaseFrequency = 20.f;

  /** One band slot: the note frequency it serves up to, and its table (null
   *  while the band is not built). */
  struct Band
  {
    double topFreq = 0.0;
    const float* table = nullptr;
  };

  /** Builds all fifteen families for an integer sample rate. A rate below 30 Hz
   *  still gets one band (a single harmonic). */
  explicit WaveTableSet(int sampleRate);
  WaveTableSet(const WaveTableSet&) = delete;
  WaveTableSet& operator=(const WaveTableSet&) = delete;

  int SampleRate() const { return mSampleRate; }
  /** Unique per set built in this process (a later set may reuse a freed
   *  set's address, never its serial). */
  uint64_t Serial() const { return mSerial; }
  /** Number of built bands; the same for every family. */
  int NumBands() const { return mNumBands; }
  /** Harmonics in band `band` of the spectrum-built families (0 when not built). */
  int HarmonicCount(int band) const { return (band >= 0 && band < mNumBands) ? mHarmonics[band] : 0; }

  /** The band slot, with family clamped to 0..14 and band to the built bands. */
  const Band& GetBand(int family, int band) const
  {
    family = std::clamp(family, 0, kNumFamilies - 1);
    band = std::clamp(band, 0, mNumBands - 1);
    return mBands[family][band];
  }
  const float* Table(int family, int band) const { return GetBand(family, band).table; }

  /** Band index for a note frequency: 0 below 40 Hz, else the smallest k >= 1
   *  with hz < 40 * 2^k, at most 12. Not clamped to the built bands. */
  static int BandForFrequency(float hz)
  {
    if (hz < 2.f * kBaseFrequency)
      return 0;
    if (!(hz < 2.f * kBaseFrequency * 2048.f))
      return kMaxBands - 1; // also NaN
    // 40 * 2^k = 1.25 * 2^(k + 5): with hz = m * 2^e (1 <= m < 2), the
    // smallest such k above hz is e - 5 when m < 1.25, else e - 4.
    const uint32_t bits = __builtin_bit_cast(uint32_t, hz);
    const int e = static_cast<int>(bits >> 23) - 127;
    const bool below = (bits & 0x7fffffu) < 0x200000u; // m < 1.25
    return below ? e - 5 : e - 4;
  }

  /** Bytes held by the tables of this set. */
  size_t MemoryBytes() const { return mMemoryBytes; }

private:
  friend class WaveTableOsc;
  friend class WaveTablePin;

  void BuildSpectrumFamily(int family);
  void BuildShapeFamily(int family, const float* shape);

  int mSampleRate = 0;
  uint64_t mSerial = 0;
  int mNumBands = 0;
  int mHarmonics[kMaxBands] = {};
  Band mBands[kNumFamilies][kMaxBands];
  std::unique_ptr<float[]> mStorage;
  int mNumTables = 0;
  size_t mMemoryBytes = 0;

  // Readers pinning this set (audio threads, the preview).
  mutable std::atomic<int> mReaders{0};
};

/** Pins the current wave-table set for as long as it lives (one block, one
 *  preview render). Get() is null when no set is built. */
class WaveTablePin
{
public:
  WaveTablePin();
  ~WaveTablePin();
  WaveTablePin(const WaveTablePin&) = delete;
  WaveTablePin& operator=(const WaveTablePin&) = delete;

  const WaveTableSet* Get() const { return mSet; }

private:
  const WaveTableSet* mSet;
};

/** One operator oscillator. Per chunk the voice calls Prepare with the pinned
 *  set; per sample it calls Process. */
class WaveTableOsc
{
public:
  explicit WaveTableOsc(OpParams* params = nullptr)
    : mParams(params)
  {
  }

  /** Chooses the band for the note frequency `pitchHz` (before ratio and offset)
   *  and takes the phase step in table samples per output sample. The family is
   *  clamped to the fifteen waveforms; a band above the set's highest uses the
   *  highest. A null set, or a non-finite step, reads silence / holds phase. */
  void Prepare(const WaveTableSet* set, int family, float pitchHz, float phaseInc)
  {
    if (!set)
    {
      mTable = kSilence;
      mBand = 0;
      mTableSet = 0;
    }
    else if (!(pitchHz == mTableHz) || set->Serial() != mTableSet || family != mTableFamily)
    {
      // A held note asks for the same table chunk after chunk.
      mTableHz = pitchHz;
      mTableSet = set->Serial();
      mTableFamily = family;
      mBand = WaveTableSet::BandForFrequency(pitchHz);
      if (mBand >= set->NumBands())
        mBand = set->NumBands() - 1;
      mTable = set->Table(family, mBand);
    }
    // Reading is periodic in the phase, so the step only matters modulo one
    // cycle; keeping it in [0, 8192) bounds the phase after every step.
    if (!(phaseInc == mPreparedInc))
    {
      mPreparedInc = phaseInc;
      mPhaseInc = WrapPhase(phaseInc, static_cast<float>(WaveTableSet::kTableSize));
    }
  }

  /** Starts a note from phase 0 with no FM input. */
  void ResetPhase()
  {
    mPhase = 0.f;
    mModInput = 0.f;
  }

  /** Reads the table at the running phase plus `offset` (table samples: FM
   *  input, start phase, phase modulation), interpolating linearly, then
   *  advances the phase. */
  float Process(float offset) { return Step(mTable, mPhase, mPhaseInc, offset); }

  /** Process on state held by the caller (in registers across a chunk):
   *  reads `table` at phase + offset, then advances phase by step. */
  static float Step(const float* table, float& phase, float step, float offset)
  {
    constexpr float size = static_cast<float>(WaveTableSet::kTableSize);
    const float x = WrapPhase(phase + offset, size);
    const int i = static_cast<int>(x);
    const float a = table[i];
    const float w = a + (table[i + 1] - a) * (x - static_cast<float>(i));
    AdvancePhase(phase, step, size);
    return w;
  }

  /** The table chosen by the last Prepare (silence before any). */
  const float* GetTable() const { return mTable; }

  // Process-wide state -------------------------------------------------------

  /** Live plug-in instances using the tables. */
  static std::atomic<int> mNumInstances;
  /** A table set is published. */
  static std::atomic<bool> mInit;
  /** The tables were released and not built again since. */
  static std::atomic<bool> mCleanup;
  /** Rate the phase steps are computed for; 48000 until the first reset. */
  static std::atomic<float> mSampleFrequency;
  /** 8192 / mSampleFrequency. */
  static std::atomic<float> mTableSizeDivSampleRate;

  /** Builds and publishes a set for the integer part of mSampleFrequency,
   *  unless one is published. */
  static void InitWaveforms();
  /** Unpublishes the current set (freed as soon as no reader holds it), sets
   *  mCleanup, clears mInit. */
  static void ClearWaveforms();

  /** Start of a plug-in instance: counts it and builds the tables if needed.
   *  Call under the process-wide instance lock. */
  static void AcquireInstance();
  /** End of a plug-in instance: the last one releases the tables. Call under
   *  the process-wide instance lock. */
  static void ReleaseInstance();

  /** Engine reset: stores the rate values and, when the integer rate differs
   *  from the published set's (or none is published), builds a new set aside
   *  and swaps it in. Not for the audio thread. */
  static void SetSampleRate(double sampleRate);

  /** Frees unpublished sets that no reader holds any more (called by the
   *  operations above; harmless at any time off the audio thread). */
  static void CollectRetired();

  /** Bytes of the published set's tables (0 when none). */
  static size_t PublishedMemoryBytes();
  /** Sets built so far in this process (for tests of the build-once rule). */
  static int BuildCount();
  /** Unpublished sets still waiting for their readers. */
  static int RetiredCount();

  OpParams* mParams = nullptr;
  float mPhase = 0.f;
  float mPhaseInc = 0.f;
  float mModInput = 0.f;
  int mBand = 0;

private:
  static void PublishLocked(int sampleRate);
  static void UnpublishLocked();
  static void CollectRetiredLocked();

  static const float kSilence[WaveTableSet::kTableLength];
  const float* mTable = kSilence;
  // The set (by serial, 0: none; a later set may take a freed one's address),
  // family and pitch mTable and mBand were chosen for, and the step mPhaseInc
  // was wrapped from.
  uint64_t mTableSet = 0;
  int mTableFamily = -1;
  float mTableHz = NAN;
  float mPreparedInc = NAN;
};
