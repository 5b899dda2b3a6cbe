#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "dsp/MultistageEnvelope.h"

// Counts heap allocations while armed, to prove that a note start allocates
// nothing.
namespace
{
std::atomic<bool> gCountAllocations{false};
std::atomic<int> gAllocations{0};
} // namespace

// Out of line, so that the compiler does not pair the inlined malloc with a
// sized delete and warn about a mismatch that is not there.
[[gnu::noinline]] void* operator new(std::size_t size)
{
  if (gCountAllocations.load())
    gAllocations.fetch_add(1);
  if (void* p = std::malloc(size ? size : 1))
    return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace
{
using Env = MultistageEnvelope<float>;
const float* Rising() { return EnvelopeStageParameter::PowTableRising; }
const float* Falling() { return EnvelopeStageParameter::PowTableFalling; }

struct Stage
{
  float start, end;
  int length;
};

EnvelopeParameter MakeEnvelope(const std::vector<Stage>& stages, bool sustain, int sustainIndex, bool loop = false)
{
  EnvelopeParameter e;
  e.InitStages(static_cast<int>(stages.size()));
  // The model refuses more than it may hold; the list is grown by hand to test the voice's own cap.
  while (e.NumStages() < static_cast<int>(stages.size()))
    e.mStages->Add(new EnvelopeStageParameter(0.f, 1.f, 100));
  for (size_t i = 0; i < stages.size(); ++i)
  {
    EnvelopeStageParameter* s = e.GetStage(static_cast<int>(i));
    s->mStartLevel = stages[i].start;
    s->mEndLevel = stages[i].end;
    s->mLength = stages[i].length;
    s->mInvLength = stages[i].length ? 1.f / stages[i].length : 0.f;
    s->mLevelSpan = std::fabs(stages[i].start - stages[i].end);
  }
  e.mSustain = sustain;
  e.mSustainIndex = sustainIndex;
  e.mLoop = loop;
  return e;
}

// The curve value the envelope gives at position p of a stage.
float Curve(const Stage& s, int p)
{
  const float x = std::min(static_cast<float>(p) * (1.f / s.length), 1.f);
  const int i = static_cast<int>(x * 128000.f);
  const float span = std::fabs(s.start - s.end);
  return s.start < s.end ? Rising()[i] * span + s.start : Falling()[i] * span + s.end;
}

class MultistageEnvelopeTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { EnvelopeStageParameter::BuildCurveTables(); }
};
} // namespace

TEST_F(MultistageEnvelopeTest, DefaultEnvelopeAttackHoldSustainAndRelease)
{
  const EnvelopeParameter def;
  Env env("Op EG 0");
  EXPECT_EQ(env.FastProcess(), 0.f); // never started
  env.Start(&def, 1.f, 1.f);
  EXPECT_EQ(env.GetState(), kEnvRunning);

  const Stage attack{0.f, 1.f, 100};
  for (int p = 0; p < 100; ++p)
    ASSERT_EQ(env.FastProcess(), Curve(attack, p)) << p;
  EXPECT_EQ(env.FastProcess(), 1.f); // position 100 reaches the end level
  // The hold stage lasts its 13230 samples, then the envelope sustains at 1.
  for (int n = 0; n < 13229; ++n)
    ASSERT_EQ(env.FastProcess(), 1.f);
  EXPECT_EQ(env.GetState(), kEnvRunning);
  EXPECT_EQ(env.FastProcess(), 1.f);
  EXPECT_EQ(env.GetState(), kEnvSustain);
  for (int n = 0; n < 1000; ++n)
    ASSERT_EQ(env.FastProcess(), 1.f);

  env.Release();
  EXPECT_EQ(env.GetState(), kEnvRelease);
  const Stage release{1.f, 0.f, 200};
  for (int p = 0; p < 200; ++p)
    ASSERT_EQ(env.FastProcess(), Curve(release, p)) << p;
  EXPECT_EQ(env.FastProcess(), 0.f);
  EXPECT_TRUE(env.IsIdle());
  EXPECT_EQ(env.FastProcess(), 0.f);
}

TEST_F(MultistageEnvelopeTest, GainScalesTheOutputButNotTheLevel)
{
  const EnvelopeParameter e = MakeEnvelope({{0.8f, 0.8f, 50}, {0.8f, 0.f, 400}}, true, 1);
  Env env;
  env.Start(&e, 0.5f);
  EXPECT_EQ(env.mLevel, 0.8f); // the stage's start level, before the gain
  // Released within the first chunk: the release starts from 0.8, not 0.4.
  env.Release();
  EXPECT_EQ(env.FastProcess(), 0.8f * 0.5f);
  EXPECT_NEAR(env.mLevel, 0.8f, 1e-6);
}

