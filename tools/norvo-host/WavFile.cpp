/*
 * Converts between interleaved float samples and WAV files. Writing emits one fixed header
 * followed by the samples as they lie in memory. Reading loads the whole file, walks its chunks,
 * takes the layout from "fmt " and converts the first "data" chunk that follows it.
 */
#include "WavFile.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace norvohost {

bool WriteWavFile(const std::string& path, const std::vector<float>& interleaved, int channels, int sampleRate)
{
  std::ofstream f(path, std::ios::binary);
  if (!f)
    return false;
  auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  const uint32_t dataBytes = uint32_t(interleaved.size() * sizeof(float));
  f.write("RIFF", 4);
  // The RIFF size counts everything after itself: 4 bytes for "WAVE", 24 for the fmt chunk and 8
  // for the data chunk's header, 36 in all, plus the samples.
  u32(36 + dataBytes);
  f.write("WAVEfmt ", 8);
  u32(16);
  u16(3); // IEEE float
  u16(uint16_t(channels));
  u32(uint32_t(sampleRate));
  u32(uint32_t(sampleRate * channels * 4));
  u16(uint16_t(channels * 4));
  u16(32);
  f.write("data", 4);
  u32(dataBytes);
  f.write(reinterpret_cast<const char*>(interleaved.data()), std::streamsize(dataBytes));
  return bool(f);
}

bool ReadWavFile(const std::string& path, std::vector<float>& interleaved, int& channels, int& sampleRate)
{
  std::ifstream f(path, std::ios::binary);
  // A file that cannot be opened gives an empty vector, which the size check below rejects.
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
    return false;
  auto rd16 = [&](size_t p) { return uint16_t(b[p] | (b[p + 1] << 8)); };
  auto rd32 = [&](size_t p) { return uint32_t(rd16(p) | (uint32_t(rd16(p + 2)) << 16)); };
  int format = 0, bits = 0;
  channels = 0;
  for (size_t p = 12; p + 8 <= b.size();)
  {
    const uint32_t len = rd32(p + 4);
    const size_t body = p + 8;
    // body is at most b.size() here, so the subtraction cannot wrap, and a chunk that claims more
    // than the file holds is refused.
    if (len > b.size() - body)
      return false;
    if (std::memcmp(b.data() + p, "fmt ", 4) == 0 && len >= 16)
    {
      format = rd16(body);
      if (format == 0xFFFE && len >= 26)
        format = rd16(body + 24); // extensible: the sub-format's first word
      channels = rd16(body + 2);
      sampleRate = int(rd32(body + 4));
      bits = rd16(body + 14);
    }
    else if (std::memcmp(b.data() + p, "data", 4) == 0 && channels > 0)
    {
      interleaved.clear();
      const int bytes = bits / 8;
      if (bytes <= 0)
        return false;
      // A trailing partial sample is dropped.
      for (size_t i = body; i + size_t(bytes) <= body + len; i += size_t(bytes))
      {
        float v = 0.f;
        if (format == 3 && bits == 32)
          std::memcpy(&v, b.data() + i, 4);
        else if (format == 1 && bits == 16)
          v = float(int16_t(rd16(i))) / 32768.f;
        else if (format == 1 && bits == 24)
          v = float(int32_t(uint32_t(b[i]) << 8 | uint32_t(b[i + 1]) << 16 | uint32_t(b[i + 2]) << 24) >> 8) / 8388608.f;
        else if (format == 1 && bits == 32)
          v = float(double(int32_t(rd32(i))) / 2147483648.0);
        else
          return false;
        interleaved.push_back(v);
      }
      return true;
    }
    // Chunks start on even offsets, so one of length 5 takes up 6 bytes.
    p = body + len + (len & 1);
  }
  return false;
}

} // namespace norvohost
