#pragma once

#include <cstdint>
#include <random>

/** The random sources of the random patch. */
class PatchRandom
{
public:
  static constexpr int kNumWaveforms = 15;
  static constexpr int kNumDrawnAlgorithms = 15; // the sixteenth is never drawn

  explicit PatchRandom(std::uint32_t seed)
    : mGenerator(seed)
  {
  }

  /** A seed read from the system's random device (the clock if it cannot be read). */
  static std::uint32_t SystemSeed();

  /** Uniform integer in lo..hi inclusive. */
  int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(mGenerator); }

  /** Uniform real in [0, 1) with 53 random bits from two draws, the first the low word. */
  double Unit()
  {
    const std::uint32_t low = static_cast<std::uint32_t>(mGenerator());
    const std::uint32_t high = static_cast<std::uint32_t>(mGenerator());
    return UnitFromWords(low, high);
  }

  /** An operator waveform 0..14, "Sine" (0) eight times as likely as each other one. */
  int Waveform()
  {
    static const double weights[kNumWaveforms] = {8, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    std::discrete_distribution<int> d(std::begin(weights), std::end(weights));
    return d(mGenerator);
  }

  /** The 53 top bits of high:low as a fraction; never 1.0, unlike scaling all 64 bits. */
  static double UnitFromWords(std::uint32_t low, std::uint32_t high)
  {
    const std::uint64_t bits = (static_cast<std::uint64_t>(high) << 32) | low;
    return static_cast<double>(bits >> 11) * 0x1.0p-53;
  }

  /** The algorithm 0..14 from a value of the C library's rand(). */
  static int AlgorithmFromRand(int randValue)
  {
    const float scaled = static_cast<float>(randValue) * 0x1.0p-31f * static_cast<float>(kNumDrawnAlgorithms);
    // RAND_MAX * 2^-31 rounds to 1.0f in single precision, which would give 15.
    const int a = static_cast<int>(scaled);
    return a < 0 ? 0 : (a > kNumDrawnAlgorithms - 1 ? kNumDrawnAlgorithms - 1 : a);
  }

private:
  std::mt19937 mGenerator;
};