TEST_F(MultistageEnvelopeTest, ReleaseDuringAttackStartsFromTheLevelReached)
{
  const EnvelopeParameter def;
  Env env;
  env.Start(&def, 1.f);
  float level = 0.f;
  for (int n = 0; n < 40; ++n)
    level = env.FastProcess();
  ASSERT_GT(level, 0.2f);
  ASSERT_LT(level, 0.9f);
  env.Release();
  const Stage release{level, 0.f, 200};
  for (int p = 0; p < 200; ++p)
    ASSERT_NEAR(env.FastProcess(), Curve(release, p), 1e-6) << p;
  EXPECT_EQ(env.FastProcess(), 0.f);
  EXPECT_TRUE(env.IsIdle());
}

TEST_F(MultistageEnvelopeTest, ReleaseStageLengthIsBoundedByTheRateFactor)
{
  // The envelope sustains at 0.2 when released; the release stage's own start
  // level is replaced by that, so its end level decides rising, flat or falling.
  struct Case
  {
    float end;
    int length;
    float factor;
    int expected;
  };
  const Case cases[] = {
    {0.f, 5, 1.f, 200},      {0.f, 5, 2.f, 400},          {1.f, 3, 1.f, 20},  {0.2f, 2, 2.f, 40},
    {0.f, 900000, 1.f, 220500}, {0.f, 1000, 1.f, 1000}, {1.f, 900000, 0.5f, 110250},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.expected);
    EnvelopeParameter e = MakeEnvelope({{0.f, 0.2f, 10}, {0.9f, c.end, c.length}}, true, 1);
    e.mRateFactor = c.factor;
    Env env;
    env.Start(&e, 1.f);
    for (int n = 0; n < 11; ++n)
      env.FastProcess();
    ASSERT_EQ(env.GetState(), kEnvSustain);
    env.Release();
    ASSERT_NE(env.mParams, nullptr);
    EXPECT_EQ(env.mParams->mStages[1].mStartLevel, 0.2f);
    EXPECT_EQ(env.mParams->mStages[1].mLength, c.expected);
    EXPECT_FLOAT_EQ(env.mParams->mStages[1].mInvLength, 1.f / c.expected);
    int n = 0;
    while (!env.IsIdle() && n < 300000)
    {
      env.FastProcess();
      ++n;
    }
    EXPECT_NEAR(n, c.expected + 1, 1); // positions 0 .. length (a flat stage: its length)
  }
}

TEST_F(MultistageEnvelopeTest, LoopRepeatsFromWhereTheEnvelopeStands)
{
  const EnvelopeParameter e = MakeEnvelope({{0.f, 1.f, 100}, {1.f, 0.5f, 200}, {0.5f, 0.f, 300}}, true, 2, true);
  Env env;
  env.Start(&e, 1.f);
  for (int n = 0; n < 101 + 201; ++n)
    env.FastProcess();
  // Back at stage 0, which now rises from 0.5 instead of 0.
  EXPECT_EQ(env.GetState(), kEnvRunning);
  EXPECT_EQ(env.mStage, 0);
  const Stage again{0.5f, 1.f, 100};
  for (int p = 0; p <= 100; ++p)
    ASSERT_EQ(env.FastProcess(), p < 100 ? Curve(again, p) : 1.f) << p;
  for (int cycle = 0; cycle < 20; ++cycle)
    for (int n = 0; n < 302; ++n)
      ASSERT_GE(env.FastProcess(), 0.5f);
  env.Release(); // into stage 2 from the current level
  EXPECT_EQ(env.mStage, 2);
  int n = 0;
  while (!env.IsIdle() && n < 1000)
  {
    env.FastProcess();
    ++n;
  }
  EXPECT_EQ(n, 301);
}

TEST_F(MultistageEnvelopeTest, WithoutSustainTheEnvelopeEndsOnItsOwn)
{
  const EnvelopeParameter e = MakeEnvelope({{0.f, 1.f, 100}, {1.f, 1.f, 50}, {1.f, 0.f, 200}}, false, 2);
  Env env;
  env.Start(&e, 1.f);
  int n = 0;
  while (!env.IsIdle() && n < 10000)
  {
    env.FastProcess();
    ++n;
  }
  EXPECT_EQ(n, 101 + 50 + 201);
  env.Release(); // a late note-off does nothing
  EXPECT_TRUE(env.IsIdle());
  EXPECT_EQ(env.FastProcess(), 0.f);
}

