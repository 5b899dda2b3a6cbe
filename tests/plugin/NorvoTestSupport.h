#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "Norvo.h"
#include "TempDir.h"

/** A private settings folder for each test, so that instances never touch the user's files. */
class SettingsFolderTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    mRoot = mTemp.Path();
    mSettingsDir = mRoot / "Tallowerk" / "Norvo";
    setenv("NORVO_SETTINGS_DIR", mSettingsDir.c_str(), 1);
  }

  void TearDown() override
  {
    unsetenv("NORVO_SETTINGS_DIR");
  }

  std::unique_ptr<Norvo> MakeInstance() { return std::make_unique<Norvo>(iplug::InstanceInfo{}); }

  TempDir mTemp;
  std::filesystem::path mRoot;
  std::filesystem::path mSettingsDir;
};
