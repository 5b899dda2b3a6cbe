// libFuzzer entry over the host state restore: any bytes, never a crash, never more than the
// model may hold; each input is treated as an instance's first restore.

#include "FuzzInstance.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  Norvo& plug = fuzz::Instance([](const std::string&) {});
  iplug::IByteChunk chunk;
  chunk.PutBytes(data, static_cast<int>(size));
  plug.mStateRestored = false;
  plug.UnserializeState(chunk, 0);
  for (int e = 0; e < kNumEnvelopes; ++e)
  {
    const int n = plug.mGlobalParams->GetEnvelope(e)->NumStages();
    if (n < 1 || n > EnvelopeParameter::kMaxStages)
      __builtin_trap();
  }
  // What was restored saves again.
  iplug::IByteChunk again;
  if (!plug.SerializeState(again))
    __builtin_trap();
  return 0;
}
