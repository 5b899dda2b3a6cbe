/*
 * Checks how an instance's sound is saved to bytes and restored from them. Most tests serialize a
 * source instance, patch or cut the chunk where needed, and hand it to another instance, whose
 * UnserializeState returns the end position or -1. A first complete restore brings envelopes,
 * names, preset index and parameters and sets mStateRestored; a later one changes the parameter
 * values alone. Damage in the envelope part must leave the target untouched, while a cut among the
 * parameters keeps what was read before it. The last test repeats restores and edits while another
 * thread renders audio.
 */
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <atomic>
#include <random>
#include <thread>
#include <string>
#include <vector>

#include "NorvoTestSupport.h"

using iplug::IByteChunk;

namespace
{
// Two name fields of 256 bytes, the preset name and the category, followed by the 4-byte preset
// index: 516 bytes.
constexpr int kHeaderSize = 256 + 256 + 4;
// Ten bytes precede the stages: sustain index (4), sustain flag (1), loop flag (1) and stage count
// (4). Each of the three default stages adds start level, end level and time as floats, which
// makes 46 bytes.
constexpr int kDefaultRecordSize = 10 + 3 * 12;
// One double for each of 101 parameters, 808 bytes. A change in the number of parameters changes
// the layout and has to be followed here.
constexpr int kParamsSize = 101 * 8;

template <typename T>
T At(const IByteChunk& chunk, int pos)
{
  T value;
  // Copied with memcpy because fields are not aligned; the first stage level lies at byte 516 + 10
  // = 526. The caller must keep pos + sizeof(T) within the chunk.
  std::memcpy(&value, chunk.GetData() + pos, sizeof(T));
  return value;
}

template <typename T>
void PutAt(IByteChunk& chunk, int pos, T value)
{
  // Overwrites bytes in place and does not grow the chunk, so pos must already lie inside it.
  std::memcpy(chunk.GetData() + pos, &value, sizeof(T));
}

IByteChunk Truncated(const IByteChunk& chunk, int size)
{
  IByteChunk out;
  // The size must not exceed the chunk's own; 0 gives an empty chunk.
  out.PutBytes(chunk.GetData(), size);
  return out;
}

// A sound unlike the defaults: every parameter at a random legal value, envelopes edited.
void MakeDistinctSound(Norvo& plug, unsigned seed)
{
  // A fixed seed gives the same sound on every run, and different seeds give sounds that tests can
  // tell apart.
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  // Sets the parameters without calling OnParamChange. That is enough for saving, which takes the
  // values from the parameters, but the source's engine model is not a reference for them.
  for (int i = 0; i < kNumParams; ++i)
    plug.GetParam(i)->SetNormalized(unit(rng));
  for (int e = 0; e < kNumEnvelopes; ++e)
  {
    EnvelopeParameter* env = plug.mGlobalParams->GetEnvelope(e);
    // Envelope e is split e + 1 times, so the envelopes differ in stage count and a record read at
    // the wrong offset shows up.
    for (int s = 0; s <= e; ++s)
      env->SplitStage(0, static_cast<float>(unit(rng)), static_cast<float>(1.0 + 50.0 * unit(rng)));
    env->mLoop = e % 2 == 0;
    env->mSustain = e % 3 != 0;
    // The remainder keeps the index inside the stages, as a restore would otherwise alter it and
    // break the comparison.
    env->mSustainIndex = e % env->NumStages();
  }
}

void ExpectSameEnvelopes(const GlobalParams& a, const GlobalParams& b)
{
  for (int e = 0; e < kNumEnvelopes; ++e)
  {
    const EnvelopeParameter& x = *a.GetEnvelope(e);
    const EnvelopeParameter& y = *b.GetEnvelope(e);
    // The counts must agree before stages are compared by index. A failed ASSERT leaves this
    // helper but not the calling test.
    ASSERT_EQ(x.NumStages(), y.NumStages()) << "envelope " << e;
    EXPECT_EQ(x.mSustain, y.mSustain);
    EXPECT_EQ(x.mLoop, y.mLoop);
    EXPECT_EQ(x.mSustainIndex, y.mSustainIndex);
    for (int s = 0; s < x.NumStages(); ++s)
    {
      EXPECT_EQ(x.GetStage(s)->mStartLevel, y.GetStage(s)->mStartLevel);
      EXPECT_EQ(x.GetStage(s)->mEndLevel, y.GetStage(s)->mEndLevel);
      // Lengths travel as milliseconds in single precision and are truncated back.
      EXPECT_NEAR(x.GetStage(s)->mLength, y.GetStage(s)->mLength, 1) << "envelope " << e << " stage " << s;
    }
  }
}

std::vector<int> StageCounts(const GlobalParams& g)
{
  std::vector<int> counts;
  for (int e = 0; e < kNumEnvelopes; ++e)
    counts.push_back(g.GetEnvelope(e)->NumStages());
  return counts;
}
} // namespace

