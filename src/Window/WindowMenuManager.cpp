/*
 * Builds a menu bar with five top menus and turns the opening of a menu or the choice of an item
 * into a message for the main window, or handles it directly while no window is attached. Builders
 * fill the menus and register predicates, text providers and item lists by command id, and refresh
 * applies these to the actions it finds. Captions are stored untranslated and translated on
 * display, so rebuild can empty everything and run the stored builders again in another language.
 */
#include "Window/WindowMenuManager.h"

#include <string>

#include "Window/ProgramWindow.h"
#include "Window/Shortcut.h"
#include "Window/Translate.h"
#include "Window/WindowService.h"

namespace Window {

WindowMenu::WindowMenu(WindowMenuManager* manager, const std::wstring& c, int p)
    : BaseMenu(manager, new QMenu(QString::fromStdWString(translateMenu(c)), manager->bar())), caption(c), position(p)
{
  barAction = manager->bar()->addMenu(menu);
}

std::wstring WindowMenu::displayedCaption() const { return translateMenu(caption); }

void WindowMenu::updateItemText() { menu->setTitle(QString::fromStdWString(displayedCaption())); }

// The path, such as "File:Open", is made of displayed texts, so it changes with the language and
// includes whatever follows a tab in the item's text. An item that is not found gives the caption
// and a colon.
std::wstring WindowMenu::getItemPath(const ItemRef& item) const
{
  QAction* a = findAction(item.menu, item.id);
  return displayedCaption() + L":" + (a ? a->text().toStdWString() : std::wstring());
}

WindowMenu::ItemRef WindowMenu::bindShortcut(const ItemRef& item, int defaultCode)
{
  if (Shortcut* s = Shortcut::Get())
    s->registerCommand(getItemPath(item), defaultCode, {}, item.menu, item.id);
  return item;
}

// The key name is the part of the text after the tab. The old one is cut off before the new one is
// added, so repeated calls do not pile up, and an empty name leaves the bare caption.
void WindowMenu::setShortcutText(QMenu* menu, int id, const std::wstring& keyName)
{
  QAction* a = findAction(menu, id);
  if (!a)
    return;
  QString t = a->text();
  const int tab = t.indexOf('\t');
  if (tab >= 0)
    t.truncate(tab);
  if (!keyName.empty())
    t += '\t' + QString::fromStdWString(keyName);
  a->setText(t);
}

void WindowMenu::setItemCaption(QMenu* menu, int id, const std::wstring& caption)
{
  QAction* a = findAction(menu, id);
  if (!a)
    return;
  const QString t = a->text();
  const int tab = t.indexOf('\t');
  a->setText(QString::fromStdWString(caption) + (tab >= 0 ? t.mid(tab) : QString()));
}

void WindowMenu::deleteMenuItems(QMenu* menu) { menu->clear(); }

// A bound list keeps its rows, because shortcuts were registered for their ids and texts.
// Otherwise the rows are made anew, row i with the id firstId + i, so the provider must return no
// more texts than addItemList reserved ids for.
void WindowMenu::ItemList::updateItemList(bool numbered)
{
  if (bound)
    return;
  WindowMenu::deleteMenuItems(submenu);
  const auto texts = provider ? provider() : std::vector<std::wstring>();
  auto* manager = WindowService::Get() ? WindowService::Get()->menu.get() : nullptr;
  for (size_t i = 0; i < texts.size(); ++i) {
    std::wstring caption = texts[i];
    if (numbered) {
      // a numbered caption holds at most 259 characters (260 with the terminator): a long text,
      // such as a deep path, is cut there
      caption = L"&" + std::to_wstring(i + 1) + L" " + texts[i];
      if (caption.size() > 259)
        caption.resize(259);
    }
    QAction* a = submenu->addAction(QString::fromStdWString(caption));
    a->setData(firstId + int(i));
    if (manager)
      manager->connectAction(a);
  }
}

void WindowMenu::ItemList::bindShortcuts()
{
  // Has to run before bound is set, since updateItemList returns at once on a bound list. The rows
  // stay unnumbered so that their texts match the registered paths.
  updateItemList(false);
  bound = true;
  const auto texts = provider ? provider() : std::vector<std::wstring>();
  if (Shortcut* s = Shortcut::Get())
    for (size_t i = 0; i < texts.size(); ++i)
      s->registerCommand((top ? top->displayedCaption() : std::wstring()) + L":" + texts[i], 0, {}, submenu,
                         firstId + int(i));
}

WindowMenuManager::WindowMenuManager() : bar_(new QMenuBar)
{
  static const wchar_t* const kCaptions[5] = {L"ファイル", L"編集", L"表示", L"設定", L"その他"};
  for (int i = 0; i < 5; ++i) {
    menus[i] = std::make_unique<WindowMenu>(this, kCaptions[i], i);
    QObject::connect(menus[i]->menu, &QMenu::aboutToShow, [this] {
      if (window_) {
        Message m;
        m.id = WM_INITMENUPOPUP;
        window_->send(m);
      } else {
        refresh();
      }
    });
    // every item inserted into the tree sends its command through the window
    QObject::connect(menus[i]->menu, &QMenu::triggered, [this](QAction* a) {
      if (!a->data().isValid())
        return;
      const int id = a->data().toInt();
      if (window_) {
        Message m;
        m.id = WM_COMMAND;
        m.key = id;
        window_->send(m);
      } else {
        runCommand(id);
      }
    });
  }
}

WindowMenuManager::~WindowMenuManager()
{
  // The lists hold raw pointers to the menus, so they go first, and the menus go before the bar.
  // bar_ is a QPointer, which reads null if the bar was already destroyed, and the delete then
  // does nothing.
  lists_.clear();
  for (auto& m : menus)
    m.reset();
  delete bar_.data(); // its menus go with it
}

void WindowMenuManager::setWindowMenu(WindowHandle window)
{
  window_ = window;
  window->setMenuBarWidget(bar_);
}

void WindowMenuManager::connectAction(QAction*) {} // actions report through their top menu

WindowMenu::ItemRef WindowMenuManager::setEnablePredicate(const WindowMenu::ItemRef& item, std::function<bool()> p)
{
  // emplace keeps an existing entry, so the first predicate registered for an id stays until
  // clearForRebuild empties the map.
  enable_.emplace(item.id, std::move(p));
  return item;
}

WindowMenu::ItemRef WindowMenuManager::setCheckPredicate(const WindowMenu::ItemRef& item, std::function<bool()> p)
{
  check_.emplace(item.id, std::move(p));
  return item;
}

void WindowMenuManager::setTextProvider(int id, std::function<std::wstring()> provider)
{
  text_.emplace(id, std::move(provider));
}

WindowMenu::ItemList& WindowMenuManager::addItemList(BaseMenu& parent, int count, std::function<void(int)> callback,
                                                     std::function<std::vector<std::wstring>()> provider)
{
  auto list = std::make_unique<WindowMenu::ItemList>();
  list->submenu = parent.menu;
  list->provider = std::move(provider);
  // the top menu holding the list's submenu names its shortcuts
  for (auto& m : menus)
    for (QMenu* p = parent.menu; p; p = qobject_cast<QMenu*>(p->parentWidget()))
      if (p == m->menu)
        list->top = m.get();
  for (int i = 0; i < count; ++i) {
    const int id = parent.root->addCommand([callback, i] { callback(i); });
    if (i == 0)
      list->firstId = id;
  }
  lists_.push_back(std::move(list));
  return *lists_.back();
}

void WindowMenuManager::refresh()
{
  for (auto& m : menus) {
    for (auto& [id, p] : enable_)
      if (QAction* a = findAction(m->menu, id))
        a->setEnabled(p());
    for (auto& [id, p] : check_)
      if (QAction* a = findAction(m->menu, id)) {
        a->setCheckable(true);
        a->setChecked(p());
      }
    for (auto& [id, p] : text_)
      if (findAction(m->menu, id))
        WindowMenu::setItemCaption(m->menu, id, p());
  }
  for (auto& l : lists_)
    l->updateItemList(true);
}

void WindowMenuManager::clearForRebuild()
{
  for (auto& m : menus)
    WindowMenu::deleteMenuItems(m->menu);
  // Commands tied to a menu are dropped because their items are gone; the builders can register
  // them again under the new captions. Commands without a menu stay.
  if (Shortcut* s = Shortcut::Get())
    s->removeCommands([](const Shortcut::Command& c) { return c.menu != nullptr; });
  enable_.clear();
  check_.clear();
  text_.clear();
  lists_.clear();
  for (auto& m : menus)
    m->updateItemText();
}

} // namespace Window

namespace Window {

// The builder fills the bar at once and is then stored, so rebuild repeats the builders in the
// order they were added.
void WindowMenuManager::addMenuBuilder(std::function<void(WindowMenuManager&)> builder)
{
  builder(*this);
  builders_.push_back(std::move(builder));
}

void WindowMenuManager::rebuild()
{
  clearForRebuild();
  for (auto& b : builders_)
    b(*this);
}

} // namespace Window
