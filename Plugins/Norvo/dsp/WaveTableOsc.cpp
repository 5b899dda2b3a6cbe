#include "dsp/WaveTableOsc.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "dsp/RealFft.h"
#include "model/Params.h"

namespace
{

constexpr int kNumSpectrumFamilies = 4; // Saw, Square, Triangle, Tx2
constexpr int kN = WaveTableSet::kTableSize;

/** Harmonic amplitude c_n of a spectrum-built family; `count` is the band's
 *  harmonic count (capped at 4096). */
double Coefficient(int family, int n, int count)
{
  switch (family)
  {
  case kWaveSaw:
    return 1.0 / n;
  case kWaveSquare:
    return (n & 1) ? 1.0 / n : 0.0;
  case kWaveTriangle:
    if (!(n & 1))
      return 0.0;
    return (((n - 1) / 2) & 1 ? -1.0 : 1.0) / (static_cast<double>(n) * n);
  case kWaveTxW2:
    if (n == 1)
      return 1.0;
    if (n == 3 && count > 2)
      return -0.19;
    if (n == 5 && count > 4)
      return 0.03;
    if (n == 7 && count > 6)
      return -0.01;
    return 0.0;
  default:
    return 0.0;
  }
}

// Publication of the process-wide set. Readers only touch the atomics; every
// change of the set, the retired list and the instance count happens under
// gBuildMutex, never on an audio thread.
std::mutex gBuildMutex;
std::atomic<WaveTableSet*> gCurrent{nullptr};
std::atomic<int> gAcquiring{0};
std::vector<WaveTableSet*> gRetired;
std::atomic<int> gBuildCount{0};

struct TableRegistryCleanup
{
  ~TableRegistryCleanup()
  {
    delete gCurrent.exchange(nullptr);
    for (WaveTableSet* s : gRetired)
      delete s;
    gRetired.clear();
  }
} gTableRegistryCleanup;
} // namespace

// WaveTableSet ----------------------------------------------------------------

WaveTableSet::WaveTableSet(int sampleRate)
  : mSampleRate(std::max(sampleRate, 0))
{
  static std::atomic<uint64_t> serials{0};
  mSerial = ++serials;
  int h = static_cast<int>(mSampleRate / (3.0 * kBaseFrequency) + 0.5);
  h = std::max(h, 1);
  while (h >= 1 && mNumBands < kMaxBands)
  {
    mHarmonics[mNumBands++] = h;
    h /= 2;
  }

  // The spectrum-built families hold one table per band; the other eleven
  // hold the same shape in every band, so those bands share one table.
  mNumTables = kNumSpectrumFamilies * mNumBands + (kNumFamilies - kNumSpectrumFamilies);
  const size_t floats = static_cast<size_t>(mNumTables) * kTableLength;
  mStorage = std::make_unique<float[]>(floats);
  mMemoryBytes = floats * sizeof(float);

  for (int f = 0; f < kNumFamilies; ++f)
    for (int b = 0; b < kMaxBands; ++b)
      mBands[f][b] = Band();

  for (int f = kWaveSaw; f <= kWaveTxW2; ++f)
    BuildSpectrumFamily(f);

  std::vector<float> shape(kN, 0.f);
  const float* t2 = mBands[kWaveTxW2][0].table;

  for (int j = 0; j < kN; ++j)
    shape[j] = static_cast<float>(std::sin(2.0 * M_PI * j / kN));
  BuildShapeFamily(kWaveSine, shape.data());

  for (int j = 0; j < kN; ++j)
    shape[j] = j < kN / 2 ? static_cast<float>(std::sin(2.0 * M_PI * j / kN)) : 0.f;
  BuildShapeFamily(kWaveTxW3, shape.data());

  for (int j = 0; j < kN; ++j)
    shape[j] = j < kN / 2 ? t2[j] : 0.f;
  BuildShapeFamily(kWaveTxW4, shape.data());

  for (int j = 0; j < kN; ++j)
    shape[j] = j < kN / 2 ? static_cast<float>(std::sin(4.0 * M_PI * j / kN)) : 0.f;
  BuildShapeFamily(kWaveTxW5, shape.data());

  for (int j = 0; j < kN; ++j)
    shape[j] = j < kN / 2 ? t2[2 * j] : 0.f;
  BuildShapeFamily(kWaveTxW6, shape.data());

  // The remaining families rearrange Tx5 and Tx6.
  const int derived[2][4] = {{kWaveTxW5, kWaveTxW7, kWaveTxW9, kWaveTxW11}, {kWaveTxW6, kWaveTxW8, kWaveTxW10, kWaveTxW12}};
  for (const auto& d : derived)
  {
    const float* src = mBands[d[0]][0].table;
    for (int j = 0; j < kN; ++j)
      shape[j] = std::fabs(src[j]);
    BuildShapeFamily(d[1], shape.data());

    for (int j = 0; j < kN; ++j)
    {
      if (j < 2048)
        shape[j] = src[j];
      else if (j >= 4096 && j < 6144)
        shape[j] = src[j - 2048];
      else
        shape[j] = 0.f;
    }
    BuildShapeFamily(d[2], shape.data());

    for (int j = 0; j < kN; ++j)
      shape[j] = j < 2048 ? src[j] : 0.f;
    BuildShapeFamily(d[3], shape.data());
  }
}

