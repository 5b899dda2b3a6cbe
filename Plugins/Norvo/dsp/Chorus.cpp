/*
 * Reads a delay line at a position swept by a triangle and adds the smoothed result to a wet
 * buffer, either for one unit or for two at once. The constructor fixes the line length and the
 * sweep step. ProcessBlock does the work, and process() is a block of one sample. For each sample
 * the triangle sets the delay, two neighbouring cells are read and interpolated, the result is
 * smoothed, and then the input is stored. ProcessPair repeats that arithmetic in two SIMD lanes,
 * so a change to one loop must be made in the other to keep their results equal.
 */
#include "dsp/Chorus.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include <emmintrin.h>

Chorus::Chorus(double rateHz, double startUp, double delayMs, double sampleRate)
  : mSampleRate(sampleRate)
{
  // Written as negated comparisons so that NaN fails too. A zero rate then leads to a zero length,
  // which the processing methods take as having no line.
  if (!(sampleRate > 0.) || !std::isfinite(sampleRate) || !(delayMs > 0.))
    mSampleRate = 0.;
  mMaxDelaySamples = mSampleRate > 0. ? delayMs * mSampleRate * 0.001 : 0.;
  // Twice the whole base delay leaves headroom for the sweep: 7 ms at 44100 Hz is 308.7 samples
  // and gives 616 cells. A base delay below one sample gives 0 and so no line.
  mBufferSize = 2 * static_cast<int>(std::floor(mMaxDelaySamples));
  if (mBufferSize < 2)
    mBufferSize = 0;
  if (mBufferSize > 0)
  {
    mBuffer.reset(new double[static_cast<size_t>(mBufferSize)]());
    mWrite = mBufferSize - 1;
  }
  mLfo = 2. * startUp - 1.;
  // A full triangle cycle covers 4 units, from -1 up to 1 and back. At 0.5 Hz and 44100 Hz the
  // step is 2 / 44100, so a cycle takes 88200 samples.
  mLfoStep = mSampleRate > 0. ? 4. * rateHz / mSampleRate : 0.;
}

double Chorus::process(const double* in)
{
  if (mBufferSize == 0)
    return 0.;
  double wet = 0.;
  ProcessBlock(in, &wet, 1);
  return mOutput;
}

// Adds to wet, so the caller clears it before the first unit. The two arrays must not overlap,
// because wet[n] is written before in[n] is read.
void Chorus::ProcessBlock(const double* in, double* wet, int nFrames)
{
  if (mBufferSize == 0 || nFrames <= 0)
    return;

  // State in locals: the buffers are doubles, so members would be reloaded
  // after every store.
  double* const buffer = mBuffer.get();
  const int size = mBufferSize;
  const double maxDelay = mMaxDelaySamples;
  const double depth = mDepth, center = mCenter, step = mLfoStep;
  // The second tap lies one cell further back than the first, so stopping at size - 2 keeps both
  // inside the line and lets a single addition of size wrap either index.
  const double limit = static_cast<double>(size - 2);
  double lfo = mLfo, direction = mDirection;
  double allpass = mAllpassState, smoother = mSmootherState;
  double delay = mDelaySamples;
  int write = mWrite;

  for (int n = 0; n < nFrames; ++n)
  {
    // The turn is tested before the step, so the triangle may pass 1 or -1 by up to one step
    // before it comes back.
    if (lfo >= 1.)
      direction = -1.;
    else if (lfo <= -1.)
      direction = 1.;
    lfo += direction * step;

    delay = (lfo * depth + center) * maxDelay;
    const double d = std::clamp(delay, 0., limit);
    const int i = static_cast<int>(d);
    const double f = d - i;

    int ia = write - i;
    if (ia < 0)
      ia += size;
    int ib = ia - 1;
    if (ib < 0)
      ib += size;
    const double a = buffer[ia];
    const double b = buffer[ib];

    const double g = 1. - f;
    // The fraction weighs the nearer cell and the previous output alike. With f = 0.25, y = 0.75a
    // + b - 0.75 x the last y, so a steady 1 stays 1.
    double y = a * g + b - g * allpass;
    if (!std::isfinite(y))
      y = 0.;
    // This feeds the next sample, which is why a non-finite y is replaced first: it would
    // otherwise stay in both recursions.
    allpass = y;

    // The two weights add up to 1, so a constant level passes unchanged.
    smoother = (1. - kSmootherCoefficient) * y + kSmootherCoefficient * smoother;
    wet[n] += smoother;

    const double x = in[n];
    buffer[write] = std::isfinite(x) ? x : 0.;
    if (++write >= size)
      write = 0;
  }

  mLfo = lfo;
  mDirection = direction;
  mAllpassState = allpass;
  mSmootherState = smoother;
  mOutput = smoother;
  // Keeps the swept delay before clamping, which may lie outside the range that was read.
  mDelaySamples = delay;
  mWrite = write;
}

