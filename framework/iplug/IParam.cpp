/*
 * Turns one parameter definition into conversions between plain values, normalized values and
 * text. The Init variants funnel into the private Init, which repairs bad input, clones the shape
 * and sets the default. From then on Set and SetNormalized store only what Constrain returns, so
 * the atomic value stays finite and in range. Shapes do just the curve; rounding and clamping
 * happen around them in ToNormalized and FromNormalized. Display texts are looked up by value for
 * output and by string for input, with numbers as the fallback both ways.
 */
#include "IParam.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace iplug
{

// Values are shared between the audio and main threads without locks.
static_assert(std::atomic<double>::is_always_lock_free, "parameter values need lock-free atomics");

namespace
{
/** Nearest multiple of step, halves away from zero. A quotient a hair off an exact half (0.35 / 0.1
    is 3.4999...) counts as the half, so values typed in decimal round as written. */
double RoundToStep(double value, double step)
{
  // Steps are counted from zero, not from the parameter's minimum.
  const double q = value / step;
  double r = std::round(q);
  const double whole = std::trunc(q);
  // For 0.35 and 0.1, whole is 3 and the remainder is within 1e-9 of 0.5, so r becomes 4 where
  // round gave 3.
  if (std::fabs(std::fabs(q - whole) - 0.5) < 1e-9) r = whole + (q < 0.0 ? -1.0 : 1.0);
  // Dividing by an exact reciprocal (10, 100, 2) gives the decimal value closest to the multiple.
  const double inv = 1.0 / step;
  const double invRounded = std::round(inv);
  // With step 0.1, 3 / 10 gives 0.3, while 3 * 0.1 gives 0.30000000000000004. The first test also
  // keeps a large step, whose reciprocal rounds to 0, from causing a division by zero.
  if (invRounded >= 1.0 && std::fabs(inv - invRounded) < 1e-9 * invRounded) return r / invRounded;
  return r * step;
}

double LinearToValue(double n, const IParam& p) { return p.GetMin() + n * p.GetRange(); }

double LinearToNormalized(double v, const IParam& p)
{
  const double range = p.GetRange();
  // An empty range (min equal to max) maps to 0 instead of dividing by zero.
  return range > 0.0 ? (v - p.GetMin()) / range : 0.0;
}

bool SameValue(double a, double b)
{
  // The tolerance is absolute up to 1 and relative to b above that, so large values still match
  // after rounding errors.
  return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b));
}
} // namespace

// ---- Shapes ----------------------------------------------------------------------------------

double IParam::ShapeLinear::NormalizedToValue(double value, const IParam& param) const
{
  return LinearToValue(value, param);
}

double IParam::ShapeLinear::ValueToNormalized(double value, const IParam& param) const
{
  return LinearToNormalized(value, param);
}

IParam::ShapePowCurve::ShapePowCurve(double shape)
  : mShape(std::isfinite(shape) && shape > 0.0 ? shape : 1.0)
{
}

IParam::EDisplayType IParam::ShapePowCurve::GetDisplayType() const
{
  // The host gets the nearest named curve, so the tests must run from the extremes inwards: 2.0 is
  // squared, 3.0 cubed, and 0.5 fails the 0.4 test but passes the 0.667 one as a square root.
  if (mShape > 2.5) return kDisplayCubed;
  if (mShape > 1.5) return kDisplaySquared;
  if (mShape < 1.0 / 2.5) return kDisplayCubeRoot;
  if (mShape < 1.0 / 1.5) return kDisplaySquareRoot;
  return kDisplayLinear;
}

double IParam::ShapePowCurve::NormalizedToValue(double value, const IParam& param) const
{
  // The clamp matters because pow of a negative base with a fractional exponent is NaN. With shape
  // 2 and range 0..100, 0.5 gives 25.
  return LinearToValue(std::pow(std::clamp(value, 0.0, 1.0), mShape), param);
}

double IParam::ShapePowCurve::ValueToNormalized(double value, const IParam& param) const
{
  // The inverse exponent undoes NormalizedToValue: 25 of 0..100 is 0.25, and its square root is
  // 0.5 again.
  return std::pow(std::clamp(LinearToNormalized(value, param), 0.0, 1.0), 1.0 / mShape);
}

void IParam::ShapeExp::Init(const IParam& param)
{
  const double lo = param.GetMin();
  const double hi = param.GetMax();
  if (lo > 0.0 && hi > lo)
  {
    // Both logs are computed once here so that conversions need a single exp or log. For
    // 20..20000, mMul is log(1000), about 6.91, and a normalized 0.5 gives about 632.
    mAdd = std::log(lo);
    mMul = std::log(hi / lo);
  }
  else
  {
    mAdd = 0.0;
    mMul = 0.0;
  }
}

