#pragma once
// Menus whose items carry function objects. Every menu tree has one root holding the command map;
// a new command gets the id 40000 plus the number of commands already in that map.
#include <QMenu>
#include <functional>
#include <string>
#include <unordered_map>

namespace Window {

class MenuRoot {
public:
  virtual ~MenuRoot() = default;
  int addCommand(std::function<void()> function);
  // Runs the function of an id; ids without one do nothing.
  void runCommand(int id);
  std::unordered_map<int, std::function<void()>> commands;
};

class BaseMenu {
public:
  struct Item {
    QMenu* menu = nullptr;
    int id = 0;
    QAction* action = nullptr;
    Item& setRadioType();
    Item& setChecked(bool on);
    Item& setEnabled(bool on);
  };

  // A submenu appended to the parent with the (translated) caption; owned by the parent's menu.
  BaseMenu(BaseMenu& parent, const std::wstring& caption);
  BaseMenu(const BaseMenu&) = delete;
  BaseMenu& operator=(const BaseMenu&) = delete;
  virtual ~BaseMenu() = default;

  int addCommand(std::function<void()> function) { return root->addCommand(std::move(function)); }
  Item insertItem(const std::wstring& caption, std::function<void()> function);
  void insertSeparator();
  int getSubMenuIndex(const BaseMenu& submenu) const;

  MenuRoot* root;
  QMenu* menu;

protected:
  BaseMenu(MenuRoot* r, QMenu* m) : root(r), menu(m) {}
};

// The action of a command id in a menu (searched through its submenus).
QAction* findAction(QMenu* menu, int id);

} // namespace Window
