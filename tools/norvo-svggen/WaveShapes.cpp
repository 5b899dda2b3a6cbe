#include "WaveShapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/PerlinOsc.h"

namespace norvo::svggen {

namespace {

constexpr int N = kOperatorTableSize;

// sin(2 pi k / N) for k = 0..N-1, so that harmonic sums index it exactly instead of accumulating phase error.
const std::vector<double>& SineTable()
{
  static const std::vector<double> table = [] {
    std::vector<double> t(N);
    for (int k = 0; k < N; ++k) t[k] = std::sin(2.0 * std::numbers::pi * k / N);
    return t;
  }();
  return table;
}

// sum of c(n) sin(2 pi n j / N) over the given harmonics, scaled so that its peak is 0.999.
template <typename Coefficient>
std::vector<double> HarmonicSum(int harmonics, Coefficient c)
{
  const std::vector<double>& sine = SineTable();
  std::vector<double> s(N, 0.0);
  for (int n = 1; n <= std::min(harmonics, N / 2); ++n)
  {
    const double cn = c(n, harmonics);
    if (cn == 0.0) continue;
    for (int j = 0; j < N; ++j) s[j] += cn * sine[(static_cast<long>(n) * j) % N];
  }
  double peak = 0.0;
  for (double v : s) peak = std::max(peak, std::fabs(v));
  if (peak > 0.0)
    for (double& v : s) v *= 0.999 / peak;
  return s;
}

std::vector<double> Tx2()
{
  return HarmonicSum(kOperatorHarmonics, [](int n, int count) {
    switch (n)
    {
      case 1: return 1.0;
      case 3: return count > 2 ? -0.19 : 0.0;
      case 5: return count > 4 ? 0.03 : 0.0;
      case 7: return count > 6 ? -0.01 : 0.0;
      default: return 0.0;
    }
  });
}

std::vector<double> Tx5()
{
  std::vector<double> t(N, 0.0);
  for (int j = 0; j < N / 2; ++j) t[j] = std::sin(4.0 * std::numbers::pi * j / N);
  return t;
}

std::vector<double> Tx6()
{
  const std::vector<double> t2 = Tx2();
  std::vector<double> t(N, 0.0);
  for (int j = 0; j < N / 2; ++j) t[j] = t2[2 * j];
  return t;
}

// The source's first quarter, silence, its second quarter, silence.
std::vector<double> TwoBursts(const std::vector<double>& src)
{
  std::vector<double> t(N, 0.0);
  for (int j = 0; j < N / 4; ++j)
  {
    t[j] = src[j];
    t[j + N / 2] = src[j + N / 4];
  }
  return t;
}

std::vector<double> FirstQuarter(const std::vector<double>& src)
{
  std::vector<double> t(N, 0.0);
  std::copy(src.begin(), src.begin() + N / 4, t.begin());
  return t;
}

std::vector<double> Rectified(std::vector<double> src)
{
  for (double& v : src) v = std::fabs(v);
  return src;
}

} // namespace

std::vector<double> OperatorWave(int family)
{
  const auto odd = [](int n) { return n % 2 == 1; };
  switch (family)
  {
    case 0:
    {
      std::vector<double> t(N);
      for (int j = 0; j < N; ++j) t[j] = std::sin(2.0 * std::numbers::pi * j / N);
      return t;
    }
    case 1: return HarmonicSum(kOperatorHarmonics, [](int n, int) { return 1.0 / n; });
    case 2: return HarmonicSum(kOperatorHarmonics, [&](int n, int) { return odd(n) ? 1.0 / n : 0.0; });
    case 3:
      return HarmonicSum(kOperatorHarmonics, [&](int n, int) {
        return odd(n) ? ((n / 2) % 2 == 0 ? 1.0 : -1.0) / (static_cast<double>(n) * n) : 0.0;
      });
    case 4: return Tx2();
    case 5:
    {
      std::vector<double> t(N, 0.0);
      for (int j = 0; j < N / 2; ++j) t[j] = std::sin(2.0 * std::numbers::pi * j / N);
      return t;
    }
    case 6:
    {
      std::vector<double> t = Tx2();
      std::fill(t.begin() + N / 2, t.end(), 0.0);
      return t;
    }
    case 7: return Tx5();
    case 8: return Tx6();
    case 9: return Rectified(Tx5());
    case 10: return Rectified(Tx6());
    case 11: return TwoBursts(Tx5());
    case 12: return TwoBursts(Tx6());
    case 13: return FirstQuarter(Tx5());
    case 14: return FirstQuarter(Tx6());
    default: return {};
  }
}

std::vector<double> LfoWave(int shape)
{
  constexpr int L = kLfoTableSize;
  std::vector<double> t;
  switch (shape)
  {
    case 0:
      for (int j = 0; j < L; ++j) t.push_back(std::sin(static_cast<float>(j * 2.0 * std::numbers::pi / L)));
      return t;
    case 1:
      for (int j = 0; j < L; ++j) t.push_back(1.0 - 2.0 * j / L);
      return t;
    case 2:
      for (int j = 0; j < L; ++j) t.push_back(j < L / 2 ? 1.0 : -1.0);
      return t;
    case 3:
      for (int j = 0; j < L; ++j)
      {
        if (j < L / 4)
          t.push_back(4.0 * j / L);
        else if (j < L / 2)
          t.push_back(1.0 - 4.0 * (j - L / 4) / L);
        else
          t.push_back(-t[j - L / 2]);
      }
      return t;
    case 4:
      // Random levels look the same whatever the draw; a fixed run keeps the picture reproducible.
      return {0.45, -0.55, 0.9, 0.15, -0.85, 0.6, -0.2, -0.65};
    case 5:
      PerlinOsc::Init();
      return {PerlinOsc::mSamples, PerlinOsc::mSamples + PerlinOsc::kTableSize};
    default: return {};
  }
}

} // namespace norvo::svggen