double IParam::ShapeExp::NormalizedToValue(double value, const IParam& param) const
{
  // Zero marks the linear fallback, and is also the state before Init has run.
  if (mMul <= 0.0) return LinearToValue(value, param);
  return std::exp(mAdd + value * mMul);
}

double IParam::ShapeExp::ValueToNormalized(double value, const IParam& param) const
{
  if (mMul <= 0.0) return LinearToNormalized(value, param);
  // Raising the value to the minimum keeps the argument of log positive; anything lower maps to 0.
  return (std::log(std::max(value, param.GetMin())) - mAdd) / mMul;
}

// ---- Definition --------------------------------------------------------------------------------

IParam::IParam() : mShape(std::make_unique<ShapeLinear>()) {}

IParam::~IParam() = default;

// The order matters: the range, step and flags must be stored before the shape's Init and
// Constrain read them back through this object.
void IParam::Init(EParamType type, const char* name, double defaultValue, double minVal, double maxVal,
                  double step, const char* label, int flags, const char* group, const Shape& shape,
                  EParamUnit unit)
{
  // One bad bound discards both, since the remaining one may not form a sensible range.
  if (!std::isfinite(minVal) || !std::isfinite(maxVal))
  {
    minVal = 0.0;
    maxVal = 1.0;
  }
  if (maxVal < minVal) std::swap(minVal, maxVal);
  if (!std::isfinite(step) || step <= 0.0) step = type == kTypeDouble ? 0.001 : 1.0;

  mType = type;
  mUnit = unit;
  mName = name ? name : "";
  mLabel = label ? label : "";
  mGroup = group ? group : "";
  mMin = minVal;
  mMax = maxVal;
  mStep = step;
  mFlags = flags;
  // Constrain looks at this flag and not at the type, so bool, int and enum parameters round only
  // because it is forced here.
  if (type != kTypeDouble) mFlags |= kFlagStepped;
  // Texts belong to the old definition, so callers must add theirs after Init.
  mDisplayTexts.clear();

  mDisplayPrecision = 0;
  // Finds the fewest decimals that write the step exactly, up to 6: a step of 0.25 scales to 0.25,
  // 2.5, then 25, giving 2.
  if (type == kTypeDouble)
    while (mDisplayPrecision < 6)
    {
      const double scaled = step * std::pow(10.0, mDisplayPrecision);
      // The tolerance absorbs floating-point error in the scaled step.
      if (std::fabs(scaled - std::round(scaled)) < 1e-6 * std::max(1.0, scaled)) break;
      ++mDisplayPrecision;
    }

  mShape.reset(shape.Clone());
  // Conversions use mShape without a check, so a Clone that returns null must be replaced here.
  if (!mShape) mShape = std::make_unique<ShapeLinear>();
  mShape->Init(*this);

  // The default goes through the same rounding and clamping as later values, so SetToDefault
  // reproduces it.
  mDefault = std::isfinite(defaultValue) ? Constrain(defaultValue) : mMin;
  mValue.store(mDefault, std::memory_order_relaxed);
}

void IParam::InitBool(const char* name, bool defaultValue, const char* label, int flags, const char* group,
                      const char* offText, const char* onText)
{
  Init(kTypeBool, name, defaultValue ? 1.0 : 0.0, 0.0, 1.0, 1.0, label, flags, group, ShapeLinear(),
       kUnitCustom);
  if (offText) SetDisplayText(0.0, offText);
  if (onText) SetDisplayText(1.0, onText);
}

void IParam::InitEnum(const char* name, int defaultValue, int nEnums, const char* label, int flags,
                      const char* group, const char* listItems, ...)
{
  // At least one item keeps the maximum from falling below 0.
  nEnums = std::max(nEnums, 1);
  Init(kTypeEnum, name, defaultValue, 0.0, nEnums - 1, 1.0, label, flags, group, ShapeLinear(), kUnitCustom);
  if (!listItems) return;
  SetDisplayText(0.0, listItems);
  va_list args;
  va_start(args, listItems);
  // Reads up to nEnums - 1 further arguments. A shorter list must end with a null pointer, because
  // va_arg past the last argument is undefined.
  for (int i = 1; i < nEnums; ++i)
  {
    const char* text = va_arg(args, const char*);
    if (!text) break; // a list may end early with a null
    SetDisplayText(i, text);
  }
  va_end(args);
}

