#pragma once
// The fifth top menu (その他): the plug-in and script information lists, the program's data
// folders, the web site and the version box. No entry is a shortcut command.
#include <string>

#include "Menu/MenuBase.h"

namespace Menu {

class EtcMenu : public MenuBase, public MenuHolder<EtcMenu> {
public:
  EtcMenu() : MenuBase(Window::WindowMenuManager::Other) {}
  void build() override;

  static void showPluginInformation();
  static void showScriptInformation();
  // The folder of a path variable ("%Log%"), expanded, in the desktop's file manager.
  static void openFolder(const std::wstring& variable);
  static std::wstring versionText();
  // The version box, outside the modal scope: playback goes on while it is open.
  static void showVersion();
};

} // namespace Menu
