#pragma once
// The menu bar of the main window: five top menus filled by the menu builders, with enable and
// check predicates, text providers and dynamic item lists refreshed whenever a menu opens, and
// the binding of items to keyboard shortcuts by their textual path.
#include <QMenuBar>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Window/BaseMenu.h"
#include "Window/Message.h"

namespace Window {

class WindowMenuManager;

class WindowMenu : public BaseMenu {
public:
  WindowMenu(WindowMenuManager* manager, const std::wstring& caption, int position);

  struct ItemRef {
    QMenu* menu = nullptr;
    int id = 0;
    const WindowMenu* top = nullptr;
  };

  struct ItemList {
    QMenu* submenu;
    int firstId;
    std::function<std::vector<std::wstring>()> provider;
    bool bound = false;
    const WindowMenu* top = nullptr;
    void updateItemList(bool numbered);
    void bindShortcuts();
  };

  ItemRef ref(const Item& item) const { return {item.menu, item.id, this}; }
  void updateItemText();
  ItemRef bindShortcut(const ItemRef& item, int defaultCode);
  std::wstring getItemPath(const ItemRef& item) const;
  std::wstring displayedCaption() const;

  static void setShortcutText(QMenu* menu, int id, const std::wstring& keyName);
  static void setItemCaption(QMenu* menu, int id, const std::wstring& caption);
  static void deleteMenuItems(QMenu* menu);

  std::wstring caption;
  int position;
  QAction* barAction = nullptr;
};

class WindowMenuManager : public MenuRoot {
public:
  WindowMenuManager();
  ~WindowMenuManager() override;

  // Attaches the bar to the main window; its commands arrive as WM_COMMAND.
  void setWindowMenu(WindowHandle window);

  WindowMenu::ItemRef setEnablePredicate(const WindowMenu::ItemRef& item, std::function<bool()> predicate);
  WindowMenu::ItemRef setCheckPredicate(const WindowMenu::ItemRef& item, std::function<bool()> predicate);
  void setTextProvider(int id, std::function<std::wstring()> provider);
  WindowMenu::ItemList& addItemList(BaseMenu& parent, int count, std::function<void(int)> callback,
                                    std::function<std::vector<std::wstring>()> provider);
  // Enable, check, text and list refresh (run when a menu of the bar opens).
  void refresh();
  // Rebuild after a language change: items removed, maps cleared, captions re-translated.
  void clearForRebuild();
  // The builders that fill the bar; they run again after every language change.
  void addMenuBuilder(std::function<void(WindowMenuManager&)> builder);
  void rebuild();
  // Makes the action of a command id send WM_COMMAND to the main window when triggered.
  void connectAction(QAction* action);

  QMenuBar* bar() { return bar_; }
  std::array<std::unique_ptr<WindowMenu>, 5> menus;
  enum { File, Edit, View, Settings, Other };

private:
  QPointer<QMenuBar> bar_;
  WindowHandle window_ = nullptr;
  std::unordered_map<int, std::function<bool()>> enable_, check_;
  std::unordered_map<int, std::function<std::wstring()>> text_;
  std::vector<std::unique_ptr<WindowMenu::ItemList>> lists_;
  std::vector<std::function<void(WindowMenuManager&)>> builders_;
};

} // namespace Window