TEST_F(MultistageEnvelopeTest, FlatStagesLastExactlyTheirLength)
{
  // Flat after flat, flat after a curve, and flat after a release: the counter
  // starts anew at every stage entry.
  const EnvelopeParameter e =
    MakeEnvelope({{0.3f, 0.3f, 10}, {0.3f, 0.3f, 7}, {0.3f, 0.6f, 20}, {0.6f, 0.6f, 5}, {0.6f, 0.6f, 9}}, true, 4);
  Env env;
  env.Start(&e, 1.f);
  for (int n = 0; n < 10 + 7 + 21 + 5 - 1; ++n)
  {
    env.FastProcess();
    ASSERT_EQ(env.GetState(), kEnvRunning) << n;
  }
  env.FastProcess();
  EXPECT_EQ(env.GetState(), kEnvSustain);
  env.Release();
  int n = 0;
  while (!env.IsIdle() && n < 100)
  {
    EXPECT_EQ(env.FastProcess(), 0.6f);
    ++n;
  }
  EXPECT_EQ(n, 20); // the 9-sample flat release is raised to the 20-sample minimum
  // A restart while running starts the counters from zero as well.
  env.Start(&e, 1.f);
  for (int k = 0; k < 5; ++k)
    env.FastProcess();
  env.Start(&e, 1.f);
  for (int k = 0; k < 9; ++k)
    env.FastProcess();
  EXPECT_EQ(env.mStage, 0);
  env.FastProcess();
  EXPECT_EQ(env.mStage, 1);
}

TEST_F(MultistageEnvelopeTest, EveryCurvedStageEndsWhateverItsLevels)
{
  // For some level pairs start + (end - start) rounds below end in float, so a
  // level test alone would never end the stage.
  std::mt19937 rng(12345);
  std::uniform_real_distribution<float> level(0.f, 1.f);
  std::uniform_int_distribution<int> length(1, 400);
  int roundingPairs = 0;
  for (int trial = 0; trial < 3000; ++trial)
  {
    float a = level(rng), b = level(rng);
    if (a == b)
      continue;
    const float span = std::fabs(a - b);
    if (a < b ? (span + a < b) : (span + b > a))
      ++roundingPairs;
    const int len = length(rng);
    const EnvelopeParameter e = MakeEnvelope({{a, b, len}}, false, 0);
    Env env;
    env.Start(&e, 1.f);
    int n = 0;
    float last = 0.f;
    while (!env.IsIdle() && n < len + 10)
    {
      last = env.FastProcess();
      ++n;
    }
    ASSERT_TRUE(env.IsIdle()) << a << " -> " << b;
    ASSERT_LE(n, len + 1);
    ASSERT_EQ(last, b);
  }
  EXPECT_GT(roundingPairs, 0);
}

TEST_F(MultistageEnvelopeTest, ShortFirstStageIsSkippedOnlyByModulationEnvelopes)
{
  const EnvelopeParameter e = MakeEnvelope({{0.f, 0.7f, 20}, {0.4f, 1.f, 100}, {1.f, 0.f, 200}}, true, 2);
  Env mod("", true);
  mod.Start(&e, 1.f);
  EXPECT_EQ(mod.mStage, 1);
  EXPECT_EQ(mod.FastProcess(), 0.4f);

  Env op("Op EG 1");
  op.Start(&e, 1.f);
  EXPECT_EQ(op.mStage, 0);
  EXPECT_EQ(op.FastProcess(), 0.f);

  // 1 ms or more is played; a single stage is never skipped.
  const EnvelopeParameter longer = MakeEnvelope({{0.f, 0.7f, 45}, {0.4f, 1.f, 100}}, true, 1);
  mod.Start(&longer, 1.f);
  EXPECT_EQ(mod.mStage, 0);
  const EnvelopeParameter single = MakeEnvelope({{0.f, 0.7f, 5}}, true, 1);
  mod.Start(&single, 1.f);
  EXPECT_EQ(mod.mStage, 0);
}

TEST_F(MultistageEnvelopeTest, BrokenInputNeverHangsOrCrashes)
{
  Env env;
  env.Start(nullptr, 1.f);
  EXPECT_TRUE(env.IsIdle());
  EXPECT_EQ(env.FastProcess(), 0.f);

  // Lengths below 1 become 1; a sustain index outside the list ends at release.
  const EnvelopeParameter zero = MakeEnvelope({{0.f, 1.f, 0}, {1.f, 1.f, -5}, {1.f, 0.f, 0}}, true, 7);
  env.Start(&zero, 1.f);
  int n = 0;
  while (!env.IsIdle() && n < 100)
  {
    env.FastProcess();
    ++n;
  }
  EXPECT_LE(n, 6);
  env.Start(&zero, 1.f);
  env.FastProcess();
  env.Release();
  EXPECT_TRUE(env.IsIdle());

  // More stages than the envelope keeps: the first 64 play.
  std::vector<Stage> many(100, Stage{0.2f, 0.2f, 3});
  const EnvelopeParameter big = MakeEnvelope(many, false, 0);
  env.Start(&big, 1.f);
  n = 0;
  while (!env.IsIdle() && n < 1000)
  {
    env.FastProcess();
    ++n;
  }
  EXPECT_EQ(n, 64 * 3);
}

