#pragma once

// A running multistage envelope: plays its own copy of an EnvelopeParameter,
// one sample per FastProcess call, with sustain, loop and release.

#include <algorithm>
#include <cmath>

#include "EnvelopeParameter.h"
#include "WDL_String.h"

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
  /** Stages kept per note. The editor makes at most 16; longer lists are cut. */
  static constexpr int kMaxStages = 64;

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
    mFlatCounter = 0;
    mStage = 0;
    mGain = gain;
    if (!params || params->NumStages() < 1)
    {
      mCopy.mNumStages = 0;
      mParams = nullptr;
      mState = kEnvIdle;
      mLevel = 0;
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
      {
        s.mLength = 1;
        s.mInvLength = 1.f;
      }
    }
    mParams = &mCopy;
    mState = kEnvRunning;
    mLevel = c.mStages[0].mStartLevel;

    if (mSkipShortFirstStage && c.mNumStages >= 2 && c.mSampleRate > 0.f &&
        static_cast<float>(c.mStages[0].mLength) * 1000.f / c.mSampleRate < 1.f)
    {
      mStage = 1;
      mLevel = c.mStages[1].mStartLevel;
    }
  }

  /** Note-off: from the current level into the stage at the sustain index,
   *  whether or not sustain is on. Idle envelopes stay idle; a sustain index
   *  outside the stage list ends the envelope. */
  void Release()
  {
    if (mState == kEnvIdle)
      return;
    mFlatCounter = 0;
    const int index = mCopy.mSustainIndex;
    if (index < 0 || index >= mCopy.mNumStages)
    {
      mState = kEnvIdle;
      mStage = 0;
      return;
    }
    mState = kEnvRelease;
    mStage = index;
    EnvelopeStageParameter& s = mCopy.mStages[index];
    s.mStartLevel = static_cast<float>(mLevel);
    s.mLevelSpan = std::fabs(s.mStartLevel - s.mEndLevel);
    s.mPosition = 0;
    const float factor = std::isfinite(mCopy.mRateFactor) ? std::clamp(mCopy.mRateFactor, 0.f, 100.f) : 1.f;
    const int minLength =
      std::max(1, static_cast<int>((s.mStartLevel > s.mEndLevel ? 200.f : 20.f) * factor));
    const int maxLength = std::max(minLength, static_cast<int>(220500.f * factor));
    const int length = std::clamp(s.mLength, minLength, maxLength);
    if (length != s.mLength)
    {
      s.mLength = length;
      s.mInvLength = 1.f / static_cast<float>(length);
    }
  }

  /** One sample: the level times the gain. */
  T FastProcess()
  {
    if (mState == kEnvIdle)
    {
      mLevel = 0;
      return 0;
    }
    EnvelopeStageParameter& s = mCopy.mStages[mStage];
    if (mState == kEnvSustain)
    {
      mLevel = s.mEndLevel;
      return mLevel * mGain;
    }

    const float a = s.mStartLevel;
    const float b = s.mEndLevel;
    bool ended;
    if (a == b)
    {
      mLevel = b;
      ended = ++mFlatCounter >= s.mLength;
    }
    else
    {
      const float x = std::min(static_cast<float>(s.mPosition) * s.mInvLength, 1.f);
      const int i = static_cast<int>(x * static_cast<float>(EnvelopeStageParameter::kCurveTableSize));
      const bool rising = a < b;
      const float curve =
        rising ? EnvelopeStageParameter::PowTableRising[i] : EnvelopeStageParameter::PowTableFalling[i];
      const float level = curve * s.mLevelSpan + (rising ? a : b);
      // The level test alone can miss: a + (b - a) may round below b.
      ended = s.mPosition >= s.mLength || (rising ? level >= b : level <= b);
      ++s.mPosition;
      mLevel = ended ? b : level;
    }

    if (ended)
      NextStage(b);
    return mLevel * mGain;
  }

  EEnvState GetState() const { return static_cast<EEnvState>(mState); }
  bool IsIdle() const { return mState == kEnvIdle; }

  WDL_String mName;
  T mLevel = 0; // before the gain
  T mGain = 1;
  const StageCopy* mParams = nullptr; // the copy being played; null before the first note
  int mState = kEnvIdle;
  int mStage = 0;
  int mFlatCounter = 0;
  bool mSkipShortFirstStage = false;

private:
  void NextStage(float endLevel)
  {
    EnvelopeStageParameter& s = mCopy.mStages[mStage];
    s.mPosition = 0;
    mFlatCounter = 0;
    if (mCopy.mSustain && mStage == mCopy.mSustainIndex - 1)
    {
      if (mCopy.mLoop)
      {
        // Loop from where the envelope stands, until release.
        EnvelopeStageParameter& first = mCopy.mStages[0];
        first.mStartLevel = endLevel;
        first.mLevelSpan = std::fabs(endLevel - first.mEndLevel);
        mStage = 0;
      }
      else
      {
        mState = kEnvSustain;
      }
      return;
    }
    if (++mStage >= mCopy.mNumStages)
    {
      mState = kEnvIdle;
      mStage = 0;
    }
  }

  StageCopy mCopy;
};
