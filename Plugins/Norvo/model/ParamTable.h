#pragma once

// The definition of every parameter: name, group, kind, range, default, step,
// unit label, shape, flags and display texts. Norvo::InitParameter defines the
// framework's parameters from it; the engine's setter converts values given in
// these units (ParamUnits.h); tests take ranges and defaults from here.

#include <span>
#include <string>

#include "model/Params.h"

enum class EParamKind
{
  kEnum,        // 0..n-1, one display text per value
  kBool,        // 0/1, "Off" and "On"
  kInt,         // stepped by 1
  kDouble,      // explicit step, the framework's custom unit
  kFrequency,   // label "Hz", the framework's exponential shape
  kGain,        // label "dB", linear
  kMilliseconds // label "ms", step 1, linear
};

enum class EParamShape
{
  kLinear,
  kPowCurve,       // the framework's power curve, exponent mShapePower
  kBipolarPowCurve // the program's own ShapePowCurve, exponent mShapePower
};

struct ParamDef
{
  int mIndex = 0;
  std::string mName;
  const char* mGroup = "";
  EParamKind mKind = EParamKind::kDouble;
  double mMin = 0.;
  double mMax = 0.;
  double mDefault = 0.;
  double mStep = 1.;
  const char* mLabel = "";
  EParamShape mShape = EParamShape::kLinear;
  double mShapePower = 1.;
  int mFlags = 0; // IParam flags: cannot automate, stepped
  std::span<const char* const> mTexts; // display texts of values 0, 1, ... (enumerated)
  bool mDryWetTexts = false;           // "100/0" at 0 .. "0/100" at 100, one per integer value
};

/** The definition of parameter idx, 0..kNumParams-1. */
const ParamDef& GetParamDef(int idx);

/** The order in which the parameters are defined: by index, except that the
 *  delay's tempo-synced time comes before its free time. */
std::span<const int> ParamDefinitionOrder();

/** The display text of a dry/wet value v (0..100): "100/0" at 0. */
std::string DryWetText(int v);
