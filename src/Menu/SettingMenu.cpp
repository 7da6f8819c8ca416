/*
 * Fills the settings menu and runs the dialog behind each entry. build() ties a title to a static
 * show function and a condition, which apart from the font entry asks whether the service owning
 * the settings exists. A typical show function fetches that service again, then either hands it to
 * the dialog or copies the settings into a Values struct, lets show() edit the copy and writes it
 * back only if show() returns true. The plug-ins' entries go into a sub-menu and come from the
 * lists their services hold while build() runs. A language change is the one setting applied
 * later, through Qt's event queue.
 */
#include "Menu/SettingMenu.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "Cache/AudioCache.h"
#include "Cache/CacheService.h"
#include "Cache/ImageCache.h"
#include "Cache/ModelCache.h"
#include "Cache/VramCache.h"
#include "Cache/WaveformCache.h"
#include "Dialog/InputPluginDialog.h"
#include "Dialog/SettingDialogs.h"
#include "Dialog/ShortcutKeyDialog.h"
#include "Edit/EditService.h"
#include "Edit/File/BackupHistory.h"
#include "Edit/File/ProjectHistory.h"
#include "Edit/Scene.h"
#include "Effect/EffectService.h"
#include "Media/Gpu/Direct3DService.h"
#include "Media/Image/YUVformat.h"
#include "Media/Text/FontManager.h"
#include "Menu/MenuDefineDialogs.h"
#include "Plugin/Host/CommonPluginService.h"
#include "Plugin/InputPlugin.h"
#include "Plugin/InputService.h"
#include "Render/MoviePlayer.h"
#include "Render/RenderService.h"
#include "Setting/SettingService.h"
#include "System/Logger.h"
#include "Translate/TranslateService.h"
#include "Window/ProgramWindow.h"
#include "Window/Shortcut.h"
#include "Window/WindowService.h"

