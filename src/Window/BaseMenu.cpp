/*
 * Builds menus whose actions carry a number that leads back to a function in the shared root.
 * Inserting an item stores its function in the root and puts the resulting id in the action's
 * data; findAction goes from id to action, and runCommand from id to function. Submenus take over
 * their parent's root, so ids are unique across the whole tree.
 */
#include "Window/BaseMenu.h"

#include "Window/Translate.h"

namespace Window {

int MenuRoot::addCommand(std::function<void()> function)
{
  // With three commands stored the next id is 40003. This relies on entries not being erased
  // singly: emplace keeps the old function when an id is already present.
  const int id = 40000 + int(commands.size());
  commands.emplace(id, std::move(function));
  return id;
}

void MenuRoot::runCommand(int id)
{
  auto it = commands.find(id);
  if (it != commands.end() && it->second) {
    auto f = it->second; // the command may rebuild the menu
    f();
  }
}

BaseMenu::Item& BaseMenu::Item::setRadioType()
{
  if (action)
    action->setCheckable(true);
  return *this;
}

BaseMenu::Item& BaseMenu::Item::setChecked(bool on)
{
  if (action) {
    action->setCheckable(true);
    action->setChecked(on);
  }
  return *this;
}

BaseMenu::Item& BaseMenu::Item::setEnabled(bool on)
{
  if (action)
    action->setEnabled(on);
  return *this;
}

BaseMenu::BaseMenu(BaseMenu& parent, const std::wstring& caption)
    : root(parent.root), menu(parent.menu->addMenu(QString::fromStdWString(translateMenu(caption))))
{}

BaseMenu::Item BaseMenu::insertItem(const std::wstring& caption, std::function<void()> function)
{
  Item item;
  item.id = addCommand(std::move(function));
  item.menu = menu;
  item.action = menu->addAction(QString::fromStdWString(translateMenu(caption)));
  item.action->setData(item.id);
  return item;
}

void BaseMenu::insertSeparator() { menu->addSeparator(); }

int BaseMenu::getSubMenuIndex(const BaseMenu& submenu) const
{
  // The index counts separators and plain items too, since they are all actions of this menu; -1
  // means the submenu is not a direct child.
  const auto actions = menu->actions();
  for (int i = 0; i < actions.size(); ++i)
    if (actions[i]->menu() == submenu.menu)
      return i;
  return -1;
}

QAction* findAction(QMenu* menu, int id)
{
  if (!menu)
    return nullptr;
  for (QAction* a : menu->actions()) {
    // An action that opens a submenu is only descended into, never matched by its own data.
    if (a->menu()) {
      if (QAction* found = findAction(a->menu(), id))
        return found;
    } else if (!a->isSeparator() && a->data().isValid() && a->data().toInt() == id) {
      return a;
    }
  }
  return nullptr;
}

} // namespace Window
