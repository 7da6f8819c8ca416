#pragma once
// A fresh per-user folder for each test: the settings, state files and logs of one run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Media/Gpu/Direct3DService.h"
#include "Startup/Application.h"
#include "System/ApplicationFlags.h"
#include "System/File.h"
#include "System/FileName.h"
#include "TestSupport.h"

class StartupFixture : public ::testing::Test {
protected:
  void SetUp() override
  {
    previous_ = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    home_ = TestSupport::makeTempDir("tavrin2-startup");
    setenv("XDG_CONFIG_HOME", home_.c_str(), 1);
    System::FileName::initializeVariableList();
    std::filesystem::create_directories(appData());
    System::resetApplicationFlagsForTest();
    // The window service's loop would wait for a user: tests that want it set it back.
    Startup::Application::setMessageLoop([] {});
    // This machine's GPU may lack rasterizer-ordered views; that warning is not what is tested.
    Media::Direct3DService::setWarningHandler([](const std::wstring&, const std::wstring&) {});
  }
  void TearDown() override
  {
    Startup::Application::setObserver(nullptr);
    Startup::Application::setMessageLoop(nullptr);
    Media::Direct3DService::setWarningHandler(nullptr);
    System::resetApplicationFlagsForTest();
    setenv("XDG_CONFIG_HOME", previous_.c_str(), 1);
    System::FileName::initializeVariableList();
    std::error_code ec;
    std::filesystem::remove_all(home_, ec);
  }

  std::filesystem::path appData() const { return home_ / "tavrin2"; }
  std::wstring appDataFile(const std::string& name) const
  {
    return System::File::fromNativePath((appData() / name).string());
  }

  std::filesystem::path home_;
  std::string previous_;
};
