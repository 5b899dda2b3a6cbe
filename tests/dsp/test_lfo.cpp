/*
 * Checks the LFO's lookup tables, rates, start delay, random hold values and skipping, for
 * ordinary and out-of-range settings. The fixture fills the static tables once and builds an Lfo
 * around a parameter block that the test can edit; UpdateRate then makes the Lfo take in a changed
 * rate. Each GetOutput call returns one sample and advances the phase, so the tests read the phase
 * before the call. The sample rate and the wave tables are static and shared by all instances, so
 * a test that changes them affects later ones unless they are set again.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "dsp/Lfo.h"
#include "model/GlobalParams.h"

namespace
{
constexpr double kRate = 48000.0;

class LfoTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    SimpleOsc::InitWaveforms();
    PerlinOsc::Init();
  }
  // Runs before each test because the rate is static: the Perlin test switches it to 96000 and
  // would otherwise leave it that way for the tests after it.
  void SetUp() override { SimpleOsc::SetSampleRate(kRate); }

  // Replaces the Lfo of the previous call, so a reference returned earlier dangles once Make is
  // called again.
  Lfo& Make(int waveform, double hz, int delaySamples = 0, bool freeRun = false)
  {
    mParams.mWaveform = waveform;
    mParams.mWaveformIdx = waveform;
    mParams.mRate = hz;
    mParams.mDelaySamples = delaySamples;
    mParams.mFreeRun = freeRun;
    mLfo = std::make_unique<Lfo>(&mParams);
    mLfo->UpdateRate();
    return *mLfo;
  }

  LfoParams mParams;
  // Declared after mParams so that it is destroyed first; the Lfo is built on a pointer to that
  // block.
  std::unique_ptr<Lfo> mLfo;
};
} // namespace

TEST_F(LfoTest, ShapeTablesHoldTheirCycleAndGuardSample)
{
  const auto& t = SimpleOsc::mWaveTables;
  for (int j = 0; j < 1024; ++j)
  {
    ASSERT_EQ(t[kLfoSine][j], std::sin(static_cast<float>(j * 2.0 * M_PI / 1024))) << j;
    ASSERT_FLOAT_EQ(t[kLfoSaw][j], 1.f - 2.f * j / 1024.f);
    ASSERT_EQ(t[kLfoSquare][j], j < 512 ? 1.f : -1.f);
    // A quarter cycle up, then a quarter down: 0.5 at 128, 1 at 256, 0.5 again at 384. The second
    // half is checked as the exact negative of the first.
    const float tri = j < 256 ? 4.f * j / 1024 : (j < 512 ? 1.f - 4.f * (j - 256) / 1024 : 0.f);
    if (j < 512)
      ASSERT_FLOAT_EQ(t[kLfoTriangle][j], tri);
    else
      ASSERT_EQ(t[kLfoTriangle][j], -t[kLfoTriangle][j - 512]);
  }
  // The extra entry lets interpolation in cell 1023 read its right neighbour without wrapping the
  // index.
  for (const auto& table : t)
    EXPECT_EQ(table[1024], table[0]);
  EXPECT_EQ(t[kLfoTriangle][256], 1.f);
  EXPECT_EQ(t[kLfoTriangle][768], -1.f);
}

TEST_F(LfoTest, TableShapesRunAtTheirRate)
{
  // Sine at 2 Hz: matches the formula and completes two cycles per second.
  Lfo& sine = Make(kLfoSine, 2.0);
  int risingZeroCrossings = 0;
  float prev = 0.f;
  for (int n = 0; n < 48000; ++n)
  {
    const float v = sine.GetOutput();
    ASSERT_NEAR(v, std::sin(2 * M_PI * 2.0 * n / kRate), 1e-3) << n; // float phase steps drift slightly
    if (n > 0 && prev < 0.f && v >= 0.f)
      ++risingZeroCrossings;
    prev = v;
  }
  // One cycle takes 24000 samples. The start at sample 0 has no predecessor and is not counted,
  // which leaves the crossing at 24000.
  EXPECT_EQ(risingZeroCrossings, 1); // the second cycle's start is sample 48000

  // Saw falls from 1 to about -1 over one cycle (the last table cell
  // interpolates towards the guard sample, i.e. back up to 1).
  Lfo& saw = Make(kLfoSaw, 10.0);
  EXPECT_EQ(saw.GetOutput(), 1.f);
  float v = 1.f, lowest = 1.f;
  for (int n = 1; n < 4800; ++n)
  {
    // Read before GetOutput, which moves the phase on; afterwards it would describe the next
    // sample.
    const bool lastCell = saw.mSimpleOsc.mPhase >= 1023.f;
    const float next = saw.GetOutput();
    if (!lastCell)
    {
      ASSERT_LT(next, v) << n;
    }
    lowest = std::min(lowest, next);
    v = next;
  }
  // The lowest table entry is 1 - 2 * 1023 / 1024, about -0.998, so -1 itself is not reached.
  EXPECT_NEAR(lowest, -1.f, 0.003f);
  Lfo& square = Make(kLfoSquare, 10.0);
  for (int n = 0; n < 4800; ++n)
  {
    const float phase = square.mSimpleOsc.mPhase;
    const float out = square.GetOutput();
    // Between 511 and 512, and again past 1023, the output slides between 1 and -1 by
    // interpolation, so those samples are left unchecked.
    if (phase <= 511.f)
    {
      ASSERT_EQ(out, 1.f) << n; // the first half cycle, up to the step's table cell
    }
    else if (phase >= 512.f && phase <= 1023.f)
    {
      ASSERT_EQ(out, -1.f) << n;
    }
  }
}

TEST_F(LfoTest, DelayOutputsExactZeroThenStartsFromPhaseZero)
{
  // A saw suits this test because it starts at 1; a sine starts at 0 and could not be told apart
  // from the delay.
  Lfo& lfo = Make(kLfoSaw, 3.0, 24000); // 500 ms at 48 kHz
  for (int n = 0; n < 24000; ++n)
    ASSERT_EQ(lfo.GetOutput(), 0.f) << n;
  EXPECT_EQ(lfo.GetOutput(), 1.f); // saw at phase 0
  lfo.GetOutput();
  lfo.NoteStart(); // restarts the delay and the phase
  EXPECT_EQ(lfo.GetOutput(), 0.f);
  EXPECT_EQ(lfo.mSimpleOsc.mPhase, 0.f);

  // Free running: no delay, and a note start keeps the phase.
  Lfo& free = Make(kLfoSaw, 3.0, 24000, true);
  EXPECT_EQ(free.GetOutput(), 1.f);
  for (int n = 0; n < 100; ++n)
    free.GetOutput();
  const float phase = free.mSimpleOsc.mPhase;
  free.NoteStart();
  EXPECT_EQ(free.mSimpleOsc.mPhase, phase);
  // About 101 steps of 0.064 cells put the saw near 0.987, so a 0 here would mean that the note
  // start had armed the delay again.
  EXPECT_NE(free.GetOutput(), 0.f);
}

TEST_F(LfoTest, SampleAndHoldChangesOncePerPeriod)
{
  Lfo& lfo = Make(kLfoSampleHold, 10.0);
  EXPECT_EQ(lfo.mSimpleOsc.mHoldPeriod, 4800);
  std::vector<float> values;
  float held = lfo.GetOutput();
  int run = 1;
  std::vector<int> runs;
  for (int n = 1; n < 4800 * 20; ++n)
  {
    const float v = lfo.GetOutput();
    ASSERT_GE(v, -1.f);
    ASSERT_LT(v, 1.f);
    if (v != held)
    {
      runs.push_back(run);
      values.push_back(v);
      // Reset to 0 because the increment below counts the current sample as the first of the new
      // run.
      run = 0;
      held = v;
    }
    ++run;
  }
  // The first draw comes one period after the start, then every period.
  ASSERT_GE(runs.size(), 18u);
  for (int r : runs)
    EXPECT_EQ(r, 4800);
  double mean = 0.0;
  for (float v : values)
    mean += v;
  // With about 19 uniform values the mean has a standard error near 0.13, so the limit is loose on
  // purpose of not failing by chance.
  EXPECT_LT(std::fabs(mean / values.size()), 0.5);

  // A rate of 0 holds the value for good.
  mParams.mRate = 0.0;
  lfo.UpdateRate();
  const float frozen = lfo.GetOutput();
  for (int n = 0; n < 100000; ++n)
    ASSERT_EQ(lfo.GetOutput(), frozen);
}

TEST_F(LfoTest, EachLfoDrawsItsOwnRandomSequence)
{
  LfoParams params;
  params.mWaveform = params.mWaveformIdx = kLfoSampleHold;
  params.mRate = 48000.0; // a new value every sample
  std::set<float> firsts;
  for (int i = 0; i < 8; ++i)
  {
    Lfo lfo(&params);
    lfo.UpdateRate();
    // The first output is the starting value, before any draw. The second is the first random one,
    // and that is what must differ between instances.
    lfo.GetOutput();
    firsts.insert(lfo.GetOutput());
  }
  EXPECT_EQ(firsts.size(), 8u);
}

TEST(FastRandom, BipolarValuesStayInTheHalfOpenRange)
{
  FastRandom r(12345);
  double sum = 0.0;
  float lo = 1.f, hi = -1.f;
  constexpr int n = 200000;
  for (int i = 0; i < n; ++i)
  {
    const float v = r.Bipolar();
    ASSERT_GE(v, -1.f);
    ASSERT_LT(v, 1.f);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
    sum += v;
  }
  // The standard error over 200000 draws is about 0.0013, well inside the limit, and roughly 100
  // draws fall beyond 0.999 on each side.
  EXPECT_LT(std::fabs(sum / n), 0.01);
  EXPECT_LT(lo, -0.999f);
  EXPECT_GT(hi, 0.999f);
  EXPECT_NE(FastRandom::NewSeed(), FastRandom::NewSeed());
}

TEST(SimpleOscTables, ReleasedOnlyWithoutInstances)
{
  SimpleOsc::InitWaveforms();
  // The instance count is set by hand to imitate a living oscillator, so no real one may exist
  // while this test runs. The tables are initialised again at the end for whatever test comes
  // next.
  SimpleOsc::mNumInstances = 1;
  SimpleOsc::ClearWaveforms();
  EXPECT_TRUE(SimpleOsc::mInit);
  SimpleOsc::mNumInstances = 0;
  SimpleOsc::ClearWaveforms();
  EXPECT_FALSE(SimpleOsc::mInit);
  EXPECT_TRUE(SimpleOsc::mCleanup);
  EXPECT_EQ(SimpleOsc::mWaveTables[kLfoSquare][0], 1.f); // a late reader still reads the shapes
  SimpleOsc::InitWaveforms();
  EXPECT_TRUE(SimpleOsc::mInit);
  EXPECT_FALSE(SimpleOsc::mCleanup);
}

TEST_F(LfoTest, TempoSyncedRates)
{
  const float scalars[16] = {0.03125f, 0.0625f, 0.125f, 0.25f, 0.5f, 0.66665f, 1.f, 1.5f,
                             1.333325f, 2.f,    3.f,     2.66665f, 4.f, 6.f,    8.f, 16.f};
  for (int d = 0; d < 16; ++d)
    EXPECT_EQ(Lfo::GetQNScalar(d), scalars[d]) << d;
  EXPECT_EQ(Lfo::GetQNScalar(-1), 0.f);
  EXPECT_EQ(Lfo::GetQNScalar(16), 0.f);

  // The rate is tempo / 60 times the scalar of the division: 2 * 1 for a quarter, 2 * 0.66665 =
  // 1.3333 for a dotted quarter, 2 * 0.25 for a whole note. The last argument is the rate to fall
  // back on.
  EXPECT_DOUBLE_EQ(Lfo::TempoRate(Lfo::kLfoDiv1_4, 120.0, 7.0), 2.0);
  EXPECT_NEAR(Lfo::TempoRate(Lfo::kLfoDiv1_4D, 120.0, 7.0), 1.3333, 1e-4);
  EXPECT_DOUBLE_EQ(Lfo::TempoRate(Lfo::kLfoDiv1_1, 120.0, 7.0), 0.5);
  // Invalid divisions and tempi keep the previous rate.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (double division : {120.0, 16.0, -1.0, nan})
    EXPECT_EQ(Lfo::TempoRate(division, 120.0, 7.0), 7.0) << division;
  for (double tempo : {0.0, -60.0, nan, std::numeric_limits<double>::infinity()})
    EXPECT_EQ(Lfo::TempoRate(Lfo::kLfoDiv1_4, tempo, 7.0), 7.0) << tempo;
}

TEST_F(LfoTest, PerlinTableAndStep)
{
  std::set<int> perm(PerlinOsc::p_, PerlinOsc::p_ + 256);
  EXPECT_EQ(perm.size(), 256u);
  EXPECT_EQ(PerlinOsc::p_[0], 151);
  // The second half repeats the first, so an index up to 511 needs no wrapping.
  for (int i = 0; i < 256; ++i)
    ASSERT_EQ(PerlinOsc::p_[i + 256], PerlinOsc::p_[i]);

  const float* s = PerlinOsc::mSamples;
  EXPECT_EQ(s[0], 0.f);
  EXPECT_NEAR(s[16384], 0.f, 1e-6f);
  float lo = 0.f, hi = 0.f;
  for (int i = 0; i <= 16384; ++i)
  {
    lo = std::min(lo, s[i]);
    hi = std::max(hi, s[i]);
  }
  EXPECT_GE(lo, -1.f);
  EXPECT_LE(hi, 1.f);
  EXPECT_GT(hi - lo, 0.3f); // it does move
  // Noise is 0.5 (zero) at every lattice point.
  for (int x = 0; x <= 10; ++x)
    EXPECT_FLOAT_EQ(PerlinOsc::Process(static_cast<float>(x), 0.f, 0.f), 0.5f);

  // The step is tied to 48000 and 1024 at every rate.
  SimpleOsc::SetSampleRate(96000.0);
  Lfo& lfo = Make(kLfoPerlin, 4.0);
  EXPECT_FLOAT_EQ(lfo.mPerlinOsc.mPhaseInc, 4.f * 1024.f / 48000.f);
  for (int n = 0; n < 10000; ++n)
  {
    const float p = lfo.mPerlinOsc.mPhase;
    const int i = static_cast<int>(p);
    const float expected = s[i] + (s[i + 1] - s[i]) * (p - i);
    ASSERT_EQ(lfo.GetOutput(), expected);
  }
}

TEST_F(LfoTest, SkippingMatchesStepping)
{
  for (int waveform = 0; waveform < kNumLfoWaveforms; ++waveform)
  {
    for (double hz : {0.3, 7.0, 50.0, 20000.0})
    {
      SCOPED_TRACE(testing::Message() << "waveform " << waveform << " at " << hz << " Hz");
      LfoParams params;
      params.mWaveform = params.mWaveformIdx = waveform;
      params.mRate = hz;
      params.mDelaySamples = 1000;
      // The same seed gives both the same random sequence; without it the sample-and-hold shapes
      // could not match.
      Lfo stepped(&params, 77), skipped(&params, 77);
      stepped.UpdateRate();
      skipped.UpdateRate();
      for (int chunk = 0; chunk < 3000; ++chunk)
      {
        ASSERT_EQ(stepped.GetOutput(), skipped.GetOutput()) << chunk;
        for (int n = 0; n < 31; ++n)
          stepped.GetOutput();
        // The delay of 1000 ends inside chunk 31, which covers samples 992 to 1023, so Skip has to
        // split its count between delay and running. At 20000 Hz one skip also passes about 13
        // table cycles.
        skipped.Skip(31);
      }
    }
  }
}

TEST_F(LfoTest, OutOfRangeSettingsStayBoundedAndFinite)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case
  {
    int waveform;
    double hz;
  };
  const Case cases[] = {{99, 3.0},       {-4, 3.0},  {kLfoSine, 1e12}, {kLfoPerlin, 1e12},   {kLfoSaw, -5.0},
                        {kLfoSine, nan}, {7, 1e300}, {kLfoSampleHold, 1e-300}, {kLfoSampleHold, nan}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.waveform);
    Lfo& lfo = Make(c.waveform, c.hz);
    for (int n = 0; n < 5000; ++n)
    {
      const float v = lfo.GetOutput();
      ASSERT_TRUE(std::isfinite(v));
      ASSERT_LE(std::fabs(v), 1.f);
    }
    // Both phases are checked whatever the waveform, since each is used as a table index and must
    // stay below the guard entry.
    EXPECT_GE(lfo.mSimpleOsc.mPhase, 0.f);
    EXPECT_LT(lfo.mSimpleOsc.mPhase, 1024.f);
    EXPECT_GE(lfo.mPerlinOsc.mPhase, 0.f);
    EXPECT_LT(lfo.mPerlinOsc.mPhase, 16384.f);
  }
  // Rates slower than one hold per INT_MAX samples do not overflow the period.
  Lfo& slow = Make(kLfoSampleHold, 1e-12);
  // 48000 / 1e-12 is 4.8e16 samples, far beyond an int, so the period has to be limited before it
  // is converted.
  EXPECT_EQ(slow.mSimpleOsc.mHoldPeriod, INT_MAX);
}
