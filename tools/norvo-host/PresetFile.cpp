/*
 * Packs a component state and a controller state into a VST3 preset and takes them apart again. A
 * fixed header holds the class id and the offset of a chunk list that follows the data. The reader
 * finds both states through that list, not by assuming the order used by the writer.
 */
#include "PresetFile.h"

#include <cstring>

namespace norvohost {

namespace {

// Tag 4, version 4, class id 32 and list offset 8 bytes.
constexpr size_t kHeaderSize = 48;

// Copies v in the machine's byte order. Callers name T explicitly because it sets the width of the
// field.
template <class T>
void Append(std::vector<uint8_t>& out, T v)
{
  const auto* p = reinterpret_cast<const uint8_t*>(&v);
  out.insert(out.end(), p, p + sizeof(T));
}

// The array has five chars for four letters; the closing zero is not written.
void AppendTag(std::vector<uint8_t>& out, const char (&tag)[5])
{
  for (int i = 0; i < 4; ++i)
    out.push_back(uint8_t(tag[i]));
}

template <class T>
bool Read(const std::vector<uint8_t>& in, size_t pos, T& v)
{
  // Checking pos first keeps the subtraction from wrapping.
  if (pos > in.size() || in.size() - pos < sizeof(T))
    return false;
  std::memcpy(&v, in.data() + pos, sizeof(T));
  return true;
}

} // namespace

std::vector<uint8_t> WritePresetBytes(const PresetFile& preset)
{
  std::vector<uint8_t> out;
  // The last 48 bytes are the list: 8 for its tag and count, plus two entries of 20.
  out.reserve(kHeaderSize + preset.component.size() + preset.controller.size() + 48);
  AppendTag(out, "VST3");
  Append<int32_t>(out, 1);
  std::string cid = preset.classId;
  // The field has a fixed width, so a short id is padded with '0' and a long one cut.
  cid.resize(32, '0');
  out.insert(out.end(), cid.begin(), cid.end());
  // States of 100 and 20 bytes put the list at 48 + 100 + 20 = 168.
  const int64_t listOffset = int64_t(kHeaderSize + preset.component.size() + preset.controller.size());
  Append<int64_t>(out, listOffset);
  out.insert(out.end(), preset.component.begin(), preset.component.end());
  out.insert(out.end(), preset.controller.begin(), preset.controller.end());
  AppendTag(out, "List");
  Append<int32_t>(out, 2);
  AppendTag(out, "Comp");
  Append<int64_t>(out, int64_t(kHeaderSize));
  Append<int64_t>(out, int64_t(preset.component.size()));
  AppendTag(out, "Cont");
  Append<int64_t>(out, int64_t(kHeaderSize + preset.component.size()));
  Append<int64_t>(out, int64_t(preset.controller.size()));
  return out;
}

bool ReadPresetBytes(const std::vector<uint8_t>& in, PresetFile& preset, std::string& error)
{
  preset = {};
  int64_t listOffset = 0;
  if (in.size() < kHeaderSize || std::memcmp(in.data(), "VST3", 4) != 0 || !Read(in, 40, listOffset))
  {
    error = "not a VST3 preset file";
    return false;
  }
  preset.classId.assign(reinterpret_cast<const char*>(in.data()) + 8, 32);
  int32_t count = 0;
  // The order matters: reading the count at offset + 4 proves that the tag before it is in range
  // for memcmp.
  if (listOffset < int64_t(kHeaderSize) || !Read(in, size_t(listOffset) + 4, count) ||
      std::memcmp(in.data() + listOffset, "List", 4) != 0 || count < 0 || count > 64)
  {
    error = "the preset's chunk list is missing or broken";
    return false;
  }
  for (int32_t i = 0; i < count; ++i)
  {
    // An entry is a 4-byte tag, an 8-byte offset and an 8-byte size.
    const size_t entry = size_t(listOffset) + 8 + size_t(i) * 20;
    int64_t offset = 0, size = 0;
    // Size is checked against what remains after offset, so their sum cannot overflow. Reading the
    // size also proves that the entry's tag is in range.
    if (!Read(in, entry + 4, offset) || !Read(in, entry + 12, size) || offset < 0 || size < 0 ||
        uint64_t(offset) > in.size() || uint64_t(size) > in.size() - uint64_t(offset))
    {
      error = "a chunk of the preset lies outside the file";
      return false;
    }
    std::vector<uint8_t> data(in.begin() + offset, in.begin() + offset + size);
    // Chunks with other tags are ignored, and a repeated tag replaces the earlier data.
    if (std::memcmp(in.data() + entry, "Comp", 4) == 0)
      preset.component = std::move(data);
    else if (std::memcmp(in.data() + entry, "Cont", 4) == 0)
      preset.controller = std::move(data);
  }
  return true;
}

} // namespace norvohost
