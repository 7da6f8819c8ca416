// Script modules: a module compiled here, found in the script folder through the trust list and
// called from a script through obj.module with its arguments and results; its error text, an
// unknown module and a duplicate name; the module in the plug-in information.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <QAbstractItemModel>
#include <QTreeView>

#include "Dialog/AnswerSeam.h"
#include "Dialog/DialogSeam.h"
#include "Dialog/ListViewDialog.h"
#include "DialogTestSupport.h"
#include "LogCapture.h"
#include "Menu/EtcMenu.h"
#include "Plugin/Host/ModuleService.h"
#include "Plugin/Script/ScriptModuleService.h"
#include "Plugin/Script/ScriptPlugin.h"
#include "ScriptTestSupport.h"
#include "Setting/SettingService.h"
#include "System/FileName.h"
#include "System/Text.h"
#include "TestSupport.h"

namespace fs = std::filesystem;

namespace {

class ScriptModules : public ::testing::Test {
protected:
  void SetUp() override
  {
    folder = fs::path(System::wideToUtf8(System::FileName::toExpandedPath(L"%Script%")));
    fs::remove_all(folder);
    fs::create_directories(folder / "sub");
    const fs::path root = TestSupport::fixture("").parent_path().parent_path().parent_path();
    for (const fs::path& out : {folder / "test_module.mod2", folder / "sub" / "test_module.mod2"}) {
      const std::string command = "cc -std=gnu11 -shared -fPIC -fvisibility=hidden -Wall -Werror -I" +
                                  (root / "src").string() + " " +
                                  TestSupport::fixture("plugins/test_module.c").string() + " -o " + out.string();
      ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    Plugin::ModuleService::acquire();
    Plugin::ModuleService::setTrustDialog([this](bool, const std::wstring& key) {
      asked.push_back(key);
      return true;
    });
    service = &Plugin::ScriptService::acquire();
    modules = &Plugin::ScriptModuleService::acquire();
  }
  void TearDown() override
  {
    Plugin::ScriptModuleService::release();
    Plugin::ScriptService::release();
    Plugin::ModuleService::setTrustDialog({});
    Plugin::ModuleService::release();
    fs::remove_all(folder);
  }
  std::string run(const std::string& text)
  {
    try {
      auto instance = service->findScriptPlugin(nullptr)->createEffectInstance(effect, f.context);
      instance->executeEffect(text);
      return "";
    } catch (const std::exception& e) {
      return e.what();
    }
  }

  Dialog::AnswerSeam boxes; // declared first: the duplicate's box is answered here
  fs::path folder;
  std::vector<std::wstring> asked;
  Plugin::ScriptService* service = nullptr;
  Plugin::ScriptModuleService* modules = nullptr;
  ScriptTest::ObjectFixture f;
  ScriptTest::TestScriptEffect effect;
};

} // namespace

TEST_F(ScriptModules, AModuleFunctionTakesArgumentsAndGivesResults)
{
  ASSERT_NE(modules->find(L"test_module"), nullptr);
  EXPECT_EQ(modules->find(L"test_module")->information, L"test module");
  EXPECT_EQ(asked, (std::vector<std::wstring>{L"test_module.mod2", L"sub\\test_module.mod2"}));
  // The sub-folder's module has the same name: refused with its box, the first stays.
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_NE(boxes.calls()[0].text.find(L"Failed to register script module. [test_module]"), std::wstring::npos);

  EXPECT_EQ(run("local m = obj.module('test_module') obj.ox = m.sum(1, 2, 3.5)"), "");
  EXPECT_FLOAT_EQ(f.context.view.x, 6.5f);
  EXPECT_EQ(run(R"(
    local m = obj.module("test_module")
    local line, t, a = m.describe(12, {x = 7, name = 3}, {1, 2.5, 3}, true)
    assert(line == "12|7|3|3|2.5|0|(null)|1", line)
    assert(t.a == 1 and t.b == 2, "table")
    assert(#a == 3 and a[3] == 2.5, "array")
    local n = select("#", m.many())
    assert(n == 100, n)
    assert(type(12) == "number")
  )"),
            "");
}

TEST_F(ScriptModules, ErrorsEndTheRunWithTheirText)
{
  TestSupport::LogCapture log;
  EXPECT_EQ(run("obj.module('test_module').fail()"), "[string \"obj.module('test_module').fail()\"]:1: bad %s input");
  EXPECT_EQ(run("obj.module('missing')"), "[string \"obj.module('missing')\"]:1: module not found");
  // Called directly by pcall the message carries no place.
  EXPECT_EQ(run("local ok, e = pcall(obj.module('test_module').fail) assert(not ok and e == 'bad %s input', e)"), "");
  // The error text is the module's own, not a format.
  const auto lines = log.at("SCRIPT");
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0].text.find("bad %s input"), std::string::npos);
}

TEST_F(ScriptModules, ThePluginInformationListsTheModuleWithItsText)
{
  Setting::SettingService::acquire();
  Dialog::DialogSeam seam;
  std::vector<std::vector<std::wstring>> rows;
  seam.push([&](Dialog::DialogTemplate& t) {
    auto& d = dynamic_cast<Dialog::ListViewDialog&>(t);
    QAbstractItemModel* model = d.list->view()->model();
    for (int r = 0; r < model->rowCount(); ++r)
      rows.push_back(
          {model->index(r, 0).data().toString().toStdWString(), model->index(r, 1).data().toString().toStdWString()});
    DialogTest::pressOk(t);
  });
  Menu::EtcMenu::showPluginInformation();
  // One row: the duplicate of the sub-folder was refused.
  EXPECT_EQ(rows, (std::vector<std::vector<std::wstring>>{{L"test module", L"スクリプトモジュール"}}));
  Setting::SettingService::release();
}
