#pragma once

// One-pole smoothing of NC parameter channels per sample:
//   y = x * (1 - c) + y * c,  c = exp(-2 pi / 240)
// The coefficient is fixed (about 5 ms at 48 kHz) and does not follow the
// sample rate. Results below the smallest normal value are flushed to 0 so the
// decay towards a zero target never runs in denormals.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace iplug
{

template <typename T, int NC = 1>
class LogParamSmooth
{
public:
  static constexpr double kCoefficient = 0.9741597847140443; // exp(-2 pi / 240)

  explicit LogParamSmooth(T initialValue = T(0))
  {
    for (int c = 0; c < NC; ++c)
      mState[c] = initialValue;
  }

  // Smooths the targets inputs[0..NC) into outputs[c][channelOffset + s] for
  // s in [0, nFrames). outputs must hold NC channels.
  void ProcessBlock(const T* inputs, T** outputs, int nFrames, int channelOffset = 0)
  {
    constexpr T b = static_cast<T>(kCoefficient);
    constexpr T a = static_cast<T>(1.0 - kCoefficient);
    for (int c = 0; c < NC; ++c)
    {
      T y = mState[c];
      // A non-finite target would poison the state for good: hold instead.
      const T x = std::isfinite(inputs[c]) ? inputs[c] : y;
      T* out = outputs[c] + channelOffset;
      // A settled channel maps its state onto itself: every sample is that state.
      T next = x * a + y * b;
      if (std::fabs(next) < std::numeric_limits<T>::min())
        next = T(0);
      if (std::memcmp(&next, &y, sizeof(T)) == 0)
      {
        // The samples the last calls wrote there already hold it.
        const bool same = mSettledOut[c] == out;
        const int n = std::max(nFrames, 0);
        const int from = same ? std::min(mSettledCount[c], n) : 0;
        std::fill(out + from, out + n, y);
        mSettledCount[c] = same ? std::max(mSettledCount[c], n) : n;
        mSettledOut[c] = out;
        continue;
      }
      mSettledOut[c] = nullptr;
      for (int s = 0; s < nFrames; ++s)
      {
        y = x * a + y * b;
        if (std::fabs(y) < std::numeric_limits<T>::min())
          y = T(0);
        out[s] = y;
      }
      mState[c] = y;
    }
  }

  // Jumps one channel to a value (no smoothing).
  void SetSmoothedValue(int channel, T value)
  {
    if (channel >= 0 && channel < NC)
    {
      mState[channel] = value;
      mSettledOut[channel] = nullptr;
    }
  }

  // The last ProcessBlock wrote one value, the state, into every sample of
  // the channel. A settled channel's samples are not written again by the
  // next calls while they stay settled into the same buffer: the caller
  // leaves them as they are.
  bool IsSettled(int channel) const { return channel >= 0 && channel < NC && mSettledOut[channel] != nullptr; }

  // The output buffers were replaced or written by someone else: the next
  // call writes every sample again.
  void ForgetOutputs()
  {
    for (T*& out : mSettledOut)
      out = nullptr;
  }

  T GetSmoothedValue(int channel) const { return (channel >= 0 && channel < NC) ? mState[channel] : T(0); }

private:
  T mState[NC];
  T* mSettledOut[NC] = {};  // where the settled state was written
  int mSettledCount[NC] = {}; // samples from there that hold it
};

} // namespace iplug
