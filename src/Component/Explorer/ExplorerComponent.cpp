/*
 * Shows numbered folder windows that share one bookmark list. Clicks, typed paths, bookmark picks
 * and context menu entries all end in a browse call on the folder view, whose navigation callback
 * records history and rewrites the path text. The bookmark list and the instance list are
 * function-level statics, so a change made in one window is announced through the explorerChanged
 * event for the others to refresh. Instance 0 loads the list when it is built and saves it when it
 * is destroyed, so it has to be made first and removed last, as the two static create and destroy
 * functions do.
 */
#include "Component/Explorer/ExplorerComponent.h"

#include <QCursor>
#include <QFileInfo>
#include <QStackedWidget>
#include <algorithm>
#include <deque>

#include "Control/ButtonControl.h"
#include "Control/EditControl.h"
#include "Control/ExplorerControl.h"
#include "Control/LayoutControl.h"
#include "Dialog/DialogItemListView.h"
#include "Dialog/DialogItemText.h"
#include "Dialog/InputDialogs.h"
#include "Dialog/MessageBox.h"
#include "Media/Draw/IconGlyph.h"
#include "System/Exception.h"
#include "System/FileName.h"
#include "System/IniFile.h"
#include "System/Log.h"
#include "Translate/TranslateService.h"
#include "Window/ListBox.h"
#include "Window/PopupMenu.h"
#include "Window/Style.h"
#include "Window/StyleBrushList.h"
#include "Window/ToolTips.h"
#include "Window/WindowService.h"