using NorvoState = SettingsFolderTest;

TEST_F(NorvoState, DefaultSoundLayout)
{
  auto plug = MakeInstance();
  IByteChunk chunk;
  EXPECT_TRUE(plug->SerializeState(chunk));
  // The sum, 516 + 6 * 46 + 808, checks the constants the other tests use for their offsets; the
  // literal 1600 below pins the size itself.
  ASSERT_EQ(chunk.Size(), kHeaderSize + 6 * kDefaultRecordSize + kParamsSize);
  EXPECT_EQ(chunk.Size(), 1600);

  EXPECT_STREQ(reinterpret_cast<const char*>(chunk.GetData()), "Init");
  // Everything after the four letters up to the index is zero: the rest of the name field and the
  // whole empty category.
  for (int i = 4; i < 512; ++i)
    ASSERT_EQ(chunk.GetData()[i], 0) << i;
  EXPECT_EQ(At<int32_t>(chunk, 512), 0);

  for (int e = 0; e < 6; ++e)
  {
    // Records follow each other without gaps, so envelope 1 starts at 516 + 46 = 562.
    const int r = kHeaderSize + e * kDefaultRecordSize;
    EXPECT_EQ(At<int32_t>(chunk, r), 2);
    EXPECT_EQ(At<uint8_t>(chunk, r + 4), 1);
    EXPECT_EQ(At<uint8_t>(chunk, r + 5), 0);
    EXPECT_EQ(At<int32_t>(chunk, r + 6), 3);
    // Times are stored in milliseconds, not samples: 13230 samples at 44100 Hz are 300 ms. This
    // keeps a saved sound independent of the sample rate.
    const float expected[9] = {0.f, 1.f, 100.f * 1000.f / 44100.f,   //
                               1.f, 1.f, 13230.f * 1000.f / 44100.f, //
                               1.f, 0.f, 200.f * 1000.f / 44100.f};
    for (int k = 0; k < 9; ++k)
      EXPECT_EQ(At<float>(chunk, r + 10 + 4 * k), expected[k]) << "envelope " << e << " value " << k;
  }
  EXPECT_FLOAT_EQ(At<float>(chunk, kHeaderSize + 10 + 8), 2.2675737f);

  const int params = kHeaderSize + 6 * kDefaultRecordSize;
  for (int i = 0; i < kNumParams; ++i)
    EXPECT_EQ(At<double>(chunk, params + 8 * i), plug->GetParam(i)->GetDefault()) << i;
}

TEST_F(NorvoState, LongNamesAreCutTo255Characters)
{
  auto plug = MakeInstance();
  // 300 characters have to be cut, while the category of 255 just fits. Byte 255 of each field
  // must stay zero, so that a name cannot run on into what follows it.
  plug->mPresetName.Set(std::string(300, 'n').c_str());
  plug->mPresetCategory.Set(std::string(255, 'c').c_str());
  IByteChunk chunk;
  plug->SerializeState(chunk);
  const uint8_t* d = chunk.GetData();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(d), 255), std::string(255, 'n'));
  EXPECT_EQ(d[255], 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(d + 256), 255), std::string(255, 'c'));
  EXPECT_EQ(d[511], 0);
}