void WaveTableSet::BuildSpectrumFamily(int family)
{
  const int firstTable = (family - kWaveSaw) * mNumBands;
  std::vector<double> re(kN / 2 + 1), im(kN / 2 + 1), out(kN), zr(kN / 2), zi(kN / 2);
  double scale = 0.0;

  for (int b = 0; b < mNumBands; ++b)
  {
    const int count = std::min(mHarmonics[b], kMaxHarmonics);
    std::fill(re.begin(), re.end(), 0.0);
    std::fill(im.begin(), im.end(), 0.0);
    // A sine of amplitude c at bin n is the pair -i c/2 (bin n), +i c/2 (bin N - n).
    for (int n = 1; n <= count; ++n)
      im[n] = -0.5 * Coefficient(family, n, count);
    InverseRealFft(kN, re.data(), im.data(), out.data(), zr.data(), zi.data());
    // A sum of sines is odd about 0 and N/2; enforcing that removes the
    // transform's rounding at the zero crossings (samples 0 and N/2 become
    // exactly 0).
    out[0] = out[kN / 2] = 0.0;
    for (int j = 1; j < kN / 2; ++j)
    {
      const double odd = 0.5 * (out[j] - out[kN - j]);
      out[j] = odd;
      out[kN - j] = -odd;
    }

    // Every band is scaled by the first band's peak, so that band 0 peaks at
    // 0.999 and the thinner bands keep their relative level.
    if (b == 0)
    {
      double peak = 0.0;
      for (double v : out)
        peak = std::max(peak, std::fabs(v));
      scale = peak > 0.0 ? 0.999 / peak : 0.0;
    }

    float* table = &mStorage[static_cast<size_t>(firstTable + b) * kTableLength];
    for (int j = 0; j < kN; ++j)
      table[j] = static_cast<float>(out[j] * scale);
    table[kN] = table[0];
    mBands[family][b].table = table;
    mBands[family][b].topFreq = 2.0 * kBaseFrequency * std::ldexp(1.0, b);
  }
}

void WaveTableSet::BuildShapeFamily(int family, const float* shape)
{
  const int index = kNumSpectrumFamilies * mNumBands + (family < kWaveSaw ? 0 : family - kWaveTxW2);
  float* table = &mStorage[static_cast<size_t>(index) * kTableLength];
  std::copy(shape, shape + kN, table);
  table[kN] = table[0];
  for (int b = 0; b < mNumBands; ++b)
  {
    mBands[family][b].table = table;
    mBands[family][b].topFreq = 2.0 * kBaseFrequency * std::ldexp(1.0, b);
  }
}

// WaveTablePin ----------------------------------------------------------------

WaveTablePin::WaveTablePin()
{
  // While gAcquiring is raised, CollectRetired frees nothing, so the set
  // loaded here cannot go away before its reader count is raised.
  gAcquiring.fetch_add(1);
  mSet = gCurrent.load();
  if (mSet)
    mSet->mReaders.fetch_add(1);
  gAcquiring.fetch_sub(1);
}

