/*
 * Builds the project menu and runs its commands on the edit service. The static commands look the
 * service up at each call and do nothing without it, while the same test serves as the predicate
 * that greys their entries. Commands that would replace or drop the current project put the save
 * question first, and a refusal leaves everything as it was. The history, writer and plug-in lists
 * are index based: one callback supplies the names, another receives the index of the chosen
 * entry.
 */
#include "Menu/FileMenu.h"

#include "Dialog/FileDialog.h"
#include "Edit/EditService.h"
#include "Edit/File/BackupHistory.h"
#include "Edit/File/ProjectHistory.h"
#include "Edit/Scene.h"
#include "Plugin/Host/CommonPluginService.h"
#include "Plugin/OutputService.h"
#include "Setting/SettingService.h"
#include "System/FileName.h"
#include "Window/Shortcut.h"

namespace Menu {

namespace {

constexpr int kHistoryIds = 100; // as many as a history holds

Edit::EditService* edit() { return Edit::EditService::Get(); }

// Doubles each ampersand for display: "A&B" becomes "A&&B". Order and count stay the same, because
// the chosen index is later looked up in the unescaped history list.
std::vector<std::wstring> shownPaths(const std::vector<std::wstring>& paths)
{
  std::vector<std::wstring> out;
  for (const std::wstring& p : paths)
    out.push_back(escapeMenuText(p));
  return out;
}

} // namespace

void FileMenu::newProject()
{
  Edit::EditService* e = edit();
  Setting::SettingService* settings = Setting::SettingService::Get();
  // The save question stands last in the condition, so the user is not asked when a service is
  // absent and nothing could be created.
  if (!e || !settings || !e->confirmSaveProject())
    return;
  if (!e->createProject(settings->ProjectWidth, settings->ProjectHeight, settings->ProjectVideoRate,
                        settings->ProjectVideoScale, settings->ProjectAudioRate, {0.0f, 0.0f, 0.0f, 0.0f}))
    return;
  // The next new project proposes what was chosen now.
  if (const auto& scene = e->getCurrentScene()) {
    // The values are read back from the scene, since they may differ from the proposals passed in.
    // A creation that returns false has left above, so the stored proposals then stay unchanged.
    settings->ProjectWidth = scene->width;
    settings->ProjectHeight = scene->height;
    settings->ProjectVideoRate = scene->videoRate;
    settings->ProjectVideoScale = scene->videoScale;
    settings->ProjectAudioRate = scene->audioRate;
  }
}

void FileMenu::openProject()
{
  Edit::EditService* e = edit();
  if (!e || !e->confirmSaveProject())
    return;
  // A copy of the current path, which the dialog starts from and overwrites with the chosen one.
  // The project's own path is not touched when the dialog is cancelled.
  std::wstring path = e->getProject().filePath;
  if (Dialog::showOpenFileDialog(path, Dialog::kFilterProject))
    e->loadProject(path, false, true, false);
}

void FileMenu::closeProject()
{
  Edit::EditService* e = edit();
  if (e && e->confirmSaveProject())
    e->clearProject();
}

namespace {

// Entry i of a history, opened after the save question.
void openHistoryEntry(Edit::FileHistory& (*history)(Edit::EditService&), int index, bool repairPaths, bool folderOnly)
{
  // The history is given as a function, so it is fetched from the service only after the null
  // check. The first flag passed to loadProject is true here but false in openProject, which has
  // already asked the save question itself.
  Edit::EditService* e = edit();
  if (!e)
    return;
  // This copies the list, so the path handed to loadProject stays valid even if loading reorders
  // the history. With 3 files, index 2 opens the last and index 3 does nothing.
  const auto files = history(*e).getFileList();
  if (index >= 0 && size_t(index) < files.size())
    e->loadProject(files[size_t(index)], true, repairPaths, folderOnly);
}

} // namespace

void FileMenu::openRecent(int index)
{
  openHistoryEntry([](Edit::EditService& e) -> Edit::FileHistory& { return e.getProjectHistory(); }, index, true,
                   false);
}

void FileMenu::openBackup(int index)
{
  // A backup opens as an unnamed project: saving it asks for a name.
  openHistoryEntry([](Edit::EditService& e) -> Edit::FileHistory& { return e.getBackupHistory(); }, index, false, true);
}

void FileMenu::build()
{
  Window::WindowMenu& menu = top();
  Window::WindowMenuManager& bar = *manager();
  // Tested again whenever a menu opens, so the entries follow the service's presence without a
  // rebuild.
  auto present = [] { return edit() != nullptr; };
  addItem(menu, L"プロジェクトを新規作成", newProject, Window::kCtrl | 'N', present);
  addItem(menu, L"プロジェクトを開く", openProject, Window::kCtrl | 'O', present);
  addItem(menu, L"プロジェクトを閉じる", closeProject, 0, present);
  Window::BaseMenu recent(menu, L"最近使ったプロジェクト");
  // The id count is fixed here, while the names come from a callback that reads the history anew
  // at each call.
  bar.addItemList(recent, kHistoryIds, openRecent, [] {
    return edit() ? shownPaths(edit()->getProjectHistory().getFileList()) : std::vector<std::wstring>();
  });
  Window::BaseMenu backups(menu, L"バックアップしたプロジェクト");
  bar.addItemList(backups, kHistoryIds, openBackup, [] {
    return edit() ? shownPaths(edit()->getBackupHistory().getFileList()) : std::vector<std::wstring>();
  });
  menu.insertSeparator();
  addItem(
      menu, L"プロジェクトを保存",
      [] {
        if (edit())
          edit()->saveCurrentProject();
      },
      Window::kCtrl | 'S', present);
  addItem(
      menu, L"プロジェクトを別名で保存",
      [] {
        if (edit())
          edit()->saveProjectAs();
      },
      Window::kCtrl | Window::kShift | 'S', present);
  menu.insertSeparator();
  // One entry per writer of the output service, in registration order, each a shortcut command of
  // its own.
  Window::BaseMenu output(menu, L"ファイル出力");
  // The number of entries is taken now, so the writers must be registered before this menu is
  // built. Both callbacks fetch the service again instead of keeping this pointer, which might be
  // gone by the time they run.
  Plugin::OutputService* outputs = Plugin::OutputService::Get();
  bar.addItemList(
         output, outputs ? int(outputs->getPlugins().size()) : 0,
         [](int index) {
           if (Plugin::OutputService* service = Plugin::OutputService::Get())
             service->outputFile(index);
         },
         [] {
           std::vector<std::wstring> names;
           if (Plugin::OutputService* service = Plugin::OutputService::Get())
             for (const auto& writer : service->getPlugins())
               names.push_back(writer->name);
           return names;
         })
      .bindShortcuts();
  // The general plug-ins' import and export entries, each run inside an edit section; the
  // sub-menus exist only when entries were registered.
  if (Plugin::CommonPluginService* common = Plugin::CommonPluginService::Get()) {
    using Kind = Plugin::CommonPluginService::Menu;
    const std::pair<Kind, const wchar_t*> lists[] = {{Kind::Import, L"インポート"}, {Kind::Export, L"エクスポート"}};
    for (const auto& [kind, caption] : lists) {
      const std::size_t count = common->getMenu(kind).size();
      if (count == 0)
        continue;
      Window::BaseMenu sub(menu, caption);
      // The init-capture gives each callback its own copy of kind, a structured binding of this
      // loop that is gone when the entry is used.
      bar.addItemList(
             sub, int(count),
             [kind = kind](int index) {
               if (Plugin::CommonPluginService* service = Plugin::CommonPluginService::Get())
                 service->callMenu(kind, std::size_t(index));
             },
             [kind = kind] {
               std::vector<std::wstring> names;
               if (Plugin::CommonPluginService* service = Plugin::CommonPluginService::Get())
                 for (const auto& entry : service->getMenu(kind))
                   names.push_back(entry.name);
               return names;
             })
          .bindShortcuts();
    }
  }
  menu.insertSeparator();
  addItem(
      menu, L"プロジェクトを保存して終了",
      [] {
        if (edit())
          edit()->saveCurrentProject();
        postCloseMainWindow(); // whatever the save did: the close question follows when needed
      },
      0, present);
  // Has no predicate, unlike the entry above, so the program can be closed even without an edit
  // service.
  addItem(
      menu, L"終了", [] { postCloseMainWindow(); }, 0);
}

} // namespace Menu
