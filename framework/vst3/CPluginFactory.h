#pragma once

#include <atomic>
#include <mutex>

#include "VST3FactoryInterfaces.h"
#include "VST3ViewInterfaces.h"

namespace vst3 {

// What the factory tells a host about the module and its one class.
struct ModuleDescription {
  const char* vendor = "";
  const char* url = "";
  const char* email = "";
  const char* className = "";
  const char* subCategories = "";
  const char* version = "";
  const char* sdkVersion = "";
  uint32 classFlags = 0;
  int32 cardinality = PClassInfo::kManyInstances;
  Uid classId;
};

// The module's factory with one instrument class.
//
// Life cycle: GetPluginFactory() makes the factory on its first call and hands the
// host one reference; each later call adds a reference. The factory deletes itself
// when the last reference goes, and the next GetPluginFactory() makes a fresh one.
class CPluginFactory final : public IPluginFactory3 {
public:
  // Makes a new object with one reference owned by the caller, or returns null.
  using CreateFunc = FUnknown* (*)(void* context);

  // Returns the module's factory with a reference for the caller, making it when needed.
  static CPluginFactory* GetOrCreate(const ModuleDescription& desc, CreateFunc create);

  // The run loop offered through setHostContext, with a reference for the caller, or null.
  static IRunLoop* AcquireHostRunLoop();

  tresult queryInterface(const TUID iid, void** obj) override;
  uint32 addRef() override;
  uint32 release() override;

  tresult getFactoryInfo(PFactoryInfo* info) override;
  int32 countClasses() override;
  tresult getClassInfo(int32 index, PClassInfo* info) override;
  tresult createInstance(FIDString cid, FIDString iid, void** obj) override;
  tresult getClassInfo2(int32 index, PClassInfo2* info) override;
  tresult getClassInfoUnicode(int32 index, PClassInfoW* info) override;
  tresult setHostContext(FUnknown* context) override;

  // Live factories in the process (0 or 1); for tests of the reference counting.
  static int LiveCount();

private:
  CPluginFactory(const ModuleDescription& desc, CreateFunc create);
  ~CPluginFactory();

  ModuleDescription mDesc;
  CreateFunc mCreate;
  std::atomic<uint32> mRefCount{1};
};

} // namespace vst3
