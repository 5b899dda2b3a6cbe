#pragma once

#include <string>

#include "VST3FactoryInterfaces.h"

namespace norvohost {

// A loaded .vst3 bundle, reached only through its three exported entry points.
class HostModule {
public:
  HostModule() = default;
  ~HostModule() { Unload(); }
  HostModule(const HostModule&) = delete;
  HostModule& operator=(const HostModule&) = delete;

  // `path` is the bundle folder (Name.vst3) or the shared object itself.
  bool Load(const std::string& path, std::string& error);
  void Unload();

  vst3::IPluginFactory* Factory() const { return mFactory; }
  // The factory's newest interface, or null when it does not offer it.
  vst3::IPluginFactory2* Factory2() const { return mFactory2; }
  vst3::IPluginFactory3* Factory3() const { return mFactory3; }
  const std::string& BinaryPath() const { return mBinaryPath; }

  // Path of the shared object inside a bundle folder, following the bundle layout.
  static std::string BinaryInBundle(const std::string& bundlePath);

private:
  void* mHandle = nullptr;
  bool (*mModuleExit)() = nullptr;
  vst3::IPluginFactory* mFactory = nullptr;
  vst3::IPluginFactory2* mFactory2 = nullptr;
  vst3::IPluginFactory3* mFactory3 = nullptr;
  std::string mBinaryPath;
};

} // namespace norvohost