TEST_F(NorvoState, RestoreIntoAFreshInstanceReproducesTheSound)
{
  auto source = MakeInstance();
  MakeDistinctSound(*source, 7);
  source->mPresetName.Set("Glass Bells");
  source->mPresetCategory.Set("Keys");
  source->mPresetIndex = 3;
  IByteChunk chunk;
  source->SerializeState(chunk);

  auto target = MakeInstance();
  const int end = target->UnserializeState(chunk, 0);
  // On success the result is the position after the last parameter, here the end of the chunk.
  EXPECT_EQ(end, chunk.Size());
  for (int i = 0; i < kNumParams; ++i)
    EXPECT_EQ(target->GetParam(i)->Value(), source->GetParam(i)->Value()) << i;
  ExpectSameEnvelopes(*source->mGlobalParams, *target->mGlobalParams);
  // The parameter alone is not enough; the engine model must have received the value too.
  EXPECT_FLOAT_EQ(target->mGlobalParams->mOp[2].mRatio, static_cast<float>(source->GetParam(kParamOpCRatio)->Value()));
  EXPECT_STREQ(target->mPresetName.Get(), "Glass Bells");
  EXPECT_STREQ(target->mPresetCategory.Get(), "Keys");
  EXPECT_EQ(target->mPresetIndex, 3);
  EXPECT_STREQ(target->GetPresetName(), "Glass Bells");
  EXPECT_TRUE(target->mStateRestored);

  // Saving the restored state gives the same bytes again.
  IByteChunk again;
  target->SerializeState(again);
  EXPECT_TRUE(again.IsEqual(chunk));
}

TEST_F(NorvoState, RestoreStartsAtTheGivenPositionAndLeavesTheRest)
{
  auto source = MakeInstance();
  MakeDistinctSound(*source, 11);
  IByteChunk chunk;
  const int32_t prefix = 0x12345678;
  // Four bytes before the state and four after it imitate a host chunk that holds more than the
  // plug-in's part.
  chunk.Put(&prefix);
  source->SerializeState(chunk);
  const int32_t bypass = 1;
  chunk.Put(&bypass);

  auto target = MakeInstance();
  // The result is a position in the chunk, not a byte count: the prefix is included and the
  // trailing integer is left for the caller.
  EXPECT_EQ(target->UnserializeState(chunk, 4), chunk.Size() - 4);
  EXPECT_EQ(target->GetParam(kParamOpCRatio)->Value(), source->GetParam(kParamOpCRatio)->Value());
}

TEST_F(NorvoState, StageTimesAreConvertedToTheCurrentRate)
{
  auto source = MakeInstance();
  EnvelopeParameter& env = source->mGlobalParams->mOp[1].mEnvelope;
  env.GetStage(1)->SetLength(4); // 0.0907 ms, below the minimum at any rate
  IByteChunk chunk;
  source->SerializeState(chunk);

  auto target = MakeInstance();
  // The rate must be set before the restore, because the stored milliseconds are turned into
  // samples at the rate in force then.
  target->ResetProcessing(48000.0, 128);
  target->UnserializeState(chunk, 0);
  const EnvelopeParameter& a = target->mGlobalParams->mOp[0].mEnvelope;
  EXPECT_EQ(a.mSampleRate, 48000.f);
  EXPECT_FLOAT_EQ(a.mRateFactor, 48000.f / 44100.f);
  // Sample counts are truncated: 2.2675737 ms at 48000 Hz is 108.84 samples and becomes 108.
  EXPECT_EQ(a.GetStage(0)->mLength, 108);   // 2.2675737 ms
  EXPECT_EQ(a.GetStage(1)->mLength, 14400); // 300 ms
  EXPECT_EQ(a.GetStage(2)->mLength, 217);   // 4.5351 ms, falling: at least 200 * factor
  // A flat stage below the bound is raised to 20 * 48000 / 44100, truncated.
  EXPECT_EQ(target->mGlobalParams->mOp[1].mEnvelope.GetStage(1)->mLength, 21);
}

