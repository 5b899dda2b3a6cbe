/*
 * Checks the wave tables from the bottom up: the FFT, the contents and band layout of a
 * WaveTableSet, the process-wide sharing of sets, and the oscillator that reads them. Expected
 * tables come from slow direct sums, so an error in the builder cannot hide in the reference.
 * AcquireInstance and ReleaseInstance count users of the published set, SetSampleRate replaces it,
 * and a WaveTablePin keeps a replaced set alive until the pin is gone and CollectRetired has run.
 * An oscillator takes its table in Prepare and reads it in Process, so both calls belong within
 * the lifetime of one pin. The shared state is static, which is why the fixture resets it around
 * each test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>
#include <thread>
#include <vector>

#include "dsp/RealFft.h"
#include "dsp/WaveTableOsc.h"
#include "model/Params.h"

namespace
{
constexpr int kN = WaveTableSet::kTableSize;


// Harmonic amplitudes as the shapes are defined, written out independently of
// the builder.
double Amplitude(int family, int n, int count)
{
  switch (family)
  {
  case kWaveSaw:
    return 1.0 / n;
  case kWaveSquare:
    return n % 2 ? 1.0 / n : 0.0;
  case kWaveTriangle:
    // Odd harmonics fall with the square of their number and alternate in sign: 1, -1/9, 1/25.
    return n % 2 ? std::pow(-1.0, (n - 1) / 2) / (double(n) * n) : 0.0;
  case kWaveTxW2:
  {
    // The index is the harmonic number, so only 1, 3, 5 and 7 contribute, and a smaller count cuts
    // the list short.
    const double c[8] = {0, 1, 0, -0.19, 0, 0.03, 0, -0.01};
    return (n < 8 && n <= count) ? c[n] : 0.0;
  }
  }
  return 0.0;
}

// Sum of c_n sin(2 pi n j / N) for every j, by the sine recurrence.
std::vector<double> HarmonicSum(int family, int count)
{
  std::vector<double> s(kN, 0.0);
  for (int j = 0; j < kN; ++j)
  {
    const double theta = 2.0 * M_PI * j / kN;
    // Uses sin((n+1)t) = 2 cos(t) sin(nt) - sin((n-1)t), starting from sin(0) and sin(t). This
    // saves a sine call per harmonic, which matters with 800 harmonics at 8192 points.
    const double c2 = 2.0 * std::cos(theta);
    double prev = 0.0, cur = std::sin(theta), sum = 0.0;
    for (int n = 1; n <= count; ++n)
    {
      sum += Amplitude(family, n, count) * cur;
      const double next = c2 * cur - prev;
      prev = cur;
      cur = next;
    }
    s[j] = sum;
  }
  return s;
}

double MaxAbs(const std::vector<double>& v)
{
  double m = 0.0;
  for (double x : v)
    m = std::max(m, std::fabs(x));
  return m;
}

// Puts the process-wide tables into a known state: no instance, nothing built.
class WaveTablesTest : public ::testing::Test
{
protected:
  void SetUp() override { ResetTables(); }
  void TearDown() override { ResetTables(); }
  static void ResetTables()
  {
    WaveTableOsc::ClearWaveforms();
    // The statics are written directly so that a count or rate left by an earlier test cannot leak
    // in. The rate and its quotient below must be set as a pair.
    WaveTableOsc::mNumInstances = 0;
    WaveTableOsc::mSampleFrequency = 48000.f;
    WaveTableOsc::mTableSizeDivSampleRate = 8192.f / 48000.f;
    // Clearing retires the published set; collecting afterwards frees it once no pin holds it.
    WaveTableOsc::CollectRetired();
  }
};
} // namespace

TEST(RealFft, InverseMatchesDirectSum)
{
  constexpr int n = 64;
  // A real signal of length n needs n / 2 + 1 bins, here 33. The arrays zr and zi are work space
  // of half the length.
  std::vector<double> re(n / 2 + 1), im(n / 2 + 1), out(n), zr(n / 2), zi(n / 2);
  for (int k = 0; k <= n / 2; ++k)
  {
    re[k] = std::cos(0.7 * k) / (k + 1);
    // The first and last bins of a real signal's spectrum have no imaginary part.
    im[k] = (k == 0 || k == n / 2) ? 0.0 : std::sin(1.3 * k) / (k + 2);
  }
  InverseRealFft(n, re.data(), im.data(), out.data(), zr.data(), zi.data());
  for (int j = 0; j < n; ++j)
  {
    // The inverse is not divided by n. Each inner bin counts twice because its mirror image is not
    // stored, while the two end bins count once.
    double sum = re[0] + re[n / 2] * std::cos(M_PI * j);
    for (int k = 1; k < n / 2; ++k)
      sum += 2.0 * (re[k] * std::cos(2 * M_PI * k * j / n) - im[k] * std::sin(2 * M_PI * k * j / n));
    EXPECT_NEAR(out[j], sum, 1e-12) << j;
  }
}

TEST(RealFft, ForwardOfImpulseAndShortLengths)
{
  // The impulse sits at index 1, not 0, so that the result turns with k and shows the sign of the
  // exponent. At k = 2 it is (0, -1).
  double re[8] = {0, 1, 0, 0, 0, 0, 0, 0}, im[8] = {};
  Fft(8, re, im);
  for (int k = 0; k < 8; ++k)
  {
    EXPECT_NEAR(re[k], std::cos(-2 * M_PI * k / 8), 1e-15);
    EXPECT_NEAR(im[k], std::sin(-2 * M_PI * k / 8), 1e-15);
  }
  double one = 3.0, zero = 0.0;
  Fft(1, &one, &zero);
  EXPECT_EQ(one, 3.0);
}

TEST(WaveTableSet, BandCountsAndHarmonicsPerRate)
{
  struct Case
  {
    int rate;
    std::vector<int> harmonics;
  };
  // Band b holds the whole part of rate / 2 / (30 * 2^b) harmonics, and bands end before that
  // reaches zero. At 48000 Hz this gives 24000 / 30 = 800 for band 0 and 24000 / 15360 = 1.56, so
  // 1, for band 9.
  const Case cases[] = {
    {44100, {735, 367, 183, 91, 45, 22, 11, 5, 2, 1}},
    {48000, {800, 400, 200, 100, 50, 25, 12, 6, 3, 1}},
    {96000, {1600, 800, 400, 200, 100, 50, 25, 12, 6, 3, 1}},
    {192000, {3200, 1600, 800, 400, 200, 100, 50, 25, 12, 6, 3, 1}},
    {20, {1}}, // below 30 Hz there is still one band
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.rate);
    WaveTableSet set(c.rate);
    ASSERT_EQ(set.NumBands(), static_cast<int>(c.harmonics.size()));
    for (int b = 0; b < WaveTableSet::kMaxBands; ++b)
    {
      const bool built = b < set.NumBands();
      // The two queries differ beyond the built bands: HarmonicCount reports 0, while GetBand
      // falls back to the highest band. At 48000 Hz, band 12 therefore has the top frequency of
      // band 9, 20480 Hz.
      EXPECT_EQ(set.HarmonicCount(b), built ? c.harmonics[b] : 0);
      for (int f = 0; f < WaveTableSet::kNumFamilies; ++f)
      {
        // Out-of-range bands resolve to the highest built one.
        const auto& band = set.GetBand(f, b);
        ASSERT_NE(band.table, nullptr);
        EXPECT_DOUBLE_EQ(band.topFreq, 40.0 * std::ldexp(1.0, built ? b : set.NumBands() - 1));
      }
    }
  }
}

TEST(WaveTableSet, SpectrumFamiliesMatchTheirHarmonicSums)
{
  WaveTableSet set(48000);
  for (int family : {kWaveSaw, kWaveSquare, kWaveTriangle, kWaveTxW2})
  {
    SCOPED_TRACE(family);
    // All bands of a family share the scale of band 0, so the fundamental keeps its level when a
    // note moves to another band.
    const double peak0 = MaxAbs(HarmonicSum(family, set.HarmonicCount(0)));
    for (int b = 0; b < set.NumBands(); ++b)
    {
      SCOPED_TRACE(b);
      const std::vector<double> s = HarmonicSum(family, set.HarmonicCount(b));
      const float* t = set.Table(family, b);
      double worst = 0.0;
      for (int j = 0; j < kN; ++j)
        worst = std::max(worst, std::fabs(t[j] - 0.999 * s[j] / peak0));
      EXPECT_LT(worst, 2e-6);
      // A table has one entry more than the cycle, repeating the first, so index 8192 reads the
      // start of the cycle again.
      EXPECT_EQ(t[kN], t[0]);
      EXPECT_EQ(t[0], 0.f);
      EXPECT_GT(t[1], 0.f); // every family starts with a rising half cycle
      // Higher bands have fewer harmonics under the same scale, so their own peaks need not be
      // 0.999.
      if (b == 0)
      {
        EXPECT_NEAR(MaxAbs(std::vector<double>(t, t + kN)), 0.999, 1e-6);
      }
    }
  }
}

TEST(WaveTableSet, TopSawBandIsASineOfTheFirstBandsScale)
{
  WaveTableSet set(48000);
  const float* t = set.Table(kWaveSaw, 9);
  ASSERT_EQ(set.HarmonicCount(9), 1);
  // The full saw overshoots to about 1.85, so the lone fundamental ends up at 0.999 / 1.85 = 0.54.
  const double expectedPeak = 0.999 / MaxAbs(HarmonicSum(kWaveSaw, 800));
  EXPECT_NEAR(expectedPeak, 0.54, 0.005);
  for (int j = 0; j < kN; j += 97)
    EXPECT_NEAR(t[j], expectedPeak * std::sin(2 * M_PI * j / kN), 2e-6);
}

TEST(WaveTableSet, Tx2BandsDropHarmonicsByCount)
{
  WaveTableSet set(48000); // counts ... 6, 3, 1 in bands 7, 8, 9
  const float* b8 = set.Table(kWaveTxW2, 8);
  const float* b9 = set.Table(kWaveTxW2, 9);
  const double peak0 = MaxAbs(HarmonicSum(kWaveTxW2, 800));
  for (int j = 0; j < kN; j += 31)
  {
    const double th = 2 * M_PI * j / kN;
    EXPECT_NEAR(b8[j], 0.999 * (std::sin(th) - 0.19 * std::sin(3 * th)) / peak0, 2e-6);
    EXPECT_NEAR(b9[j], 0.999 * std::sin(th) / peak0, 2e-6);
  }
}

TEST(WaveTableSet, ShapeFamiliesFollowTheirDefinitions)
{
  WaveTableSet set(44100);
  // The reference shapes use band 0 of this family for every band, because the tables built from
  // it are the same in all bands.
  const float* t2 = set.Table(kWaveTxW2, 0);
  auto sinAt = [](double cycles, int j) { return static_cast<float>(std::sin(2 * M_PI * cycles * j / kN)); };
  std::vector<float> t5(kN), t6(kN);
  for (int j = 0; j < kN; ++j)
  {
    // Two cycles per table cut off at the half leave one full cycle followed by silence.
    t5[j] = j < 4096 ? sinAt(2, j) : 0.f;
    // Reading at double speed squeezes the whole cycle into the first half; the largest index is 2
    // * 4095 = 8190.
    t6[j] = j < 4096 ? t2[2 * j] : 0.f;
  }
  auto expected = [&](int family, int j) -> float {
    // Pulls the two halves of the short cycle apart: the first stays in quarter one, the second
    // moves to quarter three, and quarters two and four are silent. For example, j = 4096 reads
    // s[2048].
    auto split = [&](const std::vector<float>& s) {
      if (j < 2048)
        return s[j];
      if (j >= 4096 && j < 6144)
        return s[j - 2048];
      return 0.f;
    };
    switch (family)
    {
    case kWaveSine:
      return sinAt(1, j);
    case kWaveTxW3:
      return j < 4096 ? sinAt(1, j) : 0.f;
    case kWaveTxW4:
      return j < 4096 ? t2[j] : 0.f;
    case kWaveTxW5:
      return t5[j];
    case kWaveTxW6:
      return t6[j];
    case kWaveTxW7:
      return std::fabs(t5[j]);
    case kWaveTxW8:
      return std::fabs(t6[j]);
    case kWaveTxW9:
      return split(t5);
    case kWaveTxW10:
      return split(t6);
    case kWaveTxW11:
      return j < 2048 ? t5[j] : 0.f;
    case kWaveTxW12:
      return j < 2048 ? t6[j] : 0.f;
    }
    return 0.f;
  };
  for (int family : {kWaveSine, kWaveTxW3, kWaveTxW4, kWaveTxW5, kWaveTxW6, kWaveTxW7, kWaveTxW8, kWaveTxW9, kWaveTxW10, kWaveTxW11, kWaveTxW12})
  {
    SCOPED_TRACE(family);
    for (int b = 0; b < set.NumBands(); ++b)
    {
      const float* t = set.Table(family, b);
      int mismatches = 0;
      // Counting mismatches gives one failure per band instead of up to 8192.
      for (int j = 0; j < kN; ++j)
        mismatches += std::fabs(t[j] - expected(family, j)) > 1e-7f;
      EXPECT_EQ(mismatches, 0) << "band " << b;
      EXPECT_EQ(t[kN], t[0]);
    }
  }
}

TEST(WaveTableSet, BandLookupByFrequency)
{
  // Band k ends below 40 * 2^k Hz, and the edge itself belongs to the next band: 440 lies between
  // 320 and 640, so it gets band 4. NaN fails every comparison and lands in the last band.
  const std::pair<float, int> cases[] = {
    {0.f, 0},      {39.99f, 0},    {40.f, 1},   {79.9f, 1},   {80.f, 2},   {440.f, 4},
    {20479.f, 9},  {20480.f, 10},  {1e6f, 12},  {-5.f, 0},    {std::numeric_limits<float>::quiet_NaN(), 12},
  };
  for (auto [hz, band] : cases)
    EXPECT_EQ(WaveTableSet::BandForFrequency(hz), band) << hz;
  // Every band edge and its neighbours: the smallest k with hz < 40 x 2^k.
  auto reference = [](float hz) {
    // Doubling a float is exact, so the reference edges carry no rounding error and can be tested
    // with direct neighbours.
    float top = 40.f;
    if (hz < top)
      return 0;
    for (int k = 1; k < WaveTableSet::kMaxBands - 1; ++k)
    {
      top *= 2.f;
      if (hz < top)
        return k;
    }
    return WaveTableSet::kMaxBands - 1;
  };
  for (float edge = 40.f; edge < 2e5f; edge *= 2.f)
    for (float hz : {std::nextafter(edge, 0.f), edge, std::nextafter(edge, 1e9f), edge * 1.2499999f, edge * 1.5f})
      EXPECT_EQ(WaveTableSet::BandForFrequency(hz), reference(hz)) << hz;
}

TEST_F(WaveTablesTest, BuiltOncePerProcessSharedAndFreedWithTheLastInstance)
{
  // The build counter is not reset by the fixture, so the tests compare it with its value at their
  // start.
  const int builds = WaveTableOsc::BuildCount();
  WaveTableOsc::AcquireInstance();
  WaveTableOsc::AcquireInstance();
  EXPECT_EQ(WaveTableOsc::BuildCount(), builds + 1);
  EXPECT_TRUE(WaveTableOsc::mInit);
  const WaveTableSet* first;
  {
    // The pin is scoped so that it is gone before the instances are released; a live pin would
    // keep the set from being freed below.
    WaveTablePin pin;
    first = pin.Get();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->SampleRate(), 48000);
  }
  WaveTableOsc::ReleaseInstance(); // one instance left: nothing freed
  {
    WaveTablePin pin;
    EXPECT_EQ(pin.Get(), first);
  }
  WaveTableOsc::ReleaseInstance();
  EXPECT_FALSE(WaveTableOsc::mInit);
  EXPECT_TRUE(WaveTableOsc::mCleanup);
  EXPECT_EQ(WaveTableOsc::PublishedMemoryBytes(), 0u);
  EXPECT_EQ(WaveTableOsc::RetiredCount(), 0);
  WaveTableOsc::ReleaseInstance(); // an extra release keeps the count at 0
  EXPECT_EQ(WaveTableOsc::mNumInstances.load(), 0);

  WaveTableOsc::AcquireInstance(); // a later instance builds them again
  EXPECT_EQ(WaveTableOsc::BuildCount(), builds + 2);
  EXPECT_GT(WaveTableOsc::PublishedMemoryBytes(), 0u);
  WaveTableOsc::ReleaseInstance();
}

TEST_F(WaveTablesTest, RateChangeRebuildsOnlyForANewIntegerRate)
{
  WaveTableOsc::AcquireInstance();
  WaveTableOsc::SetSampleRate(44100.0);
  const int builds = WaveTableOsc::BuildCount();
  // The rate is cut to 44100, not rounded to 44101, so the tables stay. The exact rate still goes
  // into the phase step factor.
  WaveTableOsc::SetSampleRate(44100.6);
  EXPECT_EQ(WaveTableOsc::BuildCount(), builds);
  EXPECT_FLOAT_EQ(WaveTableOsc::mSampleFrequency, 44100.6f);
  EXPECT_FLOAT_EQ(WaveTableOsc::mTableSizeDivSampleRate, 8192.f / 44100.6f);
  // NaN and zero are ignored and leave the last valid rate in place.
  WaveTableOsc::SetSampleRate(std::numeric_limits<double>::quiet_NaN());
  WaveTableOsc::SetSampleRate(0.0);
  EXPECT_FLOAT_EQ(WaveTableOsc::mSampleFrequency, 44100.6f);

  WaveTableOsc::SetSampleRate(96000.0);
  EXPECT_EQ(WaveTableOsc::BuildCount(), builds + 1);
  WaveTablePin pin;
  ASSERT_NE(pin.Get(), nullptr);
  EXPECT_EQ(pin.Get()->NumBands(), 11);
  WaveTableOsc::ReleaseInstance();
}

TEST_F(WaveTablesTest, APinnedSetSurvivesARebuildUntilReleased)
{
  WaveTableOsc::AcquireInstance();
  // Held by pointer so that the test can end the pin before the scope does.
  auto pin = std::make_unique<WaveTablePin>();
  const WaveTableSet* old = pin->Get();
  ASSERT_NE(old, nullptr);
  WaveTableOsc::SetSampleRate(96000.0);
  WaveTableOsc::ReleaseInstance(); // even the last instance going does not free a held set
  EXPECT_EQ(WaveTableOsc::RetiredCount(), 1); // the unpinned 96 kHz set went at once
  // Still readable (AddressSanitizer would flag a freed table).
  EXPECT_EQ(old->Table(kWaveSaw, 0)[0], 0.f);
  EXPECT_EQ(old->SampleRate(), 48000);
  pin.reset();
  WaveTableOsc::CollectRetired();
  EXPECT_EQ(WaveTableOsc::RetiredCount(), 0);
}

TEST_F(WaveTablesTest, ReadersNeverSeeAFreedSetWhileRatesChange)
{
  WaveTableOsc::AcquireInstance();
  std::atomic<bool> stop{false};
  std::atomic<long> reads{0};
  std::thread reader([&] {
    WaveTableOsc osc;
    float sum = 0.f;
    while (!stop.load())
    {
      // A new pin per block lets old sets be retired between blocks. The oscillator outlives the
      // pin and still holds a table pointer, so Prepare has to come before the next Process.
      WaveTablePin pin;
      osc.Prepare(pin.Get(), kWaveSaw, 440.f, 100.f);
      for (int i = 0; i < 256; ++i)
        sum += osc.Process(0.f);
      reads.fetch_add(1);
    }
    EXPECT_TRUE(std::isfinite(sum));
  });
  const double rates[] = {44100.0, 48000.0, 96000.0, 22050.0};
  // Runs for at least 40 changes and until 100 blocks were read, so that reading and rebuilding
  // really overlap.
  for (int i = 0; i < 40 || reads.load() < 100; ++i)
    WaveTableOsc::SetSampleRate(rates[i % 4]);
  stop = true;
  reader.join();
  // The reader may have pinned a set when it was replaced, so the final collection has to wait for
  // the join.
  WaveTableOsc::CollectRetired();
  EXPECT_EQ(WaveTableOsc::RetiredCount(), 0);
  WaveTableOsc::ReleaseInstance();
}

TEST_F(WaveTablesTest, InstancesComeAndGoOnSeveralThreads)
{
  // Construction and destruction of instances race on different threads
  // while a preview keeps rendering from whatever set is published.
  std::atomic<bool> stop{false};
  std::thread preview([&] {
    WaveTableOsc osc;
    while (!stop.load())
    {
      // Between instances there may be no published set. Prepare then receives null and Process
      // returns silence, which also passes the limit.
      WaveTablePin pin;
      osc.Prepare(pin.Get(), kWaveTxW2, 100.f, 40.f);
      for (int i = 0; i < 408; ++i)
        ASSERT_LE(std::fabs(osc.Process(0.f)), 1.f);
    }
  });
  std::vector<std::thread> hosts;
  for (int t = 0; t < 4; ++t)
    hosts.emplace_back([] {
      for (int i = 0; i < 10; ++i)
      {
        WaveTableOsc::AcquireInstance();
        WaveTableOsc::ReleaseInstance();
      }
    });
  for (auto& h : hosts)
    h.join();
  stop = true;
  preview.join();
  // Each thread pairs its 10 acquires with 10 releases, so any lost update of the counter shows
  // here.
  EXPECT_EQ(WaveTableOsc::mNumInstances.load(), 0);
  EXPECT_FALSE(WaveTableOsc::mInit);
  WaveTableOsc::CollectRetired();
  EXPECT_EQ(WaveTableOsc::RetiredCount(), 0);
}

TEST_F(WaveTablesTest, MemoryAndBuildTimePerRate)
{
  for (double rate : {44100.0, 48000.0, 96000.0, 192000.0})
  {
    const auto t0 = std::chrono::steady_clock::now();
    WaveTableOsc::SetSampleRate(rate);
    const auto t1 = std::chrono::steady_clock::now();
    const size_t bytes = WaveTableOsc::PublishedMemoryBytes();
    std::printf("[ tables  ] %6.0f Hz: %zu bytes (%.2f MB), built in %.1f ms\n", rate, bytes, bytes / 1048576.0,
                std::chrono::duration<double, std::milli>(t1 - t0).count());
    // Only the size has a limit; the build time depends on the machine and is just printed.
    EXPECT_LE(bytes, 5u * 1024u * 1024u);
  }
}

TEST(WaveTableOsc, ReadsOneCyclePerTableLengthAndWrapsAnyOffset)
{
  WaveTableSet set(48000);
  WaveTableOsc osc;
  // 440 Hz at 48 kHz: 8192 * 440 / 48000 table samples per sample.
  const float inc = 8192.f * 440.f / 48000.f;
  osc.Prepare(&set, kWaveSine, 440.f, inc);
  EXPECT_EQ(osc.mBand, 4);
  for (int n = 0; n < 480; ++n)
  {
    // Process returns the value at the current phase and then advances, so n = 0 reads sin(0). The
    // 480 samples cover 4.4 cycles and so include wraps.
    const float v = osc.Process(0.f);
    ASSERT_NEAR(v, std::sin(2 * M_PI * 440.0 * n / 48000.0), 2e-3) << n;
  }

  // Any phase offset, however large or broken, reads a table value.
  const float offsets[] = {8192.f * 3.25f, -8192.f * 1e6f, 1e30f, -1e30f, std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN(), -1e-9f};
  for (float off : offsets)
  {
    osc.ResetPhase();
    const float v = osc.Process(off);
    EXPECT_TRUE(std::isfinite(v)) << off;
    EXPECT_LE(std::fabs(v), 1.f);
  }
  osc.ResetPhase();
  EXPECT_NEAR(osc.Process(8192.f * 3.25f), 1.f, 1e-6); // a quarter cycle

  // A huge or broken step keeps the phase in range.
  for (float step : {1e30f, -1e30f, std::numeric_limits<float>::quiet_NaN(), -3.f})
  {
    // The phase is not reset between steps, so a NaN stored by one case would also spoil the next.
    // A step of -3 tests wrapping below zero.
    osc.Prepare(&set, kWaveSaw, 100.f, step);
    for (int i = 0; i < 4; ++i)
      osc.Process(0.f);
    EXPECT_GE(osc.mPhase, 0.f);
    EXPECT_LT(osc.mPhase, 8192.f);
  }
}

TEST(WaveTableOsc, BandAndFamilyAreClampedToTheSet)
{
  WaveTableSet set(48000);
  WaveTableOsc osc;
  // 30000 Hz lies between 20480 and 40960, which is band 10, and the set ends at band 9.
  osc.Prepare(&set, kWaveSaw, 30000.f, 0.f); // band 10 is not built at 48 kHz
  EXPECT_EQ(osc.mBand, 9);
  osc.Prepare(&set, 99, 100.f, 0.f); // out-of-range waveform reads the last family
  // Setting the phase to a whole index lets the output be compared exactly with one entry. 100 Hz
  // belongs to band 2, and entry 1024 lies in the quarter where this wave is not silent.
  osc.mPhase = 1024.f;
  EXPECT_EQ(osc.Process(0.f), set.Table(kWaveTxW12, 2)[1024]);
  osc.Prepare(&set, -3, 100.f, 0.f);
  osc.mPhase = 2048.f;
  EXPECT_EQ(osc.Process(0.f), set.Table(kWaveSine, 2)[2048]);
  osc.Prepare(nullptr, kWaveSaw, 100.f, 10.f); // no tables: silence
  EXPECT_EQ(osc.Process(0.f), 0.f);
}

// Prepare keeps its table while its arguments repeat; a set built where a
// freed one stood (same address, new storage) is another set, and a pitch
// that moves within its band keeps the table, across it takes the new one.
TEST(WaveTableOsc, PreparedTablesFollowTheSetNotItsAddress)
{
  // Building both sets in one buffer guarantees the same address, which the heap would not.
  alignas(WaveTableSet) unsigned char place[sizeof(WaveTableSet)];
  WaveTableOsc osc;
  auto* first = new (place) WaveTableSet(48000);
  osc.Prepare(first, kWaveSaw, 440.f, 10.f);
  EXPECT_EQ(osc.GetTable(), first->Table(kWaveSaw, 4));
  // Objects made by placement new need an explicit destructor call, here before their storage is
  // reused.
  first->~WaveTableSet();
  auto* second = new (place) WaveTableSet(44100);
  // All arguments repeat, pointer included. Recognising the set by its address alone would keep a
  // pointer into the destroyed set's tables.
  osc.Prepare(second, kWaveSaw, 440.f, 10.f);
  EXPECT_EQ(osc.GetTable(), second->Table(kWaveSaw, 4));

  osc.Prepare(second, kWaveSaw, 441.f, 10.f);
  EXPECT_EQ(osc.GetTable(), second->Table(kWaveSaw, 4));
  // 441 Hz stayed within band 4, which ends at 640 Hz; 700 Hz crosses into band 5.
  osc.Prepare(second, kWaveSaw, 700.f, 12.f);
  EXPECT_EQ(osc.GetTable(), second->Table(kWaveSaw, 5));
  // A new waveform alone must also replace the table, even though the pitch and step repeat.
  osc.Prepare(second, kWaveSquare, 700.f, 12.f);
  EXPECT_EQ(osc.GetTable(), second->Table(kWaveSquare, 5));
  second->~WaveTableSet();
}
