#pragma once

// A running multistage envelope: plays its own copy of an EnvelopeParameter,
// one sample per FastProcess call, with sustain, loop and release.
//
// The stage being played is cached in a few members when it is entered, so a
// step is a table read and a multiply-add with two comparisons; everything
// else happens at stage changes.

#include <algorithm>
#include <cmath>

#include "WDL_String.h"
#include "model/EnvelopeParameter.h"

enum EEnvState
{
  kEnvIdle = -1,
  kEnvRunning = 0,
  kEnvSustain = 1,
  kEnvRelease = 2
};

template <typename T>
class MultistageEnvelope
{
public:
  /** Stages kept per note: every stage an envelope may have. */
  static constexpr int kMaxStages = EnvelopeParameter::kMaxStages;

  /** The envelope's private copy of the stage list, in storage it owns, so
   *  that a note start copies without allocating. */
  struct StageCopy
  {
    EnvelopeStageParameter mStages[kMaxStages];
    int mNumStages = 0;
    bool mSustain = false;
    bool mLoop = false;
    int mSustainIndex = 0;
    float mSampleRate = 44100.f;
    float mRateFactor = 1.f;
  };

  explicit MultistageEnvelope(const char* name = "", bool skipShortFirstStage = false)
    : mName(name)
    , mSkipShortFirstStage(skipShortFirstStage)
  {
  }

  /** Note start: copies `params` (read-only; the caller holds the model lock)
   *  and plays it from stage 0. `gain` scales the output; `rate` is unused.
   *  A null or empty parameter leaves the envelope idle. Audio-thread safe. */
  void Start(const EnvelopeParameter* params, T gain, T /*rate*/ = T(1))
  {
    mGain = gain;
    mStage = 0;
    mFlatCounter = 0;
    if (!params || params->NumStages() < 1)
    {
      mCopy.mNumStages = 0;
      mParams = nullptr;
      GoIdle();
      return;
    }
    StageCopy& c = mCopy;
    c.mNumStages = std::min(params->NumStages(), kMaxStages);
    c.mSustain = params->mSustain;
    c.mLoop = params->mLoop;
    c.mSustainIndex = params->mSustainIndex;
    c.mSampleRate = params->mSampleRate;
    c.mRateFactor = params->mRateFactor;
    for (int i = 0; i < c.mNumStages; ++i)
    {
      EnvelopeStageParameter& s = c.mStages[i];
      s = *params->GetStage(i);
      s.mPosition = 0;
      if (s.mLength < 1)
        s.mLength = 1;
      if (!(s.mInvLength > 0.f && s.mInvLength <= 1.f))
        s.mInvLength = 1.f / static_cast<float>(s.mLength);
    }
    mParams = &mCopy;
    mState = kEnvRunning;

    int first = 0;
    if (mSkipShortFirstStage && c.mNumStages >= 2 && c.mSampleRate > 0.f &&
        static_cast<float>(c.mStages[0].mLength) * 1000.f / c.mSampleRate < 1.f)
      first = 1;
    mLevel = c.mStages[first].mStartLevel;
    EnterStage(first);
  }

  /** Note-off: from the current level into the stage at the sustain index,
   *  whether or not sustain is on. Idle envelopes stay idle; a sustain index
   *  outside the stage list ends the envelope. */
  void Release()
  {
    if (mState == kEnvIdle)
      return;
    const int index = mCopy.mSustainIndex;
    if (index < 0 || index >= mCopy.mNumStages)
    {
      GoIdle();
      return;
    }
    mState = kEnvRelease;
    EnvelopeStageParameter& s = mCopy.mStages[index];
    s.mStartLevel = static_cast<float>(mLevel);
    s.mLevelSpan = std::fabs(s.mStartLevel - s.mEndLevel);
    s.mPosition = 0;
    const float factor = std::isfinite(mCopy.mRateFactor) ? std::clamp(mCopy.mRateFactor, 0.f, 100.f) : 1.f;
    const int minLength = std::max(1, static_cast<int>((s.mStartLevel > s.mEndLevel ? 200.f : 20.f) * factor));
    const int maxLength = std::max(minLength, static_cast<int>(220500.f * factor));
    const int length = std::clamp(s.mLength, minLength, maxLength);
    if (length != s.mLength)
    {
      s.mLength = length;
      s.mInvLength = 1.f / static_cast<float>(length);
    }
    EnterStage(index);
  }

