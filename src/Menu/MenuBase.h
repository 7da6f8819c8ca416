#pragma once
// Base of the five builders of the main window's menus. A builder fills its top menu once at
// start-up and again after every language change (the menu bar runs every builder anew). The
// helpers append an entry and register it as a shortcut command under its menu path.
#include <functional>
#include <memory>
#include <string>

#include "System/ServiceHolder.h"
#include "Window/WindowMenuManager.h"

namespace Menu {

class MenuBase {
public:
  // position: the top menu it fills (Window::WindowMenuManager::File ... Other).
  explicit MenuBase(int position);
  virtual ~MenuBase();
  MenuBase(const MenuBase&) = delete;
  MenuBase& operator=(const MenuBase&) = delete;

  virtual void build() = 0;

  // Hands the builder to the menu bar, which runs it now and after each language change (not
  // once this object is gone).
  void install();

  static Window::WindowMenuManager* manager();

protected:
  Window::WindowMenu& top();
  // An entry bound to a shortcut command (default key or 0); with a predicate it is greyed
  // whenever the predicate is false as its menu opens.
  Window::WindowMenu::ItemRef addItem(Window::BaseMenu& parent, const std::wstring& text, std::function<void()> action,
                                      int defaultKey, std::function<bool()> enabled = {});
  // An entry whose service is not in the program yet: in its place, greyed, with its shortcut
  // command registered so that keys can be given to it already.
  Window::WindowMenu::ItemRef addPending(Window::BaseMenu& parent, const std::wstring& text, int defaultKey);
  // An entry without a shortcut command.
  Window::BaseMenu::Item addPlain(Window::BaseMenu& parent, const std::wstring& text, std::function<void()> action);

private:
  int position_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The holder of one builder, made and released by the start-up table like a service.
template <class T>
class MenuHolder {
public:
  static T& acquire()
  {
    const bool fresh = holder_.get() == nullptr;
    T& menu = holder_.acquire();
    if (fresh)
      menu.install();
    return menu;
  }
  static void release() { holder_.release(); }
  static T* Get() { return holder_.get(); }

private:
  static inline System::ServiceHolder<T> holder_;
};

// "&" in a text shown as a menu entry stays an ampersand, not a mnemonic.
std::wstring escapeMenuText(const std::wstring& text);
// Posts a close to the main window (the close question follows as for the close box).
void postCloseMainWindow();

} // namespace Menu
