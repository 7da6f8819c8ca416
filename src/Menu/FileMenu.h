#pragma once
// The first top menu (ファイル): project commands, the lists of recent and backed-up projects,
// saving, file output, and the two ways to end the program.
#include "Menu/MenuBase.h"

namespace Menu {

class FileMenu : public MenuBase, public MenuHolder<FileMenu> {
public:
  FileMenu() : MenuBase(Window::WindowMenuManager::File) {}
  void build() override;

  // New project: the save question, the project dialog with the settings "ProjectWidth" ...
  // "ProjectAudioRate", which then take the new project's values.
  static void newProject();
  // Open project: the save question, the open dialog on the current project's path.
  static void openProject();
  static void closeProject();
  // Entry i of the recent list (a named project) and of the backup list (unnamed).
  static void openRecent(int index);
  static void openBackup(int index);
};

} // namespace Menu
