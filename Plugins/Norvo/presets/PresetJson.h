#pragma once

// Reading and writing preset and envelope-preset files as JSON.
//
// Readers follow nlohmann::json's conversion (`get<SynthPreset>()`): every
// required key must be present with the right type, otherwise the library's
// exception is thrown. Beyond the library they refuse what the model cannot
// hold: integers outside int32, envelopes with no stages or more than
// PresetJson::kMaxStages, NaN levels. Levels are clamped to 0..1 and times to
// 0..PresetJson::kMaxStageTimeMs so that converting them to samples cannot
// overflow. The PresetJson file functions catch everything and report false.

#include <iosfwd>
#include <string>

#include <nlohmann/json.hpp>

#include "model/SynthPreset.h"

void from_json(const nlohmann::json& j, PresetEnvStage& stage);
void from_json(const nlohmann::json& j, SynthPresetEnvelope& envelope);
void from_json(const nlohmann::json& j, PresetParameter& parameter);
void from_json(const nlohmann::json& j, SynthPreset& preset);
void from_json(const nlohmann::json& j, EnvelopePreset& preset);

class PresetJson
{
public:
  static constexpr const char* kPluginName = "Norvo";
  static constexpr int kVersion = 66560; // 1.4.0
  static constexpr const char* kPresetExtension = "preset";
  static constexpr const char* kEnvelopeExtension = "envelope";
  /** Files larger than this are not read. */
  static constexpr long long kMaxFileSize = 4 * 1024 * 1024;
  static constexpr int kMaxStages = kMaxEnvelopeStages;
  /** Longer than any stage the model keeps (220500 samples) at any rate above 220 Hz. */
  static constexpr double kMaxStageTimeMs = 1.0e6;

  /** The preset in the file layout: top-level keys in writing order, the
   *  objects inside the arrays with their keys in alphabetical order. */
  static nlohmann::ordered_json ToJson(const SynthPreset& preset);
  /** The envelope preset; every object is key-sorted. */
  static nlohmann::json ToJson(const EnvelopePreset& preset);
  static nlohmann::json EnvelopeToJson(const SynthPresetEnvelope& envelope);

  /** Two-space indented text without a final newline; non-ASCII kept as is,
   *  invalid UTF-8 replaced rather than thrown. */
  static std::string Dump(const nlohmann::ordered_json& j);
  static std::string Dump(const nlohmann::json& j);

  /** Parse a whole document (comments not accepted). False on any error. */
  static bool Parse(std::istream& in, SynthPreset& out);
  static bool Parse(std::istream& in, EnvelopePreset& out);

  /** Read a regular file of at most kMaxFileSize bytes. False on any error;
   *  `out` is only assigned on success. */
  static bool ReadFile(const std::string& path, SynthPreset& out);
  static bool ReadFile(const std::string& path, EnvelopePreset& out);

  /** Write the dump through AtomicFileWriter. False when nothing was written;
   *  `whyNot` (if given) then gets the cause as a sentence for the user. */
  static bool WriteFile(const std::string& path, const SynthPreset& preset, std::string* whyNot = nullptr);
  static bool WriteFile(const std::string& path, const EnvelopePreset& preset, std::string* whyNot = nullptr);
};
