#pragma once

// One fuzz step over the bank reader and the voice conversion, shared by the
// libFuzzer target and the randomised test. It feeds the bytes to the reader as
// they are, then once more as the voice data of a bank with a valid header (so
// that arbitrary bytes reach the conversion), and checks what comes out.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sysex/HardwarePreset.h"
#include "sysex/SysexImport.h"

namespace sysextest
{
inline std::string CheckPresetFields(const nlohmann::json& j, const std::string& cleanName)
{
  if (j.at("name") != cleanName)
    return "JSON name is not the clean name";
  const auto& params = j.at("parameter");
  if (!params.is_array() || params.size() != 101)
    return "wrong parameter count";
  for (const auto& p : params)
    if (!p.at("value").is_number_float() || !std::isfinite(p.at("value").get<double>()))
      return "parameter value not a finite number";
  const auto& envs = j.at("opEnvelopes");
  if (!envs.is_array() || envs.size() != 4)
    return "wrong envelope count";
  for (const auto& env : envs)
  {
    if (env.at("stages").size() != 4)
      return "wrong stage count";
    for (const auto& s : env.at("stages"))
    {
      const double start = s.at("start").get<double>();
      const double end = s.at("end").get<double>();
      const double time = s.at("time").get<double>();
      if (!(start >= 0 && start <= 1 && end >= 0 && end <= 1))
        return "stage level outside 0..1";
      if (!(time >= 0 && time <= 5000))
        return "stage time outside 0..5000 ms";
    }
  }
  return {};
}

/** What is wrong with the conversion of one voice, or empty. */
inline std::string CheckConvertedVoice(const HardwarePreset& preset)
{
  const std::string clean = preset.GetCleanName();
  for (char c : clean)
    if (c < 0x20 || c >= 0x7F || c == '/' || c == '\\' || c == ':')
      return "unsafe character in the clean name";
  if (!clean.empty() && (clean.front() == ' ' || clean.back() == ' '))
    return "clean name not trimmed";
  const std::string fileName = preset.GetPresetFileName(100);
  if (fileName != "100 " + clean + ".preset")
    return "bad file name";

  const nlohmann::json j = nlohmann::json::parse(preset.GetPresetJson(101), nullptr, false);
  if (j.is_discarded())
    return "preset JSON does not parse";
  try
  {
    return CheckPresetFields(j, clean);
  }
  catch (const std::exception& e)
  {
    return std::string("malformed preset JSON: ") + e.what();
  }
}

/** Runs one input; returns the first problem found, or empty. Every voice read
 *  is checked, or about `maxChecked` of them spread over the bank. */
inline std::string CheckSysexInput(const uint8_t* data, size_t size, size_t maxChecked = SIZE_MAX)
{
  const SysexImport reader;
  std::vector<HardwarePreset> presets;
  reader.ReadSysexData(presets, data, size);
  if (!presets.empty() && presets.size() != 32 && presets.size() != 100)
    return "unexpected voice count " + std::to_string(presets.size());
  if (!presets.empty() && size != SysexImport::kBankFileSize && size != SysexImport::kLargeBankFileSize)
    return "voices from a file of another size";

  if (size > 0)
  {
    // The same bytes as the content of a bank that passes the header checks.
    const bool large = data[0] & 1;
    std::vector<uint8_t> bank(large ? SysexImport::kLargeBankFileSize : SysexImport::kBankFileSize);
    for (size_t i = 0; i < bank.size(); ++i)
      bank[i] = data[i % size];
    const size_t dump = large ? 7 : 0;
    bank[0] = 0xF0;
    bank[dump + 1] = 0x43;
    bank[dump + 2] &= 0x0F;
    bank[dump + 3] = 0x04;
    bank.back() = 0xF7;
    std::vector<HardwarePreset> shaped;
    reader.ReadSysexData(shaped, bank.data(), bank.size());
    if (shaped.size() != (large ? 100u : 32u))
      return "valid bank not read";
    presets.insert(presets.end(), shaped.begin(), shaped.end());
  }

  const size_t step = maxChecked >= presets.size() ? 1 : presets.size() / std::max<size_t>(maxChecked, 1);
  for (size_t i = step > 1 ? size % step : 0; i < presets.size(); i += step)
  {
    const std::string problem = CheckConvertedVoice(presets[i]);
    if (!problem.empty())
      return problem;
  }
  return {};
}
} // namespace sysextest
