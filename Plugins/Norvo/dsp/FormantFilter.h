#pragma once

// Four parallel band-passes at the formants of a vowel (A, E, I, O, U), moved
// together by a relative shift and sharpened or widened by Q.

class FormantFilter
{
public:
  static constexpr int kNumBands = 4;
  static constexpr int kNumVowels = 5;
  /** The four formant frequencies (Hz) per vowel A, E, I, O, U. */
  static const float FormantPeakTable[kNumVowels][kNumBands];

  /** One band-pass. Its transfer function is the Butterworth band-pass
   *  b0 (1 - z^-2) / (1 + a1 z^-1 + a2 z^-2) with unity gain at the centre;
   *  it runs as a trapezoidal state-variable filter with the same poles and
   *  gain, which stays stable while the coefficients change from chunk to
   *  chunk (a direct-form recursion at these bandwidths can grow without bound
   *  under fast cutoff modulation). */
  struct Band
  {
    float frequency = 1000.f;
    float bandwidthFactor = 1.f; // bandwidth / centre frequency
    int sampleRate = 44100;
    float invSampleRate = 1.f / 44100.f;
    float piDivSampleRate = 3.14159265f / 44100.f;
    float b0 = 0.f, b1 = 0.f, b2 = 0.f, a1 = 0.f, a2 = 0.f;
    // State-variable form: g = tan(pi f / rate), damping k, output k x band.
    float g = 0.f, k = 0.f, m1 = 0.f, m2 = 0.f, m3 = 0.f;
    float ic1 = 0.f, ic2 = 0.f;

    /** Coefficients for `frequency` and bandwidthFactor x frequency. */
    void ComputeCoefficients();

    float Process(float x)
    {
      const float v3 = x - ic2;
      const float v1 = m1 * ic1 + m2 * v3;
      const float v2 = ic2 + m2 * ic1 + m3 * v3;
      ic1 = 2.f * v1 - ic1;
      ic2 = 2.f * v2 - ic2;
      return k * v1;
    }

    void Reset() { ic1 = ic2 = 0.f; }
  };

  /** Vowel A at Q 10, no shift. */
  FormantFilter();

  /** Rate of all four bands; coefficients follow at the next Update. */
  void SetSampleRate(double sampleRate);
  /** Vowel 0..4 (clamped); applied at the next Update. */
  void SetVowel(int vowel);
  /** Recomputes the bands from vowel, shift and Q with their modulation:
   *  Q = mQ + mQMod (at least 0.1), shift = mShift + mShiftMod within +-0.5. */
  void Update();
  /** Clears the band histories (note start). */
  void Reset();

  /** One sample through the four bands, summed. */
  float Process(float x)
  {
    return ((mBands[0].Process(x) + mBands[1].Process(x)) + mBands[2].Process(x)) + mBands[3].Process(x);
  }

  Band mBands[kNumBands];
  int mVowel = 0;
  float mShift = 0.f;    // relative frequency shift from the cutoff, -0.5..0.5
  float mShiftMod = 0.f; // from modulation
  float mQ = 10.f;
  float mQMod = 0.f; // from modulation
};
