#pragma once

// A copy of one of the model's envelopes in storage reserved at construction,
// so that the audio thread can refresh it without allocating. Voices start
// their envelopes from it; when the model lock is busy the previous copy
// stands.

#include <algorithm>

#include "model/EnvelopeParameter.h"

class EnvelopeSnapshot
{
public:
  static constexpr int kMaxStages = EnvelopeParameter::kMaxStages;

  EnvelopeSnapshot()
  {
    // Point the list at our own stages and reserve its capacity once.
    mParam.mStages->Empty(true);
    for (int i = 0; i < kMaxStages; ++i)
      mParam.mStages->Add(&mStorage[i]);
    mParam.mStages->Empty(false);
    mParam.mStages->Add(&mStorage[0]);
    mParam.mSustainIndex = 0;
  }

  ~EnvelopeSnapshot()
  {
    // The stages are ours, not the list's.
    mParam.mStages->Empty(false);
  }

  EnvelopeSnapshot(const EnvelopeSnapshot&) = delete;
  EnvelopeSnapshot& operator=(const EnvelopeSnapshot&) = delete;

  // Copies the envelope; the caller holds the model lock. Never allocates.
  void CopyFrom(const EnvelopeParameter& source)
  {
    const int n = std::clamp(source.NumStages(), 0, kMaxStages);
    mParam.mStages->Empty(false);
    for (int i = 0; i < n; ++i)
    {
      mStorage[i] = *source.GetStage(i);
      mStorage[i].mPosition = 0;
      mParam.mStages->Add(&mStorage[i]);
    }
    mParam.mSustain = source.mSustain;
    mParam.mLoop = source.mLoop;
    mParam.mSustainIndex = source.mSustainIndex;
    mParam.mSampleRate = source.mSampleRate;
    mParam.mRateFactor = source.mRateFactor;
    mValid = n > 0;
  }

  const EnvelopeParameter* Get() const { return mValid ? &mParam : nullptr; }

private:
  EnvelopeStageParameter mStorage[kMaxStages];
  EnvelopeParameter mParam;
  bool mValid = false;
};
