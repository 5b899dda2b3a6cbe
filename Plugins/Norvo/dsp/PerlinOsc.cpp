/*
 * Builds one gradient-noise table for the whole process and steps a phase through it. Init fills
 * the shared permutation, then samples ten lattice cells of Process into the shared mSamples.
 * SetRate and Skip touch only the phase and its increment. Process reads the permutation too, so
 * Init must come first.
 */
#include "dsp/PerlinOsc.h"

#include <cmath>
#include <mutex>

int PerlinOsc::p_[512] = {};
float PerlinOsc::mSamples[kTableSize + 1] = {};
std::atomic<bool> PerlinOsc::mInit{false};

namespace
{
// The permutation of the improved noise of 2002.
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

std::once_flag gBuildOnce;

// Runs from 0 to 1 with zero slope and curvature at both ends, so neighbouring cells join
// smoothly; 0.5 stays 0.5.
double Fade(double t) { return t * t * t * (t * (t * 6.0 - 15.0) + 10.0); }
double Lerp(double t, double a, double b) { return a + t * (b - a); }

// Dot product of the offset with one of twelve cube-edge directions, picked by
// the low four bits of the hash (16 cases, four of them repeated).
double Grad(int hash, double x, double y, double z)
{
  // Bit 0 negates u and bit 1 negates v: h = 14 gives y - x, the same as h = 1.
  const int h = hash & 15;
  const double u = h < 8 ? x : y;
  const double v = h < 4 ? y : (h == 12 || h == 14 ? x : z);
  return ((h & 1) ? -u : u) + ((h & 2) ? -v : v);
}

double Noise(double x, double y, double z)
{
  const int* p = PerlinOsc::p_;
  // The lattice repeats every 256 cells; reducing first keeps the cell index
  // conversion defined for any finite input.
  x = std::fmod(x, 256.0);
  y = std::fmod(y, 256.0);
  z = std::fmod(z, 256.0);
  const double fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
  // Floor and the mask also handle negatives: x = -0.25 lands in cell 255 with fraction 0.75.
  const int X = static_cast<int>(fx) & 255, Y = static_cast<int>(fy) & 255, Z = static_cast<int>(fz) & 255;
  x -= fx;
  y -= fy;
  z -= fz;
  const double u = Fade(x), v = Fade(y), w = Fade(z);
  // A and AA reach at most 255 + 255 = 510, so the + 1 lookups end at 511; this is why p_ holds
  // the permutation twice.
  const int A = p[X] + Y, AA = p[A] + Z, AB = p[A + 1] + Z;
  const int B = p[X + 1] + Y, BA = p[B] + Z, BB = p[B + 1] + Z;
  return Lerp(w,
              Lerp(v, Lerp(u, Grad(p[AA], x, y, z), Grad(p[BA], x - 1, y, z)),
                   Lerp(u, Grad(p[AB], x, y - 1, z), Grad(p[BB], x - 1, y - 1, z))),
              Lerp(v, Lerp(u, Grad(p[AA + 1], x, y, z - 1), Grad(p[BA + 1], x - 1, y, z - 1)),
                   Lerp(u, Grad(p[AB + 1], x, y - 1, z - 1), Grad(p[BB + 1], x - 1, y - 1, z - 1))));
}

void BuildTable()
{
  for (int i = 0; i < 256; ++i)
    PerlinOsc::p_[i] = PerlinOsc::p_[i + 256] = kPermutation[i];
  // Needs p_ filled by the loop above, as Process hashes through it.
  for (int i = 0; i < PerlinOsc::kTableSize; ++i)
    PerlinOsc::mSamples[i] = (PerlinOsc::Process(10.f * i / PerlinOsc::kTableSize, 0.f, 0.f) - 0.5f) * 4.f;
  // The noise is 0 at whole lattice points, so x = 0 and x = 10 agree and the table closes without
  // a jump.
  PerlinOsc::mSamples[PerlinOsc::kTableSize] = PerlinOsc::mSamples[0];
}
} // namespace

void PerlinOsc::Init()
{
  std::call_once(gBuildOnce, BuildTable);
  // Set only after call_once returns, so whoever reads true finds finished tables.
  mInit = true;
}

float PerlinOsc::Process(float x, float y, float z)
{
  // Converting a NaN cell index to int would be undefined; 0.5 is the value of zero noise.
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
    return 0.5f;
  return static_cast<float>((Noise(x, y, z) + 1.0) * 0.5);
}

void PerlinOsc::SetRate(double hz)
{
  // The negated test catches NaN as well as zero and negative rates.
  if (!(hz > 0.0) || !std::isfinite(hz))
  {
    mPhaseInc = 0.f;
    return;
  }
  mPhaseInc = WrapPhase(static_cast<float>(hz * 1024.0 / mSampleFrequency), static_cast<float>(kTableSize));
}

void PerlinOsc::Skip(int n)
{
  // Single steps round like n separate advances; one multiplied step could drift from them.
  for (int i = 0; i < n; ++i)
    AdvancePhase(mPhase, mPhaseInc, static_cast<float>(kTableSize));
}
