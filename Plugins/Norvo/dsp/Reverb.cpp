#include "dsp/Reverb.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cfloat>

#include <emmintrin.h>

#include "model/ParamUnits.h"

namespace
{
// Lines of the right channel per block, in the order their values are mixed
// (indices of R1..R16 from 0).
constexpr int kRightBlockLines[4][4] = {{3, 7, 11, 15}, {2, 6, 10, 14}, {1, 5, 9, 13}, {0, 4, 8, 12}};

// Each of the four mixes on a round trip through NetworkChannel doubles the norm of the four
// values, 16 in all. Scaling by 1/16 cancels that, so the loop gain is the factor SetReflection
// computes.
constexpr double kRegenScale = 0.0625;
constexpr double kReflectionRange = 0.7000000000000001;
constexpr double kSizeTerm = 0.8; // the size term at its maximum, at every rate

uint32_t SeedToNoiseState(uint32_t seed)
{
  // A value below 2^32 - 16386, never 0: the noise must not start stuck.
  uint32_t r = seed;
  r ^= r << 13;
  r ^= r >> 17;
  r ^= r << 5;
  // The offset lies between 16386 and 2^31 + 849, so its negation cannot be 0 even when r is 0.
  // Xorshift maps only 0 to 0, so the state stays nonzero from then on.
  const uint32_t offset = 16386u + (r % 0x7FFF0000u);
  return 0u - offset;
}

} // namespace

Reverb::Reverb(uint32_t seed)
{
  mLineCells.reset(new double[2 * static_cast<size_t>(kChannelCells)]());
  mPredelay.reset(new double[2 * static_cast<size_t>(mPredelaySize)]());

  SetSeed(seed);

  mDampL.SetSampleRate(mSampleRate);
  mDampR.SetSampleRate(mSampleRate);
  mDampL.mK = kDampingK;
  mDampR.mK = kDampingK;
  SetHfDamp(0.);
}

void Reverb::SetSeed(uint32_t seed)
{
  static std::atomic<uint32_t> sInstanceCounter{0x2545F491u};
  if (seed == 0)
    seed = sInstanceCounter.fetch_add(0x9E3779B9u) ^ 0xA5A5A5A5u;
  mNoise[0] = SeedToNoiseState(seed);
  mNoise[1] = SeedToNoiseState(seed * 2654435761u + 1u);
}

// For example, 8825 cells, a fraction of 0.5 and a cycleInc of 1 give 4412 steps. The cap at
// predelaySize - 1 keeps NetworkStep's position, which runs from 0 up to and including the length,
// inside the buffer.
int Reverb::PredelayLength(int predelaySize, double predelayFrac, double cycleInc)
{
  const double steps = predelaySize * predelayFrac * cycleInc;
  // Written as a negation so that NaN also gives 0.
  if (!(steps > 0.))
    return 0;
  return std::min(static_cast<int>(std::min(steps, 1e9)), predelaySize - 1);
}

void Reverb::UpdatePredelayLength()
{
  mPredelayLength = PredelayLength(mPredelaySize, mPredelayFrac, mCycleInc);
}

void Reverb::SetSampleRate(double sampleRate)
{
  if (!std::isfinite(sampleRate) || sampleRate < 0.)
    sampleRate = 0.;
  mSampleRate = sampleRate;
  mOverallScale = sampleRate * 2.2675736961451248e-05;
  mPredelaySize = static_cast<int>(std::min(0.2 * sampleRate, 1e8)) + 5;
  mPredelay.reset(new double[2 * static_cast<size_t>(mPredelaySize)]());
  // The write position belongs to the old buffer.
  mPredelayPos = 0;

  double c = mOverallScale > 0. ? kSizeTerm / mOverallScale : 1.;
  c = std::clamp(c, 0.0005, 1.);
  mCycleInc = 1. / static_cast<int>(1. / c);
  UpdatePredelayLength();

  mDampL.SetSampleRate(sampleRate);
  mDampR.SetSampleRate(sampleRate);
  // The cutoff's coefficients depend on the rate.
  SetHfDamp(mDampPercent);
}

void Reverb::SetHfDamp(double percent)
{
  if (!std::isfinite(percent))
    return;
  mDampPercent = percent;
  // Interpolates the logarithm of the cutoff: 50 % gives about 2121 Hz, the geometric mean of
  // 18000 and 250.
  mDampCutoff = std::exp((1. - percent / 100.) * 4.276666119016055 + 5.521460917862246);
  mDampL.SetCutoff(mDampCutoff);
  mDampR.SetCutoff(mDampCutoff);
}

