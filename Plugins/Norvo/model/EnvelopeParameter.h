#pragma once

#include "WDL_PtrList.h"
#include "model/SynthPreset.h"

/** Selects one of the six envelopes of the sound model. */
enum Envelope : int
{
  kEnvelopeOpA = 0,
  kEnvelopeOpB,
  kEnvelopeOpC,
  kEnvelopeOpD,
  kEnvelopeMod1,
  kEnvelopeMod2,
  kNumEnvelopes
};

/**
 * One stage of a multistage envelope: from a start level to an end level over
 * a length in samples at its envelope's sample rate.
 */
struct EnvelopeStageParameter
{
  EnvelopeStageParameter() = default;
  EnvelopeStageParameter(float startLevel, float endLevel, int length);

  /** Sets the length and its inverse; a length below 1 becomes 1. */
  void SetLength(int length);
  /** Sets both levels and the span between them. */
  void SetLevels(float startLevel, float endLevel);
  bool IsFalling() const { return mStartLevel > mEndLevel; }

  float mStartLevel = 0.f;
  float mEndLevel = 1.f;
  int mLength = 100;
  float mInvLength = 0.01f;
  float mLevelSpan = 1.f;
  int mPosition = 0; // counted by a voice's running copy; 0 in the model

  // Process-wide curve tables read by the running envelopes at
  // int(min(position / length, 1) * kCurveTableSize); two guard entries hold
  // the end value.
  static constexpr int kCurveTableSize = 128000;
  static inline bool mInit = false;
  static inline float PowTableRising[kCurveTableSize + 2] = {};
  static inline float PowTableFalling[kCurveTableSize + 2] = {};

  /** Fills both curve tables. Runs under the instance lock, before any reader. */
  static void BuildCurveTables();
};

/**
 * A multistage envelope as stored in the sound model: an owned list of stages
 * with sustain and loop settings and the sample rate its lengths are for.
 *
 * The model always holds at least one stage per envelope and keeps
 * 0 <= mSustainIndex < NumStages(). Changes to an envelope inside the sound
 * model are made under the model lock (GlobalParams::mMutex).
 */
class EnvelopeParameter
{
public:
  // Stage-length bounds in samples at 44.1 kHz; scaled by mRateFactor where
  // an operation says so.
  static constexpr float kMinRisingLength = 20.f;
  static constexpr float kMinFallingLength = 200.f;
  static constexpr float kMaxLength = 220500.f;
  static constexpr int kMaxStages = kMaxEnvelopeStages;

  /** The default envelope: 0 to 1 in 100 samples, hold at 1, 1 to 0 in 200. */
  EnvelopeParameter();
  /** Deep copy; the copied stages start at position 0. */
  EnvelopeParameter(const EnvelopeParameter& other);
  EnvelopeParameter& operator=(const EnvelopeParameter& other);
  /** Takes other's contents; other receives these, so it stays whole. */
  EnvelopeParameter& operator=(EnvelopeParameter&& other) noexcept;
  /** Builds an envelope from a preset's envelope, with lengths at sampleRate. */
  EnvelopeParameter(const SynthPresetEnvelope& envelope, float sampleRate);
  ~EnvelopeParameter();

  /**
   * Exchanges contents without allocating or freeing anything. The stage
   * objects at the indexes both envelopes have stay where they are and trade
   * their values, so a pointer to stage i of this envelope still names stage i
   * afterwards whenever the new contents have one; only the stages past the
   * shorter list change hands.
   */
  void Swap(EnvelopeParameter& other) noexcept;

  int NumStages() const { return mStages->GetSize(); }
  EnvelopeStageParameter* GetStage(int index) const { return mStages->Get(index); }

  /** Sets the sample rate the lengths are for and the bound factor rate / 44100. */
  void SetSampleRate(float sampleRate);

  /** Replaces all stages by count stages of 0 to 1 in 100 samples (at least one). */
  void InitStages(int count);
  /** Merges stage index (1 or more, with at least four stages) into the stage before it. */
  void RemoveStage(int index);
  /** Splits stage index timeMs after its start at the given level. Refused (false, nothing
      changed) for an index out of range or an envelope that has kMaxStages already. */
  bool SplitStage(int index, float level, float timeMs);

  /**
   * Sets stage index from levels and a time in milliseconds at this envelope's
   * rate, within the scaled bounds. Levels are clamped to 0..1 (NaN gives 0),
   * non-finite or huge times are bounded before conversion to samples.
   */
  void SetStageFromTime(int index, float startLevel, float endLevel, float timeMs);
  /** The stage's length in milliseconds at this envelope's rate. */
  float GetStageTimeMs(int index) const;

  /** Brings mSustainIndex into the stage list. */
  void ClampSustainIndex();

  /** Truncated stage-length bound for a falling or other stage, times factor. */
  static int MinLength(bool falling, float factor);
  static int MaxLength(float factor);
  /** Truncates a length in samples into [minLength, maxLength]; NaN gives minLength. */
  static int BoundLength(double samples, int minLength, int maxLength);
  /** A level clamped to 0..1, NaN giving 0. */
  static float ClampLevel(double level);

  WDL_PtrList<EnvelopeStageParameter>* mStages; // owned, never null
  bool mSustain = true;
  bool mLoop = false;
  int mSustainIndex = 2;
  float mSampleRate = 44100.f;
  float mRateFactor = 1.f;

private:
  void DeleteStages();
  void CopyStagesFrom(const EnvelopeParameter& other);
};