namespace Menu {

namespace {
// Except for kLog, each title is passed both to addItem() in build() and to the constructor of its
// dialog, so changing a string here changes both places.
const wchar_t* const kEffectMenu = L"オブジェクト追加メニューの設定";
const wchar_t* const kMovementMenu = L"トラックバー移動メニューの設定";
const wchar_t* const kMovementParamsMenu = L"時間制御メニューの設定";
const wchar_t* const kDisplay = L"画面の設定";
const wchar_t* const kLog = L"ログの設定";
const wchar_t* const kCacheSize = L"キャッシュサイズの設定";
const wchar_t* const kShortcut = L"ショートカットキーの設定";
const wchar_t* const kPresetColorMenu = L"プリセット色メニューの設定";
const wchar_t* const kFontMenu = L"フォントメニューの設定";
const wchar_t* const kLanguage = L"言語の設定";
const wchar_t* const kBackup = L"バックアップ履歴の設定";
const wchar_t* const kOutput = L"ファイル出力の設定";
const wchar_t* const kGeneral = L"共通操作の設定";
} // namespace

void SettingMenu::showEffectMenuDialog()
{
  // The dialog receives the service itself and the result of show() is not used, so there is no
  // copy to write back here.
  if (Effect::EffectService* effects = Effect::EffectService::Get())
    Dialog::EffectMenuDialog(kEffectMenu, *effects).show();
}

void SettingMenu::showMovementMenuDialog()
{
  if (Effect::EffectService* effects = Effect::EffectService::Get())
    Dialog::MovementMenuDialog(kMovementMenu, *effects).show();
}

void SettingMenu::showMovementParamsMenuDialog()
{
  // Only the manager of the movement parameters is handed over, not the whole effect service; the
  // preset colour dialog gets its palette manager in the same way.
  if (Effect::EffectService* effects = Effect::EffectService::Get())
    Dialog::MovementParamsMenuDialog(kMovementParamsMenu, effects->getMovementParamsManager()).show();
}

void SettingMenu::showPresetColorMenuDialog()
{
  if (Effect::EffectService* effects = Effect::EffectService::Get())
    Dialog::PresetColorMenuDialog(kPresetColorMenu, effects->getPaletteManager()).show();
}

void SettingMenu::showFontMenuDialog() { Dialog::FontMenuDialog(kFontMenu, Media::FontManager::Get()).show(); }

void SettingMenu::showDisplayDialog()
{
  // The mode is read at start: it takes effect from the next run.
  Media::Direct3DService* d3d = Media::Direct3DService::Get();
  // A false result from show() ends the function here, before the scene's cursor is touched.
  if (!d3d || !Dialog::DislpaySettingDialog(kDisplay).show(d3d->highDpiMode))
    return;
  // The frame passed is the one the scene already holds: with the cursor on frame 120 the call is
  // setCursorFrame(120). Both the edit service and a current scene have to exist for it.
  if (Edit::EditService* edit = Edit::EditService::Get())
    if (edit->getCurrentScene())
      edit->setCursorFrame(edit->getCurrentScene()->cursorFrame);
}

void SettingMenu::showInputPluginDialog() { Dialog::InputPluginDialog().show(); }

void SettingMenu::showBackupDialog()
{
  Edit::EditService* edit = Edit::EditService::Get();
  if (!edit)
    return;
  // The values are given by position, so their order has to match the fields of Values.
  Dialog::BackupDialog::Values v{edit->EditResume, edit->AutoBackup, edit->AutoBackupInterval, edit->AutoBackupFileMax,
                                 edit->HistoryFileMax};
  // The reference serves twice: the dialog is told how many backup files are listed now, and after
  // acceptance the same history gets its new maximum.
  Edit::BackupHistory& backups = edit->getBackupHistory();
  if (!Dialog::BackupDialog(kBackup).show(v, int(backups.getFileList().size())))
    return;
  // The settings are stored first, so the histories and the timer below are updated when the edit
  // service already holds the new values.
  edit->EditResume = v.editResume;
  edit->AutoBackup = v.autoBackup;
  edit->AutoBackupInterval = v.autoBackupInterval;
  edit->AutoBackupFileMax = v.autoBackupFileMax;
  edit->HistoryFileMax = v.historyFileMax;
  // The clamp applies to the list and not to the stored setting: a historyFileMax of 250 is stored
  // as 250, while setMaximum() gets 100. A negative value gives the list a maximum of 0.
  edit->getProjectHistory().setMaximum(std::clamp(v.historyFileMax, 0, 100));
  // trim() has to follow setMaximum(), or it would cut the list to the old limit.
  edit->getProjectHistory().trim();
  backups.setMaximum(std::clamp(v.autoBackupFileMax, 0, 100));
  backups.trim(); // deletes the backup files that fall off the list
  // This comes last because AutoBackup and AutoBackupInterval must have their new values when the
  // timer is updated.
  backups.updateAutoBackupTimer();
}

void SettingMenu::showOutputDialog()
{
  Edit::EditService* edit = Edit::EditService::Get();
  Media::Direct3DService* d3d = Media::Direct3DService::Get();
  // The values shown belong to two services. The condition of the menu entry asks for the edit
  // service only, so the Direct3D service is tested here, and without it the command does nothing.
  if (!edit || !d3d)
    return;
  // The dialog gets only the names of the conversions, in the order of the yuvToRgb() table.
  std::vector<std::wstring> conversions;
  for (const auto& entry : Media::YUVformat::yuvToRgb())
    conversions.push_back(entry.name);
  Dialog::OutputFileSettingDialog::Values v{edit->OutputCompleteSoundFile, d3d->outputYUVColorSpace,
                                            d3d->outputYUVColorRange};
  if (!Dialog::OutputFileSettingDialog(kOutput).show(v, conversions))
    return;
  edit->OutputCompleteSoundFile = v.completeSoundFile;
  d3d->outputYUVColorSpace = v.yuvColorSpace;
  d3d->outputYUVColorRange = v.yuvColorRange;
}

void SettingMenu::showGeneralDialog()
{
  Edit::EditService* edit = Edit::EditService::Get();
  Setting::SettingService* settings = Setting::SettingService::Get();
  // Enter-to-submit lives in the setting service and the other values in the edit service, so both
  // are needed although the menu entry's condition checks just the latter.
  if (!edit || !settings)
    return;
  Dialog::GeneralSettingDialog::Values v{
      edit->MoveFrameSelectRangeMode,
      settings->EnableEnterSubmit,
      edit->AltLeftClickToRightClick,
      {edit->CustomMoveFrameA, edit->CustomMoveFrameB, edit->CustomMoveFrameC, edit->CustomMoveFrameD}};
  if (!Dialog::GeneralSettingDialog(kGeneral).show(v))
    return;
  edit->MoveFrameSelectRangeMode = v.moveFrameSelectRangeMode;
  settings->EnableEnterSubmit = v.enableEnterSubmit;
  edit->AltLeftClickToRightClick = v.altLeftClickToRightClick;
  // Indices 0 to 3 stand for A to D, the same order as in the initialiser above; the two lists
  // have to be changed together.
  edit->CustomMoveFrameA = v.customMoveFrame[0];
  edit->CustomMoveFrameB = v.customMoveFrame[1];
  edit->CustomMoveFrameC = v.customMoveFrame[2];
  edit->CustomMoveFrameD = v.customMoveFrame[3];
}

void SettingMenu::showShortcutDialog()
{
  if (Window::Shortcut* table = Window::Shortcut::Get())
    Dialog::ShortcutKeyDialog(kShortcut).show(*table);
}

void SettingMenu::showCacheSizeDialog()
{
  Cache::CacheService* caches = Cache::CacheService::Get();
  if (!caches)
    return;
  // Only the cache service is required. The input service, the player and the setting service may
  // each be missing, and then a default takes the place of the value they would have given.
  Plugin::InputService* input = Plugin::InputService::Get();
  Render::RenderService* render = Render::RenderService::Get();
  Render::MoviePlayer* player = render ? render->getPlayer() : nullptr;
  Setting::SettingService* settings = Setting::SettingService::Get();
  // Without an input service or a player the dialog still shows a number, for example 500 for the
  // buffer time. An edit of that number is dropped, because the matching write-back below is
  // skipped.
  Dialog::CacheSizeDialog::Values v{caches->getImageCache().getCacheSize(),
                                    caches->getAudioCache().getCacheSize(),
                                    caches->getWaveformCache().getCacheSize(),
                                    caches->getModelCache().getCacheSize(),
                                    caches->getVramCache().getCacheSize(),
                                    input ? input->getFileHandleMax() : Plugin::InputService::kDefaultFileHandleMax,
                                    player ? player->BufferTime : 500};
  // A missing setting service and a memory size of zero or less both lead to 16384, so the dialog
  // gets a positive amount in either case.
  const int memory = settings && settings->system.memorySize > 0 ? settings->system.memorySize : 16384;
  if (!Dialog::CacheSizeDialog(kCacheSize).show(v, memory))
    return;
  // Each cache evicts down to its new limit at once; the input service closes files beyond its.
  caches->getImageCache().setCacheSize(v.imageCacheSize);
  caches->getAudioCache().setCacheSize(v.audioCacheSize);
  caches->getWaveformCache().setCacheSize(v.waveformCacheSize);
  caches->getModelCache().setCacheSize(v.modelCacheSize);
  caches->getVramCache().setCacheSize(v.vramCacheSize);
  if (input)
    input->setFileHandleMax(v.fileHandleMax);
  if (player)
    player->BufferTime = v.bufferTime;
}

// The dialog class does the whole job in a static function, so there are no values to copy in or
// out.
void SettingMenu::showLogDialog() { Dialog::LogSettingDialog::editLogger(); }

void SettingMenu::showLanguageDialog()
{
  Translate::TranslateService* translate = Translate::TranslateService::Get();
  if (!translate)
    return;
  // The dialog works on a local copy, which leaves the current language alone when show() returns
  // false.
  std::wstring language = translate->Language;
  if (!Dialog::LanguageDialog(kLanguage).show(language, translate->getLanguageList()))
    return;
  translate->Language = language;
  // Applied once this command has returned: the new language rebuilds the menu bar.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [] {
        // The service is fetched again because this runs later from the event loop, when the
        // pointer obtained above may no longer be valid.
        if (Translate::TranslateService* t = Translate::TranslateService::Get())
          t->applyLanguage();
      },
      Qt::QueuedConnection);
}

