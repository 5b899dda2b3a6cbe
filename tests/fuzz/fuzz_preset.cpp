// libFuzzer entry over loading a preset file through the plug-in, as the preset bar does.

#include "FuzzInstance.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  std::string path;
  Norvo& plug = fuzz::Instance([&](const std::string& folder) {
    path = folder + "/Presets/Fuzz.preset";
    fuzz::WriteFile(path, nullptr, 0);
  });
  // path is filled by the callback, which runs only when the instance is made. On later inputs the
  // local stays empty, so the first value is kept here.
  static const std::string file = path;
  fuzz::WriteFile(file, data, size);
  plug.LoadPreset(0);
  for (int e = 0; e < kNumEnvelopes; ++e)
  {
    const int n = plug.mGlobalParams->GetEnvelope(e)->NumStages();
    if (n < 1 || n > EnvelopeParameter::kMaxStages)
      __builtin_trap();
  }
  for (int i = 0; i < kNumParams; ++i)
  {
    const iplug::IParam* p = plug.GetParam(i);
    // Written as a negated range check so that a NaN, for which both comparisons are false, traps
    // too.
    if (!(p->Value() >= p->GetMin() && p->Value() <= p->GetMax()))
      __builtin_trap();
  }
  return 0;
}
