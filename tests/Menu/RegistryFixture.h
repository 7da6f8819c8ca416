#pragma once
// The settings service and the effect registry with its movements, for the menu tests; each test
// starts from the default menu settings.
#include <gtest/gtest.h>

#include <QMenu>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Effect/EffectService.h"
#include "GpuTestSupport.h"
#include "Setting/SettingService.h"
#include "System/FileName.h"
#include "System/Text.h"

namespace MenuTest {
// The settings service and the effect registry with its nine movements.
class Registry : public ::testing::Test {
protected:
  void SetUp() override
  {
    Setting::SettingService::acquire();
    GpuTest::service();
    registry = std::make_unique<Effect::EffectService>();
    movements = registry->getMovementList();
    ASSERT_GE(movements.size(), 5u);
  }
  void TearDown() override
  {
    registry.reset();
    Setting::SettingService::release();
    // the next test starts from the default menu settings
    std::filesystem::remove(std::filesystem::path(System::wideToUtf8(System::FileName::getVariable(L"%AppData%"))) /
                            "tavrin2.ini");
  }
  // The menu as text: entries by text, "*" when checked, sub-menus as "caption[...]".
  static std::string dump(const QMenu* menu)
  {
    std::string out;
    for (QAction* a : menu->actions()) {
      if (!out.empty())
        out += " ";
      out += a->text().toStdString() + (a->isChecked() ? "*" : "");
      if (a->menu())
        out += "[" + dump(a->menu()) + "]";
    }
    return out;
  }
  std::string text(size_t i) const { return QString::fromStdWString(movements[i]->getMenuText()).toStdString(); }

  std::unique_ptr<Effect::EffectService> registry;
  std::vector<Effect::MovementDefine*> movements;
};

} // namespace MenuTest