  /** One sample: the level times the gain. */
  T FastProcess()
  {
    if (mMode == kModeCurve)
    {
      const float level = LevelAt(mPosition);
      // The level test alone can miss: start + (end - start) may round below end.
      if (mPosition < mLength && !Reached(level))
      {
        ++mPosition;
        mLevel = level;
        return level * mGain;
      }
      mLevel = mEnd;
      EndStage();
      return mLevel * mGain;
    }
    if (mMode == kModeFlat)
    {
      mLevel = mEnd;
      if (++mFlatCounter >= mLength)
        EndStage();
      return mLevel * mGain;
    }
    if (mMode == kModeSustain)
    {
      mLevel = mEnd;
      return mLevel * mGain;
    }
    mLevel = 0;
    return 0;
  }

  /** Writes n samples into out[0], out[Stride], ..., exactly as n
   *  FastProcess calls would. A stretch that stays inside one stage runs
   *  without the per-sample mode dispatch. */
  template <int Stride = 1>
  void ProcessBlock(T* out, int n)
  {
    if (n <= 0)
      return;
    if (mMode == kModeCurve)
    {
      const int callsToLengthEnd = std::max(0, mLength - mPosition) + 1;
      const int last = mPosition + n - 1;
      if (n < callsToLengthEnd && !Reached(LevelAt(last)))
      {
        // The curve is monotonic, so no call of the stretch reaches the end level.
        const int first = mPosition;
        for (int i = 0; i < n; ++i)
          out[i * Stride] = LevelAt(first + i) * mGain;
        mLevel = LevelAt(last);
        mPosition += n;
        return;
      }
    }
    else if (mMode == kModeFlat)
    {
      if (n < mLength - mFlatCounter)
      {
        mLevel = mEnd;
        mFlatCounter += n;
        const T v = mLevel * mGain;
        for (int i = 0; i < n; ++i)
          out[i * Stride] = v;
        return;
      }
    }
    else
    {
      mLevel = mMode == kModeSustain ? mEnd : 0;
      const T v = mMode == kModeSustain ? mLevel * mGain : T(0);
      for (int i = 0; i < n; ++i)
        out[i * Stride] = v;
      return;
    }
    for (int i = 0; i < n; ++i)
      out[i * Stride] = FastProcess();
  }

  /** n samples of the envelope as a formula, for owners that compute them
   *  side by side: sample i is (curve[int(min((position + i) x invLength, 1)
   *  x kCurveScale)] x span + base) x gain, which is what ProcessBlock gives
   *  (a stage that holds has invLength and span 0 and its level as base). */
  struct Stretch
  {
    const float* curve;
    int position;
    float invLength, span, base, gain;
  };

  /** When the next n samples stay within one stage: describes them in
   *  `stretch` and advances exactly as ProcessBlock(n) would, returning true.
   *  Otherwise (a stage ends within them) returns false and changes nothing. */
  bool PlanBlock(int n, Stretch& stretch)
  {
    if (n <= 0)
      return false;
    stretch.curve = mCurve;
    stretch.position = 0;
    stretch.invLength = 0.f;
    stretch.span = 0.f;
    if (mMode == kModeCurve)
    {
      const int callsToLengthEnd = std::max(0, mLength - mPosition) + 1;
      const int last = mPosition + n - 1;
      if (!(n < callsToLengthEnd && !Reached(LevelAt(last))))
        return false;
      stretch.position = mPosition;
      stretch.invLength = mInvLength;
      stretch.span = mSpan;
      stretch.base = mBase;
      stretch.gain = static_cast<float>(mGain);
      mLevel = LevelAt(last);
      mPosition += n;
      return true;
    }
    if (mMode == kModeFlat)
    {
      if (!(n < mLength - mFlatCounter))
        return false;
      mLevel = mEnd;
      mFlatCounter += n;
      stretch.base = static_cast<float>(mLevel);
      stretch.gain = static_cast<float>(mGain);
      return true;
    }
    mLevel = mMode == kModeSustain ? mEnd : 0;
    // Idle gives +0 whatever the gain.
    stretch.base = mMode == kModeSustain ? static_cast<float>(mLevel) : 0.f;
    stretch.gain = mMode == kModeSustain ? static_cast<float>(mGain) : 0.f;
    return true;
  }

  /** Advances n samples exactly as n FastProcess calls would, without
   *  computing the levels in between: for owners that use one value per
   *  chunk but must keep the timing of every sample. */
  void Skip(int n)
  {
    // Held and idle stages, the usual case, in a few instructions.
    if (mMode == kModeSustain || mMode == kModeIdle)
    {
      if (n > 0)
        mLevel = mMode == kModeSustain ? mEnd : 0;
      return;
    }
    SkipStages(n);
  }

