#pragma once

// Builds voice records and bank files byte by byte from the bank layout, so
// that the tests need no bank file from elsewhere.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace sysextest
{
using Bytes = std::vector<uint8_t>;

/** Operator record k of a voice as stored (k = 0 is the hardware's OP4). */
struct OpRecord
{
  uint8_t attack = 31, decay1 = 0, decay2 = 0, release = 15, decay1Level = 15, levelScaling = 0;
  bool ampModEnable = false;
  uint8_t egBiasSens = 0, keyVelSens = 0, outputLevel = 90, coarse = 4, detune = 3;
  bool fixed = false;
  uint8_t fixedRange = 0, waveform = 0, fine = 0;
};

/** One 128-byte voice record. */
struct Voice
{
  std::array<OpRecord, 4> ops{};
  uint8_t algorithm = 0, feedback = 0;
  bool lfoSync = false;
  uint8_t lfoSpeed = 0, lfoDelay = 0, pitchModDepth = 0, ampModDepth = 0;
  uint8_t lfoWave = 0, ampModSens = 0, pitchModSens = 0;
  uint8_t transpose = 24, pitchBendRange = 2;
  bool mono = false;
  uint8_t portamento = 0;
  std::array<uint8_t, 10> name{' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

  void SetName(const std::string& text)
  {
    name.fill(' ');
    std::memcpy(name.data(), text.data(), std::min<size_t>(text.size(), name.size()));
  }

  /** The record; `filler` goes into every byte and bit the layout does not use. */
  std::array<uint8_t, 128> Encode(uint8_t filler = 0) const
  {
    std::array<uint8_t, 128> b;
    b.fill(filler);
    for (int k = 0; k < 4; ++k)
    {
      const OpRecord& o = ops[k];
      uint8_t* r = b.data() + 10 * k;
      r[0] = o.attack;
      r[1] = o.decay1;
      r[2] = o.decay2;
      r[3] = o.release;
      r[4] = o.decay1Level;
      r[5] = o.levelScaling;
      r[6] = static_cast<uint8_t>((filler & 0x80) | (o.ampModEnable ? 0x40 : 0) | ((o.egBiasSens & 7) << 3)
                                  | (o.keyVelSens & 7));
      r[7] = o.outputLevel;
      r[8] = o.coarse;
      r[9] = static_cast<uint8_t>((filler & 0xF8) | (o.detune & 7)); // upper bits are ignored
      b[73 + 2 * k] = static_cast<uint8_t>((filler & 0xF0) | (o.fixed ? 0x08 : 0) | (o.fixedRange & 7));
      b[74 + 2 * k] = static_cast<uint8_t>((filler & 0x80) | ((o.waveform & 7) << 4) | (o.fine & 15));
    }
    b[40] = static_cast<uint8_t>((filler & 0x80) | (algorithm & 7) | ((feedback & 7) << 3) | (lfoSync ? 0x40 : 0));
    b[41] = lfoSpeed;
    b[42] = lfoDelay;
    b[43] = pitchModDepth;
    b[44] = ampModDepth;
    b[45] = static_cast<uint8_t>((filler & 0x80) | (lfoWave & 3) | ((ampModSens & 3) << 2) | ((pitchModSens & 7) << 4));
    b[46] = transpose;
    b[47] = pitchBendRange;
    b[48] = static_cast<uint8_t>((filler & 0xF7) | (mono ? 0x08 : 0));
    b[49] = portamento;
    std::memcpy(b.data() + 57, name.data(), name.size());
    return b;
  }
};

/** One 4104-byte bulk dump of 32 voices (missing voices are default ones). */
inline Bytes MakeBank(const std::vector<Voice>& voices, uint8_t channel = 0, uint8_t filler = 0)
{
  Bytes b(4104, 0);
  b[0] = 0xF0;
  b[1] = 0x43;
  b[2] = channel;
  b[3] = 0x04;
  b[4] = 0x20;
  b[5] = 0x00;
  unsigned sum = 0;
  for (int i = 0; i < 32; ++i)
  {
    const auto rec = (i < static_cast<int>(voices.size()) ? voices[i] : Voice{}).Encode(filler);
    std::memcpy(b.data() + 6 + 128 * i, rec.data(), rec.size());
  }
  for (int i = 6; i < 4102; ++i)
    sum += b[i];
  b[4102] = static_cast<uint8_t>((128 - (sum & 127)) & 127);
  b[4103] = 0xF7;
  return b;
}

/** A 16444-byte file: four blocks of 7 leading bytes and one 32-voice dump. */
inline Bytes MakeLargeBank(const std::array<std::vector<Voice>, 4>& blocks, uint8_t channel = 0)
{
  Bytes file;
  for (int b = 0; b < 4; ++b)
  {
    const uint8_t lead[7] = {static_cast<uint8_t>(b == 0 ? 0xF0 : 0x55), 0x43, 0x10, 0x7E, 0x00, 0x00, 0xF7};
    file.insert(file.end(), lead, lead + 7);
    const Bytes dump = MakeBank(blocks[b], channel);
    file.insert(file.end(), dump.begin(), dump.end());
  }
  return file;
}

inline void WriteFile(const std::string& path, const Bytes& bytes)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
} // namespace sysextest
