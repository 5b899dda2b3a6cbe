#pragma once

// The VST3 preset file (.vstpreset): a 48-byte header ("VST3", version, the class id as
// 32 hex digits, the offset of the chunk list), the chunks, then the list ("List", count,
// and per chunk its four-letter id, offset and size). "Comp" holds the component state,
// "Cont" the controller state.

#include <cstdint>
#include <string>
#include <vector>

namespace norvohost {

struct PresetFile {
  std::string classId; // 32 hex digits
  std::vector<uint8_t> component;
  std::vector<uint8_t> controller;
};

std::vector<uint8_t> WritePresetBytes(const PresetFile& preset);
// False with a reason for anything that is not a well-formed preset.
bool ReadPresetBytes(const std::vector<uint8_t>& bytes, PresetFile& preset, std::string& error);

} // namespace norvohost