TEST_F(NorvoState, SecondRestoreSetsOnlyTheParameters)
{
  auto first = MakeInstance();
  MakeDistinctSound(*first, 1);
  first->mPresetName.Set("First");
  first->mPresetIndex = 2;
  IByteChunk chunk1;
  first->SerializeState(chunk1);

  auto second = MakeInstance();
  MakeDistinctSound(*second, 2);
  second->mPresetName.Set("Second");
  second->mPresetIndex = 5;
  IByteChunk chunk2;
  second->SerializeState(chunk2);

  auto target = MakeInstance();
  // The first restore takes everything, so the target now has the first sound's envelopes, name
  // and index.
  target->UnserializeState(chunk1, 0);
  const std::vector<int> countsAfterFirst = StageCounts(*target->mGlobalParams);
  // The second chunk is still read to its end, though only its parameter values are taken over.
  EXPECT_EQ(target->UnserializeState(chunk2, 0), chunk2.Size());
  for (int i = 0; i < kNumParams; ++i)
    EXPECT_EQ(target->GetParam(i)->Value(), second->GetParam(i)->Value()) << i;
  ExpectSameEnvelopes(*first->mGlobalParams, *target->mGlobalParams);
  EXPECT_EQ(StageCounts(*target->mGlobalParams), countsAfterFirst);
  EXPECT_STREQ(target->mPresetName.Get(), "First");
  EXPECT_EQ(target->mPresetIndex, 2);
}

TEST_F(NorvoState, IndexMinusOneAndBelow)
{
  // -1 is stored for a sound that belongs to no preset in the list; lower values go through the
  // preset loading, which finds nothing here.
  for (int32_t index : {-1, -2, -1000})
  {
    auto source = MakeInstance();
    source->mPresetName.Set("Own Sound");
    source->mPresetCategory.Set("Pads");
    source->mPresetIndex = index;
    IByteChunk chunk;
    source->SerializeState(chunk);

    auto target = MakeInstance();
    EXPECT_EQ(target->UnserializeState(chunk, 0), chunk.Size());
    // With no preset file to load, a stored index below -1 keeps the stored identity as -1 does.
    EXPECT_EQ(target->mPresetIndex, -1) << index;
    EXPECT_STREQ(target->mPresetName.Get(), "Own Sound");
    EXPECT_STREQ(target->mPresetCategory.Get(), "Pads");
    EXPECT_TRUE(target->mStateRestored);
  }
}

TEST_F(NorvoState, RestoreWithTheOperatorLinkOnKeepsEachOperator)
{
  auto source = MakeInstance();
  // Four different ratios, 1.5 to 4.5, are needed: if the restore mirrored each change, all
  // operators would end with the same one.
  for (int op = 0; op < 4; ++op)
    source->GetParam(ParamsOfOperator(op).mRatio)->Set(1.5 + op);
  IByteChunk chunk;
  source->SerializeState(chunk);

  auto target = MakeInstance();
  target->mOperatorLink = true;
  target->UnserializeState(chunk, 0);
  for (int op = 0; op < 4; ++op)
  {
    EXPECT_EQ(target->GetParam(ParamsOfOperator(op).mRatio)->Value(), 1.5 + op);
    EXPECT_FLOAT_EQ(target->mGlobalParams->mOp[op].mRatio, 1.5f + op); // the engine got each one
  }
  // The restore must not leave the link switched off.
  EXPECT_TRUE(target->mOperatorLink);
}

