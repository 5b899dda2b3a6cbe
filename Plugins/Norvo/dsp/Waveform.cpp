/*
 * Computes a preview curve of the four-operator FM sound, one double per display point. The
 * constructor links each oscillator record to its operator's parameters, sets the display step and
 * runs Update, which recomputes the whole curve. Update pins the wave tables, copies gains and
 * routing under the model mutex, then steps the four operators together point by point and scales
 * a non-silent result to a peak of 1. Phases restart at 0 on each call, but modulator inputs carry
 * over through the operator parameters.
 */
#include "dsp/Waveform.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "dsp/PhaseWrap.h"
#include "dsp/WaveTableOsc.h"
#include "model/GlobalParams.h"

namespace
{
constexpr float kTableSize = static_cast<float>(WaveTableSet::kTableSize);

// Routing rows read by the picture: row 4 x source + target.
constexpr int kRowBA = 4, kRowCA = 8, kRowDA = 12, kRowCB = 9, kRowDB = 13, kRowDC = 14, kRowDD = 15;
} // namespace

Waveform::Waveform(GlobalParams* params, int numPoints)
  : mParams(params)
  , mNumPoints(std::max(numPoints, 0))
{
  if (mNumPoints > 0)
    mPoints = std::make_unique<double[]>(static_cast<size_t>(mNumPoints));
  for (int k = 0; k < 4; ++k)
  {
    OpParams& op = mParams->mOp[k];
    mOsc[k].params = &op;
    op.mDisplayPoints = mNumPoints;
    // With ratio 1, offset 0 and 512 points the step is 2 * 8192 / 512 = 32 table samples, so the
    // picture spans two cycles.
    if (mNumPoints > 0)
      op.mDisplayPhaseInc = (2.f * op.mRatio + 0.01f * op.mOffset) * kTableSize / static_cast<float>(mNumPoints);
  }
  Update();
}

Waveform::~Waveform() = default;

void Waveform::Update()
{
  for (OscRecord& r : mOsc)
    r.phase = 0.f;
  if (mNumPoints < 1)
    return;

  // The preview pins the tables it reads, as a rendering block does.
  WaveTablePin pin;
  const WaveTableSet* tables = pin.Get();

  const float* table[4];
  float startPhase[4], step[4], level[4], modInput[4];
  double gain[4];
  double r[16];
  {
    // Routing and gains change together under the model lock.
    std::lock_guard<std::recursive_mutex> lock(mParams->mMutex);
    for (int k = 0; k < 4; ++k)
      gain[k] = mParams->mOpOutput[k].mGain;
    for (int row = 0; row < 16; ++row)
      r[row] = mParams->mFmRouting[row][GlobalParams::kRoutingDepthIdx];
  }
  for (int k = 0; k < 4; ++k)
  {
    const OpParams& op = *mOsc[k].params;
    table[k] = tables ? tables->Table(op.mWaveTableIdx, 0) : nullptr;
    startPhase[k] = op.mPhase;
    step[k] = WrapPhase(op.mDisplayPhaseInc, kTableSize);
    level[k] = op.mLevel;
    modInput[k] = op.mDisplayModInput;
  }
  const double fm = mParams->mFMAmount;
  const double fb = mParams->mFeedback;

  double peak = 0.0;
  for (int i = 0; i < mNumPoints; ++i)
  {
    float o[4];
    for (int k = 0; k < 4; ++k)
    {
      const float x = WrapPhase(modInput[k] + mOsc[k].phase + startPhase[k], kTableSize);
      float v = 0.f;
      if (table[k])
      {
        const int j = static_cast<int>(x);
        // For j = 8191, j + 1 reads the guard sample, so the index needs no second wrap.
        v = table[k][j] + (table[k][j + 1] - table[k][j]) * (x - static_cast<float>(j));
      }
      mOsc[k].phase = WrapPhase(mOsc[k].phase + step[k], kTableSize);
      o[k] = v * level[k];
    }
    // Each operator hears its modulators one point later.
    modInput[0] = static_cast<float>(((o[2] * r[kRowCA] + o[1] * r[kRowBA]) + o[3] * r[kRowDA]) * fm);
    modInput[1] = static_cast<float>((o[3] * r[kRowDB] + o[2] * r[kRowCB]) * fm);
    modInput[2] = static_cast<float>(o[3] * r[kRowDC] * fm);
    modInput[3] = static_cast<float>(o[3] * r[kRowDD] * fb * fm);

    const double y = ((o[0] * gain[0] + o[1] * gain[1]) + o[2] * gain[2]) + o[3] * gain[3];
    mPoints[i] = std::isfinite(y) ? y : 0.0;
    peak = std::max(peak, std::fabs(mPoints[i]));
  }
  // These inputs seed the next Update, so a non-finite one is stored as 0 rather than carried on.
  for (int k = 0; k < 4; ++k)
    mOsc[k].params->mDisplayModInput = std::isfinite(modInput[k]) ? modInput[k] : 0.f;

  // A silent curve stays all zero; dividing by its peak would give NaN.
  if (peak > 0.0)
    for (int i = 0; i < mNumPoints; ++i)
      mPoints[i] /= peak;
}
