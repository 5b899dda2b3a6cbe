/*
 * Reads four bytes from the system's random device as the seed, or takes the steady clock's tick
 * count when that fails.
 */
#include "presets/PatchRandom.h"

#include <chrono>
#include <cstdio>

std::uint32_t PatchRandom::SystemSeed()
{
  std::uint32_t seed = 0;
  if (std::FILE* f = std::fopen("/dev/urandom", "rb"))
  {
    const bool ok = std::fread(&seed, sizeof(seed), 1, f) == 1;
    std::fclose(f);
    if (ok)
      return seed;
  }
  return static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}
