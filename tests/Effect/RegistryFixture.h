#pragma once
// An installation folder with its own configuration files, the settings service and the effect
// registry, for the tests that read effect.conf, system.conf or the defaults files.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Dialog/AnswerSeam.h"
#include "Effect/EffectService.h"
#include "TestSupport.h"

namespace EffectTest {

class RegistryFixture : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // The ini text of an effect section body written by the effect (without a header).
  static std::string sectionText(const Effect::EffectBase& effect);
  // Reads an ini text and returns its model (kept alive by the fixture).
  System::IniFile& parse(const std::string& text);

  std::filesystem::path defaultFolder() const;

  // No box is ever shown; registration messages are recorded.
  Dialog::AnswerSeam boxes;
  TestSupport::TempDir install;
  std::unique_ptr<Effect::EffectService> registry;
  std::vector<std::unique_ptr<System::IniFile>> models;
};

} // namespace EffectTest