namespace {
// The main window, as the readers' settings dialogs take it, and its native handle for plug-ins
// (null while there is no window).
QWidget* mainWindowWidget()
{
  Window::WindowService* windows = Window::WindowService::Get();
  return windows ? windows->mainWindow : nullptr;
}
void* mainWindowHandle()
{
  // winId() returns the native window id, and Qt creates the native window first if the widget has
  // none yet. A missing window service and a missing main window both give null.
  QWidget* window = mainWindowWidget();
  return window ? reinterpret_cast<void*>(window->winId()) : nullptr;
}
} // namespace

void SettingMenu::build()
{
  Window::WindowMenu& menu = top();
  // Turns a getter into a condition. The getter is stored rather than its present result, so every
  // evaluation asks for the service anew and follows its creation and removal.
  auto present = [](auto get) { return [get] { return get() != nullptr; }; };
  addItem(menu, kShortcut, showShortcutDialog, 0, present([] { return Window::Shortcut::Get(); }));
  addItem(menu, kEffectMenu, showEffectMenuDialog, 0, present([] { return Effect::EffectService::Get(); }));
  addItem(menu, kMovementMenu, showMovementMenuDialog, 0, present([] { return Effect::EffectService::Get(); }));
  addItem(menu, kMovementParamsMenu, showMovementParamsMenuDialog, 0,
          present([] { return Effect::EffectService::Get(); }));
  addItem(menu, kPresetColorMenu, showPresetColorMenuDialog, 0, present([] { return Effect::EffectService::Get(); }));
  // The condition is constant, so this entry does not depend on a service being present.
  addItem(menu, kFontMenu, showFontMenuDialog, 0, [] { return true; });
  addItem(menu, L"入力プラグインの設定", showInputPluginDialog, 0, present([] { return Plugin::InputService::Get(); }));
  // One condition is shared by the backup, output and general entries, which all start from the
  // edit service.
  auto editPresent = present([] { return Edit::EditService::Get(); });
  addItem(menu, kBackup, showBackupDialog, 0, editPresent);
  addItem(menu, kCacheSize, showCacheSizeDialog, 0, present([] { return Cache::CacheService::Get(); }));
  addItem(menu, kOutput, showOutputDialog, 0, editPresent);
  addItem(menu, kGeneral, showGeneralDialog, 0, editPresent);
  addItem(menu, kDisplay, showDisplayDialog, 0, present([] { return Media::Direct3DService::Get(); }));
  addItem(menu, kLog, showLogDialog, 0, present([] { return System::Logger::Get(); }));
  addItem(menu, kLanguage, showLanguageDialog, 0, present([] { return Translate::TranslateService::Get(); }));
  menu.insertSeparator();
  // The settings entries of general plug-ins, then the readers that have a settings dialog; the
  // sub-menu is greyed when it has none.
  Window::BaseMenu plugins(menu, L"プラグイン設定");
  // The entry names are read now, but a click passes only the index i to callConfigMenu(). The
  // order of the service's list must therefore stay as it was when the menu was built.
  if (Plugin::CommonPluginService* common = Plugin::CommonPluginService::Get())
    for (std::size_t i = 0; i < common->getConfigMenu().size(); ++i)
      plugins.insertItem(common->getConfigMenu()[i].name, [i] {
        // The service and the window handle are looked up at the click and not captured, since
        // either can change after the menu is built.
        if (Plugin::CommonPluginService* service = Plugin::CommonPluginService::Get())
          service->callConfigMenu(i, mainWindowHandle());
      });
  // Readers without the kSetting bit in their flags get no entry. The lambda captures its own copy
  // of the reader pointer, as the loop variable is gone when the entry is clicked.
  if (Plugin::InputService* input = Plugin::InputService::Get())
    for (const auto& reader : input->getReaderList())
      if (reader->flags & Plugin::InputPlugin::kSetting)
        plugins.insertItem(reader->name, [reader] { reader->showSetting(mainWindowWidget()); });
  // The sub-menu itself is disabled, not only its entry: a modal dialog disables and enables the
  // main window with its menus, which would enable the entry again.
  if (plugins.menu->actions().isEmpty())
    plugins.menu->setEnabled(false);
}

} // namespace Menu
