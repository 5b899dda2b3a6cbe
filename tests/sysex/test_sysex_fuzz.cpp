// A bounded randomised run over the bank reader and the voice conversion:
// valid banks with random voice data, mutated in their headers, sizes and
// contents (fixed seed, so that a failure repeats).

#include <gtest/gtest.h>

#include <random>

#include "SysexFuzzCheck.h"
#include "SysexTestBanks.h"

using namespace sysextest;

namespace
{
Bytes RandomBank(std::mt19937& rng, bool large)
{
  std::uniform_int_distribution<int> byte(0, 255);
  Bytes bank = large ? MakeLargeBank({}) : MakeBank({});
  const size_t voicesAt = large ? 13 : 6;
  for (size_t i = voicesAt; i < bank.size() - 2; ++i)
    bank[i] = static_cast<uint8_t>(byte(rng));
  if (large)
  {
    bank[7] = 0xF0;
    bank[8] = 0x43;
    bank[9] = static_cast<uint8_t>(byte(rng) & 0x0F);
    bank[10] = 0x04;
  }
  return bank;
}
} // namespace

TEST(SysexFuzz, MutatedBanksNeverBreakTheReaderOrTheConversion)
{
  std::mt19937 rng(0x5EED2026);
  std::uniform_int_distribution<int> byte(0, 255);
  const size_t headerBytes[] = {0, 1, 2, 3, 7, 8, 9, 10, 4102};
  int accepted = 0;
  int rejected = 0;
  for (int iteration = 0; iteration < 300; ++iteration)
  {
    Bytes bank = RandomBank(rng, iteration % 4 == 3);
    const int mutations = std::uniform_int_distribution<int>(0, 3)(rng);
    for (int m = 0; m < mutations; ++m)
    {
      switch (std::uniform_int_distribution<int>(0, 3)(rng))
      {
        case 0: // any byte
          bank[std::uniform_int_distribution<size_t>(0, bank.size() - 1)(rng)] = static_cast<uint8_t>(byte(rng));
          break;
        case 1: // a byte that the reader checks (or not, for the checksum)
          bank[headerBytes[std::uniform_int_distribution<size_t>(0, std::size(headerBytes) - 1)(rng)]]
            = static_cast<uint8_t>(byte(rng));
          break;
        case 2: // the end marker
          bank.back() = static_cast<uint8_t>(byte(rng));
          break;
        default: // a few bytes more or less
          if (byte(rng) & 1)
            bank.resize(bank.size() - std::uniform_int_distribution<size_t>(1, 8)(rng));
          else
            bank.resize(bank.size() + std::uniform_int_distribution<size_t>(1, 8)(rng), 0xF7);
          break;
      }
    }
    std::vector<HardwarePreset> presets;
    SysexImport().ReadSysexData(presets, bank.data(), bank.size());
    (presets.empty() ? rejected : accepted)++;
    // Every voice is read; a few of each bank go through the full conversion check.
    const std::string problem = CheckSysexInput(bank.data(), bank.size(), 4);
    ASSERT_TRUE(problem.empty()) << problem << " (iteration " << iteration << ")";
  }
  // Both paths must have been exercised for the run to mean anything.
  EXPECT_GT(accepted, 50);
  EXPECT_GT(rejected, 50);
}

TEST(SysexFuzz, ShortAndOddInputs)
{
  const Bytes inputs[] = {{}, {0xF0}, {0xF7}, {0xF0, 0x43, 0x00, 0x04, 0xF7}, Bytes(4104, 0xFF), Bytes(16444, 0x00)};
  for (const Bytes& input : inputs)
    EXPECT_EQ(CheckSysexInput(input.data(), input.size()), "") << input.size() << " bytes";
}
