/*
 * Builds, edits and exchanges multistage envelopes whose stages are heap objects in an owned list.
 * Times in milliseconds become samples at the envelope's rate, then pass through BoundLength with
 * limits from MinLength and MaxLength before a stage stores them with their inverse. The rate must
 * therefore be set before lengths are computed. RemoveStage and SplitStage also move the sustain
 * index so that it follows its stage.
 */
#include "model/EnvelopeParameter.h"

#include <algorithm>
#include <cmath>
#include <utility>

EnvelopeStageParameter::EnvelopeStageParameter(float startLevel, float endLevel, int length)
{
  SetLevels(startLevel, endLevel);
  SetLength(length);
}

void EnvelopeStageParameter::SetLength(int length)
{
  // At least one sample keeps the inverse finite; a length of 200 gives 0.005.
  mLength = std::max(length, 1);
  mInvLength = 1.f / static_cast<float>(mLength);
}

void EnvelopeStageParameter::SetLevels(float startLevel, float endLevel)
{
  mStartLevel = startLevel;
  mEndLevel = endLevel;
  // The span has no sign: 0 to 1 and 1 to 0 both give 1, and IsFalling() tells the direction.
  mLevelSpan = std::fabs(startLevel - endLevel);
}

void EnvelopeStageParameter::BuildCurveTables()
{
  // x stops just short of 1. At i = 64000 it is 0.5, giving about 0.536 in the rising table and
  // 0.287 in the falling one.
  for (int i = 0; i < kCurveTableSize; ++i)
  {
    const float x = static_cast<float>(i) / static_cast<float>(kCurveTableSize);
    PowTableRising[i] = std::pow(x, 0.9f);
    PowTableFalling[i] = std::pow(1.f - x, 1.8f);
  }
  // A position at or past the stage's end reads index kCurveTableSize, which the loop above does
  // not fill.
  for (int i = kCurveTableSize; i < kCurveTableSize + 2; ++i)
  {
    PowTableRising[i] = 1.f;
    PowTableFalling[i] = 0.f;
  }
}

EnvelopeParameter::EnvelopeParameter()
  : mStages(new WDL_PtrList<EnvelopeStageParameter>)
{
  mStages->Add(new EnvelopeStageParameter(0.f, 1.f, 100));
  mStages->Add(new EnvelopeStageParameter(1.f, 1.f, 13230));
  mStages->Add(new EnvelopeStageParameter(1.f, 0.f, 200));
}

EnvelopeParameter::EnvelopeParameter(const EnvelopeParameter& other)
  : mStages(new WDL_PtrList<EnvelopeStageParameter>)
  , mSustain(other.mSustain)
  , mLoop(other.mLoop)
  , mSustainIndex(other.mSustainIndex)
  , mSampleRate(other.mSampleRate)
  , mRateFactor(other.mRateFactor)
{
  CopyStagesFrom(other);
}

EnvelopeParameter& EnvelopeParameter::operator=(const EnvelopeParameter& other)
{
  if (this != &other)
  {
    // Allocation happens in a separate object, and the old stages are freed when it leaves scope.
    EnvelopeParameter copy(other);
    Swap(copy);
  }
  return *this;
}

EnvelopeParameter& EnvelopeParameter::operator=(EnvelopeParameter&& other) noexcept
{
  Swap(other);
  return *this;
}

EnvelopeParameter::EnvelopeParameter(const SynthPresetEnvelope& envelope, float sampleRate)
  : mStages(new WDL_PtrList<EnvelopeStageParameter>)
  , mSustain(envelope.sustain)
  , mLoop(envelope.loop)
  , mSustainIndex(envelope.sustainIndex)
{
  SetSampleRate(sampleRate);
  // Preset stages are bounded unscaled: a 10 s stage is 220500 samples at any rate.
  const int maxLength = MaxLength(1.f);
  for (const PresetEnvStage& s : envelope.stages)
  {
    const float start = ClampLevel(s.start);
    const float end = ClampLevel(s.end);
    const double samples = s.time * static_cast<double>(mSampleRate) * 0.001;
    // Factor 1 keeps the minimum unscaled too: a falling stage of 1 ms at 44100 Hz is 44 samples
    // and is raised to 200.
    const int length = BoundLength(samples, MinLength(start > end, 1.f), maxLength);
    mStages->Add(new EnvelopeStageParameter(start, end, length));
  }
  if (mStages->GetSize() == 0)
  {
    // Nothing to play: fall back to the default stages.
    EnvelopeParameter fallback;
    // The sample rate set above stays, so the default lengths count samples at that rate.
    CopyStagesFrom(fallback);
    mSustain = fallback.mSustain;
    mLoop = fallback.mLoop;
    mSustainIndex = fallback.mSustainIndex;
  }
  ClampSustainIndex();
}

