#include "WaveShapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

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

// The noise lattice's permutation, as published with the improved noise of 2002.
constexpr int kPermutation[256] = {
  151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
  8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
  117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
  71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
  55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
  18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
  124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
  28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
  129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
  242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
  181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
  67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

int P(int i) { return kPermutation[i & 255]; }
double Fade(double t) { return t * t * t * (t * (t * 6.0 - 15.0) + 10.0); }
double Lerp(double t, double a, double b) { return a + t * (b - a); }

double Grad(int hash, double x, double y, double z)
{
  const int h = hash & 15;
  const double u = h < 8 ? x : y;
  const double v = h < 4 ? y : (h == 12 || h == 14 ? x : z);
  return ((h & 1) ? -u : u) + ((h & 2) ? -v : v);
}

} // namespace

double ImprovedNoise(double x, double y, double z)
{
  const double fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
  const int X = static_cast<int>(fx) & 255, Y = static_cast<int>(fy) & 255, Z = static_cast<int>(fz) & 255;
  x -= fx;
  y -= fy;
  z -= fz;
  const double u = Fade(x), v = Fade(y), w = Fade(z);
  const int A = P(X) + Y, AA = P(A) + Z, AB = P(A + 1) + Z;
  const int B = P(X + 1) + Y, BA = P(B) + Z, BB = P(B + 1) + Z;
  return Lerp(w,
              Lerp(v, Lerp(u, Grad(P(AA), x, y, z), Grad(P(BA), x - 1, y, z)),
                   Lerp(u, Grad(P(AB), x, y - 1, z), Grad(P(BB), x - 1, y - 1, z))),
              Lerp(v, Lerp(u, Grad(P(AA + 1), x, y, z - 1), Grad(P(BA + 1), x - 1, y, z - 1)),
                   Lerp(u, Grad(P(AB + 1), x, y - 1, z - 1), Grad(P(BB + 1), x - 1, y - 1, z - 1))));
}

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
      for (int i = 0; i < kNoiseTableSize; ++i)
        t.push_back(2.0 * ImprovedNoise(10.0 * i / kNoiseTableSize, 0.0, 0.0));
      return t;
    default: return {};
  }
}

} // namespace norvo::svggen
