#include <cstdint>
#include <cstring>
#include <mutex>

#include "Norvo.h"

using namespace iplug;

namespace
{
constexpr int kNameFieldSize = 256;
constexpr int kStageRecordSize = 12; // start, end, time as float32

void PutNameField(IByteChunk& chunk, const char* text)
{
  char field[kNameFieldSize] = {};
  std::strncpy(field, text, kNameFieldSize - 1);
  chunk.PutBytes(field, kNameFieldSize);
}

// The stored field need not hold a terminating zero: at most 255 bytes are taken.
int GetNameField(const IByteChunk& chunk, int pos, WDL_String& text)
{
  char field[kNameFieldSize + 1] = {};
  pos = chunk.GetBytes(field, kNameFieldSize, pos);
  field[kNameFieldSize - 1] = '\0';
  if (pos >= 0)
    text.Set(field);
  return pos;
}

void PutEnvelope(IByteChunk& chunk, const EnvelopeParameter& env)
{
  const int32_t sustainIndex = env.mSustainIndex;
  const uint8_t sustain = env.mSustain ? 1 : 0;
  const uint8_t loop = env.mLoop ? 1 : 0;
  const int32_t numStages = env.NumStages();
  chunk.Put(&sustainIndex);
  chunk.Put(&sustain);
  chunk.Put(&loop);
  chunk.Put(&numStages);
  for (int i = 0; i < numStages; ++i)
  {
    const EnvelopeStageParameter* s = env.GetStage(i);
    const float start = s->mStartLevel;
    const float end = s->mEndLevel;
    const float timeMs = env.GetStageTimeMs(i);
    chunk.Put(&start);
    chunk.Put(&end);
    chunk.Put(&timeMs);
  }
}

// Reads one envelope record into env (whose rate is set); -1 when the record
// is cut short or its stage count cannot be right.
int GetEnvelope(const IByteChunk& chunk, int pos, EnvelopeParameter& env)
{
  int32_t sustainIndex = 0;
  uint8_t sustain = 0;
  uint8_t loop = 0;
  int32_t numStages = 0;
  pos = chunk.Get(&sustainIndex, pos);
  pos = chunk.Get(&sustain, pos);
  pos = chunk.Get(&loop, pos);
  pos = chunk.Get(&numStages, pos);
  if (pos < 0)
    return -1;
  if (numStages < 1 || numStages > EnvelopeParameter::kMaxStages || numStages > (chunk.Size() - pos) / kStageRecordSize)
    return -1;

  env.mSustainIndex = sustainIndex;
  env.mSustain = sustain != 0;
  env.mLoop = loop != 0;
  env.InitStages(numStages);
  for (int i = 0; i < numStages; ++i)
  {
    float start = 0.f, end = 0.f, timeMs = 0.f;
    pos = chunk.Get(&start, pos);
    pos = chunk.Get(&end, pos);
    pos = chunk.Get(&timeMs, pos);
    if (pos < 0)
      return -1;
    env.SetStageFromTime(i, start, end, timeMs);
  }
  env.ClampSustainIndex();
  return pos;
}
} // namespace

bool Norvo::SerializeState(IByteChunk& chunk) const
{
  PutNameField(chunk, mPresetName.Get());
  PutNameField(chunk, mPresetCategory.Get());
  const int32_t presetIndex = mPresetIndex;
  chunk.Put(&presetIndex);
  {
    std::lock_guard<std::recursive_mutex> lock(mGlobalParams->mMutex);
    for (int e = 0; e < kNumEnvelopes; ++e)
      PutEnvelope(chunk, *mGlobalParams->GetEnvelope(e));
  }
  return SerializeParams(chunk);
}

int Norvo::UnserializeState(const IByteChunk& chunk, int startPos)
{
  // The restored values are complete per operator: linking would copy A over B-D.
  const bool operatorLink = mOperatorLink.exchange(false);

  WDL_String name, category;
  int32_t presetIndex = 0;
  int pos = GetNameField(chunk, startPos, name);
  pos = GetNameField(chunk, pos, category);
  pos = chunk.Get(&presetIndex, pos);

  // Parse all six envelopes aside; the model takes them only when all are whole.
  const float sampleRate = static_cast<float>(GetSampleRate());
  EnvelopeParameter envelopes[kNumEnvelopes];
  for (EnvelopeParameter& env : envelopes)
  {
    env.SetSampleRate(sampleRate);
    pos = pos < 0 ? -1 : GetEnvelope(chunk, pos, env);
  }

  if (pos >= 0 && !mStateRestored)
  {
    mGlobalParams->SwapEnvelopes(envelopes);

    if (presetIndex >= 0)
    {
      mPresetIndex = presetIndex;
      ModifyCurrentPreset(name.Get());
      mPresetName = name;
      mPresetCategory = category;
      UpdateDisplayPresetName();
    }
    else if (presetIndex < -1 && LoadFirstPreset())
    {
      // The first preset of the tree is current now.
    }
    else
    {
      mPresetIndex = -1;
      mPresetName = name;
      mPresetCategory = category;
      UpdateDisplayPresetName();
    }
    mStateRestored = true;
  }

  pos = UnserializeParams(chunk, pos);
  mOperatorLink.store(operatorLink);
  // After the values, whose sync switches decide which rate knobs show, and on every restore: an
  // open editor also shows the envelopes a first restore brought.
  UpdateAllCustomControls();
  return pos;
}
