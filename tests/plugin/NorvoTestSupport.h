/*
 * Gives each test its own temporary settings folder through an environment variable and removes it
 * afterwards.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "Norvo.h"

/** A private settings folder for each test, so that instances never touch the user's files. */
class SettingsFolderTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    /* mkdtemp writes the chosen name over the six X's, so this must be a writable array. */
    char pattern[] = "/tmp/norvo-plugin-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    mRoot = pattern;
    /* Only names the folder; tests that need it on disk create it. */
    mSettingsDir = mRoot / "Tallowerk" / "Norvo";
    setenv("NORVO_SETTINGS_DIR", mSettingsDir.c_str(), 1);
  }

  void TearDown() override
  {
    unsetenv("NORVO_SETTINGS_DIR");
    std::error_code ec;
    std::filesystem::remove_all(mRoot, ec);
  }

  std::unique_ptr<Norvo> MakeInstance() { return std::make_unique<Norvo>(iplug::InstanceInfo{}); }

  std::filesystem::path mRoot;
  std::filesystem::path mSettingsDir;
};