TEST_F(NorvoState, TruncatedChunksChangeNothingHalfway)
{
  auto source = MakeInstance();
  MakeDistinctSound(*source, 3);
  source->mPresetName.Set("Cut");
  IByteChunk chunk;
  source->SerializeState(chunk);
  const int paramsStart = chunk.Size() - kParamsSize;

  // Steps of 7 and 3 keep the run short and still vary the cut. As 3 and 8 share no factor, the
  // cuts among the parameters fall at every offset within a double.
  for (int size = 0; size < chunk.Size(); size += (size < paramsStart ? 7 : 3))
  {
    auto target = MakeInstance();
    const IByteChunk cut = Truncated(chunk, size);
    EXPECT_EQ(target->UnserializeState(cut, 0), -1) << size;
    if (size < paramsStart)
    {
      // Envelopes incomplete: the model, the identity and every value stay as they were.
      EXPECT_EQ(StageCounts(*target->mGlobalParams), std::vector<int>(6, 3)) << size;
      EXPECT_STREQ(target->mPresetName.Get(), "Init") << size;
      EXPECT_FALSE(target->mStateRestored) << size;
      for (int i = 0; i < kNumParams; ++i)
        ASSERT_EQ(target->GetParam(i)->Value(), target->GetParam(i)->GetDefault()) << size << " " << i;
    }
    else
    {
      // Envelopes whole: they and the values read so far apply; the rest keep their values.
      ExpectSameEnvelopes(*source->mGlobalParams, *target->mGlobalParams);
      // Rounds down to complete doubles: 20 bytes of parameters hold two values, and the third
      // parameter keeps its default.
      const int whole = (size - paramsStart) / 8;
      for (int i = 0; i < kNumParams; ++i)
      {
        const double expected = i < whole ? source->GetParam(i)->Value() : target->GetParam(i)->GetDefault();
        ASSERT_EQ(target->GetParam(i)->Value(), expected) << size << " " << i;
      }
    }
  }

  // A later whole chunk still counts as the first restore.
  auto target = MakeInstance();
  // 600 bytes end inside the envelope records, since the header takes 516 and the parameters start
  // at byte 792 or later.
  target->UnserializeState(Truncated(chunk, 600), 0);
  EXPECT_EQ(target->UnserializeState(chunk, 0), chunk.Size());
  ExpectSameEnvelopes(*source->mGlobalParams, *target->mGlobalParams);
  EXPECT_STREQ(target->mPresetName.Get(), "Cut");
}

TEST_F(NorvoState, CorruptStageCountsAreRejected)
{
  auto source = MakeInstance();
  IByteChunk chunk;
  source->SerializeState(chunk);
  // Byte 516 + 2 * 46 + 6 = 614.
  const int countPos = kHeaderSize + 2 * kDefaultRecordSize + 6; // operator C's stage count
  // The last entry is the smallest count that does not fit in the remaining bytes: (1600 - 614 -
  // 4) / 12 + 1 = 82 stages need 984 bytes and 982 are left. The largest int32 would overflow if
  // multiplied by 12 in 32 bits.
  for (int32_t count : {0, -1, -100000, 1000000, std::numeric_limits<int32_t>::max(),
                        std::numeric_limits<int32_t>::min(), (chunk.Size() - countPos - 4) / 12 + 1})
  {
    IByteChunk bad = chunk;
    PutAt<int32_t>(bad, countPos, count);
    auto target = MakeInstance();
    // The chunk holds the default ratio, so a 5.0 that survives shows that no parameter was
    // applied.
    target->GetParam(kParamOpARatio)->Set(5.0);
    EXPECT_EQ(target->UnserializeState(bad, 0), -1) << count;
    EXPECT_EQ(StageCounts(*target->mGlobalParams), std::vector<int>(6, 3)) << count;
    EXPECT_FALSE(target->mStateRestored);
    EXPECT_EQ(target->GetParam(kParamOpARatio)->Value(), 5.0);
  }
}

