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

  struct Band
  {
    float frequency = 1000.f;
    float x1 = 0.f, x2 = 0.f, y1 = 0.f, y2 = 0.f;
    float bandwidthFactor = 1.f; // bandwidth / centre frequency
    int sampleRate = 44100;
    float invSampleRate = 1.f / 44100.f;
    float piDivSampleRate = 3.14159265f / 44100.f;
    float b0 = 0.f, b1 = 0.f, b2 = 0.f, a1 = 0.f, a2 = 0.f;

    /** Butterworth band-pass of centre `frequency` and bandwidth
     *  bandwidthFactor x frequency, unity gain at the centre. */
    void ComputeCoefficients();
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
    float sum = 0.f;
    for (Band& b : mBands)
    {
      // The tiny constant keeps the recursion out of denormals.
      const float y = b.b0 * x + b.b2 * b.x2 - b.a1 * b.y1 - b.a2 * b.y2 + 1e-30f;
      b.x2 = b.x1;
      b.x1 = x;
      b.y2 = b.y1;
      b.y1 = y;
      sum += y;
    }
    return sum;
  }

  Band mBands[kNumBands];
  int mVowel = 0;
  float mShift = 0.f;    // relative frequency shift from the cutoff, -0.5..0.5
  float mShiftMod = 0.f; // from modulation
  float mQ = 10.f;
  float mQMod = 0.f; // from modulation
};