void Reverb::SetReflection(double percent)
{
  if (!std::isfinite(percent))
    return;
  // The clamp keeps the conversion to int in range. 100 % gives r = 0.8 and a loop gain of 1 - 0.2
  // * 0.2 = 0.96; 0 % gives r = 0.1 and 0.19.
  const double r = static_cast<int>(std::clamp(percent, -1e6, 1e6)) / 100.0 * kReflectionRange + 0.1;
  mRegen = (1. - (1. - r) * (1. - r)) * kRegenScale;
}

void Reverb::SetPredelay(double ms)
{
  if (!std::isfinite(ms))
    return;
  mPredelayFrac = static_cast<int>(std::clamp(ms, -1e6, 1e6)) * 0.005;
  UpdatePredelayLength();
}

void Reverb::SetMix(double percent)
{
  if (!std::isfinite(percent))
    return;
  mWet = PercentToUnit(percent);
  mDry = 1. - mWet;
}

void Reverb::DoClearLines()
{
  std::fill(mLineCells.get(), mLineCells.get() + 2 * kChannelCells, 0.);
  // The fed-back mix is the lines' content one step on: kept, it would bring
  // the tail back at about -10 dB within a few hundred milliseconds.
  for (auto& slot : mFeedback)
    slot[0] = slot[1] = 0.;
}

namespace
{
// Line of each channel at [channel][4 x block + slot], in mixing order.
constexpr std::array<std::array<int, Reverb::kNumLines>, 2> kPairLine = [] {
  std::array<std::array<int, Reverb::kNumLines>, 2> lines{};
  for (int b = 0; b < 4; ++b)
    for (int j = 0; j < 4; ++j)
    {
      lines[0][4 * b + j] = 4 * b + j;
      lines[1][4 * b + j] = kRightBlockLines[b][j];
    }
  return lines;
}();

// First cell of each line within its channel's cells, in the same order.
constexpr std::array<std::array<int, Reverb::kNumLines>, 2> kPairOffset = [] {
  std::array<int, Reverb::kNumLines> byLine{};
  int start = 0;
  for (int l = 0; l < Reverb::kNumLines; ++l)
  {
    byLine[l] = start;
    start += Reverb::kLineLength[l] + Reverb::kWindow;
  }
  std::array<std::array<int, Reverb::kNumLines>, 2> offsets{};
  for (int c = 0; c < 2; ++c)
    for (int k = 0; k < Reverb::kNumLines; ++k)
      offsets[c][k] = byLine[kPairLine[c][k]];
  return offsets;
}();

constexpr std::array<std::array<int, Reverb::kNumLines>, 2> kPairLength = [] {
  std::array<std::array<int, Reverb::kNumLines>, 2> lengths{};
  for (int c = 0; c < 2; ++c)
    for (int k = 0; k < Reverb::kNumLines; ++k)
      lengths[c][k] = Reverb::kLineLength[kPairLine[c][k]];
  return lengths;
}();

// All ones in the lanes whose value is finite (|x| <= max; NaN compares false).
inline __m128d FiniteMask(__m128d x)
{
  const __m128d abs = _mm_and_pd(x, _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFFll)));
  return _mm_cmple_pd(abs, _mm_set1_pd(DBL_MAX));
}

inline __m128d FlushNonFinite(__m128d x) { return _mm_and_pd(x, FiniteMask(x)); }

// o_j - (sum - o_j) with sum = ((o0 + o1) + o2) + o3: twice an orthogonal matrix.
inline void Mix(const __m128d o[4], __m128d out[4], __m128d& sum)
{
  sum = _mm_add_pd(_mm_add_pd(_mm_add_pd(o[0], o[1]), o[2]), o[3]);
  for (int j = 0; j < 4; ++j)
    out[j] = _mm_sub_pd(o[j], _mm_sub_pd(sum, o[j]));
}
} // namespace

