// libFuzzer entry over the settings file: reading both values as a new instance does, then
// rewriting one key, which must keep the file readable and the other lines.

#include <cmath>

#include "FuzzInstance.h"
#include "Profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static const std::string file = fuzz::SettingsFolder() + "/settings.ini";
  fuzz::WriteFile(file, data, size);
  char value[64];
  GetPrivateProfileString("settings", "scale", "1.0", value, sizeof(value), file.c_str());
  const float scale = Norvo::ParseUIScale(value);
  if (!std::isfinite(scale) || scale <= 0.f)
    __builtin_trap();
  GetPrivateProfileString("settings", "showkeyboard", "1", value, sizeof(value), file.c_str());
  (void)Norvo::ParseShowKeyboard(value);
  if (WritePrivateProfileString("settings", "scale", "1.250000", file.c_str()))
  {
    GetPrivateProfileString("settings", "scale", "", value, sizeof(value), file.c_str());
    if (std::string(value) != "1.250000")
      __builtin_trap();
  }
  return 0;
}