TEST_F(NorvoState, StageCountsAboveWhatAVoicePlaysAreRejected)
{
  auto source = MakeInstance();
  IByteChunk chunk;
  source->SerializeState(chunk);
  const int countPos = kHeaderSize + 2 * kDefaultRecordSize + 6; // operator C's stage count
  const int recordsPos = countPos + 4;
  // Operator C's envelope grown to n stages by repeating its last stage record.
  const auto withStages = [&](int32_t n) {
    // Builds a chunk that is consistent in itself: the count matches the stage records present and
    // all later data follow. A refusal therefore comes from the limit on stages and not from
    // missing bytes. n must be at least 3.
    IByteChunk out;
    out.PutBytes(chunk.GetData(), countPos);
    out.Put(&n);
    out.PutBytes(chunk.GetData() + recordsPos, 3 * 12);
    for (int i = 3; i < n; ++i)
      out.PutBytes(chunk.GetData() + recordsPos + 2 * 12, 12);
    out.PutBytes(chunk.GetData() + recordsPos + 3 * 12, chunk.Size() - recordsPos - 3 * 12);
    return out;
  };
  {
    auto target = MakeInstance();
    // The limit itself is still accepted; one more is refused below.
    const IByteChunk full = withStages(EnvelopeParameter::kMaxStages);
    EXPECT_EQ(target->UnserializeState(full, 0), full.Size());
    EXPECT_EQ(target->mGlobalParams->GetEnvelope(kEnvelopeOpC)->NumStages(), EnvelopeParameter::kMaxStages);
  }
  // 800000 stages come with all their data, about 9.6 MB, so a check against the chunk size alone
  // would let them pass.
  for (int32_t n : {EnvelopeParameter::kMaxStages + 1, 800000})
  {
    auto target = MakeInstance();
    const IByteChunk big = withStages(n);
    EXPECT_EQ(target->UnserializeState(big, 0), -1) << n;
    EXPECT_EQ(StageCounts(*target->mGlobalParams), std::vector<int>(6, 3)) << n;
    EXPECT_FALSE(target->mStateRestored);
  }
}

TEST_F(NorvoState, HostileValuesAreBounded)
{
  auto source = MakeInstance();
  IByteChunk chunk;
  source->SerializeState(chunk);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Stage k starts at rec + 10 + 12 * k with start level, end level and time, so rec + 42 is the
  // time of stage 2.
  const int rec = kHeaderSize; // operator A
  PutAt<int32_t>(chunk, rec, 1000);           // sustain index beyond the stages
  PutAt<uint8_t>(chunk, rec + 4, 7);          // non-zero counts as on
  PutAt<float>(chunk, rec + 10, nan);         // stage 0 start
  PutAt<float>(chunk, rec + 14, 5.f);         // stage 0 end
  PutAt<float>(chunk, rec + 18, inf);         // stage 0 time
  PutAt<float>(chunk, rec + 22, -3.f);        // stage 1 start
  PutAt<float>(chunk, rec + 30, nan);         // stage 1 time
  PutAt<float>(chunk, rec + 42, 1.0e30f);     // stage 2 time
  const int mod2 = kHeaderSize + 5 * kDefaultRecordSize;
  PutAt<int32_t>(chunk, mod2, -9);            // sustain index below the stages
  std::memset(chunk.GetData(), 'x', 256);      // name without a terminating zero
  const int params = kHeaderSize + 6 * kDefaultRecordSize;
  PutAt<double>(chunk, params + 8 * kParamOpBRatio, std::numeric_limits<double>::quiet_NaN());
  PutAt<double>(chunk, params + 8 * kParamOpCRatio, inf);
  PutAt<double>(chunk, params + 8 * kParamOpDRatio, 1.0e300);
  PutAt<double>(chunk, params + 8 * kParamAlgorithm, 99.0);

  auto target = MakeInstance();
  // Neither 3.0 nor 4.0 comes from the chunk, so they can tell a skipped value from one replaced
  // by a default or a limit.
  target->GetParam(kParamOpBRatio)->Set(3.0);
  target->GetParam(kParamOpCRatio)->Set(4.0);
  EXPECT_EQ(target->UnserializeState(chunk, 0), chunk.Size());

  const EnvelopeParameter& a = target->mGlobalParams->mOp[0].mEnvelope;
  ASSERT_EQ(a.NumStages(), 3);
  // An index beyond the stages goes to the last one, so 1000 becomes 2; the -9 in the other record
  // becomes 0.
  EXPECT_EQ(a.mSustainIndex, 2);
  EXPECT_TRUE(a.mSustain);
  // Levels are held between 0 and 1: the 5 becomes 1, the -3 becomes 0, and a NaN counts as 0.
  EXPECT_EQ(a.GetStage(0)->mStartLevel, 0.f);
  EXPECT_EQ(a.GetStage(0)->mEndLevel, 1.f);
  // Infinite and huge times end at 220500 samples, five seconds at 44100 Hz, while the NaN time of
  // stage 1 ends at the lower bound of 20.
  EXPECT_EQ(a.GetStage(0)->mLength, 220500);
  EXPECT_EQ(a.GetStage(1)->mStartLevel, 0.f);
  EXPECT_EQ(a.GetStage(1)->mLength, 20);
  EXPECT_EQ(a.GetStage(2)->mLength, 220500);
  EXPECT_EQ(target->mGlobalParams->mModEnv[1].mSustainIndex, 0);
  EXPECT_EQ(target->mPresetName.GetLength(), 255);

  // NaN and infinity leave a parameter as it was; finite values out of range are clamped, so 1e300
  // becomes 32 and 99 becomes 15.
  EXPECT_EQ(target->GetParam(kParamOpBRatio)->Value(), 3.0);
  EXPECT_EQ(target->GetParam(kParamOpCRatio)->Value(), 4.0);
  EXPECT_EQ(target->GetParam(kParamOpDRatio)->Value(), 32.0);
  EXPECT_EQ(target->GetParam(kParamAlgorithm)->Value(), 15.0);
}

