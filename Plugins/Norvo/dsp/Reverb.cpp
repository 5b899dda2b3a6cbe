#include "Reverb.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "ParamUnits.h"

namespace
{
// Lines of the right channel per block, in the order their values are mixed
// (indices of R1..R16 from 0).
constexpr int kRightBlockLines[4][4] = {{3, 7, 11, 15}, {2, 6, 10, 14}, {1, 5, 9, 13}, {0, 4, 8, 12}};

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
  const uint32_t offset = 16386u + (r % 0x7FFF0000u);
  return 0u - offset;
}

inline double FlushNonFinite(double x) { return std::isfinite(x) ? x : 0.; }
} // namespace

Reverb::Reverb(uint32_t seed)
{
  for (int& count : mCounts)
    count = 1;
  mPredelayL.reset(new double[static_cast<size_t>(mPredelaySize)]());
  mPredelayR.reset(new double[static_cast<size_t>(mPredelaySize)]());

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
  mNoiseL = SeedToNoiseState(seed);
  mNoiseR = SeedToNoiseState(seed * 2654435761u + 1u);
}

int Reverb::PredelayLength(int predelaySize, double predelayFrac, double cycleInc)
{
  const double steps = predelaySize * predelayFrac * cycleInc;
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
  mPredelayL.reset(new double[static_cast<size_t>(mPredelaySize)]());
  mPredelayR.reset(new double[static_cast<size_t>(mPredelaySize)]());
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
  mDampCutoff = std::exp((1. - percent / 100.) * 4.276666119016055 + 5.521460917862246);
  mDampL.SetCutoff(mDampCutoff);
  mDampR.SetCutoff(mDampCutoff);
}

void Reverb::SetReflection(double percent)
{
  if (!std::isfinite(percent))
    return;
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
  for (auto& channel : mLineCells)
    std::fill(std::begin(channel), std::end(channel), 0.);
  // The fed-back mix is the lines' content one step on: kept, it would bring
  // the tail back at about -10 dB within a few hundred milliseconds.
  std::fill(std::begin(mFeedback), std::end(mFeedback), 0.);
}

namespace
{
// Offset of each line's first cell within a channel's cells.
constexpr std::array<int, Reverb::kNumLines> kLineOffset = [] {
  std::array<int, Reverb::kNumLines> offsets{};
  int start = 0;
  for (int l = 0; l < Reverb::kNumLines; ++l)
  {
    offsets[l] = start;
    start += Reverb::kLineLength[l] + 1;
  }
  return offsets;
}();
} // namespace

template <int Channel>
inline void Reverb::NetworkChannel(double in)
{
  // Line indices, lengths and cell offsets are constants once unrolled.
  double* const cells = mLineCells[Channel];
  int* const counts = &mCounts[Channel * kNumLines];
  auto step = [cells, counts](int line, double value) {
    int& pos = counts[line];
    double* lineCells = cells + kLineOffset[line];
    lineCells[pos] = value;
    if (++pos > kLineLength[line])
      pos = 0;
    return lineCells[pos];
  };

  double o[4];
  // Block 1: the inputs plus the fed-back mix.
#pragma GCC unroll 4
  for (int j = 0; j < 4; ++j)
  {
    const int line = (Channel == 0) ? j : kRightBlockLines[0][j];
    o[j] = step(line, mFeedback[Channel * 4 + j] * mRegen + in);
  }
  // Blocks 2-4: each line takes its own previous output minus the other three.
#pragma GCC unroll 4
  for (int b = 1; b < 4; ++b)
  {
    const double sum = o[0] + o[1] + o[2] + o[3];
    double mixed[4];
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j)
      mixed[j] = o[j] - (sum - o[j]);
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j)
    {
      const int line = (Channel == 0) ? 4 * b + j : kRightBlockLines[b][j];
      o[j] = step(line, mixed[j]);
    }
  }
  const double sum = o[0] + o[1] + o[2] + o[3];
#pragma GCC unroll 4
  for (int j = 0; j < 4; ++j)
    mFeedback[Channel * 4 + j] = FlushNonFinite(o[j] - (sum - o[j]));

  mOutPrev2[Channel] = mOutPrev[Channel];
  mOutPrev[Channel] = mOut[Channel];
  mOut[Channel] = FlushNonFinite(sum * 0.03125);
  mAccum[Channel] = 0.;
}