EnvelopeParameter::~EnvelopeParameter()
{
  // Deleting the list alone would leave the stage objects allocated.
  DeleteStages();
  delete mStages;
}

void EnvelopeParameter::Swap(EnvelopeParameter& other) noexcept
{
  if (this == &other)
    return;
  // The lists trade places first: the longer one keeps its capacity and
  // nothing is appended. Then the shared indexes take back their own stage
  // objects, which trade values instead.
  std::swap(mStages, other.mStages);
  const int shared = std::min(mStages->GetSize(), other.mStages->GetSize());
  for (int i = 0; i < shared; ++i)
  {
    // After the list swap, other.mStages is this envelope's former list. With 3 stages here and 5
    // there, objects 0 to 2 return home with exchanged values and objects 3 and 4 move here.
    EnvelopeStageParameter* mine = other.mStages->Get(i);
    EnvelopeStageParameter* theirs = mStages->Get(i);
    std::swap(*mine, *theirs);
    mStages->Set(i, mine);
    other.mStages->Set(i, theirs);
  }
  std::swap(mSustain, other.mSustain);
  std::swap(mLoop, other.mLoop);
  std::swap(mSustainIndex, other.mSustainIndex);
  std::swap(mSampleRate, other.mSampleRate);
  std::swap(mRateFactor, other.mRateFactor);
}

void EnvelopeParameter::SetSampleRate(float sampleRate)
{
  // Stage lengths are not rescaled, so existing stages keep their sample counts and change in
  // duration. A rate of 88200 gives a factor of 2.
  mSampleRate = sampleRate;
  mRateFactor = sampleRate / 44100.f;
}

void EnvelopeParameter::InitStages(int count)
{
  DeleteStages();
  count = std::clamp(count, 1, kMaxStages);
  for (int i = 0; i < count; ++i)
    mStages->Add(new EnvelopeStageParameter(0.f, 1.f, 100));
}

void EnvelopeParameter::RemoveStage(int index)
{
  const int n = NumStages();
  // Stage 0 has no stage before it to merge into, and at least three stages remain afterwards.
  if (index < 1 || n < 4 || index >= n)
    return;

  EnvelopeStageParameter* r = mStages->Get(index);
  EnvelopeStageParameter* p = mStages->Get(index - 1);
  // The level between the two stages disappears: 0 to 1 followed by 1 to 0.3 becomes 0 to 0.3.
  // This comes before the length is set because IsFalling() below must see the merged direction.
  p->SetLevels(p->mStartLevel, r->mEndLevel);

  const float ms = static_cast<float>(p->mLength) * 1000.f / mSampleRate
                   + static_cast<float>(r->mLength) * 1000.f / mSampleRate;
  const float samples = ms * mSampleRate * 0.001f;
  p->SetLength(BoundLength(samples, MinLength(p->IsFalling(), mRateFactor), MaxLength(mRateFactor)));

  mStages->Delete(index, true);
  // With the sustain at 3, removing stage 2 gives 2; with it at 2, it moves to the merged stage 1.
  if (mSustainIndex >= index)
    --mSustainIndex;
  ClampSustainIndex();
}

