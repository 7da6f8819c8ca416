#include "Menu/FileMenu.h"

#include "Window/Shortcut.h"

namespace Menu {

namespace {
constexpr int kHistoryIds = 100; // as many as a history holds
} // namespace

void FileMenu::build()
{
  Window::WindowMenu& menu = top();
  Window::WindowMenuManager& bar = *manager();
  // The project commands run through the edit service's project lifecycle.
  addPending(menu, L"プロジェクトを新規作成", Window::kCtrl | 'N');
  addPending(menu, L"プロジェクトを開く", Window::kCtrl | 'O');
  addPending(menu, L"プロジェクトを閉じる", 0);
  Window::BaseMenu recent(menu, L"最近使ったプロジェクト");
  bar.addItemList(
      recent, kHistoryIds, [](int) {}, [] { return std::vector<std::wstring>(); });
  Window::BaseMenu backups(menu, L"バックアップしたプロジェクト");
  bar.addItemList(
      backups, kHistoryIds, [](int) {}, [] { return std::vector<std::wstring>(); });
  menu.insertSeparator();
  addPending(menu, L"プロジェクトを保存", Window::kCtrl | 'S');
  addPending(menu, L"プロジェクトを別名で保存", Window::kCtrl | Window::kShift | 'S');
  menu.insertSeparator();
  // One entry per output of the output service, each a shortcut command of its own.
  Window::BaseMenu output(menu, L"ファイル出力");
  bar.addItemList(
         output, 0, [](int) {}, [] { return std::vector<std::wstring>(); })
      .bindShortcuts();
  menu.insertSeparator();
  addPending(menu, L"プロジェクトを保存して終了", 0);
  addItem(
      menu, L"終了", [] { postCloseMainWindow(); }, 0);
}

} // namespace Menu
