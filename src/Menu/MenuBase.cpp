/*
 * Gives the menu builders their shared steps: registration with the menu bar, and helpers that
 * insert an entry, attach its predicate and bind its shortcut. install() hands over a callback
 * that runs build(), and build() in turn reaches its own top menu through top().
 */
#include "Menu/MenuBase.h"

#include <QMetaObject>

#include "Window/ProgramWindow.h"
#include "Window/WindowService.h"

namespace Menu {

MenuBase::MenuBase(int position) : position_(position) {}

// The callback in the menu bar is not removed; clearing the shared flag turns it into a no-op.
MenuBase::~MenuBase() { *alive_ = false; }

Window::WindowMenuManager* MenuBase::manager()
{
  Window::WindowService* windows = Window::WindowService::Get();
  return windows ? windows->menu.get() : nullptr;
}

void MenuBase::install()
{
  Window::WindowMenuManager* m = manager();
  if (!m)
    return;
  // The callback holds its own share of the flag, so the flag can still be read after this object
  // is destroyed. It must be tested before anything is reached through the captured this.
  m->addMenuBuilder([this, alive = alive_](Window::WindowMenuManager&) {
    if (*alive)
      build();
  });
}

// Needs an existing menu manager and a valid position, as neither is checked. Within build() the
// manager exists, because it is the one running the callback.
Window::WindowMenu& MenuBase::top() { return *manager()->menus[size_t(position_)]; }

Window::WindowMenu::ItemRef MenuBase::addItem(Window::BaseMenu& parent, const std::wstring& text,
                                              std::function<void()> action, int defaultKey,
                                              std::function<bool()> enabled)
{
  Window::WindowMenu& t = top();
  Window::WindowMenu::ItemRef ref = t.ref(parent.insertItem(text, std::move(action)));
  if (enabled)
    manager()->setEnablePredicate(ref, std::move(enabled));
  return t.bindShortcut(ref, defaultKey);
}

Window::WindowMenu::ItemRef MenuBase::addPending(Window::BaseMenu& parent, const std::wstring& text, int defaultKey)
{
  return addItem(
      parent, text, [] {}, defaultKey, [] { return false; });
}

Window::BaseMenu::Item MenuBase::addPlain(Window::BaseMenu& parent, const std::wstring& text,
                                          std::function<void()> action)
{
  return parent.insertItem(text, std::move(action));
}

std::wstring escapeMenuText(const std::wstring& text)
{
  std::wstring out;
  for (wchar_t c : text) {
    out.push_back(c);
    if (c == L'&')
      out.push_back(L'&');
  }
  return out;
}

void postCloseMainWindow()
{
  Window::WindowService* windows = Window::WindowService::Get();
  if (!windows || !windows->mainWindow)
    return;
  // Queued, so the close runs from the event loop after the current menu action has returned. With
  // the window as context object, Qt drops the call if the window is destroyed first.
  QMetaObject::invokeMethod(
      windows->mainWindow, [w = windows->mainWindow] { w->close(); }, Qt::QueuedConnection);
}

} // namespace Menu
