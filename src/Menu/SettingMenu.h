#pragma once
// The fourth top menu (設定): one settings dialog per entry, and the plug-ins' own settings.
#include "Menu/MenuBase.h"

namespace Menu {

class SettingMenu : public MenuBase, public MenuHolder<SettingMenu> {
public:
  SettingMenu() : MenuBase(Window::WindowMenuManager::Settings) {}
  void build() override;

  // The dialogs of the entries that have their settings' owners in the program.
  static void showEffectMenuDialog();
  static void showMovementMenuDialog();
  static void showMovementParamsMenuDialog();
  static void showDisplayDialog();
  static void showLogDialog();
  static void showCacheSizeDialog();
  static void showShortcutDialog();
  static void showPresetColorMenuDialog();
  static void showFontMenuDialog();
  static void showLanguageDialog();
  // The backup history: the settings, both histories' maxima (the backup history deletes the
  // files beyond its new maximum) and the auto-backup timer.
  static void showBackupDialog();
  static void showInputPluginDialog();
  static void showOutputDialog();
  static void showGeneralDialog();
};

} // namespace Menu