namespace Component {
namespace {

const Window::ClientPlacement kFirstPlacement{0.0f, 0.0f, 0.2f, 0.7f, 0, false};
const Window::ClientPlacement kOtherPlacement{0.0f, 0.0f, 0.2f, 0.7f, 0, false};
const wchar_t* const kBaseName = L"メディアエクスプローラー";

// Stable texts for the base class, which keeps the title's pointer.
const wchar_t* instanceName(int n)
{
  // A deque leaves its elements where they are when it grows at the end. A vector would move the
  // strings, and pointers handed out earlier could dangle.
  static std::deque<std::wstring> names;
  while (int(names.size()) <= n)
    names.push_back(std::wstring(kBaseName) + L":" + std::to_wstring(names.size() + 1));
  return names[size_t(n)].c_str();
}

// Numbers shown and stored start at 1: instance 0 gets the key "Window.explorer:1".
std::string instanceKey(int n) { return "Window.explorer:" + std::to_string(n + 1); }

// The last component of a path; "/" stays "/", a path ending in "/" is kept whole.
std::wstring lastComponent(const std::wstring& path)
{
  if (path.empty() || path.back() == L'/')
    return path;
  const size_t slash = path.rfind(L'/');
  // "/media/clips" gives "clips"; a text without any slash is returned unchanged.
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring withoutTrailingSlash(std::wstring path)
{
  // The size test keeps the root: "/a//" becomes "/a", but "/" stays "/".
  while (path.size() > 1 && path.back() == L'/')
    path.pop_back();
  return path;
}

} // namespace

std::vector<ExplorerComponent*>& ExplorerComponent::instances()
{
  static std::vector<ExplorerComponent*> list;
  return list;
}

void ExplorerComponent::createInstances(int count)
{
  // Counting starts at the number of windows that exist, so a second call with the same count adds
  // nothing. The constructor enters the new object in instances(), which is why the pointer is not
  // kept here.
  for (int n = int(instances().size()); n < count; ++n)
    new ExplorerComponent(n);
}

void ExplorerComponent::destroyInstances()
{
  // Deleting from the back leaves instance 0 for last, and its destructor writes the shared
  // bookmarks. The loop ends only because each destructor takes its own entry out of the list.
  auto& list = instances();
  while (!list.empty())
    delete list.back(); // the destructor leaves the list
}

std::vector<ExplorerComponent::Bookmark>& ExplorerComponent::bookmarks()
{
  static std::vector<Bookmark> list;
  return list;
}

std::wstring ExplorerComponent::bookmarkFile() { return System::FileName::toExpandedPath(L"%AppData%/explorer.ini"); }

void ExplorerComponent::loadBookmarks()
{
  // The list is emptied before the file is looked at, so a missing file leaves no bookmarks.
  auto& list = bookmarks();
  list.clear();
  System::IniFile ini;
  try {
    if (!QFileInfo::exists(QString::fromStdWString(bookmarkFile())))
      return;
    ini.loadFile(bookmarkFile());
    // Sections are numbered without gaps. The first missing number ends the list: with bookmark.0,
    // bookmark.1 and bookmark.3 present, only the first two are read.
    for (int n = 0;; ++n) {
      const System::IniFile::SectionRef s = ini.findSection("bookmark." + std::to_string(n));
      if (!s.exists())
        break;
      list.push_back({s.getValue("name").toString(), s.getValue("path").toString()});
    }
  } catch (const std::exception& e) {
    // a broken entry ends the list; what was read stays
    System::Log::warn("Component::ExplorerComponent::loadBookmarks", "%s", e.what());
  }
}

bool ExplorerComponent::saveBookmarks()
{
  try {
    System::IniFile::Save out(bookmarkFile());
    // Numbers are given afresh from 0 on each save, so removing an entry never leaves a gap at
    // which loading would stop.
    int n = 0;
    for (const Bookmark& b : bookmarks()) {
      out.writeSection("bookmark." + std::to_string(n++));
      out.writeValue("name", b.name);
      out.writeValue("path", b.path);
    }
    out.close();
    return true;
  } catch (const std::exception& e) {
    // A failed write is logged and reported as false; the list in memory is not touched.
    System::Log::warn("Component::ExplorerComponent::saveBookmarks", "%s", e.what());
    return false;
  }
}

// The result points into the shared vector, so it must not be kept across an add, a remove, a sort
// or a reload. Paths are compared as exact text: "/a" does not find a bookmark stored as "/a/".
const ExplorerComponent::Bookmark* ExplorerComponent::findBookmark(const std::wstring& path)
{
  for (const Bookmark& b : bookmarks())
    if (b.path == path)
      return &b;
  return nullptr;
}

void ExplorerComponent::removeBookmarks(const std::wstring& path)
{
  // Changes only the list in memory. The caller has to save it and call explorerChanged, as the
  // context menu does.
  auto& list = bookmarks();
  list.erase(std::remove_if(list.begin(), list.end(), [&](const Bookmark& b) { return b.path == path; }), list.end());
}

std::wstring ExplorerComponent::proposedName(const std::wstring& folder)
{
  // The trailing slash goes first, because lastComponent would otherwise return the whole path.
  // "/work/clip.v2/" becomes "clip.v2" and then "clip".
  std::wstring name = lastComponent(withoutTrailingSlash(System::FileName::toExpandedPath(folder)));
  const size_t dot = name.rfind(L'.');
  // A dot in first place is no extension, so ".config" keeps its full name instead of becoming
  // empty.
  if (dot != std::wstring::npos && dot > 0)
    name.resize(dot);
  return name;
}

// ---- the panel ---------------------------------------------------------------------------------

ExplorerComponent::ExplorerComponent(int n)
    : WindowClientRenderTarget(instanceName(n), instanceKey(n).c_str(), n == 0 ? kFirstPlacement : kOtherPlacement,
                               Window::CannotFloat), // never rebuilt, so it cannot move into a frame
      instance(n), controls(this, 0, 0, priority, &clientRect, &clientRect), name_(instanceName(n)),
      key_(instanceKey(n))
{
  // The header height is also the side of the square buttons. With a height of 24 the three arrows
  // start at 0, 24 and 48, and the header area at 72.
  const int h = std::max(8, Window::Style::explorerHeaderHeight);
  auto iconButton = [&](int x, const Media::IconGlyph& glyph, const wchar_t* tip) {
    auto b = std::make_unique<Control::IconButtonControl>(&controls, x, 0, h, h);
    b->icon = &glyph;
    b->toolTip = tip;
    return b;
  };
  backButton = iconButton(0, Media::iconArrowLeft, L"前に戻る");
  forwardButton = iconButton(h, Media::iconArrowRight, L"次に移動");
  parentButton = iconButton(2 * h, Media::iconArrowUp, L"親のフォルダに移動");
  headerArea = std::make_unique<Control::LayoutControl>(&controls, 3 * h, 0, 0, h);
  pathField = std::make_unique<Control::EditControl>(headerArea.get(), 0, -h);
  // Accepts characters other than the control codes 0x00 to 0x1f, so a pasted line break cannot
  // become part of a path.
  pathField->filter = L"[^\\x00-\\x1f]";
  bookmarkButton = std::make_unique<Control::IconButtonControl>(headerArea.get(), -h, 0, h, h);
  bookmarkButton->icon = &Media::iconList;
  bookmarkButton->toolTip = L"ブックマークを表示";
  folder = std::make_unique<Control::ExplorerControl>(
      &controls, h, key_,
      std::vector<std::wstring>{Control::ExplorerControl::kName, Control::ExplorerControl::kSize,
                                Control::ExplorerControl::kDateModified});
  backButton->onClick = [this](Control::ButtonControl*) { goBack(); };
  forwardButton->onClick = [this](Control::ButtonControl*) { goForward(); };
  parentButton->onClick = [this](Control::ButtonControl*) { goParent(); };
  bookmarkButton->onClick = [this](Control::ButtonControl*) { showBookmarkList(); };
  pathField->onKey = [this](int key) {
    // 0x0D is the Enter key. Other keys return false, which leaves them unhandled here.
    if (key != 0x0D)
      return false;
    browseTo(pathField->text.toStdWString());
    return true;
  };
  // The lambda keeps its own copy of the last folder between calls, which is why it is mutable.
  // When it runs, the view already holds the new folder, so the old one is known only from this
  // copy.
  std::wstring previous = folder->FolderPath;
  folder->onNavigate = [this, previous](Control::ExplorerControl* view) mutable {
    // Going from A to B puts A on the back stack. Nothing is recorded for the first folder shown,
    // for a reload of the same folder, or while goBack or goForward is moving the stacks itself.
    if (!stepping_ && !previous.empty() && previous != view->FolderPath) {
      backStack.push_back(previous);
      forwardStack.clear(); // a new way forward
    }
    previous = view->FolderPath;
    updatePathText();
  };
  // Bookmarks may be added or removed in another window, and the path field shows a bookmark's
  // name in place of its path.
  if (eventService)
    eventService->explorerChanged.add(eventOwner(), [this] { updatePathText(); });
  instances().push_back(this);
  // Loading once is enough for all windows. It comes before updatePathText, so that the first text
  // can already be a bookmark's name.
  if (n == 0)
    loadBookmarks();
  procMove();
  updatePathText();
}

ExplorerComponent::~ExplorerComponent()
{
  auto& list = instances();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  if (instance == 0)
    saveBookmarks();
  // The children are released by hand because controls is declared after them and would otherwise
  // be destroyed while they still exist. The path field and the bookmark button go before
  // headerArea, the parent they were built with.
  folder.reset(); // saves its view settings
  bookmarkButton.reset();
  pathField.reset();
  headerArea.reset();
  parentButton.reset();
  forwardButton.reset();
  backButton.reset();
}

void ExplorerComponent::recreateInstance()
{
  throw System::makeException("Component::ExplorerComponent::recreateClient", "not support floating window");
}

std::wstring ExplorerComponent::currentFolder() const { return folder ? folder->FolderPath : std::wstring(); }

std::wstring ExplorerComponent::getTitle()
{
  const std::wstring path = currentFolder();
  // The order of choice is the bookmark's name, then the full path, then the window's own name,
  // translated when a translation is active.
  if (const Bookmark* b = findBookmark(path))
    return b->name;
  if (!path.empty())
    return path;
  return Translate::TranslateService::isActive()
             ? Translate::TranslateService::translate(Translate::TableType::Menu, name_)
             : name_;
}

std::wstring ExplorerComponent::getMenuTitle()
{
  const std::wstring path = currentFolder();
  if (const Bookmark* b = findBookmark(path))
    return b->name;
  // Menus get the short form: "/media/clips" appears as "clips".
  if (!path.empty())
    return lastComponent(path);
  return name_;
}

bool ExplorerComponent::browseTo(const std::wstring& path)
{
  if (!folder)
    return false;
  // The view is initialized on demand here, whereas the back, forward and parent steps do nothing
  // until that has happened.
  folder->initialize();
  return folder->browseTo(System::FileName::toExpandedPath(path));
}

void ExplorerComponent::goBack()
{
  if (backStack.empty() || !folder || !folder->initialized)
    return;
  // With A and B on the back stack and C shown, this step goes to B, leaves A on the back stack
  // and puts C on the forward stack.
  const std::wstring to = backStack.back();
  backStack.pop_back();
  forwardStack.push_back(currentFolder());
  // While the flag is set, onNavigate leaves both stacks alone. Without it, C would be pushed as a
  // new back entry and the forward stack would be cleared.
  stepping_ = true;
  folder->browseTo(to);
  stepping_ = false;
}

void ExplorerComponent::goForward()
{
  if (forwardStack.empty() || !folder || !folder->initialized)
    return;
  // The mirror image of goBack: the current folder goes to the back stack, and the flag stops
  // onNavigate from clearing the remaining forward entries.
  const std::wstring to = forwardStack.back();
  forwardStack.pop_back();
  backStack.push_back(currentFolder());
  stepping_ = true;
  folder->browseTo(to);
  stepping_ = false;
}

void ExplorerComponent::goParent()
{
  if (!folder || !folder->initialized)
    return;
  const QFileInfo here(QString::fromStdWString(currentFolder()));
  const QString up = here.absolutePath();
  // The root is its own parent, so nothing happens there. This browse runs without stepping_, so
  // it is recorded like any other new folder.
  if (!up.isEmpty() && up != here.absoluteFilePath())
    folder->browseTo(up.toStdWString());
}

void ExplorerComponent::updatePathText()
{
  if (!pathField)
    return;
  const std::wstring path = currentFolder();
  const Bookmark* b = findBookmark(path);
  pathField->text = QString::fromStdWString(b ? b->name : path);
  // Caret, selection and scroll offsets belong to the old text and could lie beyond the end of a
  // shorter new one.
  pathField->caret = pathField->anchor = 0;
  pathField->selectionStart = pathField->selectionEnd = 0;
  pathField->scrollX = pathField->scrollY = 0;
  pathField->updateText();
  procPaint();
}

void ExplorerComponent::addBookmark(const std::wstring& path)
{
  // The expanded path is both tested and stored, so bookmarks hold the folder itself and not a
  // variable such as %AppData%.
  const std::wstring folderPath = System::FileName::toExpandedPath(path);
  if (folderPath.empty() || !QFileInfo(QString::fromStdWString(folderPath)).isDir()) {
    Dialog::showError(L"このフォルダはブックマークに追加できません");
    return;
  }
  Dialog::InputStringDialog dialog(L"ブックマークの追加");
  auto& name = dialog.addLabeledText(L"名前", proposedName(folderPath));
  name.required = true;
  if (!dialog.create())
    return;
  auto& list = bookmarks();
  // Names are unique: adding "Clips" for a second folder replaces the earlier "Clips". Nothing has
  // changed up to this point if the dialog was cancelled.
  list.erase(std::remove_if(list.begin(), list.end(), [&](const Bookmark& b) { return b.name == name.value; }),
             list.end());
  list.push_back({name.value, folderPath});
  saveBookmarks(); // at once: a crash keeps them
  if (eventService)
    eventService->explorerChanged.call();
}

void ExplorerComponent::showBookmarkList()
{
  auto& list = bookmarks();
  if (list.empty()) {
    Window::ToolTips::show(QCursor::pos() + QPoint(0, 20), L"ブックマークを追加すると表示されます", 3000);
    return;
  }
  // Sorts the shared list itself, so the next save also writes this order. Entries with equal
  // names keep their relative order.
  std::stable_sort(list.begin(), list.end(),
                   [](const Bookmark& a, const Bookmark& b) { return Dialog::compareListText(a.name, b.name) < 0; });
  Window::ListBox::initialize();
  int selected = -1;
  for (const Bookmark& b : list) {
    const int line =
        Window::ListBox::addItem(QString::fromStdWString(b.name), [this, path = b.path] { browseTo(path); });
    if (b.path == currentFolder())
      selected = line;
  }
  // Stays -1 when the current folder has no bookmark.
  Window::ListBox::setInitialSelection(selected);
  const Window::Rect& r = headerArea->full;
  Window::ListBox::show(headerArea->window, r.x, r.y, r.width, r.height, this);
}

void ExplorerComponent::procShow(bool show)
{
  hide = show ? 0 : 1;
  updatePlacement(false);
  procMove();
}

void ExplorerComponent::procMove()
{
  controls.layout();
  if (folder)
    folder->procMove();
}

void ExplorerComponent::procPaint()
{
  // The icon buttons have no body of their own: they lay their icons on the background of the
  // window they show in, also when they repaint alone.
  for (Control::IconButtonControl* b :
       {backButton.get(), forwardButton.get(), parentButton.get(), bookmarkButton.get()})
    if (b && b->brushes)
      b->background = &b->brushes->get(Window::StyleBrushList::Background);
  paintControls(controls);
}

void ExplorerComponent::procContextMenu(int, int)
{
  // The folder is taken when the menu opens and copied into the actions, so both act on the folder
  // the enabled states were worked out for.
  const std::wstring here = currentFolder();
  const bool marked = findBookmark(here) != nullptr;
  Window::PopupMenu menu;
  menu.insertItem(L"ブックマークに追加", [this, here] { addBookmark(here); }).setEnabled(!marked && !here.empty());
  menu.insertItem(L"ブックマークから削除",
                  [this, here] {
                    removeBookmarks(here);
                    saveBookmarks();
                    if (eventService)
                      eventService->explorerChanged.call();
                  })
      .setEnabled(marked);
  menu.insertSeparator();
  {
    Window::BaseMenu data(menu, L"アプリケーションデータ");
    const std::pair<const wchar_t*, const wchar_t*> folders[] = {
        {L"アプリケーションデータフォルダ", L"%AppData%"},
        {L"スクリプトフォルダ", L"%Script%"},
        {L"プラグインフォルダ", L"%Plugin%"},
        {L"図形ファイルフォルダ", L"%Figure%"},
        {L"遷移画像ファイルフォルダ", L"%Transition%"},
        {L"エイリアスファイルフォルダ", L"%Alias%"},
        {L"オブジェクトプリセットフォルダ", L"%Preset%"},
        {L"初期値・プリセットフォルダ", L"%Default%"},
        {L"バックアップファイルフォルダ", L"%Backup%"},
        {L"ログファイルフォルダ", L"%Log%"},
        {L"言語ファイルフォルダ", L"%Language%"},
    };
    // The variable stays unexpanded in the action, and browseTo resolves it on the click: "%Log%"
    // is passed on as "%Log%/".
    for (const auto& [text, variable] : folders)
      data.insertItem(text, [this, v = std::wstring(variable)] { browseTo(v + L"/"); });
  }
  menu.insertSeparator();
  procMenu(menu);
  menu.show();
}

} // namespace Component
