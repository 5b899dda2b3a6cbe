// Every parameter's name, range, default, step, unit label, shape and display texts, set once here
// (ParamTable.h says who reads them).

#include "model/ParamTable.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "IParam.h"

namespace
{
using iplug::IParam;

// A parameter's value is the position of its text, so reordering the entries changes what a stored
// value means. The fixed size rejects surplus texts at compile time, but a missing one would leave
// a null pointer.
constexpr const char* kOpWaveformTexts[kNumOpWaveforms] = {
  "Sine", "Saw", "Square", "Triangle", "TX W2", "TX W3", "TX W4", "TX W5",
  "TX W6", "TX W7", "TX W8", "TX W9", "TX W10", "TX W11", "TX W12"};
// The array takes its size from the entries, and Enum derives the parameter's maximum from that:
// 16 texts give values 0 to 15.
constexpr const char* kAlgorithmTexts[] = {"1", "2", "3",  "4",  "5",  "6",  "7",  "8",
                                           "9", "10", "11", "12", "13", "14", "15", "16"};
constexpr const char* kFilterTypeTexts[kNumFilterTypes] = {
  "Lowpass 6 db/Oct",   "Lowpass 12 db/Oct", "Lowpass 18 db/Oct", "Lowpass 24 db/Oct",
  "Highpass 12 db/Oct", "Bandpass 12 db/Oct", "Formant A",        "Formant E",
  "Formant I",          "Formant O",          "Formant U"};
constexpr const char* kLfoWaveformTexts[kNumLfoWaveforms] = {"Sine", "Saw", "Square", "Triangle", "S & H", "Perlin"};
// Lfo::ETempoDivison, slow to fast.
constexpr const char* kLfoDivisionTexts[] = {"8/1", "4/1",  "2/1", "1/1",   "1/2",  "1/4D",  "1/4",  "1/4T",
                                             "1/8D", "1/8", "1/8T", "1/16D", "1/16", "1/16T", "1/32", "1/64"};
// Delay::ETempoDivison, short to long.
constexpr const char* kDelayDivisionTexts[] = {"1/64", "1/32", "1/16T", "1/16", "1/16D", "1/8T", "1/8",
                                               "1/8D", "1/4T", "1/4",   "1/4D", "1/2",   "1/1",  "2/1"};
constexpr const char* kModSourceTexts[kNumModSources] = {
  "-", "Mod Env 1", "Mod Env 2", "LFO 1", "LFO 2", "Modwheel", "Aftertouch", "MPE Pressure", "MPE Timbre"};
// Positions are parameter values here too, so a new destination belongs at the end if existing
// values are to keep their meaning.
constexpr const char* kModDestinationTexts[kNumModDestinations] = {
  "-",          "Op A Level", "Op B Level",    "Op C Level", "Op D Level",   "Op A Phase",
  "Op B Phase", "Op C Phase", "Op D Phase",    "Op D Feedback", "FM Amount", "Cutoff",
  "Resonance",  "Global Pitch", "Op A Pitch", "Op B Pitch",  "Op C Pitch",   "Op D Pitch"};

constexpr const char* kOperatorNames[kNumOperators] = {"Operator A", "Operator B", "Operator C", "Operator D"};
constexpr const char* kLfoNames[kNumLfos] = {"LFO 1", "LFO 2"};

// One constructor per kind, with the framework's fixed labels and steps.
ParamDef Enum(std::string name, const char* group, int def, std::span<const char* const> texts,
              const char* label = "", int flags = 0)
{
  ParamDef d;
  d.mName = std::move(name);
  d.mGroup = group;
  d.mKind = EParamKind::kEnum;
  // The highest value is the last index, not the count: 11 filter types end at 10.
  d.mMax = static_cast<double>(texts.size()) - 1.;
  d.mDefault = def;
  d.mLabel = label;
  d.mFlags = flags;
  // This is a view, not a copy, so the texts must outlive the table; the arrays above last for the
  // whole run.
  d.mTexts = texts;
  return d;
}

ParamDef Bool(std::string name, const char* group, bool def, int flags = 0)
{
  ParamDef d;
  d.mName = std::move(name);
  d.mGroup = group;
  d.mKind = EParamKind::kBool;
  d.mMax = 1.;
  // Switches share the numeric fields of the other kinds, with off as 0 and on as 1.
  d.mDefault = def ? 1. : 0.;
  d.mFlags = flags;
  return d;
}

// The common base for the numeric kinds: Int, Frequency, Gain and Milliseconds call it and then
// change only the kind. Those that pass no shape stay linear with power 1.
ParamDef Double(std::string name, const char* group, double min, double max, double def, double step,
                const char* label = "", EParamShape shape = EParamShape::kLinear, double power = 1.)
{
  ParamDef d;
  d.mName = std::move(name);
  d.mGroup = group;
  d.mKind = EParamKind::kDouble;
  d.mMin = min;
  d.mMax = max;
  d.mDefault = def;
  d.mStep = step;
  d.mLabel = label;
  d.mShape = shape;
  d.mShapePower = power;
  return d;
}

ParamDef Int(std::string name, const char* group, int min, int max, int def, const char* label = "")
{
  // The limits are widened to double and the step is fixed at 1.
  ParamDef d = Double(std::move(name), group, min, max, def, 1., label);
  d.mKind = EParamKind::kInt;
  return d;
}

ParamDef Frequency(std::string name, const char* group, double min, double max, double def, double step)
{
  ParamDef d = Double(std::move(name), group, min, max, def, step, "Hz");
  d.mKind = EParamKind::kFrequency;
  return d;
}

ParamDef Gain(std::string name, double min, double max, double def, double step)
{
  // No group is taken as an argument; gain and time parameters get an empty one.
  ParamDef d = Double(std::move(name), "", min, max, def, step, "dB");
  d.mKind = EParamKind::kGain;
  return d;
}

ParamDef Milliseconds(std::string name, double min, double max, double def)
{
  ParamDef d = Double(std::move(name), "", min, max, def, 1., "ms");
  d.mKind = EParamKind::kMilliseconds;
  return d;
}

ParamDef DryWet(std::string name)
{
  // The value is the wet share in percent. The default 0 is fully dry, which DryWetText writes as
  // 100/0.
  ParamDef d = Int(std::move(name), "", 0, 100, 0);
  d.mDryWetTexts = true;
  return d;
}

// Appends eight entries, so operator op starts at index 8 * op: the waveform of operator C is
// parameter 16. Adding or removing a line here shifts everything after it.
void AddOperator(std::vector<ParamDef>& t, int op)
{
  const std::string n = std::string(kOperatorNames[op]) + " ";
  const char* group = "Operator";
  t.push_back(Enum(n + "Waveform", group, kWaveSine, kOpWaveformTexts, "WAVEFORM"));
  t.push_back(Bool(n + "Inverse Waveform", group, false));
  t.push_back(Double(n + "Ratio", group, 0., 32., 1., 0.0001));
  t.push_back(Double(n + "Offset", group, 0., 9999., 0., 0.01, "Hz"));
  t.push_back(Int(n + "Phase", group, 0, 180, 0, "deg"));
  t.push_back(Int(n + "Velocity > Frequency", group, -100, 100, 0, "%"));
  t.push_back(Int(n + "Velocity Sense", group, 0, 100, 0));
  // Only operator A sounds in the default patch.
  t.push_back(Int(n + "Level", group, 0, 100, op == 0 ? 100 : 0));
}

// Appends six entries per LFO. Two of them are named Rate, one in Hz and one as a tempo division,
// so the name alone does not identify a parameter; the index does.
void AddLfo(std::vector<ParamDef>& t, int lfo)
{
  const std::string n = std::string(kLfoNames[lfo]) + " ";
  t.push_back(Enum(n + "Waveform", "", kLfoSine, kLfoWaveformTexts, "WAVEFORM"));
  t.push_back(Frequency(n + "Rate", "LFO", 0.01, 50., 0.25, 0.01));
  // 1/8T for LFO 1, 1/4T for LFO 2.
  t.push_back(Enum(n + "Rate", "", lfo == 0 ? 10 : 7, kLfoDivisionTexts, "", IParam::kFlagStepped));
  t.push_back(Bool(n + "Sync", kLfoNames[lfo], true));
  t.push_back(Bool(n + "Free", kLfoNames[lfo], false));
  t.push_back(Double(n + "Delay", "LFO", 0., 5000., 0., 1., "ms", EParamShape::kPowCurve, 3.));
}

void AddModSlot(std::vector<ParamDef>& t, int slot)
{
  // Slots count from 0 in code and from 1 in names: slot 0 yields "Mod 1 Source".
  const std::string n = "Mod " + std::to_string(slot + 1) + " ";
  t.push_back(Enum(n + "Source", "", kModSrcNone, kModSourceTexts, "SOURCE"));
  t.push_back(Enum(n + "Destination", "", kModDstNone, kModDestinationTexts, "DESTINATION"));
  // The amount is signed, and its default 0 is the middle of the range.
  t.push_back(Double(n + "Amount", "Mod", -100., 100., 0., 0.1, "", EParamShape::kBipolarPowCurve, 3.));
}

// The order of the calls defines the parameter indexes, and it must agree with the kParam
// constants used to look entries up. The operators take 0 to 31, the algorithm and filter entries
// 32 to 38, LFO 1 starts at 39 and LFO 2 at 45. The modulation slots follow from 51, three entries
// each.
std::vector<ParamDef> BuildTable()
{
  std::vector<ParamDef> t;
  t.reserve(kNumParams);
  for (int op = 0; op < kNumOperators; ++op)
    AddOperator(t, op);

  t.push_back(Enum("FM Algorithm", "Algorithm", 0, kAlgorithmTexts, "ALGORITHM"));
  t.push_back(Int("Feedback (Operator D)", "Algorithm", 0, 100, 0));
  t.push_back(Int("FM Amount", "Algorithm", 0, 100, 100));
  t.push_back(Enum("Filter Type", "Filter", kFilterLP6, kFilterTypeTexts));
  // The default is the upper limit of the range.
  t.push_back(Double("Filter Cutoff", "Filter", 30., 20000., 20000., 1., "Hz", EParamShape::kPowCurve, 3.));
  t.push_back(Double("Filter Resonance", "", 0., 100., 0., 1.));
  t.push_back(Int("Filter Velocity Sensitivity", "", 0, 100, 0));

  for (int lfo = 0; lfo < kNumLfos; ++lfo)
    AddLfo(t, lfo);
  for (int slot = 0; slot < kNumModSlots; ++slot)
    AddModSlot(t, slot);

  t.push_back(Bool("Chorus Stage I", "Chorus", false));
  t.push_back(Bool("Chorus Stage II", "Chorus", false));
  t.push_back(Int("Chorus Mod Depth", "", 0, 100, 50));
  t.push_back(DryWet("Chorus Mix Dry/Wet"));
  t.push_back(Gain("Distortion Gain", 0., 24., 0., 0.5));
  t.push_back(Double("Distortion Shape", "", 0., 10., 0., 0.1));
  t.push_back(Gain("Distortion Max Vol", -40., 0., -40., 0.1));
  t.push_back(DryWet("Distortion Mix Dry/Wet"));
  t.push_back(Bool("Delay Sync", "Delay", true));
  // The time in milliseconds and the tempo division share one name and must stay next to each
  // other in this order, as the static_assert below requires.
  t.push_back(Double("Delay Time", "", 5., 2000., 200., 1., "ms"));
  t.push_back(Enum("Delay Time", "", 5, kDelayDivisionTexts, "", IParam::kFlagStepped)); // 1/8T
  t.push_back(Int("Delay Feedback", "", 0, 100, 30));
  t.push_back(Double("Delay Ping-Pong Width", "", 0., 100., 0., 1.));
  t.push_back(DryWet("Delay Mix Dry/Wet"));
  t.push_back(Int("Pitchbend Range", "", 0, 12, 2, "semitones"));
  t.push_back(Milliseconds("Note Glide Time", 0., 500., 0.));
  t.push_back(Gain("Gain", -70., 24., 0., 0.5));
  // The flag keeps this switch out of host automation.
  t.push_back(Bool("MPE", "MPE", false, IParam::kFlagCannotAutomate));
  t.push_back(Int("Pitch Drift", "", 0, 100, 0));
  t.push_back(Bool("Monophonic Mode", "Output", false));
  t.push_back(Bool("Vintage DAC Emulation", "Output", false));
  t.push_back(Int("Reverb Reflection", "", 0, 100, 50));
  t.push_back(Int("Reverb Predelay", "", 0, 200, 0, "ms"));
  t.push_back(Int("Reverb HF Damping", "", 0, 100, 30));
  t.push_back(DryWet("Reverb Mix Dry/Wet"));
  t.push_back(Int("Transpose", "", -24, 24, 0, "semitones"));

  // Indexes are assigned last, from the final positions, so the helpers above need not know where
  // their entries land.
  for (size_t i = 0; i < t.size(); ++i)
    t[i].mIndex = static_cast<int>(i);
  return t;
}

const std::vector<ParamDef>& Table()
{
  // Built once, on the first call, and constant afterwards, so references into it stay valid while
  // the program runs. A local static also avoids depending on the initialisation order of other
  // source files.
  static const std::vector<ParamDef> table = BuildTable();
  return table;
}

constexpr std::array<int, kNumParams> MakeDefinitionOrder()
{
  std::array<int, kNumParams> order{};
  // Starts with each parameter at its own position; only the two delay times are exchanged
  // afterwards.
  for (int i = 0; i < kNumParams; ++i)
    order[static_cast<size_t>(i)] = i;
  // If the millisecond time has index n, position n now holds n + 1 and position n + 1 holds n.
  // Every index still occurs exactly once.
  order[kParamDelayTimeMs] = kParamDelayTimeSync;
  order[kParamDelayTimeSync] = kParamDelayTimeMs;
  return order;
}

constexpr std::array<int, kNumParams> kDefinitionOrder = MakeDefinitionOrder();
// Guards the exchange above: it swaps two neighbours and leaves the rest of the order in place.
static_assert(kParamDelayTimeSync == kParamDelayTimeMs + 1);
} // namespace

const ParamDef& GetParamDef(int idx)
{
  const std::vector<ParamDef>& table = Table();
  // An index outside the table yields the nearest entry instead of failing: -1 gives the first
  // parameter and kNumParams the last. A caller that must detect a bad index has to check it
  // beforehand.
  return table[static_cast<size_t>(std::clamp(idx, 0, kNumParams - 1))];
}

// The span refers to a constant with static lifetime, so callers may keep it.
std::span<const int> ParamDefinitionOrder() { return kDefinitionOrder; }

std::string DryWetText(int v)
{
  char text[16];
  // The dry share comes first: 30 gives "70/30". Values from 0 to 100 need at most six bytes with
  // the terminator, and snprintf cuts off anything beyond the buffer.
  std::snprintf(text, sizeof(text), "%i/%i", 100 - v, v);
  return text;
}
