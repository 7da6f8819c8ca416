#include "Menu/SettingMenu.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "Dialog/SettingDialogs.h"
#include "Effect/EffectService.h"
#include "Media/Direct3DService.h"
#include "Menu/MenuDefineDialogs.h"
#include "System/Logger.h"
#include "Translate/TranslateService.h"

namespace Menu {

namespace {
const wchar_t* const kEffectMenu = L"オブジェクト追加メニューの設定";
const wchar_t* const kMovementMenu = L"トラックバー移動メニューの設定";
const wchar_t* const kDisplay = L"画面の設定";
const wchar_t* const kLog = L"ログの設定";
const wchar_t* const kLanguage = L"言語の設定";
} // namespace

void SettingMenu::showEffectMenuDialog()
{
  if (Effect::EffectService* effects = Effect::EffectService::Get())
    Dialog::EffectMenuDialog(kEffectMenu, *effects).show();
}

void SettingMenu::showMovementMenuDialog()
{
  if (Effect::EffectService* effects = Effect::EffectService::Get())
    Dialog::MovementMenuDialog(kMovementMenu, *effects).show();
}

void SettingMenu::showDisplayDialog()
{
  // The mode is read at start: it takes effect from the next run.
  if (Media::Direct3DService* d3d = Media::Direct3DService::Get())
    Dialog::DislpaySettingDialog(kDisplay).show(d3d->highDpiMode);
}

void SettingMenu::showLogDialog()
{
  System::Logger* logger = System::Logger::Get();
  if (!logger)
    return;
  Dialog::LogSettingDialog::Values v{logger->ViewLogLevel, logger->FileLogLevel, logger->DebuggerLogLevel,
                                     logger->MaxViewLine, logger->MaxFileNum};
  if (!Dialog::LogSettingDialog(kLog).show(v))
    return;
  logger->ViewLogLevel = v.viewLogLevel;
  logger->FileLogLevel = v.fileLogLevel;
  logger->DebuggerLogLevel = v.debuggerLogLevel;
  logger->MaxViewLine = v.maxViewLine;
  logger->MaxFileNum = v.maxFileNum;
}

void SettingMenu::showLanguageDialog()
{
  Translate::TranslateService* translate = Translate::TranslateService::Get();
  if (!translate)
    return;
  std::wstring language = translate->Language;
  if (!Dialog::LanguageDialog(kLanguage).show(language, translate->getLanguageList()))
    return;
  translate->Language = language;
  // Applied once this command has returned: the new language rebuilds the menu bar.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [] {
        if (Translate::TranslateService* t = Translate::TranslateService::Get())
          t->applyLanguage();
      },
      Qt::QueuedConnection);
}

void SettingMenu::build()
{
  Window::WindowMenu& menu = top();
  auto present = [](auto get) { return [get] { return get() != nullptr; }; };
  addPending(menu, L"ショートカットキーの設定", 0);
  addItem(menu, kEffectMenu, showEffectMenuDialog, 0, present([] { return Effect::EffectService::Get(); }));
  addItem(menu, kMovementMenu, showMovementMenuDialog, 0, present([] { return Effect::EffectService::Get(); }));
  addPending(menu, L"時間制御メニューの設定", 0);
  addPending(menu, L"プリセット色メニューの設定", 0);
  addPending(menu, L"フォントメニューの設定", 0);
  addPending(menu, L"入力プラグインの設定", 0);
  addPending(menu, L"バックアップ履歴の設定", 0);
  addPending(menu, L"キャッシュサイズの設定", 0);
  addPending(menu, L"ファイル出力の設定", 0);
  addPending(menu, L"共通操作の設定", 0);
  addItem(menu, kDisplay, showDisplayDialog, 0, present([] { return Media::Direct3DService::Get(); }));
  addItem(menu, kLog, showLogDialog, 0, present([] { return System::Logger::Get(); }));
  addItem(menu, kLanguage, showLanguageDialog, 0, present([] { return Translate::TranslateService::Get(); }));
  menu.insertSeparator();
  // The settings entries of general plug-ins and configurable input plug-ins: none yet, so the
  // sub-menu is greyed.
  Window::BaseMenu plugins(menu, L"プラグイン設定");
  plugins.menu->menuAction()->setEnabled(!plugins.menu->actions().isEmpty());
}

} // namespace Menu
