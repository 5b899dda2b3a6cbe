/*
 * Pins down the envelope model by exact numbers: stage levels between 0 and 1, lengths in samples,
 * and a sustain index that follows its stage through edits. Most tests start from the default
 * three stages or from a four-stage helper, apply one operation, and compare whole stages, cached
 * values included. Two kinds of length limit run through them: presets use fixed sample counts,
 * while edits and time conversions scale the same counts by sample rate / 44100. Falling stages
 * have a minimum ten times that of rising or flat ones.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/EnvelopeParameter.h"

namespace
{
// Besides levels and length this checks the values derived from them, so a change that forgets to
// refresh the inverse length or the span fails here. The span is a magnitude: 1 to 0.5 and 0.5 to
// 1 both give 0.5. A null stage ends this helper but not the test that called it.
void ExpectStage(const EnvelopeStageParameter* s, float start, float end, int length)
{
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->mStartLevel, start);
  EXPECT_EQ(s->mEndLevel, end);
  EXPECT_EQ(s->mLength, length);
  EXPECT_FLOAT_EQ(s->mInvLength, 1.f / static_cast<float>(length));
  EXPECT_FLOAT_EQ(s->mLevelSpan, std::fabs(start - end));
  EXPECT_EQ(s->mPosition, 0);
}

// An envelope of four stages: 0>1 100, 1>0.5 1000, 0.5>0.5 2000, 0.5>0 3000, sustain index 2.
EnvelopeParameter FourStages(float sampleRate = 44100.f)
{
  EnvelopeParameter e;
  e.SetSampleRate(sampleRate);
  e.InitStages(4);
  // Five levels serve four stages, since the end of one is the start of the next. The lengths are
  // samples, so they stay the same whatever rate is passed in.
  const float levels[5] = {0.f, 1.f, 0.5f, 0.5f, 0.f};
  const int lengths[4] = {100, 1000, 2000, 3000};
  for (int i = 0; i < 4; ++i)
  {
    e.GetStage(i)->SetLevels(levels[i], levels[i + 1]);
    e.GetStage(i)->SetLength(lengths[i]);
  }
  e.mSustainIndex = 2;
  return e;
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
} // namespace

TEST(EnvelopeParameter, DefaultEnvelope)
{
  EnvelopeParameter e;
  ASSERT_EQ(e.NumStages(), 3);
  ExpectStage(e.GetStage(0), 0.f, 1.f, 100);
  // 13230 samples are 300 ms at 44.1 kHz.
  ExpectStage(e.GetStage(1), 1.f, 1.f, 13230);
  ExpectStage(e.GetStage(2), 1.f, 0.f, 200);
  EXPECT_TRUE(e.mSustain);
  EXPECT_FALSE(e.mLoop);
  EXPECT_EQ(e.mSustainIndex, 2);
  EXPECT_EQ(e.mSampleRate, 44100.f);
  EXPECT_EQ(e.mRateFactor, 1.f);
}

TEST(EnvelopeParameter, CurveTables)
{
  EnvelopeStageParameter::BuildCurveTables();
  const int n = EnvelopeStageParameter::kCurveTableSize;
  EXPECT_EQ(n, 128000);
  EXPECT_EQ(EnvelopeStageParameter::PowTableRising[0], 0.f);
  EXPECT_EQ(EnvelopeStageParameter::PowTableRising[n], 1.f);
  // The entry after n repeats the end value, so the tables hold at least n + 2 entries.
  EXPECT_EQ(EnvelopeStageParameter::PowTableRising[n + 1], 1.f);
  EXPECT_EQ(EnvelopeStageParameter::PowTableFalling[0], 1.f);
  EXPECT_EQ(EnvelopeStageParameter::PowTableFalling[n], 0.f);
  EXPECT_EQ(EnvelopeStageParameter::PowTableFalling[n + 1], 0.f);
  // Index 32000 of 128000 is x = 0.25. The rising curve is x to the power 0.9, the falling one (1
  // - x) to the power 1.8, hence the base 0.75.
  EXPECT_EQ(EnvelopeStageParameter::PowTableRising[32000], std::pow(0.25f, 0.9f));
  EXPECT_EQ(EnvelopeStageParameter::PowTableFalling[32000], std::pow(0.75f, 1.8f));
  for (int i = 1; i <= n; ++i)
  {
    // Equal neighbours are allowed. ASSERT stops at the first bad entry instead of reporting
    // thousands.
    ASSERT_GE(EnvelopeStageParameter::PowTableRising[i], EnvelopeStageParameter::PowTableRising[i - 1]);
    ASSERT_LE(EnvelopeStageParameter::PowTableFalling[i], EnvelopeStageParameter::PowTableFalling[i - 1]);
  }
}

TEST(EnvelopeParameter, CopyIsDeepAndRestartsPositions)
{
  EnvelopeParameter a = FourStages(48000.f);
  a.mLoop = true;
  // The position is running state, not part of the shape, so the copy must start at 0 and not at
  // 77.
  a.GetStage(1)->mPosition = 77;
  EnvelopeParameter b(a);
  ASSERT_EQ(b.NumStages(), 4);
  EXPECT_NE(b.GetStage(1), a.GetStage(1));
  EXPECT_EQ(b.GetStage(1)->mPosition, 0);
  EXPECT_EQ(b.GetStage(1)->mLength, 1000);
  EXPECT_TRUE(b.mLoop);
  EXPECT_EQ(b.mSampleRate, 48000.f);
  EXPECT_EQ(b.mRateFactor, a.mRateFactor);

  EnvelopeParameter c;
  c = a;
  a.GetStage(0)->mEndLevel = 0.3f;
  EXPECT_EQ(c.GetStage(0)->mEndLevel, 1.f);

  // Moving leaves both sides whole.
  EnvelopeParameter d;
  d = std::move(c);
  EXPECT_EQ(d.NumStages(), 4);
  // The moved-from envelope has as many stages as a default one, so code that still holds it finds
  // stages to read.
  EXPECT_EQ(c.NumStages(), 3);
}

TEST(EnvelopeParameter, SwapKeepsTheStageObjectsOfSharedIndexes)
{
  // Editors and other holders of stage pointers must never see a freed stage
  // when an envelope is replaced; only stages past the shorter list move.
  for (int otherCount : {1, 3, 5})
  {
    EnvelopeParameter e = FourStages();
    EnvelopeParameter other;
    other.InitStages(otherCount);
    other.GetStage(0)->SetLevels(0.25f, 0.75f);
    other.mLoop = true;
    EnvelopeStageParameter* mine[4];
    // Zeroed because fewer than five entries are filled when the other envelope is shorter.
    EnvelopeStageParameter* theirs[5] = {};
    for (int i = 0; i < 4; ++i)
      mine[i] = e.GetStage(i);
    for (int i = 0; i < otherCount; ++i)
      theirs[i] = other.GetStage(i);

    e.Swap(other);
    ASSERT_EQ(e.NumStages(), otherCount);
    ASSERT_EQ(other.NumStages(), 4);
    EXPECT_TRUE(e.mLoop);
    EXPECT_FALSE(other.mLoop);
    // The contents have changed sides although the stage objects below have not: e's own first
    // object now holds the other's levels.
    ExpectStage(e.GetStage(0), 0.25f, 0.75f, 100);
    ExpectStage(other.GetStage(1), 1.f, 0.5f, 1000);
    ExpectStage(other.GetStage(3), 0.5f, 0.f, 3000);
    // With one stage on the other side, e keeps mine[0], and other ends with theirs[0] followed by
    // mine[1] to mine[3]. With five, all of mine stay in e and theirs[4] joins them.
    for (int i = 0; i < otherCount; ++i)
      EXPECT_EQ(e.GetStage(i), i < 4 ? mine[i] : theirs[i]) << otherCount << " " << i;
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(other.GetStage(i), i < otherCount ? theirs[i] : mine[i]) << otherCount << " " << i;
  }

  // Copy assignment replaces through the same exchange.
  EnvelopeParameter e = FourStages();
  EnvelopeStageParameter* first = e.GetStage(0);
  e = EnvelopeParameter();
  EXPECT_EQ(e.GetStage(0), first);
  ExpectStage(e.GetStage(2), 1.f, 0.f, 200);
  // Swapping with itself must not drop or duplicate stages.
  e.Swap(e);
  EXPECT_EQ(e.NumStages(), 3);
}

TEST(EnvelopeParameter, InitStagesKeepsSettings)
{
  EnvelopeParameter e;
  e.mLoop = true;
  e.mSustainIndex = 1;
  e.SetSampleRate(96000.f);
  e.InitStages(5);
  ASSERT_EQ(e.NumStages(), 5);
  // New stages get 100 samples even at 96 kHz: this default is not scaled by the rate.
  for (int i = 0; i < 5; ++i)
    ExpectStage(e.GetStage(i), 0.f, 1.f, 100);
  EXPECT_TRUE(e.mLoop);
  EXPECT_EQ(e.mSustainIndex, 1);
  EXPECT_EQ(e.mSampleRate, 96000.f);
  // A count of zero is raised to one, so the list is not left empty.
  e.InitStages(0);
  EXPECT_EQ(e.NumStages(), 1);
}

TEST(EnvelopeParameter, RemoveStageNeedsFourStagesAndAnIndexAfterTheFirst)
{
  // With three stages a removal is ignored, even at a valid index.
  EnvelopeParameter three;
  three.RemoveStage(1);
  three.RemoveStage(2);
  EXPECT_EQ(three.NumStages(), 3);

  EnvelopeParameter four = FourStages();
  // Stage 0 has no previous stage to merge into; 4 and -1 are outside the list.
  four.RemoveStage(0);
  four.RemoveStage(4);
  four.RemoveStage(-1);
  EXPECT_EQ(four.NumStages(), 4);
}

TEST(EnvelopeParameter, RemoveStageMergesIntoThePreviousStage)
{
  EnvelopeParameter e = FourStages();
  e.RemoveStage(3);
  ASSERT_EQ(e.NumStages(), 3);
  // Stage 2 now runs from 0.5 to the removed stage's end level 0 over both durations.
  const EnvelopeStageParameter* s = e.GetStage(2);
  EXPECT_EQ(s->mStartLevel, 0.5f);
  EXPECT_EQ(s->mEndLevel, 0.f);
  EXPECT_FLOAT_EQ(s->mLevelSpan, 0.5f);
  // 2000 + 3000 samples, with one sample allowed for rounding.
  EXPECT_NEAR(s->mLength, 5000, 1);
  EXPECT_FLOAT_EQ(s->mInvLength, 1.f / static_cast<float>(s->mLength));
}

TEST(EnvelopeParameter, RemoveStageBoundsTheMergedLength)
{
  // Two short flat stages merge to at least the scaled minimum; long ones to the scaled maximum.
  EnvelopeParameter e = FourStages(96000.f);
  // Makes the merged stage flat, 0.5 to 0.5, so the minimum for stages that do not fall applies.
  // The sum of 2 samples is raised to 20 * 96000 / 44100 = 43.5, cut to 43.
  e.GetStage(1)->SetLevels(0.5f, 0.5f);
  e.GetStage(1)->SetLength(1);
  e.GetStage(2)->SetLength(1);
  e.RemoveStage(2);
  EXPECT_EQ(e.GetStage(1)->mLength, EnvelopeParameter::MinLength(false, e.mRateFactor));
  EXPECT_EQ(e.GetStage(1)->mLength, 43);

  EnvelopeParameter f = FourStages(96000.f);
  // The sum of 800000 exceeds the scaled maximum, 220500 * 96000 / 44100 = 480000.
  f.GetStage(1)->SetLength(400000);
  f.GetStage(2)->SetLength(400000);
  f.RemoveStage(2);
  EXPECT_EQ(f.GetStage(1)->mLength, EnvelopeParameter::MaxLength(f.mRateFactor));
  EXPECT_NEAR(f.GetStage(1)->mLength, 480000, 1);
}

TEST(EnvelopeParameter, RemoveStageMovesTheSustainIndex)
{
  struct Case
  {
    int removed;
    int sustainAfter;
  };
  // The index starts at 2 and drops by one when the removed stage is at or before it. Removing the
  // sustain stage itself thus leaves the index on the stage it merged into.
  for (const Case c : {Case{1, 1}, Case{2, 1}, Case{3, 2}})
  {
    EnvelopeParameter e = FourStages();
    e.RemoveStage(c.removed);
    EXPECT_EQ(e.mSustainIndex, c.sustainAfter) << "removed " << c.removed;
  }
}

TEST(EnvelopeParameter, SplitStageAtAQuarter)
{
  EnvelopeParameter e;
  e.GetStage(1)->SetLength(44100); // 1000 ms at 44.1 kHz
  // 250 ms are 11025 samples; the second part keeps the other 33075. Both meet at level 0.5, the
  // outer levels stay, and the old stage 2 becomes stage 3.
  e.SplitStage(1, 0.5f, 250.f);
  ASSERT_EQ(e.NumStages(), 4);
  ExpectStage(e.GetStage(1), 1.f, 0.5f, 11025);
  ExpectStage(e.GetStage(2), 0.5f, 1.f, 33075);
  ExpectStage(e.GetStage(3), 1.f, 0.f, 200);
}

TEST(EnvelopeParameter, SplitStageAtZeroGivesTheScaledMinimum)
{
  struct Case
  {
    float sampleRate;
    float level; // split level against the stage's start 0.5
    int firstLength;
  };
  // The first part runs from 0.5 to the split level, and its direction picks the minimum: 0.8
  // rises and 0.5 is flat, giving 20, while 0.2 falls, giving 200. At 96 kHz these become 43.5 and
  // 435.4, cut to whole samples.
  const Case cases[] = {
    {44100.f, 0.8f, 20}, {44100.f, 0.5f, 20}, {44100.f, 0.2f, 200},
    {96000.f, 0.8f, 43}, {96000.f, 0.2f, 435},
  };
  for (const Case& c : cases)
  {
    EnvelopeParameter e = FourStages(c.sampleRate);
    e.SplitStage(2, c.level, 0.f);
    EXPECT_EQ(e.GetStage(2)->mLength, c.firstLength) << c.sampleRate << " " << c.level;
    EXPECT_EQ(e.NumStages(), 5);
  }
}

TEST(EnvelopeParameter, SplittingStopsAtTheStageCap)
{
  EnvelopeParameter e;
  e.GetStage(1)->SetLength(220500);
  // The assertion also ends the loop: a refused split adds no stage, so the count would never
  // reach the cap.
  while (e.NumStages() < EnvelopeParameter::kMaxStages)
    ASSERT_TRUE(e.SplitStage(1, 0.5f, 1.f)) << e.NumStages();
  // Taken at the cap. An accepted split of stage 0 or 1 would move this index, so it shows that a
  // refused one changes nothing.
  const int sustain = e.mSustainIndex;
  EXPECT_FALSE(e.SplitStage(1, 0.5f, 1.f));
  EXPECT_FALSE(e.SplitStage(0, 0.5f, 1.f));
  EXPECT_EQ(e.NumStages(), EnvelopeParameter::kMaxStages);
  EXPECT_EQ(e.mSustainIndex, sustain);
  e.InitStages(1000);
  EXPECT_EQ(e.NumStages(), EnvelopeParameter::kMaxStages);
}

TEST(EnvelopeParameter, SplitStageBoundsHostileInput)
{
  EnvelopeParameter e = FourStages();
  // Bad numbers are bounded, not refused, so the three calls still add three stages to the four.
  e.SplitStage(1, kNaN, kNaN);
  e.SplitStage(1, 2.f, kInf);
  e.SplitStage(1, -1.f, -kInf);
  ASSERT_EQ(e.NumStages(), 7);
  for (int i = 0; i < e.NumStages(); ++i)
  {
    const EnvelopeStageParameter* s = e.GetStage(i);
    EXPECT_GE(s->mLength, 20);
    EXPECT_LE(s->mLength, 220500);
    // Comparisons with NaN are false, so a NaN in these levels fails here too.
    EXPECT_GE(s->mStartLevel, 0.f);
    EXPECT_LE(s->mEndLevel, 1.f);
    EXPECT_TRUE(std::isfinite(s->mInvLength));
  }
  // Seven stages end at index 6, so 7 and -1 are ignored.
  e.SplitStage(7, 0.5f, 1.f);
  e.SplitStage(-1, 0.5f, 1.f);
  EXPECT_EQ(e.NumStages(), 7);
}

TEST(EnvelopeParameter, SplitStageMovesTheSustainIndexOnlyForEarlierStages)
{
  struct Case
  {
    int split;
    int sustainAfter;
  };
  // Splitting the sustain stage itself leaves the index on its first part; a split before it
  // shifts the index up by one.
  for (const Case c : {Case{0, 3}, Case{1, 3}, Case{2, 2}, Case{3, 2}})
  {
    EnvelopeParameter e = FourStages();
    e.SplitStage(c.split, 0.5f, 1.f);
    EXPECT_EQ(e.mSustainIndex, c.sustainAfter) << "split " << c.split;
  }
}

TEST(EnvelopeParameter, PresetEnvelopeIsBoundedUnscaled)
{
  SynthPresetEnvelope preset;
  preset.sustain = true;
  preset.loop = false;
  preset.sustainIndex = 2;
  // Each entry is start level, end level and milliseconds. At 44.1 kHz 10000 ms would be 441000
  // samples, above the limit of 220500; the zero times fall to the minimum for their direction,
  // 200 falling and 20 rising.
  preset.stages = {{0.0, 1.0, 10000.0}, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.5, 0.25, 10.0}};
  for (float rate : {44100.f, 96000.f})
  {
    EnvelopeParameter e(preset, rate);
    ASSERT_EQ(e.NumStages(), 4);
    EXPECT_EQ(e.GetStage(0)->mLength, 220500) << rate;
    EXPECT_EQ(e.GetStage(1)->mLength, 200) << rate;
    EXPECT_EQ(e.GetStage(2)->mLength, 20) << rate;
    EXPECT_EQ(e.GetStage(3)->mLength, static_cast<int>(10.0 * rate * 0.001)) << rate;
    EXPECT_EQ(e.mSampleRate, rate);
    EXPECT_FLOAT_EQ(e.mRateFactor, rate / 44100.f);
    EXPECT_EQ(e.mSustainIndex, 2);
  }
  // The unscaled preset bound against the scaled bound of the editing operations.
  EnvelopeParameter e(preset, 96000.f);
  // The split time is not limited to the stage's own 960 samples, so the first part reaches the
  // scaled maximum of about 480000.
  e.SplitStage(3, 0.3f, 100000.f);
  EXPECT_EQ(e.GetStage(3)->mLength, EnvelopeParameter::MaxLength(e.mRateFactor));
  EXPECT_GT(e.GetStage(3)->mLength, 220500);
}

TEST(EnvelopeParameter, PresetEnvelopeToleratesBrokenInput)
{
  SynthPresetEnvelope empty;
  // Without stages the default envelope is used, and the index 7 ends on its last stage, 2.
  empty.sustainIndex = 7;
  EnvelopeParameter fallback(empty, 44100.f);
  ASSERT_EQ(fallback.NumStages(), 3);
  EXPECT_EQ(fallback.GetStage(1)->mLength, 13230);
  EXPECT_EQ(fallback.mSustainIndex, 2);

  SynthPresetEnvelope hostile;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  hostile.sustainIndex = 99;
  // NaN and negative start levels become 0 and the end level 2 becomes 1. NaN and minus infinity
  // as times give the minimum length, infinity and 1e300 the maximum.
  hostile.stages = {{nan, 2.0, nan}, {-3.0, 0.5, inf}, {0.5, 0.5, -inf}, {1.0, 0.0, 1e300}};
  EnvelopeParameter e(hostile, 44100.f);
  ASSERT_EQ(e.NumStages(), 4);
  ExpectStage(e.GetStage(0), 0.f, 1.f, 20);
  ExpectStage(e.GetStage(1), 0.f, 0.5f, 220500);
  ExpectStage(e.GetStage(2), 0.5f, 0.5f, 20);
  ExpectStage(e.GetStage(3), 1.f, 0.f, 220500);
  EXPECT_EQ(e.mSustainIndex, 3);

  hostile.sustainIndex = -4;
  EXPECT_EQ(EnvelopeParameter(hostile, 44100.f).mSustainIndex, 0);
}

TEST(EnvelopeParameter, StageTimesConvertBetweenRates)
{
  EnvelopeParameter stored;
  // 100 samples / 44100 * 1000.
  EXPECT_FLOAT_EQ(stored.GetStageTimeMs(0), 2.2675737f);

  EnvelopeParameter e;
  e.SetSampleRate(48000.f);
  e.InitStages(5);
  // The same time at 48 kHz is 108.8 samples, cut to 108. The 0.1 ms stages would be 4.8 samples,
  // so they take the scaled minimum: 21 rising, 217 falling.
  e.SetStageFromTime(0, 0.f, 1.f, stored.GetStageTimeMs(0));
  e.SetStageFromTime(1, 0.f, 1.f, 0.1f);
  e.SetStageFromTime(2, 1.f, 0.f, 0.1f);
  e.SetStageFromTime(3, 0.f, 0.f, 1.0e12f);
  e.SetStageFromTime(4, kNaN, 7.f, kNaN);
  ExpectStage(e.GetStage(0), 0.f, 1.f, 108);
  ExpectStage(e.GetStage(1), 0.f, 1.f, 21);
  ExpectStage(e.GetStage(2), 1.f, 0.f, 217);
  ExpectStage(e.GetStage(3), 0.f, 0.f, EnvelopeParameter::MaxLength(e.mRateFactor));
  ExpectStage(e.GetStage(4), 0.f, 1.f, 21);
  e.SetStageFromTime(5, 0.f, 1.f, 1.f); // no such stage
  EXPECT_EQ(e.NumStages(), 5);
}
