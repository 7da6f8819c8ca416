/*
 * Fills the last top menu and runs its entries: two list dialogs, a sub-menu of data folders, a
 * web link and the version box. build() makes the entries anew on each run, and they call the
 * static functions here, so no entry depends on the menu object itself. The list dialogs ask the
 * services for their data when they are opened, not when the menu is built; a service that does
 * not exist adds no rows.
 */
#include "Menu/EtcMenu.h"

#include <map>

#include "Dialog/ListViewDialog.h"
#include "Dialog/MessageBox.h"
#include "Effect/EffectService.h"
#include "Platform/ShellOpen.h"
#include "Plugin/Host/CommonPlugin.h"
#include "Plugin/Host/CommonPluginService.h"
#include "Plugin/Host/FilterPlugin.h"
#include "Plugin/Host/FilterPluginService.h"
#include "Plugin/InputPlugin.h"
#include "Plugin/InputService.h"
#include "Plugin/OutputPlugin.h"
#include "Plugin/OutputService.h"
#include "Plugin/Script/ScriptModuleService.h"
#include "System/FileName.h"
#include "System/Text.h"
#include "System/Version.h"
#include "Window/Translate.h"

namespace Menu {

namespace {
const wchar_t* const kSite = L"https://tavrin-sorvel.example/";
} // namespace

void EtcMenu::showPluginInformation()
{
  // Rows come from the registries of the input, output, filter, script-module and general
  // plug-in services, grouped in that order; entries without an information text have none.
  Dialog::ListViewDialog d(L"プラグイン情報", {{L"プラグイン", 550}, {L"種別", 150}}, 700);
  // Takes d by reference, so it must not outlive this function. The kind is translated for each
  // row, while the information text is shown as the plug-in gives it.
  const auto add = [&d](const std::wstring& information, const wchar_t* kind) {
    if (!information.empty())
      d.rows.push_back({information, Window::translate("Dialog", kind)});
  };
  if (Plugin::InputService* inputs = Plugin::InputService::Get())
    for (const auto& reader : inputs->getReaderList())
      add(reader->information, L"入力プラグイン");
  if (Plugin::OutputService* outputs = Plugin::OutputService::Get())
    for (const auto& writer : outputs->getPlugins())
      add(writer->information, L"出力プラグイン");
  if (Plugin::FilterPluginService* filters = Plugin::FilterPluginService::Get())
    for (const auto& filter : filters->getPlugins())
      add(filter->information, L"フィルタプラグイン");
  if (Plugin::ScriptModuleService* modules = Plugin::ScriptModuleService::Get()) {
    // The registry is a hash map: by name, so the rows keep one order.
    std::map<std::wstring, const Plugin::ScriptModule*> byName;
    // The map borrows raw pointers from the registry, which keeps ownership; they are used before
    // the function returns, while the registry is left unchanged.
    for (const auto& [name, module] : modules->modules())
      byName.emplace(name, module.get());
    for (const auto& [name, module] : byName)
      add(module->information, L"スクリプトモジュール");
  }
  if (Plugin::CommonPluginService* general = Plugin::CommonPluginService::Get())
    for (const auto& plugin : general->getPlugins())
      add(plugin->information, L"汎用プラグイン");
  d.show();
}

void EtcMenu::showScriptInformation()
{
  // Rows come from the script registry, each with exactly as many cells as columns.
  Dialog::ListViewDialog d(L"スクリプト情報", {{L"スクリプト情報", 550}, {L"種別", 150}}, 700);
  // The pair's first string fills the 550 wide column and the second the 150 wide one. Neither is
  // translated here, unlike the kinds in the plug-in list.
  if (Effect::EffectService* effects = Effect::EffectService::Get())
    for (const auto& [text, caption] : effects->getScriptInfoList())
      d.rows.push_back({text, caption});
  d.show();
}

void EtcMenu::openFolder(const std::wstring& variable)
{
  // The slash is added before the expansion, so "%Log%" goes in as "%Log%/".
  Platform::shellOpen(System::FileName::toExpandedPath(variable + L"/"));
}

std::wstring EtcMenu::versionText()
{
  // The name and version constants are UTF-8 and must be widened before they can be joined to the
  // wide literals.
  return System::utf8ToWide(System::kAppName) + L"  version " + System::utf8ToWide(System::kAppVersion) +
         L"  (c) Tavrin Sorvel2 developers";
}

void EtcMenu::showVersion() { Dialog::showInformationBeside(versionText(), System::utf8ToWide(System::kAppName)); }

void EtcMenu::build()
{
  // Entries appear in the order of these calls, so moving a line moves its entry. All go through
  // addPlain, which binds no shortcut.
  Window::WindowMenu& menu = top();
  addPlain(menu, L"プラグイン情報", showPluginInformation);
  addPlain(menu, L"スクリプト情報", showScriptInformation);
  menu.insertSeparator();
  Window::BaseMenu folders(menu, L"アプリケーションデータ");
  // Pairs of caption and path variable. The bound 11 must match the rows: one row more does not
  // compile, and one fewer leaves null pointers that the string below would be built from.
  static const wchar_t* const kFolders[11][2] = {{L"アプリケーションデータフォルダ", L"%AppData%"},
                                                 {L"スクリプトフォルダ", L"%Script%"},
                                                 {L"プラグインフォルダ", L"%Plugin%"},
                                                 {L"図形ファイルフォルダ", L"%Figure%"},
                                                 {L"遷移画像ファイルフォルダ", L"%Transition%"},
                                                 {L"エイリアスファイルフォルダ", L"%Alias%"},
                                                 {L"オブジェクトプリセットフォルダ", L"%Preset%"},
                                                 {L"初期値・プリセットフォルダ", L"%Default%"},
                                                 {L"バックアップファイルフォルダ", L"%Backup%"},
                                                 {L"ログファイルフォルダ", L"%Log%"},
                                                 {L"言語ファイルフォルダ", L"%Language%"}};
  for (const auto& f : kFolders) {
    // The action runs long after this loop has ended, so it captures its own copy of the string; a
    // reference to this local would dangle.
    const std::wstring variable = f[1];
    addPlain(folders, f[0], [variable] { openFolder(variable); });
  }
  Window::BaseMenu site(menu, L"ウェブサイト");
  addPlain(site, L"Tavrin Sorvel2", [] { Platform::shellOpen(kSite); });
  menu.insertSeparator();
  // Beside the running program: playback goes on and the other windows stay enabled.
  addPlain(menu, L"バージョン情報", [] { showVersion(); });
}

} // namespace Menu