void IParam::InitEnum(const char* name, int defaultValue, const std::initializer_list<const char*>& items,
                      int flags, const char* group)
{
  const int n = std::max(static_cast<int>(items.size()), 1);
  Init(kTypeEnum, name, defaultValue, 0.0, n - 1, 1.0, "", flags, group, ShapeLinear(), kUnitCustom);
  int i = 0;
  for (const char* text : items)
  {
    // A null item gets no text but still takes up its value, so later items keep their positions.
    if (text) SetDisplayText(i, text);
    ++i;
  }
}

void IParam::InitInt(const char* name, int defaultValue, int minVal, int maxVal, const char* label, int flags,
                     const char* group)
{
  Init(kTypeInt, name, defaultValue, minVal, maxVal, 1.0, label, flags, group, ShapeLinear(), kUnitCustom);
}

void IParam::InitDouble(const char* name, double defaultValue, double minVal, double maxVal, double step,
                        const char* label, int flags, const char* group, const Shape& shape, EParamUnit unit)
{
  Init(kTypeDouble, name, defaultValue, minVal, maxVal, step, label, flags, group, shape, unit);
}

void IParam::InitFrequency(const char* name, double defaultValue, double minVal, double maxVal, double step,
                           int flags, const char* group)
{
  // A minimum of 0 or less makes ShapeExp fall back to a linear mapping.
  InitDouble(name, defaultValue, minVal, maxVal, step, "Hz", flags, group, ShapeExp(), kUnitFrequency);
}

void IParam::InitGain(const char* name, double defaultValue, double minVal, double maxVal, double step,
                      int flags, const char* group)
{
  // Values stay in decibels; nothing here converts them to an amplitude factor.
  InitDouble(name, defaultValue, minVal, maxVal, step, "dB", flags, group, ShapeLinear(), kUnitDB);
}

void IParam::InitMilliseconds(const char* name, double defaultValue, double minVal, double maxVal, int flags,
                              const char* group)
{
  InitDouble(name, defaultValue, minVal, maxVal, 1.0, "ms", flags, group, ShapeLinear(), kUnitMilliseconds);
}

void IParam::InitPercentage(const char* name, double defaultValue, double minVal, double maxVal, int flags,
                            const char* group)
{
  InitDouble(name, defaultValue, minVal, maxVal, 1.0, "%", flags, group, ShapeLinear(), kUnitPercentage);
}

void IParam::InitSeconds(const char* name, double defaultValue, double minVal, double maxVal, double step,
                         int flags, const char* group)
{
  InitDouble(name, defaultValue, minVal, maxVal, step, "Seconds", flags, group, ShapeLinear(), kUnitSeconds);
}

// ---- Value ---------------------------------------------------------------------------------------

void IParam::Set(double value)
{
  // Without this test Constrain would turn NaN into the minimum and the parameter would jump.
  if (!std::isfinite(value)) return;
  mValue.store(Constrain(value), std::memory_order_relaxed);
}

void IParam::SetNormalized(double normalized)
{
  // Tested before the conversion, which would turn a non-finite input into 0 and so pass the check
  // in Set.
  if (!std::isfinite(normalized)) return;
  Set(FromNormalized(normalized));
}

double IParam::Constrain(double value) const
{
  if (!std::isfinite(value)) return mMin;
  if (GetStepped()) value = RoundToStep(value, mStep);
  // Clamping comes last because rounding can leave the range: with step 0.5 and maximum 1.25, 1.25
  // rounds to 1.5 and returns to 1.25. Range ends may therefore lie off the step grid.
  return std::clamp(value, mMin, mMax);
}

double IParam::ConstrainNormalized(double normalized)
{
  // clamp would pass NaN through.
  if (!std::isfinite(normalized)) return 0.0;
  return std::clamp(normalized, 0.0, 1.0);
}

double IParam::ToNormalized(double value) const
{
  // The outer clamp removes small overshoots from the shape's arithmetic.
  return ConstrainNormalized(mShape->ValueToNormalized(Constrain(value), *this));
}

double IParam::FromNormalized(double normalized) const
{
  // Stepped parameters snap here: with four enum items, 0.5 maps to 1.5 and rounds to 2, whose
  // normalized form is about 0.667.
  return Constrain(mShape->NormalizedToValue(ConstrainNormalized(normalized), *this));
}

int IParam::GetNumSteps() const
{
  if (!GetStepped()) return 0;
  // Counts intervals, not positions, so four enum items give 3. Rounding is needed because 0.3 /
  // 0.1 falls just below 3.
  return static_cast<int>(std::lround(GetRange() / mStep));
}

