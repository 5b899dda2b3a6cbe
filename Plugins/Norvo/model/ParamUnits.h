#pragma once

// Conversions from the parameters' own units (ParamTable.h) into the values
// the engine stores. The engine's setter applies them once per change; the
// constants keep the exact values (and float or double type) the sound was
// tuned with, so a change here changes the sound.

#include <cmath>

/** Percent (0..100) to a factor 0..1. */
constexpr double kPercentToUnit = 0.01;
constexpr float kPercentToUnitF = 0.01f;

constexpr double PercentToUnit(double percent) { return percent * kPercentToUnit; }

/** Operator phase: 90 degrees are one cycle of the 8192-sample wave table,
 *  run backwards (-32768 / 360 table samples per degree). */
constexpr float kPhaseTableUnitsPerDegree = -91.02222f;

/** "Velocity > Frequency" at 100 % raises an operator by 24 semitones at full velocity. */
constexpr float kVelToFreqSemitonesPerPercent = 0.24f;

/** Operator level 1..100 spans 75 dB in 99 steps of 1/1.32 dB: 100 is
 *  exactly 1, 1 is -74.25 dB, 0 is silence. */
constexpr float kLevelSteps = 99.f;
constexpr float kLevelStepsPerDb = 1.32f;

inline float OperatorLevelToGain(double levelPercent)
{
  const float l = static_cast<float>(PercentToUnit(levelPercent));
  if (l == 0.f)
    return 0.f;
  return std::pow(10.f, (l * kLevelSteps - kLevelSteps) / kLevelStepsPerDb / 20.f);
}

/** ln(10) / 20 to 13 digits: decibels to a linear gain through exp. */
constexpr double kLn10Over20 = 0.1151292546497;

inline double DecibelsToGain(double db) { return std::exp(db * kLn10Over20); }

/** "Pitch Drift" at 100 % detunes a note by up to half a semitone. */
constexpr float kDriftSemitonesPerPercent = 0.005f;

/** The synthesizer's pitch-bend range is in twelfths of a semitone: a full
 *  wheel bends by range / 12 semitones. */
constexpr int kBendRangeUnitsPerSemitone = 12;

/** The factor the voices apply to their pitch-bend input while MPE is on
 *  (1 while it is off). */
constexpr float kMPEPitchBendScale = 6.f;

/** "Chorus Mod Depth": the units' centre depth runs from 0.1 to 1.0. */
constexpr double kChorusMinDepth = 0.1;
constexpr double kChorusDepthRange = 0.9;

/** Milliseconds to seconds, for lengths in samples. */
constexpr double kMsToSeconds = 0.001;
