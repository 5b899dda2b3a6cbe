// libFuzzer entry over the bank reader and the voice conversion (clang only).

#include "SysexFuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (!sysextest::CheckSysexInput(data, size).empty())
    __builtin_trap();
  return 0;
}