inline void Reverb::NetworkStep(const double accum[2])
{
  // The lines and the fed-back values are only read here, so clearing them
  // before the step is the same as clearing them before the sample.
  if (mClearRequested.load(std::memory_order_relaxed) && mClearRequested.exchange(false, std::memory_order_acquire))
    DoClearLines();

  // Predelay of both channels. ">" rather than "==": the length may have
  // shrunk below the position.
  double* const pre = mPredelay.get();
  _mm_storeu_pd(pre + 2 * mPredelayPos, _mm_load_pd(accum));
  if (++mPredelayPos > mPredelayLength)
    mPredelayPos = 0;
  const __m128d pd = _mm_loadu_pd(pre + 2 * mPredelayPos);
  const __m128d in = _mm_add_pd(pd, _mm_load_pd(mLastPre));
  _mm_store_pd(mLastPre, pd);

  double* const cellsL = mLineCells.get();
  double* const cellsR = cellsL + kChannelCells;
  if (mStep == kWindow)
  {
    for (int l = 0; l < kNumLines; ++l)
    {
      const int len = kLineLength[l];
      double* const first = cellsL + kPairOffset[0][l];
      std::copy(first + kWindow, first + kWindow + len, first);
    }
    for (int l = 0; l < kNumLines; ++l)
    {
      const int len = kPairLength[1][l];
      double* const first = cellsR + kPairOffset[1][l];
      std::copy(first + kWindow, first + kWindow + len, first);
    }
    mStep = 0;
  }
  double* const readL = cellsL + mStep;
  double* const readR = cellsR + mStep;
  ++mStep;

  const __m128d regen = _mm_set1_pd(mRegen);
  __m128d prev[4], sum;
#pragma GCC unroll 4
  for (int b = 0; b < 4; ++b)
  {
    __m128d o[4], w[4];
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j)
    {
      const int k = 4 * b + j;
      o[j] = _mm_loadh_pd(_mm_load_sd(readL + kPairOffset[0][k]), readR + kPairOffset[1][k]);
    }
    if (b == 0)
    {
      // Block 1: the inputs plus the fed-back mix.
#pragma GCC unroll 4
      for (int j = 0; j < 4; ++j)
        w[j] = _mm_add_pd(_mm_mul_pd(_mm_load_pd(mFeedback[j]), regen), in);
    }
    else
    {
      // Blocks 2-4: the mix of the previous block's outputs.
      Mix(prev, w, sum);
    }
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j)
    {
      const int k = 4 * b + j;
      _mm_store_sd(readL + kPairOffset[0][k] + kPairLength[0][k], w[j]);
      _mm_storeh_pd(readR + kPairOffset[1][k] + kPairLength[1][k], w[j]);
      prev[j] = o[j];
    }
  }
  __m128d fb[4];
  Mix(prev, fb, sum);
  for (int j = 0; j < 4; ++j)
    _mm_store_pd(mFeedback[j], FlushNonFinite(fb[j]));

  _mm_store_pd(mOutPrev2, _mm_load_pd(mOutPrev));
  _mm_store_pd(mOutPrev, _mm_load_pd(mOut));
  _mm_store_pd(mOut, FlushNonFinite(_mm_mul_pd(sum, _mm_set1_pd(0.03125))));
}

void Reverb::Process(const double* inL, const double* inR, double* outL, double* outR)
{
  // Copies let ProcessBlock work in place while the inputs stay const.
  double left = *inL, right = *inR;
  ProcessBlock(&left, &right, 1);
  *outL = left;
  *outR = right;
}

