// The preset buttons of the object setting window: the popup of an effect's presets (label
// sub-menus first) applies the chosen one; its last entry opens the preset dialog with the scope
// of the button (the block's: the effect's own items, the header's: the filters after it too).
#include <gtest/gtest.h>

#include <QMenu>
#include <filesystem>

#include "Component/Setting/SettingHeader.h"
#include "Dialog/AnswerSeam.h"
#include "Dialog/DialogItemListBox.h"
#include "Dialog/DialogSeam.h"
#include "Dialog/EffectPresetDialog.h"
#include "DialogTestSupport.h"
#include "Effect/Item/EffectItem.h"
#include "SettingTestSupport.h"
#include "System/File.h"
#include "System/FileName.h"
#include "TestSupport.h"
#include "Window/PopupMenu.h"

using namespace SettingTest;

namespace {

// The popup as text ("lab>[a]" for a sub-menu, "-" for a separator), choosing the entry named.
struct Chooser {
  explicit Chooser(std::wstring pick) : pick(std::move(pick))
  {
    Window::PopupMenu::chooser = [this](QMenu& menu) { return walk(menu, L""); };
  }
  ~Chooser() { Window::PopupMenu::chooser = nullptr; }
  int walk(QMenu& menu, const std::wstring& path)
  {
    int chosen = 0;
    for (QAction* a : menu.actions()) {
      const std::wstring text = a->text().toStdWString();
      if (a->isSeparator()) {
        shown.push_back(L"-");
      } else if (a->menu()) {
        shown.push_back(path + text + L">");
        chosen = chosen ? chosen : walk(*a->menu(), path + text + L">");
      } else {
        shown.push_back(path + text);
        if (path + text == pick)
          chosen = a->data().toInt();
      }
    }
    return chosen;
  }
  std::wstring pick;
  std::vector<std::wstring> shown;
};

Control::ButtonControl& presetButton(Component::EffectSetting& block)
{
  for (const auto& b : block.header->buttons)
    if (b->toolTip == L"プリセットを適用")
      return *b;
  throw std::runtime_error("no preset button");
}

void press(Control::ButtonControl& b) { b.onClick(&b); }

std::filesystem::path presetFolder() { return System::File::nativePath(System::FileName::toExpandedPath(L"%Preset%")); }

// Every test starts with an empty preset folder.
void clearPresets()
{
  std::error_code ec;
  std::filesystem::remove_all(presetFolder(), ec);
  std::filesystem::create_directories(presetFolder());
}

void writePreset(const std::string& name, const std::string& x)
{
  TestSupport::writeFile(presetFolder() / name,
                         "[Preset]\r\ntarget=self\r\n[Effect.0]\r\neffect.name=座標\r\nX=" + x + "\r\n");
}

// The window on an image object with a "座標" filter; no preset yet, no box shown.
struct PresetFixture : Fixture {
  PresetFixture()
  {
    clearPresets();
    image = add(L"画像ファイル", 0);
    image->initializeEffect(L"座標", nullptr);
    focus(image);
  }
  Dialog::AnswerSeam answers;
  std::shared_ptr<Edit::Object> image;
};

} // namespace

TEST(SettingPresets, BlockPopupListsLabelsFirstAndAppliesTheChosenPreset)
{
  PresetFixture f;
  auto& image = f.image;
  auto& answers = f.answers;
  writePreset("座標.x.preset", "11");
  writePreset("座標.lab.a.preset", "22");
  const size_t steps = f.undoSteps();
  {
    Chooser chooser(L"lab>a");
    press(presetButton(*f.window->blocks.at(1)));
    EXPECT_EQ(chooser.shown,
              (std::vector<std::wstring>{L"lab>", L"lab>a", L"x", L"-", L"現在の設定でプリセットを作成"}));
  }
  EXPECT_EQ(image->chain[2]->findItem(L"X")->toString(), "22.00");
  EXPECT_EQ(f.undoSteps(), steps + 1);
  EXPECT_TRUE(answers.calls().empty());
}

TEST(SettingPresets, CreateEntryOpensTheDialogWithTheButtonsScope)
{
  PresetFixture f;
  auto& answers = f.answers;
  struct Case {
    Control::ButtonControl* button;
    int scope;
    std::wstring title;
  };
  const Case cases[] = {
      {&presetButton(*f.window->blocks.at(1)), 0, L"プリセットを作成 - 座標"},
      {f.window->header->presetButton.get(), 1, L"プリセットを作成 - 画像ファイル"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    Dialog::DialogSeam seam;
    int scope = -1;
    seam.push([&](Dialog::DialogTemplate& d) {
      scope = static_cast<Dialog::EffectPresetDialog&>(d).scopeRow->comboBox()->currentIndex();
      DialogTest::type(*d.items[0], L"made");
      DialogTest::pressOk(d);
    });
    Chooser chooser(L"現在の設定でプリセットを作成");
    press(*c.button);
    EXPECT_EQ(chooser.shown, std::vector<std::wstring>{L"現在の設定でプリセットを作成"})
        << "no presets yet: no separator";
    EXPECT_EQ(scope, c.scope);
    ASSERT_EQ(seam.calls.size(), 1u);
    EXPECT_EQ(seam.calls[0].title, c.title);
    const auto path = presetFolder() / (c.scope ? "画像ファイル.made.preset" : "座標.made.preset");
    EXPECT_NE(TestSupport::readFile(path).find(c.scope ? "target=all" : "target=self"), std::string::npos);
    std::filesystem::remove(path);
  }
  EXPECT_TRUE(answers.calls().empty());
}
