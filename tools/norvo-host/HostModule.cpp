/*
 * Loads a plug-in module and holds its factory until it is unloaded. Load turns a bundle folder
 * into the path of its shared object, opens it, looks up the three entry points, runs ModuleEntry
 * and then asks for the factory and its newer interfaces. Unload undoes this in reverse and also
 * cleans up after a Load that fails partway.
 */
#include "HostModule.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/utsname.h>

namespace norvohost {

using namespace vst3;

std::string HostModule::BinaryInBundle(const std::string& bundlePath)
{
  std::string path = bundlePath;
  // Trailing slashes would leave an empty stem. On x86_64, "/p/Foo.vst3/" becomes
  // "/p/Foo.vst3/Contents/x86_64-linux/Foo.so".
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
  const auto slash = path.find_last_of('/');
  std::string stem = path.substr(slash == std::string::npos ? 0 : slash + 1);
  if (stem.size() > 5 && stem.compare(stem.size() - 5, 5, ".vst3") == 0)
    stem.resize(stem.size() - 5);
  utsname u{};
  uname(&u);
  return path + "/Contents/" + u.machine + "-linux/" + stem + ".so";
}

bool HostModule::Load(const std::string& path, std::string& error)
{
  Unload();
  struct stat st{};
  if (stat(path.c_str(), &st) != 0)
  {
    error = "no such bundle: " + path;
    return false;
  }
  mBinaryPath = S_ISDIR(st.st_mode) ? BinaryInBundle(path) : path;

  // The module stays mapped after dlclose: what it keeps for the whole process (tables
  // built once) stays reachable, and a thread it left running cannot run into unmapped code.
  mHandle = dlopen(mBinaryPath.c_str(), RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE);
  if (!mHandle)
  {
    error = std::string("dlopen failed: ") + dlerror();
    return false;
  }
  auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(mHandle, "ModuleEntry"));
  mModuleExit = reinterpret_cast<bool (*)()>(dlsym(mHandle, "ModuleExit"));
  auto getFactory = reinterpret_cast<IPluginFactory* (*)()>(dlsym(mHandle, "GetPluginFactory"));
  if (!entry || !mModuleExit || !getFactory)
  {
    error = "the module lacks one of its entry points";
    // ModuleExit must pair with a successful ModuleEntry, so it is cleared here to keep Unload
    // from calling it.
    mModuleExit = nullptr;
    Unload();
    return false;
  }
  if (!entry(mHandle))
  {
    error = "ModuleEntry refused to load";
    mModuleExit = nullptr;
    Unload();
    return false;
  }
  mFactory = getFactory();
  if (!mFactory)
  {
    error = "GetPluginFactory returned null";
    Unload();
    return false;
  }
  void* f = nullptr;
  // A successful query adds a reference, which Unload gives back separately from the factory's
  // own.
  if (mFactory->queryInterface(IPluginFactory2::iid.Data(), &f) == kResultOk)
    mFactory2 = static_cast<IPluginFactory2*>(f);
  f = nullptr;
  if (mFactory->queryInterface(IPluginFactory3::iid.Data(), &f) == kResultOk)
    mFactory3 = static_cast<IPluginFactory3*>(f);
  return true;
}

// The factory references go first, while the module is still initialized, then ModuleExit runs,
// then the handle is closed. The pointers are cleared, so a second call does nothing.
void HostModule::Unload()
{
  if (mFactory3)
    mFactory3->release();
  if (mFactory2)
    mFactory2->release();
  if (mFactory)
    mFactory->release();
  mFactory = nullptr;
  mFactory2 = nullptr;
  mFactory3 = nullptr;
  if (mModuleExit)
    mModuleExit();
  mModuleExit = nullptr;
  if (mHandle)
    dlclose(mHandle);
  mHandle = nullptr;
}

} // namespace norvohost