bool EnvelopeParameter::SplitStage(int index, float level, float timeMs)
{
  if (index < 0 || index >= NumStages() || NumStages() >= kMaxStages)
    return false;

  level = ClampLevel(level);
  EnvelopeStageParameter* s = mStages->Get(index);
  // Length and end level are read before the stage is overwritten as the first half.
  const float oldMs = static_cast<float>(s->mLength) * 1000.f / mSampleRate;
  const float endLevel = s->mEndLevel;
  // Negative when timeMs is past the stage's end; BoundLength then gives the second half its
  // minimum length.
  const float secondSamples = (oldMs - timeMs) * 0.001f * mSampleRate;
  const int maxLength = MaxLength(mRateFactor);

  s->SetLevels(s->mStartLevel, level);
  // A 441-sample stage at 44100 Hz split at 4 ms gives 176 and 264 samples if both halves rise; a
  // falling first half would be raised to 200.
  s->SetLength(BoundLength(mSampleRate * timeMs * 0.001f, MinLength(level < s->mStartLevel, mRateFactor), maxLength));

  const int secondLength = BoundLength(secondSamples, MinLength(endLevel < level, mRateFactor), maxLength);
  mStages->Insert(index + 1, new EnvelopeStageParameter(level, endLevel, secondLength));

  // Splitting the sustain stage itself leaves the sustain on its first half.
  if (index < mSustainIndex)
    ++mSustainIndex;
  return true;
}

void EnvelopeParameter::SetStageFromTime(int index, float startLevel, float endLevel, float timeMs)
{
  EnvelopeStageParameter* s = mStages->Get(index);
  if (!s)
    return;
  const float start = ClampLevel(startLevel);
  const float end = ClampLevel(endLevel);
  s->SetLevels(start, end);
  const float samples = timeMs * mSampleRate * 0.001f;
  s->SetLength(BoundLength(samples, MinLength(start > end, mRateFactor), MaxLength(mRateFactor)));
  s->mPosition = 0;
}

float EnvelopeParameter::GetStageTimeMs(int index) const
{
  const EnvelopeStageParameter* s = mStages->Get(index);
  return s ? static_cast<float>(s->mLength) * 1000.f / mSampleRate : 0.f;
}

void EnvelopeParameter::ClampSustainIndex()
{
  // The inner max keeps the upper bound at 0 for an empty list, since std::clamp needs ordered
  // bounds.
  mSustainIndex = std::clamp(mSustainIndex, 0, std::max(NumStages() - 1, 0));
}

int EnvelopeParameter::MinLength(bool falling, float factor)
{
  // At factor 2 the minimum is 400 samples for a falling stage and 40 otherwise.
  const float bound = (falling ? kMinFallingLength : kMinRisingLength) * factor;
  return std::max(BoundLength(bound, 1, MaxLength(factor)), 1);
}

int EnvelopeParameter::MaxLength(float factor)
{
  // Factor 1 gives 220500 samples, five seconds at 44.1 kHz; a zero, negative or NaN factor ends
  // up as 1.
  const float bound = kMaxLength * factor;
  // Sample rates far beyond any host's would overflow the conversion.
  if (!(bound >= 1.f))
    return 1;
  return bound >= 1.0e9f ? 1000000000 : static_cast<int>(bound);
}

int EnvelopeParameter::BoundLength(double samples, int minLength, int maxLength)
{
  if (!(samples > 0.0)) // also NaN
    samples = 0.0;
  if (samples > static_cast<double>(maxLength))
    samples = static_cast<double>(maxLength);
  // The minimum is applied last, so it wins if it exceeds the maximum.
  return std::max(static_cast<int>(samples), minLength);
}

float EnvelopeParameter::ClampLevel(double level)
{
  if (!(level > 0.0)) // also NaN
    return 0.f;
  return level > 1.0 ? 1.f : static_cast<float>(level);
}

void EnvelopeParameter::DeleteStages()
{
  mStages->Empty(true);
}

void EnvelopeParameter::CopyStagesFrom(const EnvelopeParameter& other)
{
  // The own stages go first, so other must be a different envelope.
  DeleteStages();
  for (int i = 0; i < other.NumStages(); ++i)
  {
    const EnvelopeStageParameter* s = other.GetStage(i);
    EnvelopeStageParameter* copy = mStages->Add(new EnvelopeStageParameter(*s));
    copy->mPosition = 0;
  }
}
