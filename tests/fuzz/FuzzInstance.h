#pragma once

// One plug-in instance for a fuzz target's whole run, with its settings, presets and envelope
// presets in a private temporary folder (removed at exit).

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Norvo.h"
#include "TempDir.h"

namespace fuzz
{
inline const std::string& SettingsFolder()
{
  // Made before the instance (see Instance), so removed at exit only after the instance is gone.
  static const TempDir folder;
  static const bool set = ::setenv("NORVO_SETTINGS_DIR", folder.Path().c_str(), 1) == 0;
  (void)set;
  return folder.Path();
}

inline void WriteFile(const std::string& path, const uint8_t* data, size_t size)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

/** The instance, made on first use after the folders and any files given by prepare exist. */
template <typename Prepare>
Norvo& Instance(Prepare prepare)
{
  static std::unique_ptr<Norvo> plug = [&] {
    const std::string& folder = SettingsFolder();
    std::filesystem::create_directories(folder + "/Presets");
    std::filesystem::create_directories(folder + "/Envelopes");
    prepare(folder);
    return std::make_unique<Norvo>(iplug::InstanceInfo{});
  }();
  return *plug;
}
} // namespace fuzz
