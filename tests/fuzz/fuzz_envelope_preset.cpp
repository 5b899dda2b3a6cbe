// libFuzzer entry over loading an envelope preset into an envelope, as the envelope menus do.

#include "FuzzInstance.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  std::string path;
  Norvo& plug = fuzz::Instance([&](const std::string& folder) {
    path = folder + "/Envelopes/Fuzz.envelope";
    fuzz::WriteFile(path, nullptr, 0);
  });
  static const std::string file = path;
  fuzz::WriteFile(file, data, size);
  plug.LoadAndActivateEnvelopePreset("Fuzz", size % 2 ? kEnvelopeOpB : kEnvelopeMod1);
  for (int e = 0; e < kNumEnvelopes; ++e)
  {
    const EnvelopeParameter& env = *plug.mGlobalParams->GetEnvelope(e);
    if (env.NumStages() < 1 || env.NumStages() > EnvelopeParameter::kMaxStages)
      __builtin_trap();
  }
  return 0;
}