void Reverb::NetworkStep()
{
  // Predelay of both channels.
  mPredelayL[mPredelayPos] = mAccum[0];
  mPredelayR[mPredelayPos] = mAccum[1];
  // ">" rather than "==": the length may have shrunk below the position.
  if (++mPredelayPos > mPredelayLength)
    mPredelayPos = 0;
  const double pdL = mPredelayL[mPredelayPos];
  const double pdR = mPredelayR[mPredelayPos];

  const double inL = pdL + mLastPre[0];
  const double inR = pdR + mLastPre[1];
  mLastPre[0] = pdL;
  mLastPre[1] = pdR;

  NetworkChannel<0>(inL);
  NetworkChannel<1>(inR);
}

void Reverb::Process(const double* inL, const double* inR, double* outL, double* outR)
{
  double left = *inL, right = *inR;
  ProcessBlock(&left, &right, 1);
  *outL = left;
  *outR = right;
}

void Reverb::ProcessBlock(double* left, double* right, int nFrames)
{
  // The per-sample state lives in locals: the buffers are doubles too, so the
  // members would be reloaded after every store otherwise.
  const double cycleInc = mCycleInc;
  const double wet = mWet;
  const double dry = mDry;
  double cycle = mCycle;
  double lastIn0 = mLastIn[0], lastIn1 = mLastIn[1];
  double accum0 = mAccum[0], accum1 = mAccum[1];
  double out0 = mOut[0], out1 = mOut[1];
  double prev0 = mOutPrev[0], prev1 = mOutPrev[1];
  double prev20 = mOutPrev2[0], prev21 = mOutPrev2[1];
  uint32_t noiseL = mNoiseL, noiseR = mNoiseR;
  SVFilter dampL = mDampL;
  SVFilter dampR = mDampR;

  for (int i = 0; i < nFrames; ++i)
  {
    if (mClearRequested.load(std::memory_order_relaxed) && mClearRequested.exchange(false, std::memory_order_acquire))
      DoClearLines();

    double x0 = left[i], x1 = right[i];
    if (!std::isfinite(x0))
      x0 = 0.;
    if (std::fabs(static_cast<float>(x0)) < 1.18e-23f)
      x0 = static_cast<double>(noiseL) * 1.18e-17;
    if (!std::isfinite(x1))
      x1 = 0.;
    if (std::fabs(static_cast<float>(x1)) < 1.18e-23f)
      x1 = static_cast<double>(noiseR) * 1.18e-17;

    cycle += cycleInc;
    accum0 += cycleInc * (lastIn0 + x0);
    lastIn0 = x0;
    accum1 += cycleInc * (lastIn1 + x1);
    lastIn1 = x1;

    if (cycle > 1.)
    {
      cycle = 0.;
      mAccum[0] = accum0;
      mAccum[1] = accum1;
      NetworkStep();
      accum0 = accum1 = 0.;
      out0 = mOut[0];
      out1 = mOut[1];
      prev0 = mOutPrev[0];
      prev1 = mOutPrev[1];
      prev20 = mOutPrev2[0];
      prev21 = mOutPrev2[1];
    }

    const double f = cycle;
    const double g = 1. - f;
    double y0 = ((prev0 * g + out0 * f) * f + ((prev20 * g + prev0 * f) * g + prev0)) * 0.125;
    double y1 = ((prev1 * g + out1 * f) * f + ((prev21 * g + prev1 * f) * g + prev1)) * 0.125;
    dampL.Process(&y0);
    dampR.Process(&y1);

    noiseL ^= noiseL << 13;
    noiseL ^= noiseL >> 17;
    noiseL ^= noiseL << 5;
    noiseR ^= noiseR << 13;
    noiseR ^= noiseR >> 17;
    noiseR ^= noiseR << 5;

    y0 = std::clamp(FlushNonFinite(y0), -1., 1.);
    y1 = std::clamp(FlushNonFinite(y1), -1., 1.);
    left[i] = y0 * wet + x0 * dry;
    right[i] = y1 * wet + x1 * dry;
  }

  mCycle = cycle;
  mLastIn[0] = lastIn0;
  mLastIn[1] = lastIn1;
  mAccum[0] = accum0;
  mAccum[1] = accum1;
  mNoiseL = noiseL;
  mNoiseR = noiseR;
  mDampL = dampL;
  mDampR = dampR;
}