// ---- Display texts ---------------------------------------------------------------------------

void IParam::SetDisplayText(double value, const char* text)
{
  // The value is stored as given, but lookups compare constrained values, so a stepped parameter
  // needs a text on a value it can take.
  if (!text || !std::isfinite(value)) return;
  for (DisplayText& t : mDisplayTexts)
    if (SameValue(t.mValue, value))
    {
      // Replacing in place keeps the index of the entry.
      t.mText = text;
      return;
    }
  mDisplayTexts.push_back({value, text});
}

const char* IParam::GetDisplayText(double value) const
{
  if (mDisplayTexts.empty() || !std::isfinite(value)) return nullptr;
  // The returned pointer refers to the stored string and holds only until the texts change.
  const double v = Constrain(value);
  for (const DisplayText& t : mDisplayTexts)
    if (SameValue(t.mValue, v)) return t.mText.c_str();
  return nullptr;
}

const char* IParam::GetDisplayTextAtIdx(int idx, double* pValue) const
{
  if (idx < 0 || idx >= NDisplayTexts()) return nullptr;
  if (pValue) *pValue = mDisplayTexts[idx].mValue;
  return mDisplayTexts[idx].mText.c_str();
}

bool IParam::MapDisplayText(const char* text, double* pValue) const
{
  if (!text) return false;
  // If two values share a text, the one added first wins.
  for (const DisplayText& t : mDisplayTexts)
    if (t.mText == text)
    {
      if (pValue) *pValue = t.mValue;
      return true;
    }
  return false;
}

void IParam::GetDisplay(WDL_String& display, bool withDisplayText) const
{
  GetDisplay(Value(), false, display, withDisplayText);
}

void IParam::GetDisplay(double value, bool normalized, WDL_String& display, bool withDisplayText) const
{
  // Shows the value as the parameter would store it, after rounding and clamping.
  const double v = normalized ? FromNormalized(value) : Constrain(value);
  if (withDisplayText)
    if (const char* text = GetDisplayText(v))
    {
      display.Set(text);
      return;
    }

  // Only numbers are negated; the text lookup above used the real value.
  double shown = GetNegateDisplay() ? -v : v;
  const char* sign = "";
  if (mType == kTypeDouble)
  {
    // Keep tiny values from showing as "-0.00".
    if (std::fabs(shown) < 0.5 * std::pow(10.0, -mDisplayPrecision)) shown = 0.0;
    // Tested after negation and zeroing, so the plus follows the number shown and zero has none.
    if (GetSignDisplay() && shown > 0.0) sign = "+";
    // Room for the longest fixed double: 309 integer digits, a sign, a point and 6 decimals. One
    // byte is held back because to_chars writes no terminator.
    char digits[400];
    const auto res = std::to_chars(digits, digits + sizeof(digits) - 1, shown, std::chars_format::fixed,
                                   mDisplayPrecision);
    *res.ptr = '\0';
    display.Set(sign);
    display.Append(digits);
  }
  else
  {
    const long n = std::lround(shown);
    if (GetSignDisplay() && n > 0) sign = "+";
    display.SetFormatted(64, "%s%ld", sign, n);
  }
}

void IParam::GetDisplayWithLabel(WDL_String& display, bool withDisplayText) const
{
  GetDisplay(display, withDisplayText);
  if (mLabel.empty()) return;
  if (withDisplayText && GetDisplayText(Value())) return;
  display.Append(" ");
  display.Append(mLabel.c_str());
}

double IParam::StringToValue(const char* text) const
{
  double mapped = 0.0;
  // Texts come first, so an item named "2" means its own value and not the number 2.
  if (MapDisplayText(text, &mapped)) return mapped;
  if (!text) return Value();
  // Locale-independent: a host's numeric locale must not change what "0.5" means.
  while (*text == ' ' || *text == '\t') ++text;
  // from_chars rejects a leading plus, which GetDisplay writes for kFlagSignDisplay.
  if (*text == '+') ++text;
  double v = 0.0;
  // Parsing stops at the first character that can't belong to the number, so "440 Hz" gives 440.
  const auto [end, ec] = std::from_chars(text, text + std::strlen(text), v);
  // Also catches "inf", "nan" and numbers too large for a double.
  if (ec != std::errc() || end == text || !std::isfinite(v)) return Value();
  // Undoes the negation in GetDisplay: a value of 3 shows as -3, and typing -3 gives 3 back.
  if (GetNegateDisplay()) v = -v;
  return Constrain(v);
}

} // namespace iplug
