// The module's exported entry points. This file is compiled into each bundle's
// shared object (not into a static library, where the linker would drop it),
// together with the bundle's generated VST3ModuleConfig.h.

#include <mutex>

#include "CPluginFactory.h"
#include "IPlugVST3.h"
#include "VST3ModuleConfig.h"

#define NORVO_VST3_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::mutex gEntryMutex;
int gEntryCount = 0;

vst3::FUnknown* CreatePlugInstance(void* /*context*/) { return iplug::IPlugVST3::CreateInstance(); }

const vst3::ModuleDescription& Description()
{
  static const vst3::ModuleDescription desc = [] {
    vst3::ModuleDescription d;
    d.vendor = NORVO_VST3_VENDOR;
    d.url = NORVO_VST3_URL;
    d.email = NORVO_VST3_EMAIL;
    d.className = NORVO_VST3_CLASS_NAME;
    d.subCategories = NORVO_VST3_SUBCATEGORIES;
    d.version = NORVO_VST3_VERSION;
    d.sdkVersion = NORVO_VST3_SDK_VERSION;
    d.classFlags = NORVO_VST3_CLASS_FLAGS;
    d.classId = vst3::Uid(NORVO_VST3_CID_1, NORVO_VST3_CID_2, NORVO_VST3_CID_3, NORVO_VST3_CID_4);
    return d;
  }();
  return desc;
}

} // namespace

// Load and unload hooks of the module; nothing to set up or tear down.
bool InitModule() { return true; }
bool DeinitModule() { return true; }

NORVO_VST3_EXPORT vst3::IPluginFactory* GetPluginFactory()
{
  return vst3::CPluginFactory::GetOrCreate(Description(), &CreatePlugInstance);
}

// A host may enter more than once; only the first entry and the last exit count.
NORVO_VST3_EXPORT bool ModuleEntry(void* /*sharedLibraryHandle*/)
{
  std::lock_guard lock(gEntryMutex);
  if (gEntryCount++ == 0 && !InitModule())
  {
    gEntryCount = 0;
    return false;
  }
  return true;
}

NORVO_VST3_EXPORT bool ModuleExit()
{
  std::lock_guard lock(gEntryMutex);
  if (gEntryCount == 0)
    return false; // unbalanced
  if (--gEntryCount == 0)
    return DeinitModule();
  return true;
}