TEST_F(NorvoState, RandomGarbageNeverCrashes)
{
  // The fixed seed makes a failing round repeatable.
  std::mt19937 rng(1234);
  auto target = MakeInstance();
  IByteChunk valid;
  target->SerializeState(valid);
  for (int round = 0; round < 100; ++round)
  {
    IByteChunk chunk = valid;
    const int flips = 1 + static_cast<int>(rng() % 8);
    for (int f = 0; f < flips; ++f)
      chunk.GetData()[rng() % chunk.Size()] = static_cast<uint8_t>(rng());
    // The added 1 lets the cut keep the full length; the other extreme is an empty chunk.
    IByteChunk cut = Truncated(chunk, static_cast<int>(rng() % (chunk.Size() + 1)));
    // Odd rounds use the shortened chunk and even rounds the full one, so damaged values are also
    // met without a truncation.
    const IByteChunk& input = round % 2 ? cut : chunk;
    auto plug = MakeInstance();
    const int end = plug->UnserializeState(input, 0);
    EXPECT_TRUE(end == -1 || end == input.Size());
    for (int e = 0; e < kNumEnvelopes; ++e)
    {
      const EnvelopeParameter* env = plug->mGlobalParams->GetEnvelope(e);
      // These hold whether the restore succeeded or not: at least one stage, a sustain index
      // inside the stages, and lengths of 1 or more, which keep the inverse length finite.
      ASSERT_GE(env->NumStages(), 1);
      ASSERT_GE(env->mSustainIndex, 0);
      ASSERT_LT(env->mSustainIndex, env->NumStages());
      for (int s = 0; s < env->NumStages(); ++s)
      {
        ASSERT_GE(env->GetStage(s)->mLength, 1);
        ASSERT_TRUE(std::isfinite(env->GetStage(s)->mInvLength));
      }
    }
    for (int i = 0; i < kNumParams; ++i)
      ASSERT_TRUE(std::isfinite(plug->GetParam(i)->Value()));
  }
}

