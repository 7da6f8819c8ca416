#pragma once
// The first top menu (ファイル): project commands, the lists of recent and backed-up projects,
// saving, file output, and the two ways to end the program.
#include "Menu/MenuBase.h"

namespace Menu {

class FileMenu : public MenuBase, public MenuHolder<FileMenu> {
public:
  FileMenu() : MenuBase(Window::WindowMenuManager::File) {}
  void build() override;
};

} // namespace Menu
