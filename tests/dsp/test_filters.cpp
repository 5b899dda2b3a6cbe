/*
 * Checks the voice filter, its formant bank and a separate state-variable filter by feeding them
 * sines, noise, square waves and broken values, then comparing gains, coefficients and state with
 * worked-out numbers. Frequency responses go through SineGain, which drives a callable one sample
 * at a time and returns the ratio of output to input RMS. A VoiceFilter comes from MakeFilter and
 * gets UpdateCoefficients before it processes samples, and the longer tests repeat that call once
 * per chunk. Many checks read the filters' internal members directly, so they depend on how those
 * are scaled as well as on the sound.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "dsp/FormantFilter.h"
#include "dsp/SVFilter.h"
#include "dsp/VoiceFilter.h"

namespace
{
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Returns a configured filter by value, so each caller owns independent state. The cutoff is not
// set here: a caller that processes samples first passes it to UpdateCoefficients.
VoiceFilter MakeFilter(int type, double rate, double resonancePercent = 0.0)
{
  VoiceFilter f;
  f.SetSampleRate(rate);
  f.SetType(type);
  f.SetResonance(resonancePercent);
  f.Reset();
  return f;
}

// RMS gain of a sine of frequency hz through `process`, after a settling time.
template <typename Process>
double SineGain(Process&& process, double rate, double hz)
{
  // Both spans last a tenth of a second, 4800 samples each at 48 kHz. The first is run but not
  // summed, so the start-up transient does not count as gain.
  const int settle = static_cast<int>(rate * 0.1);
  const int measure = static_cast<int>(rate * 0.1);
  double in = 0.0, out = 0.0;
  for (int n = 0; n < settle + measure; ++n)
  {
    const double x = 0.25 * std::sin(2.0 * M_PI * hz * n / rate);
    const double y = process(static_cast<float>(x));
    if (n >= settle)
    {
      in += x * x;
      out += y * y;
    }
  }
  // Both sums cover the same samples, so the window length cancels and a partial cycle matters
  // little: 62.5 Hz fits 6.25 cycles into the window. The callable must be linear enough at
  // amplitude 0.25 for the ratio to mean a gain.
  return std::sqrt(out / in);
}

double Db(double gain) { return 20.0 * std::log10(gain); }

// Builds a new filter for each measurement, so subtracting two results compares two frequencies
// without ringing left over from the first one.
double FilterGainDb(int type, double cutoff, double rate, double hz, double resonance = 0.0)
{
  VoiceFilter f = MakeFilter(type, rate, resonance);
  f.UpdateCoefficients(type, cutoff, 0.f, 0.f);
  return Db(SineGain([&](float x) { return f.Process(x); }, rate, hz));
}
} // namespace

TEST(VoiceFilter, LowPassSlopesAnOctaveAndMoreAboveCutoff)
{
  // Types 0-3: 6, 12, 18 and 24 dB per octave, unity in the pass band.
  for (int type = 0; type < 4; ++type)
  {
    SCOPED_TRACE(type);
    // 2000 and 4000 Hz lie two and three octaves above the 500 Hz cutoff, where the response is
    // close to its straight-line slope. The lower frequency comes first, so a falling response
    // gives a positive number.
    const double slope = FilterGainDb(type, 500.0, 48000.0, 2000.0) - FilterGainDb(type, 500.0, 48000.0, 4000.0);
    EXPECT_NEAR(slope, 6.0 * (type + 1), 1.5);
    EXPECT_NEAR(FilterGainDb(type, 500.0, 48000.0, 40.0), 0.0, 0.5);
  }
}

TEST(VoiceFilter, HighPassAndBandPassShapes)
{
  // High-pass: 12 dB per octave below the cutoff, unity well above it.
  const double hpSlope = FilterGainDb(4, 2000.0, 48000.0, 500.0) - FilterGainDb(4, 2000.0, 48000.0, 250.0);
  EXPECT_NEAR(hpSlope, 12.0, 1.5);
  EXPECT_NEAR(FilterGainDb(4, 500.0, 48000.0, 8000.0), 0.0, 0.5);

  // Band-pass: a peak at the cutoff and 6 dB per octave on both sides.
  const double centre = FilterGainDb(5, 1000.0, 48000.0, 1000.0);
  // Db(0.5) is about -6.02 dB, so the peak of this output is half the input rather than unity.
  EXPECT_NEAR(centre, Db(0.5), 0.5); // the band output at the lowest resonance
  EXPECT_GT(centre, FilterGainDb(5, 1000.0, 48000.0, 700.0));
  EXPECT_GT(centre, FilterGainDb(5, 1000.0, 48000.0, 1400.0));
  EXPECT_NEAR(FilterGainDb(5, 1000.0, 48000.0, 125.0) - FilterGainDb(5, 1000.0, 48000.0, 62.5), 6.0, 1.0);
  // (the upper side at a high rate, away from the warping near Nyquist)
  EXPECT_NEAR(FilterGainDb(5, 1000.0, 192000.0, 8000.0) - FilterGainDb(5, 1000.0, 192000.0, 16000.0), 6.0, 1.0);

  // Resonance raises the band-pass peak; the high-pass gets no makeup gain.
  EXPECT_GT(FilterGainDb(5, 1000.0, 48000.0, 1000.0, 90.0), centre + 10.0);
  // Full resonance must leave the pass band at 0 dB four octaves above the cutoff; a makeup factor
  // applied to this type would show up here as a level offset.
  EXPECT_NEAR(FilterGainDb(4, 500.0, 48000.0, 8000.0, 100.0), 0.0, 0.5);
}

TEST(VoiceFilter, CutoffAndResonanceClamps)
{
  struct Case
  {
    double rate, cutoff;
    float mod;
    float expected;
  };
  // Modulation adds its share of the range 30..20000 Hz: 1000 + 0.5 * 19970 = 10985. The result is
  // held within that range and also at or below 0.49 of the sample rate, which decides at 22050 Hz
  // (10804.5) and 32000 Hz (15680) but not at 44100 Hz (21609). A NaN cutoff ends at the 20000 Hz
  // limit.
  const Case cases[] = {
    {48000.0, 20000.0, 1.f, 20000.f}, {48000.0, 30.0, -1.f, 30.f},   {44100.0, 20000.0, 0.f, 20000.f},
    {22050.0, 20000.0, 0.f, 10804.5f}, {32000.0, 18000.0, 0.f, 15680.f}, {48000.0, kNaN, 0.f, 20000.f},
    {48000.0, 1000.0, 0.5f, 10985.f},
  };
  for (const Case& c : cases)
  {
    VoiceFilter f = MakeFilter(0, c.rate);
    f.UpdateCoefficients(0, c.cutoff, c.mod, 0.f);
    EXPECT_FLOAT_EQ(f.mCutoffHz, c.expected) << c.rate << " " << c.cutoff;
    // The expected value repeats the single-precision steps, with the reciprocal of the rate taken
    // first. The tolerance is relative to g because tan grows steeply near the upper limit.
    EXPECT_NEAR(f.g, std::tan(c.expected * (1.f / static_cast<float>(c.rate)) * 3.1415927f), 1e-6 * f.g);
  }

  VoiceFilter f = MakeFilter(0, 48000.0, 100.0);
  f.UpdateCoefficients(0, 1000.0, 0.f, 1.f);
  // Full resonance with full positive modulation gives k 3.5, and the makeup then equals 1 + 0.45
  // * 3.5 = 2.575. With resonance 0 and modulation -1, k must stop at exactly 0 and the makeup at
  // exactly 1.
  EXPECT_FLOAT_EQ(f.k, 3.5f);
  EXPECT_FLOAT_EQ(f.mMakeup, 2.575f);
  f.SetResonance(0.0);
  f.UpdateCoefficients(0, 1000.0, 0.f, -1.f);
  EXPECT_EQ(f.k, 0.f);
  EXPECT_EQ(f.mMakeup, 1.f);
  // NaN compares unequal to everything, so the check below also proves that the NaN modulation did
  // not reach k.
  f.UpdateCoefficients(0, 1000.0, 0.f, std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(f.k, 0.f);
}

TEST(VoiceFilter, FullResonanceStaysBoundedAtEveryRateAndCutoff)
{
  // The seed is fixed but the generator is shared by all combinations, so adding or reordering a
  // rate, type or cutoff changes the noise that the later ones receive.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> noise(-1.f, 1.f);
  for (double rate : {22050.0, 32000.0, 44100.0, 48000.0, 96000.0, 192000.0})
  {
    for (int type = 0; type <= 10; ++type)
    {
      for (double cutoff : {30.0, 200.0, 1000.0, 5000.0, 12000.0, 20000.0})
      {
        SCOPED_TRACE(testing::Message() << rate << " Hz, type " << type << ", cutoff " << cutoff);
        VoiceFilter f = MakeFilter(type, rate, 100.0);
        f.SetFormantShift(cutoff);
        float peak = 0.f;
        bool finite = true;
        for (int chunk = 0; chunk < 256; ++chunk)
        {
          // The modulation flips between 0 and 1 every 32 samples, so the coefficients jump while
          // the filter is ringing, which is harder on stability than a constant cutoff.
          f.UpdateCoefficients(type, cutoff, chunk % 2 ? 1.f : 0.f, 1.f);
          for (int n = 0; n < 32; ++n)
          {
            // Noise, then a full-scale square near the cutoff.
            const int i = chunk * 32 + n;
            // The half period is rate / cutoff / 2 samples: 24 at 48 kHz and 1000 Hz. It truncates
            // to 0 at 22050 Hz and 20000 Hz, where max keeps the divisor at 1 and the square flips
            // every sample.
            const float x = chunk < 128 ? noise(rng) : ((i / std::max(1, int(rate / cutoff / 2))) % 2 ? 1.f : -1.f);
            const float y = f.Process(x);
            // Tracked apart from the peak because std::max(peak, NaN) returns peak, so a NaN
            // output would otherwise go unnoticed.
            finite = finite && std::isfinite(y);
            peak = std::max(peak, std::fabs(y));
          }
        }
        ASSERT_TRUE(finite);
        EXPECT_LT(peak, 500.f);
      }
    }
  }
}

TEST(VoiceFilter, BrokenInputIsFlushedAtTheNextChunk)
{
  VoiceFilter f = MakeFilter(3, 48000.0, 50.0);
  f.UpdateCoefficients(3, 1000.0, 0.f, 0.f);
  f.Process(std::numeric_limits<float>::infinity());
  // This call is what clears the infinite state. The output of the broken sample itself is not
  // checked, only the 64 samples that follow the update.
  f.UpdateCoefficients(3, 1000.0, 0.f, 0.f);
  for (int n = 0; n < 64; ++n)
    ASSERT_TRUE(std::isfinite(f.Process(0.5f)));
  // Types outside 0..10 are clamped.
  f.SetType(-4);
  f.SetType(99);
  f.UpdateCoefficients(-7, 1000.0, 0.f, 0.f);
  EXPECT_TRUE(std::isfinite(f.Process(0.5f)));
  f.UpdateCoefficients(42, 1000.0, 0.f, 0.f);
  // Types 6 to 10 select vowels 0 to 4, so 42 clamped to 10 must end on vowel 4.
  EXPECT_EQ(f.mFormantFilter.mVowel, 4);
}

TEST(VoiceFilter, BlocksMatchSampleBySampleForEveryType)
{
  // Every type (each ladder tap, both state-variable outputs, the formants),
  // with coefficient changes between blocks of varying length.
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> signal(-1.5f, 1.5f);
  for (int type = 0; type <= 10; ++type)
  {
    VoiceFilter single = MakeFilter(type, 48000.0, 70.0);
    VoiceFilter blocked = MakeFilter(type, 48000.0, 70.0);
    std::vector<float> in(32), out(32);
    for (int block = 0; block < 40; ++block)
    {
      const float cutoffMod = 0.05f * static_cast<float>(block % 7) - 0.1f;
      const float resonanceMod = 0.1f * static_cast<float>(block % 3);
      single.UpdateCoefficients(type, 1500.0, cutoffMod, resonanceMod);
      blocked.UpdateCoefficients(type, 1500.0, cutoffMod, resonanceMod);
      // 5 and 32 share no factor, so the first 32 blocks use each length from 1 to 32 once,
      // starting 1, 6, 11. This reaches any leftover handling in the block path.
      const int n = 1 + (block * 5) % 32;
      for (int i = 0; i < n; ++i)
        in[static_cast<size_t>(i)] = signal(rng);
      blocked.ProcessBlock(
        n, [&](int i) { return in[static_cast<size_t>(i)]; },
        [&](int i, float y) { out[static_cast<size_t>(i)] = y; });
      // The comparison is exact, so both paths must do the same arithmetic in the same order. The
      // call inside the assertion also advances the single filter, which has to happen once per
      // sample to keep the two in step.
      for (int i = 0; i < n; ++i)
        ASSERT_EQ(out[static_cast<size_t>(i)], single.Process(in[static_cast<size_t>(i)]))
          << "type " << type << " block " << block << " sample " << i;
      // Matching outputs could still hide a state that was not written back at the end of a block,
      // so the stored state is compared as well.
      ASSERT_EQ(blocked.s1, single.s1);
      ASSERT_EQ(blocked.s4, single.s4);
    }
  }
}

TEST(VoiceFilter, CutoffTanIsWithinAFewUlpsOfStdTan)
{
  // Every float argument from the lowest cutoff at the highest rate to the
  // clamp at 0.49 pi, in steps of 7 units.
  auto ordered = [](float v) {
    int32_t i;
    std::memcpy(&i, &v, sizeof i);
    return static_cast<long>(i);
  };
  long worst = 0;
  float at = 0.f;
  const float low = 30.f / 384000.f * 3.1415927f, high = 0.49f * 3.1415927f;
  // The scaled increment alone moves w by about 3 to 7 representable values, depending on its
  // place between two powers of two; nextafter adds one more and guarantees that the loop
  // advances.
  for (float w = low; w <= high; w = std::nextafter(w + w * 4e-7f, 10.f))
  {
    const long d = std::abs(ordered(VoiceFilter::CutoffTan(w)) - ordered(std::tan(w)));
    if (d > worst)
    {
      worst = d;
      at = w;
    }
  }
  EXPECT_LE(worst, 4) << "at " << at;
  std::printf("cutoff tan: at most %ld units from std::tan (at %g)\n", worst, static_cast<double>(at));
  EXPECT_EQ(VoiceFilter::CutoffTan(0.f), 0.f);
}

TEST(VoiceFilter, SaturatorAtanIsWithinOneUlpOfStdAtan)
{
  // Every 61st float below 0.2 of both signs (the series' range), its edges,
  // and larger and special values (std::atan itself, exactly).
  // Distance in representable floats (+0 and -0 coincide).
  auto ordered = [](float v) {
    int32_t i;
    std::memcpy(&i, &v, sizeof i);
    return i < 0 ? static_cast<long>(INT32_MIN) - i : static_cast<long>(i);
  };
  auto ulps = [&](float x) { return std::abs(ordered(std::atan(x)) - ordered(VoiceFilter::SaturatorAtan(x))); };
  const uint32_t limit = 0x3e4ccccdu; // 0.2f
  long worst = 0, off = 0, count = 0;
  // Counting through bit patterns instead of values covers zero, denormals and each exponent
  // evenly. The stride of 61 leaves about 34 million comparisons with both signs.
  for (uint32_t bits = 0; bits < limit; bits += 61)
  {
    for (uint32_t sign : {0u, 0x80000000u})
    {
      float x;
      const uint32_t u = bits | sign;
      std::memcpy(&x, &u, sizeof(float));
      const long d = ulps(x);
      worst = std::max(worst, d);
      off += d != 0;
      ++count;
    }
  }
  EXPECT_LE(worst, 1);
  EXPECT_LT(off, count / 1000) << off << " of " << count << " differ by one unit";
  std::printf("saturator atan: %ld of %ld floats below 0.2 one unit from std::atan, none further\n", off, count);
  for (float x : {0.2f, -0.2f, 0.5f, -3.f, 1e30f, -std::numeric_limits<float>::infinity()})
    EXPECT_EQ(ulps(x), 0) << x;
  for (float x : {std::nextafter(0.2f, 0.f), 0x1p-12f, std::numeric_limits<float>::denorm_min(), 0.f, -0.f})
    EXPECT_LE(ulps(x), 1) << x;
  // NaN needs its own check because a distance between bit patterns means nothing for it.
  EXPECT_TRUE(std::isnan(VoiceFilter::SaturatorAtan(std::numeric_limits<float>::quiet_NaN())));
}

TEST(FormantFilter, EachBandHasUnityGainAtItsCentre)
{
  for (int vowel = 0; vowel < 5; ++vowel)
  {
    FormantFilter f;
    f.SetSampleRate(48000.0);
    f.SetVowel(vowel);
    f.Update();
    for (int band = 0; band < 4; ++band)
    {
      SCOPED_TRACE(testing::Message() << "vowel " << vowel << " band " << band);
      FormantFilter::Band& b = f.mBands[band];
      EXPECT_EQ(b.frequency, FormantFilter::FormantPeakTable[vowel][band]);
      // Only this band is driven, not the sum of the four, so neighbouring formants cannot lift or
      // cancel the gain at the centre.
      EXPECT_NEAR(SineGain([&](float x) { return b.Process(x); }, 48000.0, b.frequency), 1.0, 0.01);
    }
  }
}

TEST(FormantFilter, BandsRealiseTheButterworthBandPass)
{
  // The impulse response equals that of b0 (1 - z^-2) / (1 + a1 z^-1 + a2 z^-2).
  for (double rate : {22050.0, 48000.0, 192000.0})
  {
    FormantFilter f;
    f.SetSampleRate(rate);
    f.SetVowel(2);
    // The Q is written straight into the member, so Update has to follow it for the band
    // coefficients to take it in.
    f.mQ = 4.f;
    f.Update();
    for (FormantFilter::Band& b : f.mBands)
    {
      SCOPED_TRACE(testing::Message() << rate << " Hz, band at " << b.frequency);
      double x1 = 0, x2 = 0, y1 = 0, y2 = 0, peak = 0, worst = 0;
      for (int n = 0; n < 4000; ++n)
      {
        const double x = n == 0 ? 1.0 : 0.0;
        // The reference takes its coefficients from the band under test. It therefore verifies the
        // recursion in Process, while a wrong coefficient from Update would pass unnoticed here.
        const double y = b.b0 * x + b.b2 * x2 - b.a1 * y1 - b.a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        const double got = b.Process(static_cast<float>(x));
        peak = std::max(peak, std::fabs(y));
        worst = std::max(worst, std::fabs(got - y));
      }
      EXPECT_LT(worst, 3e-3 * peak); // single against double precision
    }
  }
}

TEST(FormantFilter, FastCutoffModulationStaysBounded)
{
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> noise(-1.f, 1.f);
  for (int type = 6; type <= 10; ++type)
  {
    VoiceFilter f = MakeFilter(type, 96000.0);
    f.SetFormantShift(30.0);
    float peak = 0.f;
    for (int chunk = 0; chunk < 4000; ++chunk)
    {
      // Full-range square modulation of the formants at the sharpest Q.
      f.UpdateCoefficients(type, 30.0, (chunk / 3) % 2 ? 1.f : -1.f, 1.f);
      for (int n = 0; n < 32; ++n)
        peak = std::max(peak, std::fabs(f.Process(noise(rng))));
    }
    EXPECT_LT(peak, 4.f) << type;
  }
}

TEST(FormantFilter, BandwidthsFollowQAndShift)
{
  // Vowel I at shift 0 and Q 10: bands a tenth of their centre wide.
  VoiceFilter vf = MakeFilter(8, 48000.0);
  FormantFilter& f = vf.mFormantFilter;
  const float centres[4] = {270.f, 1850.f, 2900.f, 3350.f};
  for (int b = 0; b < 4; ++b)
  {
    EXPECT_FLOAT_EQ(f.mBands[b].frequency, centres[b]);
    // The factor is 10^(-Q / 10). Q 10 gives 0.1, so the 270 Hz band is 27 Hz wide.
    EXPECT_NEAR(f.mBands[b].frequency * f.mBands[b].bandwidthFactor, centres[b] / 10.f, 0.01f);
  }
  // Measured half-power points of the 1850 Hz band, 185 Hz apart around it.
  FormantFilter::Band one = f.mBands[1];
  const double half = 92.5;
  // The two half-power points differ by 185 Hz and their product is the centre squared, which puts
  // them at about 1759.8 and 1944.8 Hz, not symmetrically around 1850.
  const double lo = std::sqrt(half * half + 1850.0 * 1850.0) - half;
  EXPECT_NEAR(SineGain([&](float x) { return one.Process(x); }, 48000.0, lo), M_SQRT1_2, 0.03);
  // The copy still rings from the first sine; its history is cleared but its coefficients must
  // survive for the second measurement.
  one.Reset();
  EXPECT_NEAR(SineGain([&](float x) { return one.Process(x); }, 48000.0, lo + 185.0), M_SQRT1_2, 0.03);

  // Resonance modulation +1 gives Q 22, limited to 12; -1 gives Q -2, raised to 0.1.
  vf.UpdateCoefficients(8, 10000.0, 0.f, 1.f);
  EXPECT_NEAR(f.mBands[0].bandwidthFactor, std::pow(10.f, -1.2f), 1e-6);
  vf.UpdateCoefficients(8, 10000.0, 0.f, -1.f);
  EXPECT_NEAR(f.mBands[0].bandwidthFactor, std::pow(10.f, -0.01f), 1e-6);

  // The cutoff moves all formants by -50 % .. +50 %, modulation adds to it within those limits.
  vf.SetFormantShift(30.0);
  vf.UpdateCoefficients(8, 30.0, 0.f, 0.f);
  // The centre is scaled by 0.5 + cutoff / 20000: 30 Hz gives 0.5015 and about 927.8 Hz.
  // Modulation is then limited to factors 0.5 and 1.5, hence 925 and 2775 Hz below.
  EXPECT_NEAR(f.mBands[1].frequency, 1850.f * 0.5015f, 0.1f);
  vf.UpdateCoefficients(8, 30.0, -1.f, 0.f);
  EXPECT_FLOAT_EQ(f.mBands[1].frequency, 925.f);
  vf.SetFormantShift(20000.0);
  vf.UpdateCoefficients(8, 20000.0, 1.f, 0.f);
  EXPECT_FLOAT_EQ(f.mBands[1].frequency, 2775.f);
  // Selecting a formant type starts from shift 0 again; the cutoff moves the
  // formants only while a formant type is selected.
  vf.SetType(9);
  EXPECT_EQ(f.mShift, 0.f);
  vf.SetType(3);
  vf.SetFormantShift(20000.0);
  EXPECT_EQ(f.mShift, 0.f);
}

TEST(FormantFilter, EachVowelPeaksAtItsFirstTwoFormants)
{
  for (int vowel = 0; vowel < 5; ++vowel)
  {
    SCOPED_TRACE(vowel);
    const double f1 = FormantFilter::FormantPeakTable[vowel][0];
    const double f2 = FormantFilter::FormantPeakTable[vowel][1];
    auto gain = [&](double hz) {
      VoiceFilter vf = MakeFilter(6 + vowel, 48000.0);
      vf.UpdateCoefficients(6 + vowel, 10000.0, 0.f, 0.f);
      return SineGain([&](float x) { return vf.Process(x); }, 48000.0, hz);
    };
    // The geometric mean is the midpoint on a logarithmic frequency axis, about 707 Hz between 270
    // and 1850 Hz. The gain there must be at least 6 dB under the weaker peak, so the two formants
    // stay distinct.
    const double g1 = gain(f1), g2 = gain(f2), mid = gain(std::sqrt(f1 * f2));
    EXPECT_GT(g1, 0.8);
    EXPECT_GT(g2, 0.8);
    EXPECT_LT(mid, 0.5 * std::min(g1, g2));
    EXPECT_GT(g1, gain(f1 * 0.9));
    EXPECT_GT(g1, gain(f1 * 1.1));
    EXPECT_GT(g2, gain(f2 * 0.9));
    EXPECT_GT(g2, gain(f2 * 1.1));
  }
}

TEST(SVFilter, CutoffLimitsAndLowPassResponse)
{
  struct Case
  {
    double rate, cutoff, expected;
  };
  // The cutoff is held between 50 and 18000 Hz and at or below 0.45 of the rate: 0.45 * 22050 =
  // 9922.5. NaN ends at 18000 Hz.
  const Case cases[] = {{44100.0, 20000.0, 18000.0}, {44100.0, 10.0, 50.0},    {22050.0, 18000.0, 9922.5},
                        {48000.0, kNaN, 18000.0},    {48000.0, 1000.0, 1000.0}};
  for (const Case& c : cases)
  {
    SVFilter f;
    f.SetSampleRate(c.rate);
    f.mK = 0.99;
    f.SetCutoff(c.cutoff);
    EXPECT_DOUBLE_EQ(f.mG, std::tan(c.expected * M_PI / c.rate)) << c.rate << " " << c.cutoff;
    EXPECT_EQ(f.mA, f.mA2);
  }

  SVFilter f;
  f.mK = 0.99;
  f.SetCutoff(3000.0);
  // Process works in place on a double, so this wraps it into the value-in, value-out form that
  // SineGain calls. The filter is captured by reference and keeps its state between measurements.
  auto run = [&](float x) {
    double s = x;
    f.Process(&s);
    return s;
  };
  EXPECT_NEAR(SineGain(run, 44100.0, 50.0), 1.0, 0.01);
  EXPECT_LT(SineGain(run, 44100.0, 15000.0), 0.1);

  // A non-finite input clears the state instead of poisoning it.
  double bad = kNaN;
  f.Process(&bad);
  EXPECT_EQ(bad, 0.0);
  for (int n = 0; n < 100; ++n)
    ASSERT_TRUE(std::isfinite(run(0.5f)));
}