TEST_F(NorvoState, IndexBelowMinusOneLoadsTheFirstPreset)
{
  IByteChunk chunk;
  {
    auto source = MakeInstance();
    source->mPresetName.Set("Stored Name");
    // Below -1, so the restore looks for a preset file and takes the first one found.
    source->mPresetIndex = -2;
    source->GetParam(kParamOpDRatio)->Set(9.0);
    source->SerializeState(chunk);
  }

  // A preset written by an instance's own save, found as item 0 of the tree.
  std::filesystem::create_directories(mSettingsDir / "Presets");
  {
    auto writer = MakeInstance();
    // Five stages mark the preset's envelopes, as the chunk carries the default three.
    writer->mGlobalParams->mModEnv[0].InitStages(5);
    // Replaces the file dialog with a fixed answer, so SavePreset runs unattended and writes to
    // the folder that is searched later.
    writer->mSaveFileDialog = [this](const char*, const char*, const char*) {
      return WDL_String((mSettingsDir / "Presets" / "First.preset").c_str());
    };
    writer->SavePreset();
  }
  ASSERT_TRUE(std::filesystem::exists(mSettingsDir / "Presets" / "First.preset"));

  auto target = MakeInstance();
  target->mGlobalParams->InitSound();
  // Name and index start at values found in neither the chunk nor the preset, so the checks below
  // cannot pass on leftovers.
  target->mPresetName.Set("Other");
  target->mPresetIndex = 7;
  EXPECT_EQ(target->UnserializeState(chunk, 0), chunk.Size());
  EXPECT_STREQ(target->mPresetName.Get(), "First");
  EXPECT_EQ(target->mPresetIndex, 0);
  EXPECT_EQ(target->mGlobalParams->mModEnv[0].NumStages(), 5); // the preset's envelopes
  EXPECT_EQ(target->GetParam(kParamOpDRatio)->Value(), 9.0);   // every restore sets the values
}

TEST_F(NorvoState, RestoresAndEnvelopeEditsWhileAudioRuns)
{
  auto source = MakeInstance();
  MakeDistinctSound(*source, 5);
  IByteChunk chunk;
  source->SerializeState(chunk);

  auto plug = MakeInstance();
  plug->ResetProcessing(48000.0, 128);
  std::atomic<bool> stop{false};
  std::thread audio([&] {
    // The buffers belong to the audio thread; the two threads share just the instance and the stop
    // flag.
    std::vector<double> left(128), right(128);
    double* outputs[2] = {left.data(), right.data()};
    for (int block = 0; !stop; ++block)
    {
      iplug::IMidiMsg msg;
      // A key started in one block is ended two blocks later: block 4 starts key 52, and block 6
      // ends 48 + (6 - 2) % 24 = 52. Voices are thus sounding while their envelopes are replaced.
      if (block % 4 == 0)
        msg.MakeNoteOnMsg(48 + block % 24, 100, block % 128);
      else
        msg.MakeNoteOffMsg(48 + (block - 2) % 24, 0);
      plug->ProcessMidiMsgFromHost(msg);
      plug->ProcessBuffers(outputs, 2, 128);
      // A failed ASSERT here returns from the lambda and ends the audio thread; the main thread
      // still joins it.
      for (double s : left)
        ASSERT_TRUE(std::isfinite(s));
    }
  });

  SynthPresetEnvelope preset;
  preset.stages = {{0.0, 1.0, 5.0}, {1.0, 0.2, 50.0}, {0.2, 0.0, 80.0}};
  for (int round = 0; round < 60; ++round)
  {
    plug->mStateRestored = false; // let every restore replace the envelopes
    // Must stay an EXPECT: an early return from the test would destroy a thread that is still
    // joinable, which terminates the process.
    EXPECT_EQ(plug->UnserializeState(chunk, 0), chunk.Size());
    // Sixty rounds over six envelopes edit each one ten times, right after the restore has
    // replaced them all.
    plug->mGlobalParams->SetEnvelopeParams(static_cast<Envelope>(round % kNumEnvelopes), preset);
    plug->mGlobalParams->CopyToEnvelopes(kEnvelopeOpA, {kEnvelopeOpB, kEnvelopeMod2});
    iplug::IByteChunk saved;
    plug->SerializeState(saved);
    plug->OnIdleTick();
  }
  // The flag is set before the join, since the audio loop has no other regular end, and the join
  // must come before plug is destroyed.
  stop = true;
  audio.join();
}
