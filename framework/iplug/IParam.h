#pragma once

#include <atomic>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "WDL_String.h"

namespace iplug
{

// One parameter: its definition (kind, range, step, shape, texts) and its current value.
// Definitions are made once on the main thread before processing starts; the value is
// atomic and may be read and set from any thread. Values are in the parameter's own units;
// "normalized" means 0..1 through the parameter's shape.
class IParam
{
public:
  enum EParamType { kTypeNone, kTypeBool, kTypeInt, kTypeEnum, kTypeDouble };

  enum EParamUnit
  {
    kUnitPercentage, kUnitSeconds, kUnitMilliseconds, kUnitSamples, kUnitDB, kUnitLinearGain,
    kUnitPan, kUnitPhase, kUnitDegrees, kUnitMeters, kUnitRate, kUnitRatio, kUnitFrequency,
    kUnitOctaves, kUnitCents, kUnitAbsCents, kUnitSemitones, kUnitMIDINote, kUnitMIDICC,
    kUnitCustom
  };

  /** How a host may draw the mapping; kDisplayExp is 2. */
  enum EDisplayType
  {
    kDisplayLinear, kDisplayLog, kDisplayExp, kDisplaySquared, kDisplaySquareRoot, kDisplayCubed,
    kDisplayCubeRoot
  };

  enum EFlags
  {
    kFlagsNone = 0,
    kFlagCannotAutomate = 0x1,
    kFlagStepped = 0x2,
    kFlagNegateDisplay = 0x4,
    kFlagSignDisplay = 0x8,
    kFlagMeta = 0x10
  };

  /** Maps between a value and its normalized form. The parameter keeps its own clone
      (Clone is called once per Init*), then calls Init with the finished definition. */
  struct Shape
  {
    virtual ~Shape() = default;
    /** A new copy, owned by the caller. */
    virtual Shape* Clone() const = 0;
    /** Called once the parameter's range is set. */
    virtual void Init(const IParam& param) { (void)param; }
    virtual EDisplayType GetDisplayType() const = 0;
    virtual double NormalizedToValue(double value, const IParam& param) const = 0;
    virtual double ValueToNormalized(double value, const IParam& param) const = 0;
  };

  /** value = min + n * range. */
  struct ShapeLinear : public Shape
  {
    Shape* Clone() const override { return new ShapeLinear(*this); }
    EDisplayType GetDisplayType() const override { return kDisplayLinear; }
    double NormalizedToValue(double value, const IParam& param) const override;
    double ValueToNormalized(double value, const IParam& param) const override;
  };

  /** value = min + n^shape * range (shape > 0; other shapes act as 1). */
  struct ShapePowCurve : public Shape
  {
    explicit ShapePowCurve(double shape);
    Shape* Clone() const override { return new ShapePowCurve(*this); }
    EDisplayType GetDisplayType() const override;
    double NormalizedToValue(double value, const IParam& param) const override;
    double ValueToNormalized(double value, const IParam& param) const override;
    double mShape;
  };

  /** value = min * (max / min)^n, equal ratios per step of n. Needs 0 < min < max;
      any other range maps linearly. */
  struct ShapeExp : public Shape
  {
    Shape* Clone() const override { return new ShapeExp(*this); }
    void Init(const IParam& param) override;
    EDisplayType GetDisplayType() const override { return kDisplayLog; }
    double NormalizedToValue(double value, const IParam& param) const override;
    double ValueToNormalized(double value, const IParam& param) const override;
    double mMul = 0.0; // log(max / min), 0 for the linear fallback
    double mAdd = 0.0; // log(min)
  };

  IParam();
  IParam(const IParam&) = delete;
  IParam& operator=(const IParam&) = delete;
  ~IParam();

  // Definitions. Each replaces the whole definition and sets the value to the default.
  // Texts are copied.

  /** 0/1, stepped, with display texts offText and onText. */
  void InitBool(const char* name, bool defaultValue, const char* label = "", int flags = 0,
                const char* group = "", const char* offText = "Off", const char* onText = "On");
  /** 0..nEnums-1, stepped; listItems and the following const char* arguments give up to nEnums
      display texts for the values 0, 1, ... (fewer texts leave the rest without one). */
  void InitEnum(const char* name, int defaultValue, int nEnums, const char* label = "", int flags = 0,
                const char* group = "", const char* listItems = nullptr, ...);
  /** 0..items.size()-1, stepped, one display text per item. */
  void InitEnum(const char* name, int defaultValue, const std::initializer_list<const char*>& items,
                int flags = 0, const char* group = "");
  /** Integers min..max, stepped by 1, linear. */
  void InitInt(const char* name, int defaultValue, int minVal, int maxVal, const char* label = "",
               int flags = 0, const char* group = "");
  /** Real min..max; step > 0 sets the display precision (and the rounding when kFlagStepped);
      a range with max < min is swapped, a default outside it is clamped. */
  void InitDouble(const char* name, double defaultValue, double minVal, double maxVal, double step,
                  const char* label = "", int flags = 0, const char* group = "",
                  const Shape& shape = ShapeLinear(), EParamUnit unit = kUnitCustom);
  /** Label "Hz", exponential shape. */
  void InitFrequency(const char* name, double defaultValue = 1000.0, double minVal = 0.1,
                     double maxVal = 10000.0, double step = 0.1, int flags = 0, const char* group = "");
  /** Label "dB", linear. */
  void InitGain(const char* name, double defaultValue = 0.0, double minVal = -70.0, double maxVal = 24.0,
                double step = 0.5, int flags = 0, const char* group = "");
  /** Label "ms", step 1, linear. */
  void InitMilliseconds(const char* name, double defaultValue = 1.0, double minVal = 0.0,
                        double maxVal = 100.0, int flags = 0, const char* group = "");
  /** Label "%", step 1, linear. */
  void InitPercentage(const char* name, double defaultValue = 0.0, double minVal = 0.0,
                      double maxVal = 100.0, int flags = 0, const char* group = "");
  /** Label "Seconds", linear. */
  void InitSeconds(const char* name, double defaultValue = 1.0, double minVal = 0.0, double maxVal = 10.0,
                   double step = 0.1, int flags = 0, const char* group = "");

