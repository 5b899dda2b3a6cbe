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

namespace fuzz
{
inline const std::string& SettingsFolder()
{
  // Never destroyed: the clean-up at exit still needs the name.
  static const std::string* folder = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "norvo-fuzz-XXXXXX").string();
    if (!::mkdtemp(tmpl.data()))
      std::abort();
    ::setenv("NORVO_SETTINGS_DIR", tmpl.c_str(), 1);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(SettingsFolder(), ec);
    });
    return new std::string(tmpl);
  }();
  return *folder;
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