void Reverb::ProcessBlock(double* left, double* right, int nFrames)
{
  if (nFrames <= 0)
    return;

  // The per-sample state lives in registers, {L, R} in the lanes.
  const double cycleInc = mCycleInc;
  const __m128d inc = _mm_set1_pd(cycleInc);
  const __m128d wet = _mm_set1_pd(mWet);
  const __m128d dry = _mm_set1_pd(mDry);
  const __m128d one = _mm_set1_pd(1.);
  const __m128d minusOne = _mm_set1_pd(-1.);
  const __m128d eighth = _mm_set1_pd(0.125);
  const __m128d two = _mm_set1_pd(2.);
  const __m128 floatAbs = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
  const __m128 tiny = _mm_set1_ps(1.18e-23f);
  const __m128d noiseScale = _mm_set1_pd(1.18e-17);
  const __m128i signBit = _mm_set1_epi32(static_cast<int>(0x80000000u));
  const __m128d twoTo31 = _mm_set1_pd(2147483648.);

  double cycle = mCycle;
  __m128d lastIn = _mm_load_pd(mLastIn);
  __m128d accum = _mm_load_pd(mAccum);
  __m128d out = _mm_load_pd(mOut);
  __m128d prev = _mm_load_pd(mOutPrev);
  __m128d prev2 = _mm_load_pd(mOutPrev2);
  __m128i noise = _mm_load_si128(reinterpret_cast<const __m128i*>(mNoise));

  // The damping filters share their arithmetic; each keeps its coefficients.
  const __m128d dampA = _mm_set_pd(mDampR.mA, mDampL.mA);
  const __m128d dampC1 = _mm_set_pd(mDampR.mC1, mDampL.mC1);
  const __m128d dampC2 = _mm_set_pd(mDampR.mC2, mDampL.mC2);
  const __m128d dampC3 = _mm_set_pd(mDampR.mC3, mDampL.mC3);
  __m128d dampPrevIn = _mm_set_pd(mDampR.mPrevInput, mDampL.mPrevInput);
  __m128d dampBand = _mm_set_pd(mDampR.mBand, mDampL.mBand);
  __m128d dampLow = _mm_set_pd(mDampR.mLow, mDampL.mLow);

  for (int i = 0; i < nFrames; ++i)
  {
    __m128d x = _mm_loadh_pd(_mm_load_sd(left + i), right + i);
    x = _mm_and_pd(x, FiniteMask(x));
    // Denormal guard: near-silence is replaced by the noise, judged in float.
    const __m128 xf = _mm_and_ps(_mm_cvtpd_ps(x), floatAbs);
    const __m128 small = _mm_cmplt_ps(xf, tiny);
    if (_mm_movemask_ps(small) & 3) // lanes 2 and 3 hold no sample
    {
      const __m128d replace = _mm_castps_pd(_mm_unpacklo_ps(small, small));
      const __m128d noiseValue =
        _mm_mul_pd(_mm_add_pd(_mm_cvtepi32_pd(_mm_xor_si128(noise, signBit)), twoTo31), noiseScale);
      x = _mm_or_pd(_mm_and_pd(replace, noiseValue), _mm_andnot_pd(replace, x));
    }

    cycle += cycleInc;
    accum = _mm_add_pd(accum, _mm_mul_pd(inc, _mm_add_pd(lastIn, x)));
    lastIn = x;

    if (cycle > 1.)
    {
      cycle = 0.;
      alignas(16) double a[2];
      _mm_store_pd(a, accum);
      NetworkStep(a);
      accum = _mm_setzero_pd();
      out = _mm_load_pd(mOut);
      prev = _mm_load_pd(mOutPrev);
      prev2 = _mm_load_pd(mOutPrev2);
    }

    const __m128d f = _mm_set1_pd(cycle);
    const __m128d g = _mm_set1_pd(1. - cycle);
    const __m128d near = _mm_mul_pd(_mm_add_pd(_mm_mul_pd(prev, g), _mm_mul_pd(out, f)), f);
    const __m128d far = _mm_add_pd(_mm_mul_pd(_mm_add_pd(_mm_mul_pd(prev2, g), _mm_mul_pd(prev, f)), g), prev);
    const __m128d y = _mm_mul_pd(_mm_add_pd(near, far), eighth);

    // Damping low-pass; a lane whose state turned non-finite starts again from 0.
    const __m128d v = _mm_sub_pd(_mm_add_pd(y, dampPrevIn), _mm_mul_pd(two, dampLow));
    const __m128d band = _mm_sub_pd(_mm_add_pd(dampBand, _mm_mul_pd(dampA, v)), _mm_mul_pd(dampC1, dampBand));
    const __m128d low = _mm_add_pd(_mm_add_pd(dampLow, _mm_mul_pd(dampC2, v)), _mm_mul_pd(dampC3, dampBand));
    const __m128d keep = _mm_and_pd(_mm_and_pd(FiniteMask(low), FiniteMask(band)), FiniteMask(y));
    dampPrevIn = _mm_and_pd(y, keep);
    dampBand = _mm_and_pd(band, keep);
    dampLow = _mm_and_pd(low, keep);

    noise = _mm_xor_si128(noise, _mm_slli_epi32(noise, 13));
    noise = _mm_xor_si128(noise, _mm_srli_epi32(noise, 17));
    noise = _mm_xor_si128(noise, _mm_slli_epi32(noise, 5));

    // The filtered value is finite here.
    const __m128d limited = _mm_max_pd(_mm_min_pd(dampLow, one), minusOne);
    const __m128d result = _mm_add_pd(_mm_mul_pd(limited, wet), _mm_mul_pd(x, dry));
    _mm_store_sd(left + i, result);
    _mm_storeh_pd(right + i, result);
  }

  mCycle = cycle;
  _mm_store_pd(mLastIn, lastIn);
  _mm_store_pd(mAccum, accum);
  _mm_store_si128(reinterpret_cast<__m128i*>(mNoise), noise);
  alignas(16) double lanes[2];
  auto storeLanes = [&lanes](__m128d v, double& l, double& r) {
    _mm_store_pd(lanes, v);
    l = lanes[0];
    r = lanes[1];
  };
  storeLanes(dampPrevIn, mDampL.mPrevInput, mDampR.mPrevInput);
  storeLanes(dampBand, mDampL.mBand, mDampR.mBand);
  storeLanes(dampLow, mDampL.mLow, mDampR.mLow);
}
