#include "dsp/FormantFilter.h"

#include <algorithm>
#include <cmath>

const float FormantFilter::FormantPeakTable[kNumVowels][kNumBands] = {
  {660.f, 1120.f, 2750.f, 3000.f}, // A
  {440.f, 1800.f, 2700.f, 3000.f}, // E
  {270.f, 1850.f, 2900.f, 3350.f}, // I
  {430.f, 820.f, 2700.f, 3000.f},  // O
  {325.f, 700.f, 2700.f, 3800.f},  // U
};

void FormantFilter::Band::ComputeCoefficients()
{
  // A band beyond 0.45 x the rate would turn the design unstable at low rates.
  const float f = std::min(frequency, 0.45f * static_cast<float>(sampleRate));
  const float c = 1.f / std::tan(bandwidthFactor * f * piDivSampleRate);
  const float d = 2.f * std::cos(2.f * f * piDivSampleRate);
  b0 = 1.f / (1.f + c);
  b1 = 0.f;
  b2 = -b0;
  a1 = -b0 * c * d;
  a2 = (c - 1.f) * b0;

  // The same poles and peak gain in state-variable form: g = tan(theta / 2)
  // and k = (1 + g^2) / (g c) reproduce a1 and a2, and k x band gives b0.
  g = std::tan(f * piDivSampleRate);
  k = (1.f + g * g) / (g * c);
  m1 = 1.f / (1.f + g * (g + k));
  m2 = g * m1;
  m3 = g * m2;
}

FormantFilter::FormantFilter()
{
  for (Band& b : mBands)
    b.ComputeCoefficients();
  Update();
}

void FormantFilter::SetSampleRate(double sampleRate)
{
  if (!(sampleRate >= 1.0) || !std::isfinite(sampleRate))
    return;
  for (Band& b : mBands)
  {
    b.sampleRate = static_cast<int>(sampleRate);
    b.invSampleRate = static_cast<float>(1.0 / sampleRate);
    b.piDivSampleRate = static_cast<float>(M_PI / sampleRate);
  }
}

void FormantFilter::SetVowel(int vowel)
{
  mVowel = std::clamp(vowel, 0, kNumVowels - 1);
}

void FormantFilter::Update()
{
  float q = mQ + mQMod;
  if (!(q >= 0.1f))
    q = 0.1f;
  float shift = mShift + mShiftMod;
  shift = std::isfinite(shift) ? std::clamp(shift, -0.5f, 0.5f) : 0.f;
  const float exponent = q > 12.f ? -1.2f : -q * 0.1f;
  const float factor = std::pow(10.f, exponent);
  const float* peaks = FormantPeakTable[std::clamp(mVowel, 0, kNumVowels - 1)];
  for (int i = 0; i < kNumBands; ++i)
  {
    Band& b = mBands[i];
    b.frequency = peaks[i] + peaks[i] * shift;
    b.bandwidthFactor = factor;
    b.ComputeCoefficients();
  }
}

void FormantFilter::Reset()
{
  for (Band& b : mBands)
    b.Reset();
}