  EEnvState GetState() const { return static_cast<EEnvState>(mState); }
  bool IsIdle() const { return mState == kEnvIdle; }
  /** Every sample until the next Start is 0: idle, or started with gain 0. */
  bool OutputsZero() const { return mMode == kModeIdle || mGain == T(0); }

  WDL_String mName;
  T mLevel = 0; // before the gain
  T mGain = 1;
  const StageCopy* mParams = nullptr; // the copy being played; null before the first note
  int mState = kEnvIdle;
  int mStage = 0;
  int mFlatCounter = 0; // samples spent in the current flat stage
  bool mSkipShortFirstStage = false;

private:
  // Skip through curve and flat stages.
  void SkipStages(int n)
  {
    while (n > 0)
    {
      if (mMode == kModeCurve)
      {
        // The call made at position mLength ends the stage at the latest.
        const int callsToLengthEnd = std::max(0, mLength - mPosition) + 1;
        const int last = mPosition + n - 1;
        if (n < callsToLengthEnd && !Reached(LevelAt(last)))
        {
          // The curve is monotonic, so no earlier call reached the end level.
          mLevel = LevelAt(last);
          mPosition += n;
          return;
        }
        FastProcess(); // the stage ends within this stretch: step to the end
        --n;
      }
      else if (mMode == kModeFlat)
      {
        const int callsToEnd = std::max(1, mLength - mFlatCounter);
        mLevel = mEnd;
        if (n < callsToEnd)
        {
          mFlatCounter += n;
          return;
        }
        n -= callsToEnd;
        mFlatCounter += callsToEnd;
        EndStage();
      }
      else
      {
        mLevel = mMode == kModeSustain ? mEnd : 0;
        return;
      }
    }
  }

  static constexpr float kCurveScale = static_cast<float>(EnvelopeStageParameter::kCurveTableSize);

  enum Mode
  {
    kModeIdle,
    kModeSustain,
    kModeFlat,
    kModeCurve
  };

  float LevelAt(int position) const
  {
    const float x = std::min(static_cast<float>(position) * mInvLength, 1.f);
    return mCurve[static_cast<int>(x * kCurveScale)] * mSpan + mBase;
  }

  bool Reached(float level) const { return mRising ? level >= mEnd : level <= mEnd; }

  void GoIdle()
  {
    mState = kEnvIdle;
    mMode = kModeIdle;
    mStage = 0;
    mFlatCounter = 0;
  }

  void EnterStage(int index)
  {
    const EnvelopeStageParameter& s = mCopy.mStages[index];
    mStage = index;
    mPosition = 0;
    mFlatCounter = 0;
    mLength = s.mLength;
    mInvLength = s.mInvLength;
    mSpan = s.mLevelSpan;
    mEnd = s.mEndLevel;
    mRising = s.mStartLevel < s.mEndLevel;
    mBase = mRising ? s.mStartLevel : s.mEndLevel;
    mCurve = mRising ? EnvelopeStageParameter::PowTableRising : EnvelopeStageParameter::PowTableFalling;
    mMode = s.mStartLevel == s.mEndLevel ? kModeFlat : kModeCurve;
  }

  void EndStage()
  {
    const StageCopy& c = mCopy;
    if (c.mSustain && mStage == c.mSustainIndex - 1)
    {
      if (c.mLoop)
      {
        // Loop from where the envelope stands, until release.
        EnvelopeStageParameter& first = mCopy.mStages[0];
        first.mStartLevel = mEnd;
        first.mLevelSpan = std::fabs(mEnd - first.mEndLevel);
        EnterStage(0);
      }
      else
      {
        mState = kEnvSustain;
        mMode = kModeSustain; // holds mEnd, this stage's end level
        mFlatCounter = 0;
      }
      return;
    }
    if (mStage + 1 >= c.mNumStages)
      GoIdle();
    else
      EnterStage(mStage + 1);
  }

  // The stage being played (next to the public state above, so that a step
  // touches one cache line).
  Mode mMode = kModeIdle;
  int mPosition = 0;
  int mLength = 1;
  float mInvLength = 1.f;
  float mSpan = 0.f;
  float mBase = 0.f;
  float mEnd = 0.f;
  bool mRising = true;
  const float* mCurve = EnvelopeStageParameter::PowTableRising;
  StageCopy mCopy;
};