TEST_F(MultistageEnvelopeTest, SkippingMatchesStepping)
{
  // One value per 32-sample chunk, the rest skipped, against every sample
  // stepped: the same values at every chunk start and the same end.
  std::mt19937 rng(99);
  std::uniform_real_distribution<float> level(0.f, 1.f);
  std::uniform_int_distribution<int> length(1, 300);
  for (int trial = 0; trial < 200; ++trial)
  {
    std::vector<Stage> stages;
    const int count = 1 + trial % 6;
    for (int i = 0; i < count; ++i)
    {
      const float a = level(rng);
      stages.push_back({a, i % 3 == 1 ? a : level(rng), length(rng)});
    }
    const bool sustain = trial % 2 == 0;
    const EnvelopeParameter e = MakeEnvelope(stages, sustain, std::min(count - 1, 1 + trial % 3), trial % 4 == 0);
    const int releaseChunk = 5 + trial % 20;
    const int skip = 1 + trial % 32;
    Env stepped, skipped;
    stepped.Start(&e, 0.9f);
    skipped.Start(&e, 0.9f);
    for (int chunk = 0; chunk < 80; ++chunk)
    {
      if (chunk == releaseChunk)
      {
        stepped.Release();
        skipped.Release();
      }
      ASSERT_EQ(skipped.FastProcess(), stepped.FastProcess()) << "trial " << trial << " chunk " << chunk;
      for (int n = 0; n < skip; ++n)
        stepped.FastProcess();
      skipped.Skip(skip);
      ASSERT_EQ(skipped.GetState(), stepped.GetState());
      ASSERT_EQ(skipped.mStage, stepped.mStage);
      ASSERT_EQ(skipped.mLevel, stepped.mLevel);
    }
  }
}

TEST_F(MultistageEnvelopeTest, BlocksMatchSteppingSampleBySample)
{
  // Blocks of every length up to 33 against single steps, through curved and
  // flat stages, sustain, loops, release and the end: every value and the
  // state after each block agree bit for bit.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> level(0.f, 1.f);
  std::uniform_int_distribution<int> length(1, 120);
  for (int trial = 0; trial < 200; ++trial)
  {
    std::vector<Stage> stages;
    const int count = 1 + trial % 5;
    for (int i = 0; i < count; ++i)
    {
      const float a = level(rng);
      stages.push_back({a, i % 3 == 2 ? a : level(rng), length(rng)});
    }
    const EnvelopeParameter e =
      MakeEnvelope(stages, trial % 2 == 0, std::min(count - 1, 1 + trial % 3), trial % 4 == 0);
    Env stepped, blocked;
    stepped.Start(&e, 0.7f);
    blocked.Start(&e, 0.7f);
    float out[64];
    for (int block = 0; block < 60; ++block)
    {
      if (block == 20 + trial % 17)
      {
        stepped.Release();
        blocked.Release();
      }
      const int n = 1 + (block * 7 + trial) % 33;
      blocked.ProcessBlock(out, n);
      for (int i = 0; i < n; ++i)
        ASSERT_EQ(out[i], stepped.FastProcess()) << "trial " << trial << " block " << block << " sample " << i;
      ASSERT_EQ(blocked.GetState(), stepped.GetState());
      ASSERT_EQ(blocked.mStage, stepped.mStage);
      ASSERT_EQ(blocked.mLevel, stepped.mLevel);
    }
  }
}

TEST_F(MultistageEnvelopeTest, CurveTablesAreMonotonic)
{
  // Skipping relies on it.
  for (int i = 1; i < EnvelopeStageParameter::kCurveTableSize + 2; ++i)
  {
    ASSERT_GE(Rising()[i], Rising()[i - 1]) << i;
    ASSERT_LE(Falling()[i], Falling()[i - 1]) << i;
  }
}

TEST_F(MultistageEnvelopeTest, StartAndReleaseAllocateNothing)
{
  const EnvelopeParameter def;
  std::vector<Stage> sixteen(16, Stage{0.f, 1.f, 30});
  const EnvelopeParameter editorMax = MakeEnvelope(sixteen, true, 8);
  Env env("Op EG 2");
  gAllocations = 0;
  gCountAllocations = true;
  for (int note = 0; note < 100; ++note)
  {
    env.Start(note % 2 ? &def : &editorMax, 0.7f);
    for (int n = 0; n < 64; ++n)
      env.FastProcess();
    env.Release();
    env.FastProcess();
  }
  gCountAllocations = false;
  EXPECT_EQ(gAllocations.load(), 0);
}