WaveTablePin::~WaveTablePin()
{
  if (mSet)
    mSet->mReaders.fetch_sub(1);
}

// WaveTableOsc ----------------------------------------------------------------

std::atomic<int> WaveTableOsc::mNumInstances{0};
std::atomic<bool> WaveTableOsc::mInit{false};
std::atomic<bool> WaveTableOsc::mCleanup{false};
std::atomic<float> WaveTableOsc::mSampleFrequency{48000.f};
std::atomic<float> WaveTableOsc::mTableSizeDivSampleRate{8192.f / 48000.f};
const float WaveTableOsc::kSilence[WaveTableSet::kTableLength] = {};

void WaveTableOsc::CollectRetiredLocked()
{
  for (auto it = gRetired.begin(); it != gRetired.end();)
  {
    // Test gAcquiring first: a reader that loaded this set before it was
    // unpublished has either raised its count already or is still inside
    // its pinning step.
    if (gAcquiring.load() == 0 && (*it)->mReaders.load() == 0)
    {
      delete *it;
      it = gRetired.erase(it);
    }
    else
    {
      ++it;
    }
  }
}

void WaveTableOsc::PublishLocked(int sampleRate)
{
  auto* fresh = new WaveTableSet(sampleRate);
  gBuildCount.fetch_add(1);
  if (WaveTableSet* old = gCurrent.exchange(fresh))
    gRetired.push_back(old);
  mInit = true;
  mCleanup = false;
  CollectRetiredLocked();
}

void WaveTableOsc::UnpublishLocked()
{
  if (WaveTableSet* old = gCurrent.exchange(nullptr))
    gRetired.push_back(old);
  mCleanup = true;
  mInit = false;
  CollectRetiredLocked();
}

void WaveTableOsc::InitWaveforms()
{
  std::lock_guard<std::mutex> lock(gBuildMutex);
  if (!gCurrent.load())
    PublishLocked(static_cast<int>(mSampleFrequency.load()));
}

void WaveTableOsc::ClearWaveforms()
{
  std::lock_guard<std::mutex> lock(gBuildMutex);
  UnpublishLocked();
}

void WaveTableOsc::AcquireInstance()
{
  std::lock_guard<std::mutex> lock(gBuildMutex);
  mNumInstances.fetch_add(1);
  if (!gCurrent.load())
    PublishLocked(static_cast<int>(mSampleFrequency.load()));
  else
    CollectRetiredLocked();
}

void WaveTableOsc::ReleaseInstance()
{
  std::lock_guard<std::mutex> lock(gBuildMutex);
  if (mNumInstances.load() > 0 && mNumInstances.fetch_sub(1) == 1)
    UnpublishLocked();
  else
    CollectRetiredLocked();
}

void WaveTableOsc::SetSampleRate(double sampleRate)
{
  if (!(sampleRate > 0.0) || !std::isfinite(sampleRate) || sampleRate > 1e9)
    return;
  std::lock_guard<std::mutex> lock(gBuildMutex);
  mSampleFrequency = static_cast<float>(sampleRate);
  mTableSizeDivSampleRate = static_cast<float>(WaveTableSet::kTableSize / static_cast<float>(sampleRate));
  const int rate = static_cast<int>(sampleRate);
  const WaveTableSet* current = gCurrent.load();
  if (!current || current->SampleRate() != rate)
    PublishLocked(rate);
}

void WaveTableOsc::CollectRetired()
{
  std::lock_guard<std::mutex> lock(gBuildMutex);
  CollectRetiredLocked();
}

size_t WaveTableOsc::PublishedMemoryBytes()
{
  WaveTablePin pin;
  return pin.Get() ? pin.Get()->MemoryBytes() : 0;
}

int WaveTableOsc::BuildCount()
{
  return gBuildCount.load();
}

int WaveTableOsc::RetiredCount()
{
  std::lock_guard<std::mutex> lock(gBuildMutex);
  return static_cast<int>(gRetired.size());
}
