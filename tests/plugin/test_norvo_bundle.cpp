// Norvo.vst3 as a host meets it: the module's factory and class, an instance
// made through the factory, and its state travelling between instances.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "HostModule.h"
#include "HostPlugin.h"

using namespace vst3;
using namespace norvohost;

namespace
{
// The system graphics libraries the bundle links make one-time allocations that
// live until process exit; keeping the module mapped across the tests' unloads
// keeps those libraries (and their allocations) in place.
void KeepModuleMapped()
{
  static void* handle = dlopen(HostModule::BinaryInBundle(NORVO_BUNDLE).c_str(), RTLD_NOW | RTLD_NODELETE);
  ASSERT_NE(handle, nullptr) << dlerror();
}

class NorvoBundle : public ::testing::Test
{
protected:
  void SetUp() override
  {
    KeepModuleMapped();
    char pattern[] = "/tmp/norvo-bundle-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    mRoot = pattern;
    setenv("NORVO_SETTINGS_DIR", (mRoot / "Norvo").c_str(), 1);
    std::string error;
    ASSERT_TRUE(mModule.Load(NORVO_BUNDLE, error)) << error;
  }

  void TearDown() override
  {
    mModule.Unload();
    unsetenv("NORVO_SETTINGS_DIR");
    std::error_code ec;
    std::filesystem::remove_all(mRoot, ec);
  }

  std::filesystem::path mRoot;
  HostModule mModule;
};
} // namespace

TEST_F(NorvoBundle, DescribesOneInstrumentClass)
{
  PFactoryInfo fi{};
  ASSERT_EQ(mModule.Factory()->getFactoryInfo(&fi), kResultOk);
  EXPECT_STREQ(fi.vendor, "Tallowerk");
  EXPECT_EQ(fi.flags, 16);
  ASSERT_EQ(mModule.Factory()->countClasses(), 1);

  PClassInfo2 ci{};
  ASSERT_EQ(mModule.Factory2()->getClassInfo2(0, &ci), kResultOk);
  const uint8_t cid[16] = {0xF2, 0xAE, 0xE7, 0x0D, 0x00, 0xDE, 0x4F, 0x4E,
                           'T',  'l',  'w',  'k',  0x4B, 0x67, 0x72, 0x4F};
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(static_cast<uint8_t>(ci.cid[i]), cid[i]) << i;
  EXPECT_EQ(ci.cardinality, 0x7FFFFFFF);
  EXPECT_STREQ(ci.category, "Audio Module Class");
  EXPECT_STREQ(ci.name, "Norvo");
  EXPECT_EQ(ci.classFlags, 2u);
  EXPECT_STREQ(ci.subCategories, "Instrument|Synth");
  EXPECT_STREQ(ci.vendor, "");
  EXPECT_STREQ(ci.version, "v1.4.0");
  EXPECT_STREQ(ci.sdkVersion, "VST 3.6.13");
}

TEST(NorvoBundleModule, GivesOutOneFactory)
{
  KeepModuleMapped();
  const std::string so = HostModule::BinaryInBundle(NORVO_BUNDLE);
  void* h = dlopen(so.c_str(), RTLD_LAZY | RTLD_LOCAL);
  ASSERT_NE(h, nullptr) << dlerror();
  auto get = reinterpret_cast<IPluginFactory* (*)()>(dlsym(h, "GetPluginFactory"));
  ASSERT_NE(get, nullptr);
  EXPECT_EQ(dlsym(h, "MakePlug"), nullptr);
  IPluginFactory* a = get();
  IPluginFactory* b = get();
  EXPECT_EQ(a, b);
  EXPECT_EQ(b->release(), 1u);
  EXPECT_EQ(a->release(), 0u);
  dlclose(h);
}

TEST_F(NorvoBundle, StateTravelsBetweenInstances)
{
  HostPlugin source;
  std::string error;
  ASSERT_TRUE(source.Create(mModule, error)) << error;
  EXPECT_EQ(source.Params().size(), 102u); // 101 and the bypass
  ASSERT_TRUE(source.Start(48000.0, 256, kSample32, error)) << error;
  // Operator B's ratio, the algorithm and the gain, as host edits.
  source.InputChanges().Add(10, 0, 0.25);
  source.InputChanges().Add(32, 0, 0.4);
  source.InputChanges().Add(91, 0, 0.3);
  ASSERT_EQ(source.Process(256), kResultOk);
  const std::vector<uint8_t> state = source.SaveState();
  EXPECT_EQ(state.size(), 1604u);

  HostPlugin target;
  ASSERT_TRUE(target.Create(mModule, error)) << error;
  ASSERT_EQ(target.LoadState(state), kResultOk);
  for (ParamID id : {10u, 32u, 91u})
    EXPECT_DOUBLE_EQ(target.Controller()->getParamNormalized(id), source.Controller()->getParamNormalized(id)) << id;
  // Everything but the stage times, which pass through whole samples, comes back byte for byte.
  const std::vector<uint8_t> again = target.SaveState();
  ASSERT_EQ(again.size(), state.size());
  EXPECT_TRUE(std::equal(state.begin(), state.begin() + 516, again.begin()));
  EXPECT_TRUE(std::equal(state.end() - 812, state.end(), again.end() - 812));

  // Garbage is refused without harm.
  std::vector<uint8_t> garbage(state.begin(), state.begin() + 700);
  HostPlugin third;
  ASSERT_TRUE(third.Create(mModule, error)) << error;
  EXPECT_NE(third.LoadState(garbage), kResultOk);
}
