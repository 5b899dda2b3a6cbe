// libFuzzer entry over the bank reader and the voice conversion (clang only).

#include "SysexFuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  // Converting every voice of every input would cost most of the run; two per
  // bank, chosen by the input, keep the fuzzer fast.
  if (!sysextest::CheckSysexInput(data, size, 2).empty())
    __builtin_trap();
  return 0;
}