  // Value (any thread; lock-free).

  /** Stores Constrain(value). A non-finite value is refused: the value stays. */
  void Set(double value);
  /** Stores FromNormalized(normalized); a non-finite input is refused. */
  void SetNormalized(double normalized);
  void SetToDefault() { Set(mDefault); }
  double Value() const { return mValue.load(std::memory_order_relaxed); }
  /** Value() >= 0.5. */
  bool Bool() const { return Value() >= 0.5; }
  /** Value() truncated towards zero. */
  int Int() const { return static_cast<int>(Value()); }
  double GetNormalized() const { return ToNormalized(Value()); }

  // Conversions (pure; any thread).

  /** Stepped parameters round to the nearest multiple of the step (halves away from zero),
      then every value is clamped to min..max. A non-finite value gives min. */
  double Constrain(double value) const;
  /** Clamps to 0..1; non-finite gives 0. */
  static double ConstrainNormalized(double normalized);
  /** Normalized form of Constrain(value), in 0..1. */
  double ToNormalized(double value) const;
  /** Constrain(shape of ConstrainNormalized(normalized)). */
  double FromNormalized(double normalized) const;

  // Definition read-out.

  double GetDefault(bool normalized = false) const { return normalized ? ToNormalized(mDefault) : mDefault; }
  double GetMin() const { return mMin; }
  double GetMax() const { return mMax; }
  double GetRange() const { return mMax - mMin; }
  double GetStep() const { return mStep; }
  /** Rounds to its step: bool, int and enum kinds, and reals with kFlagStepped. */
  bool GetStepped() const { return (mFlags & kFlagStepped) != 0; }
  /** Number of steps across the range for stepped parameters (a host's step count), else 0. */
  int GetNumSteps() const;
  const char* GetName() const { return mName.c_str(); }
  const char* GetLabel() const { return mLabel.c_str(); }
  const char* GetGroup() const { return mGroup.c_str(); }
  int GetFlags() const { return mFlags; }
  bool GetCanAutomate() const { return (mFlags & kFlagCannotAutomate) == 0; }
  bool GetNegateDisplay() const { return (mFlags & kFlagNegateDisplay) != 0; }
  bool GetSignDisplay() const { return (mFlags & kFlagSignDisplay) != 0; }
  bool GetMeta() const { return (mFlags & kFlagMeta) != 0; }
  EParamType Type() const { return mType; }
  EParamUnit Unit() const { return mUnit; }
  EDisplayType DisplayType() const { return mShape ? mShape->GetDisplayType() : kDisplayLinear; }
  /** The parameter's own shape (never null). */
  const Shape* GetShape() const { return mShape.get(); }
  /** Decimals shown for reals (from the step; 0 for the other kinds). */
  int GetDisplayPrecision() const { return mDisplayPrecision; }

  // Display texts: fixed texts shown for exact values (enum items, bool states, mix ratios).

  /** Adds (or replaces) the text shown for value. */
  void SetDisplayText(double value, const char* text);
  int NDisplayTexts() const { return static_cast<int>(mDisplayTexts.size()); }
  /** The text for value (compared after Constrain), or null when it has none. */
  const char* GetDisplayText(double value) const;
  /** Text number idx in the order added (null out of range); its value into pValue. */
  const char* GetDisplayTextAtIdx(int idx, double* pValue = nullptr) const;
  /** Finds text among the display texts (exact match); puts its value into pValue. */
  bool MapDisplayText(const char* text, double* pValue) const;

  /** The current value as text: its display text when withDisplayText and it has one,
      else the number (reals with GetDisplayPrecision() decimals). */
  void GetDisplay(WDL_String& display, bool withDisplayText = true) const;
  /** The same for any value (normalized or in the parameter's units). */
  void GetDisplay(double value, bool normalized, WDL_String& display, bool withDisplayText = true) const;
  /** GetDisplay, then a space and the label when there is one and no display text was used. */
  void GetDisplayWithLabel(WDL_String& display, bool withDisplayText = true) const;
  /** Parses text typed by a user or a host: a display text, else a number (a trailing label
      is ignored). Returns the constrained value, or the current value when text is no number. */
  double StringToValue(const char* text) const;

private:
  void Init(EParamType type, const char* name, double defaultValue, double minVal, double maxVal,
            double step, const char* label, int flags, const char* group, const Shape& shape,
            EParamUnit unit);

  struct DisplayText
  {
    double mValue;
    std::string mText;
  };

  EParamType mType = kTypeNone;
  EParamUnit mUnit = kUnitCustom;
  std::atomic<double> mValue{0.0};
  double mDefault = 0.0;
  double mMin = 0.0;
  double mMax = 1.0;
  double mStep = 1.0;
  int mFlags = 0;
  int mDisplayPrecision = 0;
  std::string mName;
  std::string mLabel;
  std::string mGroup;
  std::unique_ptr<Shape> mShape;
  std::vector<DisplayText> mDisplayTexts;
};

} // namespace iplug
