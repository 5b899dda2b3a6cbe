#pragma once

// One voice of a 4-operator hardware voice bank, as read from a sysex dump, and
// its conversion into a preset file.

#include <string>

#include <nlohmann/json.hpp>

/** One operator of a hardware voice. Values are copied from the bank as stored. */
struct HardwareOperator
{
  int mAttackRate = 0;   // 0-31
  int mDecay1Rate = 0;   // 0-31
  int mDecay2Rate = 0;   // 0-31, 0 holds the first-decay level
  int mReleaseRate = 0;  // 0-15
  int mDecay1Level = 0;  // 0-15
  int mWaveform = 0;     // 0-7
  int mOutputLevel = 0;  // 0-99
  double mRatio = 0.0;   // 0 when the operator is fixed
  bool mFixed = false;
  double mFixedFrequency = 0.0; // Hz, 0 when not fixed
  int mLevelScaling = 0;        // kept, not converted
  bool mAmpModEnable = false;
  int mEgBiasSens = 0;          // kept, not converted
  int mKeyVelocitySens = 0;     // 0-7
  int mDetune = 0;              // 0-7, 3 = none
};

/** One hardware voice with its four operators, indexed by plug-in operator A-D. */
struct HardwarePreset
{
  static constexpr int kNumOperators = 4;

  /** The voice name as stored: up to ten raw bytes, outer white space removed.
   *  It may hold zero bytes and any other byte; see GetCleanName(). */
  std::string mName;
  int mAlgorithm = 0;      // 0-7
  int mFeedback = 0;       // 0-7
  int mLfoWave = 0;        // 0-3
  int mLfoSpeed = 0;       // 0-99
  int mLfoDelay = 0;       // 0-99
  bool mLfoSync = false;
  int mPitchModDepth = 0;
  int mPitchModSens = 0;   // 0-7
  int mAmpModDepth = 0;    // 0-99
  int mAmpModSens = 0;     // 0-3
  int mTranspose = 0;      // semitones
  int mPitchBendRange = 0; // semitones
  bool mMono = false;
  int mPortamentoTime = 0; // 0-99
  HardwareOperator mOperators[kNumOperators];

  /** The name made safe for a file name and a JSON string: trailing zero bytes
   *  dropped, path separators, ":" and every byte outside printable ASCII
   *  replaced by "_", outer blanks trimmed. May be empty. */
  std::string GetCleanName() const;

  /** "NN name.preset" for the voice numbered `number` (from 1) in its bank. */
  std::string GetPresetFileName(int number) const;

  /** The whole preset file for this voice with `numParams` parameter entries,
   *  as JSON text with an indentation of two blanks. Never throws. */
  std::string GetPresetJson(int numParams) const;

  /** The parameter entry for parameter `index`: "index", "name" and "value";
   *  "index" alone for an index outside the parameter table. */
  nlohmann::ordered_json GetParamJson(int index) const;
};
