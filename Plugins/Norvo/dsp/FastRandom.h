#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

/** A small per-owner random generator (xorshift32) for the audio thread: no
 *  shared state, no lock, a few instructions per draw. Statistical quality is
 *  all that matters for its users (sample and hold, drift, noise). */
class FastRandom
{
public:
  explicit FastRandom(uint32_t seed = NewSeed())
    : mState(seed ? seed : 0x9E3779B9u)
  {
  }

  uint32_t Next()
  {
    uint32_t x = mState;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return mState = x;
  }

  /** A value in [-1, 1): 24 random bits, so the float is exact and never reaches 1. */
  float Bipolar() { return static_cast<float>(Next() >> 8) * (2.f / 16777216.f) - 1.f; }

  /** Stream `index` of a fixed seed: owners seeded from one value through
   *  different indices draw unrelated sequences, the same at every run. */
  static uint32_t Derive(uint32_t seed, uint32_t index)
  {
    return Finalise((static_cast<uint64_t>(seed) << 32 | index) + 0x9E3779B97F4A7C15ull);
  }

  /** A different seed at every call: the clock mixed with a process-wide
   *  counter, so that owners made in the same instant still differ. */
  static uint32_t NewSeed()
  {
    static std::atomic<uint64_t> counter{0};
    return Finalise(static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) +
                    0x9E3779B97F4A7C15ull * (counter.fetch_add(1) + 1));
  }

private:
  // splitmix64's finaliser folded to 32 bits, never 0.
  static uint32_t Finalise(uint64_t z)
  {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    const auto seed = static_cast<uint32_t>(z ^ (z >> 32));
    return seed ? seed : 1u;
  }

  uint32_t mState;
};