void Chorus::ProcessPair(Chorus& first, Chorus& second, const double* in, double* wet, int nFrames)
{
  // The lanes need two real lines. If one is missing, the sequential calls still serve the other,
  // and the missing one adds nothing.
  if (first.mBufferSize == 0 || second.mBufferSize == 0)
  {
    first.ProcessBlock(in, wet, nFrames);
    second.ProcessBlock(in, wet, nFrames);
    return;
  }
  if (nFrames <= 0)
    return;

  // Lane 0 is the first unit, lane 1 the second; every operation is the one
  // of ProcessBlock, in the same order.
  double* const buffer0 = first.mBuffer.get();
  double* const buffer1 = second.mBuffer.get();
  const int size0 = first.mBufferSize, size1 = second.mBufferSize;
  const __m128i size = _mm_set_epi32(0, 0, size1, size0);
  const __m128d maxDelay = _mm_set_pd(second.mMaxDelaySamples, first.mMaxDelaySamples);
  const __m128d depth = _mm_set_pd(second.mDepth, first.mDepth);
  const __m128d center = _mm_set_pd(second.mCenter, first.mCenter);
  const __m128d step = _mm_set_pd(second.mLfoStep, first.mLfoStep);
  const __m128d limit = _mm_set_pd(static_cast<double>(size1 - 2), static_cast<double>(size0 - 2));
  const __m128d one = _mm_set1_pd(1.), minusOne = _mm_set1_pd(-1.), zero = _mm_setzero_pd();
  const __m128d absMask = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFFll));
  // The magnitude test against DBL_MAX is false for infinity and NaN, so masking with it turns
  // those lanes into +0.
  const __m128d largest = _mm_set1_pd(DBL_MAX);
  const __m128d inGain = _mm_set1_pd(1. - kSmootherCoefficient);
  const __m128d keepGain = _mm_set1_pd(kSmootherCoefficient);
  const __m128i oneI = _mm_set1_epi32(1), zeroI = _mm_setzero_si128();

  __m128d lfo = _mm_set_pd(second.mLfo, first.mLfo);
  __m128d direction = _mm_set_pd(second.mDirection, first.mDirection);
  __m128d allpass = _mm_set_pd(second.mAllpassState, first.mAllpassState);
  __m128d smoother = _mm_set_pd(second.mSmootherState, first.mSmootherState);
  __m128d delay = _mm_set_pd(second.mDelaySamples, first.mDelaySamples);
  int write0 = first.mWrite, write1 = second.mWrite;

  for (int n = 0; n < nFrames; ++n)
  {
    const __m128d top = _mm_cmpge_pd(lfo, one);
    const __m128d bottom = _mm_cmple_pd(lfo, minusOne);
    // Each comparison yields a mask of all ones or all zeros, which picks the new direction or
    // keeps the old one without a branch.
    direction = _mm_or_pd(_mm_and_pd(bottom, one), _mm_andnot_pd(bottom, direction));
    direction = _mm_or_pd(_mm_and_pd(top, minusOne), _mm_andnot_pd(top, direction));
    lfo = _mm_add_pd(lfo, _mm_mul_pd(direction, step));

    delay = _mm_mul_pd(_mm_add_pd(_mm_mul_pd(lfo, depth), center), maxDelay);
    // std::clamp(delay, 0, limit) lane by lane, NaN included.
    const __m128d d = _mm_max_pd(zero, _mm_min_pd(limit, delay));
    const __m128i i = _mm_cvttpd_epi32(d);
    const __m128d f = _mm_sub_pd(d, _mm_cvtepi32_pd(i));

    __m128i ia = _mm_sub_epi32(_mm_set_epi32(0, 0, write1, write0), i);
    // Adds size just in the lanes that went negative. The lines may differ in length, so each lane
    // wraps by its own.
    ia = _mm_add_epi32(ia, _mm_and_si128(_mm_cmplt_epi32(ia, zeroI), size));
    __m128i ib = _mm_sub_epi32(ia, oneI);
    ib = _mm_add_epi32(ib, _mm_and_si128(_mm_cmplt_epi32(ib, zeroI), size));
    const int ia0 = _mm_cvtsi128_si32(ia), ia1 = _mm_cvtsi128_si32(_mm_shuffle_epi32(ia, 1));
    const int ib0 = _mm_cvtsi128_si32(ib), ib1 = _mm_cvtsi128_si32(_mm_shuffle_epi32(ib, 1));
    const __m128d a = _mm_loadh_pd(_mm_load_sd(buffer0 + ia0), buffer1 + ia1);
    const __m128d b = _mm_loadh_pd(_mm_load_sd(buffer0 + ib0), buffer1 + ib1);

    const __m128d g = _mm_sub_pd(one, f);
    __m128d y = _mm_sub_pd(_mm_add_pd(_mm_mul_pd(a, g), b), _mm_mul_pd(g, allpass));
    y = _mm_and_pd(y, _mm_cmple_pd(_mm_and_pd(y, absMask), largest));
    allpass = y;

    smoother = _mm_add_pd(_mm_mul_pd(inGain, y), _mm_mul_pd(keepGain, smoother));
    // The first unit is added before the second. Summing the two first could round differently
    // from two ProcessBlock calls.
    wet[n] = (wet[n] + _mm_cvtsd_f64(smoother)) + _mm_cvtsd_f64(_mm_unpackhi_pd(smoother, smoother));

    const double x = in[n];
    const double stored = std::isfinite(x) ? x : 0.;
    buffer0[write0] = stored;
    buffer1[write1] = stored;
    if (++write0 >= size0)
      write0 = 0;
    if (++write1 >= size1)
      write1 = 0;
  }

  alignas(16) double lanes[2];
  auto unpack = [&lanes](__m128d v, double& a, double& b) {
    _mm_store_pd(lanes, v);
    a = lanes[0];
    b = lanes[1];
  };
  unpack(lfo, first.mLfo, second.mLfo);
  unpack(direction, first.mDirection, second.mDirection);
  unpack(allpass, first.mAllpassState, second.mAllpassState);
  unpack(smoother, first.mSmootherState, second.mSmootherState);
  unpack(delay, first.mDelaySamples, second.mDelaySamples);
  first.mOutput = first.mSmootherState;
  second.mOutput = second.mSmootherState;
  first.mWrite = write0;
  second.mWrite = write1;
}
