/*
 * Turns preset structs into JSON text and back. A read goes from ReadFileAs, which loads the file
 * whole, through ParseAs to the from_json overloads; those throw on bad input, and ParseAs turns
 * the throw into false. The overloads nest: a preset reads its lists with ReadList, whose elements
 * go back through get<T>() to the overload for their own type. A write builds a tree with ToJson,
 * makes text of it with Dump and hands that to AtomicFileWriter. No state is kept between calls.
 */
#include "presets/PresetJson.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <new>
#include <sstream>
#include <sys/stat.h>

#include "presets/AtomicFileWriter.h"

using nlohmann::json;
using nlohmann::ordered_json;

namespace
{
// Throws one of the library's own exception types, so a caller of get<T>() that catches
// json::exception gets these refusals together with missing keys and wrong types.
[[noreturn]] void Reject(const char* what, const json& context)
{
  throw json::other_error::create(599, what, &context);
}

/** Integer fields take any number (toward zero) and booleans as 0 or 1, as the
 *  library's own conversion does, but refuse values outside int32 instead of
 *  converting them with undefined behaviour. */
int ReadInt(const json& j)
{
  switch (j.type())
  {
  case json::value_t::number_integer:
  {
    const auto v = j.get<std::int64_t>();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
      Reject("integer out of range", j);
    return static_cast<int>(v);
  }
  case json::value_t::number_unsigned:
  {
    // The parser stores integers without a minus sign as unsigned, so 2147483648 arrives here and
    // is refused, while 2147483647 passes.
    const auto v = j.get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
      Reject("integer out of range", j);
    return static_cast<int>(v);
  }
  case json::value_t::number_float:
  {
    // Truncating before the range test lets 2147483647.9 pass as 2147483647. The test is a
    // negation because NaN fails both comparisons and must be refused too.
    const double v = std::trunc(j.get<double>());
    if (!(v >= -2147483648.0 && v <= 2147483647.0))
      Reject("integer out of range", j);
    return static_cast<int>(v);
  }
  case json::value_t::boolean:
    return j.get<bool>() ? 1 : 0;
  default:
    // Let the library raise its own type error.
    return static_cast<int>(j.get<std::int64_t>());
  }
}

/** Number fields take integers and floating-point numbers, no boolean. */
double ReadNumber(const json& j)
{
  if (!j.is_number())
    Reject("type must be number", j);
  const double v = j.get<double>();
  // std::clamp, applied to levels and times after this, would let NaN through, as comparisons with
  // NaN are false.
  if (std::isnan(v))
    Reject("number is NaN", j);
  return v;
}

/** A list field: an array gives its elements, an object its member values in
 *  key order, null an empty list; anything else fails. */
template <typename T>
void ReadList(const json& j, std::vector<T>& out)
{
  // Elements are gathered aside, so out keeps its old content when one of them throws.
  std::vector<T> items;
  if (j.is_null())
  {
    out.clear();
    return;
  }
  if (!j.is_array() && !j.is_object())
    Reject("list must be an array, an object or null", j);
  items.reserve(j.size());
  for (const auto& element : j)
    items.push_back(element.template get<T>());
  out = std::move(items);
}

template <typename Json>
std::string DumpText(const Json& j)
{
  return j.dump(2, ' ', false, json::error_handler_t::replace);
}

template <typename T>
bool ParseAs(std::istream& in, T& out)
{
  try
  {
    const json j = json::parse(in, nullptr, true, false);
    // Converted into a local first: the from_json overloads assign field by field and can throw
    // half-way, which would leave out partly overwritten.
    T parsed = j.get<T>();
    out = std::move(parsed);
    return true;
  }
  catch (...)
  {
    return false;
  }
}

template <typename T>
bool ReadFileAs(const std::string& path, T& out)
{
  try
  {
    // Only regular files: a FIFO would block, a folder or device is no preset.
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
      return false;
    if (st.st_size > PresetJson::kMaxFileSize)
      return false;

    std::ifstream file(path, std::ios::binary);
    if (!file)
      return false;
    // One byte more than the file had: a file that grew meanwhile is refused.
    std::string text(static_cast<size_t>(st.st_size) + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file of 100 bytes is read into a buffer of 101, so read() meets the end and sets failbit
    // even when all went well. Only badbit counts as failure here; gcount() gives the real length,
    // and 101 means that the file has grown.
    if (file.bad())
      return false;
    const auto n = file.gcount();
    if (n > st.st_size)
      return false;
    text.resize(static_cast<size_t>(n));
    std::istringstream in(std::move(text));
    return ParseAs(in, out);
  }
  catch (...)
  {
    return false;
  }
}

template <typename T>
bool WriteFileAs(const std::string& path, const T& preset, std::string* whyNot)
{
  try
  {
    return AtomicFileWriter::Write(path, PresetJson::Dump(PresetJson::ToJson(preset)), whyNot);
  }
  catch (const std::bad_alloc&)
  {
    if (whyNot)
      *whyNot = "There was not enough memory to make the file's text.";
    return false;
  }
  catch (...)
  {
    if (whyNot)
      *whyNot = "The file's text could not be made.";
    return false;
  }
}

ordered_json StageToJson(const PresetEnvStage& s)
{
  // ordered_json keeps insertion order, so the order of these assignments is the key order in the
  // file.
  ordered_json o = ordered_json::object();
  o["end"] = s.end;
  o["start"] = s.start;
  o["time"] = s.time;
  return o;
}
} // namespace

void from_json(const json& j, PresetEnvStage& stage)
{
  // Values out of range are pulled in, not refused: a start of 1.5 becomes 1.0 and a time of -3
  // becomes 0. A missing key still throws from at().
  stage.start = std::clamp(ReadNumber(j.at("start")), 0.0, 1.0);
  stage.end = std::clamp(ReadNumber(j.at("end")), 0.0, 1.0);
  stage.time = std::clamp(ReadNumber(j.at("time")), 0.0, PresetJson::kMaxStageTimeMs);
}

// The name is not read here: EnvelopeToJson writes none, so asking for it with at() would refuse
// the envelope presets that WriteFile makes.
void from_json(const json& j, SynthPresetEnvelope& envelope)
{
  envelope.sustain = j.at("sustain").get<bool>();
  envelope.sustainIndex = ReadInt(j.at("sustainIndex"));
  envelope.loop = j.at("loop").get<bool>();
  const json& stages = j.at("stages");
  if (stages.is_array() || stages.is_object())
  {
    // Counted before any element is converted, so an overlong list costs no conversion. Other
    // types are left to ReadList, which refuses them except null; null gives an empty list, which
    // is refused below.
    if (stages.size() > static_cast<size_t>(PresetJson::kMaxStages))
      Reject("too many envelope stages", stages);
  }
  ReadList(stages, envelope.stages);
  if (envelope.stages.empty())
    Reject("envelope without stages", j);
}

void from_json(const json& j, PresetParameter& parameter)
{
  parameter.index = ReadInt(j.at("index"));
  parameter.name = j.at("name").get<std::string>();
  parameter.value = ReadNumber(j.at("value"));
}

void from_json(const json& j, SynthPreset& preset)
{
  // The plug-in name and version are stored as read; neither is compared with kPluginName or
  // kVersion here.
  preset.plugin = j.at("plugin").get<std::string>();
  preset.version = ReadInt(j.at("version"));
  preset.name = j.at("name").get<std::string>();
  ReadList(j.at("parameter"), preset.parameter);
  ReadList(j.at("opEnvelopes"), preset.opEnvelopes);
  ReadList(j.at("modEnvelopes"), preset.modEnvelopes);
}

void from_json(const json& j, EnvelopePreset& preset)
{
  preset.plugin = j.at("plugin").get<std::string>();
  preset.version = ReadInt(j.at("version"));
  preset.name = j.at("name").get<std::string>();
  preset.envelope = j.at("envelope").get<SynthPresetEnvelope>();
}

ordered_json PresetJson::ToJson(const SynthPreset& preset)
{
  auto envelopeList = [](const std::vector<SynthPresetEnvelope>& envelopes) {
    ordered_json list = ordered_json::array();
    for (const auto& e : envelopes)
    {
      ordered_json o = ordered_json::object();
      o["loop"] = e.loop;
      o["name"] = e.name;
      ordered_json stages = ordered_json::array();
      for (const auto& s : e.stages)
        stages.push_back(StageToJson(s));
      o["stages"] = std::move(stages);
      o["sustain"] = e.sustain;
      o["sustainIndex"] = e.sustainIndex;
      list.push_back(std::move(o));
    }
    return list;
  };

  ordered_json j = ordered_json::object();
  j["plugin"] = preset.plugin;
  j["version"] = preset.version;
  j["name"] = preset.name;
  ordered_json params = ordered_json::array();
  for (const auto& p : preset.parameter)
  {
    ordered_json o = ordered_json::object();
    o["index"] = p.index;
    o["name"] = p.name;
    o["value"] = p.value;
    params.push_back(std::move(o));
  }
  j["parameter"] = std::move(params);
  j["opEnvelopes"] = envelopeList(preset.opEnvelopes);
  j["modEnvelopes"] = envelopeList(preset.modEnvelopes);
  return j;
}

json PresetJson::EnvelopeToJson(const SynthPresetEnvelope& envelope)
{
  // Plain json sorts its keys, so unlike in ToJson for SynthPreset the order of assignments does
  // not affect the file.
  json o = json::object();
  o["loop"] = envelope.loop;
  json stages = json::array();
  // The braces make an object, not an array, because each inner list is a pair that starts with a
  // string.
  for (const auto& s : envelope.stages)
    stages.push_back(json{{"end", s.end}, {"start", s.start}, {"time", s.time}});
  o["stages"] = std::move(stages);
  o["sustain"] = envelope.sustain;
  o["sustainIndex"] = envelope.sustainIndex;
  return o;
}

json PresetJson::ToJson(const EnvelopePreset& preset)
{
  json j = json::object();
  j["envelope"] = EnvelopeToJson(preset.envelope);
  j["name"] = preset.name;
  j["plugin"] = preset.plugin;
  j["version"] = preset.version;
  return j;
}

std::string PresetJson::Dump(const ordered_json& j) { return DumpText(j); }
std::string PresetJson::Dump(const json& j) { return DumpText(j); }

bool PresetJson::Parse(std::istream& in, SynthPreset& out) { return ParseAs(in, out); }
bool PresetJson::Parse(std::istream& in, EnvelopePreset& out) { return ParseAs(in, out); }

bool PresetJson::ReadFile(const std::string& path, SynthPreset& out) { return ReadFileAs(path, out); }
bool PresetJson::ReadFile(const std::string& path, EnvelopePreset& out) { return ReadFileAs(path, out); }

bool PresetJson::WriteFile(const std::string& path, const SynthPreset& preset, std::string* whyNot)
{
  return WriteFileAs(path, preset, whyNot);
}
bool PresetJson::WriteFile(const std::string& path, const EnvelopePreset& preset, std::string* whyNot)
{
  return WriteFileAs(path, preset, whyNot);
}
