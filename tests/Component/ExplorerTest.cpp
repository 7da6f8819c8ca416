// The media explorer panels on the offscreen main window.
#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QStackedWidget>
#include <QToolTip>
#include <QTreeView>
#include <filesystem>

#include "../Window/WindowTestSupport.h"
#include "Component/Explorer/ExplorerComponent.h"
#include "Control/ButtonControl.h"
#include "Control/EditControl.h"
#include "Control/ExplorerControl.h"
#include "Control/ExplorerModel.h"
#include "Control/LayoutControl.h"
#include "Dialog/AnswerSeam.h"
#include "Dialog/DialogSeam.h"
#include "Dialog/DialogTemplate.h"
#include "DialogTestSupport.h"
#include "Event/EventService.h"
#include "EventLoop.h"
#include "System/FileName.h"
#include "TestSupport.h"
#include "Window/ListBox.h"
#include "Window/PopupMenu.h"
#include "Window/ProgramWindow.h"
#include "Window/ToolTips.h"

namespace {

using Component::ExplorerComponent;

struct ExplorerFixture {
  ExplorerFixture() : s(900, 600)
  {
    Event::EventService::acquire();
    std::filesystem::remove(ExplorerComponent::bookmarkFile());
  }
  ~ExplorerFixture()
  {
    ExplorerComponent::destroyInstances();
    std::filesystem::remove(ExplorerComponent::bookmarkFile());
    Event::EventService::release();
  }
  WindowTest::Services s;
  TestSupport::TempDir dir{"tavrin2-explorer"};
};

// A click of the main window's left or right button at a window point.
void click(ExplorerFixture& f, int x, int y, Qt::MouseButton b = Qt::LeftButton)
{
  f.s.now += 1000; // never a double click
  WindowTest::move(f.s.main(), x, y);
  WindowTest::press(f.s.main(), x, y, b);
  WindowTest::release(f.s.main(), x, y, b);
}

// Stands in for the user at every popup while it lives: records the entries of the menu and of
// its "ウィンドウ配置" sub-menu ("text", "text-" when greyed) and chooses the entry of the given
// text, looked for through the sub-menus.
struct MenuAnswer {
  explicit MenuAnswer(std::wstring pick = {}) : pick(std::move(pick))
  {
    Window::PopupMenu::chooser = [this](QMenu& menu) {
      ++shown;
      entries.clear();
      windowEntries.clear();
      for (QAction* a : menu.actions())
        if (!a->isSeparator()) {
          entries.push_back(text(a));
          if (a->menu() && a->text() == QString::fromStdWString(L"ウィンドウ配置"))
            for (QAction* w : a->menu()->actions())
              if (!w->isSeparator())
                windowEntries.push_back(text(w));
        }
      QAction* hit = find(menu);
      return hit && hit->isEnabled() ? hit->data().toInt() : 0;
    };
  }
  ~MenuAnswer() { Window::PopupMenu::chooser = nullptr; }
  static std::wstring text(QAction* a) { return a->text().toStdWString() + (a->isEnabled() ? L"" : L"-"); }
  QAction* find(QMenu& menu)
  {
    for (QAction* a : menu.actions()) {
      if (a->text().toStdWString() == pick)
        return a;
      if (a->menu())
        if (QAction* hit = find(*a->menu()))
          return hit;
    }
    return nullptr;
  }
  std::wstring pick;
  int shown = 0;
  std::vector<std::wstring> entries, windowEntries;
};

// A shown explorer panel on the folder, its rows listed.
ExplorerComponent& shownPanel(ExplorerFixture& f, const std::filesystem::path& folder)
{
  ExplorerComponent::createInstances(1);
  ExplorerComponent& e = *ExplorerComponent::instances()[0];
  e.procShow(true);
  f.s.layout();
  e.browseTo(folder.wstring());
  EXPECT_TRUE(TestSupport::pumpUntil([&] { return !e.folder->model()->isBusy(); }));
  return e;
}

} // namespace

TEST(Explorer, InstancesBookmarksAndTheirFile)
{
  ExplorerFixture f;
  // A file whose third section lacks its path gives the first two.
  TestSupport::writeFile(ExplorerComponent::bookmarkFile(),
                         "[bookmark.0]\r\nname=a\r\npath=/x\r\n[bookmark.1]\r\nname=b\r\npath=/y\r\n"
                         "[bookmark.2]\r\nname=c\r\n");
  ExplorerComponent::createInstances(2);
  ASSERT_EQ(ExplorerComponent::instances().size(), 2u);
  EXPECT_EQ(std::wstring(ExplorerComponent::instances()[1]->title), L"メディアエクスプローラー:2");
  EXPECT_EQ(ExplorerComponent::instances()[1]->section.name(), "Window.explorer:2");
  ASSERT_EQ(ExplorerComponent::bookmarks().size(), 2u);
  EXPECT_EQ(ExplorerComponent::bookmarks()[1].path, L"/y");
  EXPECT_EQ(ExplorerComponent::proposedName(L"/media/clips.2024/"), L"clips");

  ExplorerComponent& e = *ExplorerComponent::instances()[0];
  e.procShow(true);
  f.s.layout();
  const std::filesystem::path one = f.dir / "one", two = f.dir / "two";
  std::filesystem::create_directories(one);
  std::filesystem::create_directories(two);
  ASSERT_TRUE(e.browseTo(one.wstring()));
  ASSERT_TRUE(e.browseTo(two.wstring()));
  EXPECT_EQ(e.currentFolder(), two.wstring());
  e.goBack();
  EXPECT_EQ(e.currentFolder(), one.wstring());
  e.goForward();
  EXPECT_EQ(e.currentFolder(), two.wstring());
  e.goParent();
  EXPECT_EQ(e.currentFolder(), f.dir.path().wstring());
  EXPECT_TRUE(e.forwardStack.empty()); // a new way forward

  // Adding under an existing name replaces that bookmark; the file follows at once.
  Dialog::DialogSeam seam;
  seam.push([](Dialog::DialogTemplate& d) {
    DialogTest::type(d.window()->findChild<QLineEdit*>(), L"a");
    DialogTest::submit(d);
  });
  e.addBookmark(two.wstring());
  ASSERT_EQ(seam.calls.size(), 1u);
  ASSERT_EQ(ExplorerComponent::bookmarks().size(), 2u);
  EXPECT_EQ(ExplorerComponent::bookmarks()[1].path, two.wstring());
  EXPECT_NE(TestSupport::readFile(ExplorerComponent::bookmarkFile()).find("path=" + two.string()), std::string::npos);
  e.browseTo(two.wstring());
  EXPECT_EQ(e.getTitle(), L"a");
  EXPECT_EQ(e.pathField->text.toStdWString(), L"a");
  ExplorerComponent::removeBookmarks(two.wstring());
  e.updatePathText();
  EXPECT_EQ(e.getTitle(), two.wstring());
  EXPECT_EQ(e.getMenuTitle(), L"two");
  // A folder that does not exist is refused with a box.
  Dialog::AnswerSeam answers;
  answers.push(Dialog::AnswerSeam::Ok);
  e.addBookmark((f.dir / "missing").wstring());
  EXPECT_EQ(seam.calls.size(), 1u);
  ASSERT_EQ(answers.calls().size(), 1u);
  EXPECT_NE(answers.calls()[0].text.find(L"このフォルダはブックマークに追加できません"), std::wstring::npos);
}

TEST(Explorer, BookmarkButtonShowsTheHintOrTheSortedList)
{
  ExplorerFixture f;
  const std::filesystem::path one = f.dir / "one", two = f.dir / "two";
  std::filesystem::create_directories(one);
  std::filesystem::create_directories(two);
  ExplorerComponent& e = shownPanel(f, two);
  const Window::Rect& b = e.bookmarkButton->visible;

  // Without bookmarks the hint outlasts the release of the click that asked for it.
  Window::ToolTips::hide();
  click(f, b.x + b.width / 2, b.y + b.height / 2);
  EXPECT_TRUE(TestSupport::pumpUntil([] { return QToolTip::isVisible(); }));
  EXPECT_EQ(QToolTip::text().toStdWString(), L"ブックマークを追加すると表示されます");
  EXPECT_EQ(Window::ToolTips::timeout(), 3000);
  Window::ToolTips::hide();

  // With bookmarks: the names sorted, the current folder's line chosen, under the path field.
  ExplorerComponent::bookmarks() = {{L"b10", one.wstring()}, {L"B2", two.wstring()}, {L"a", one.wstring()}};
  click(f, b.x + b.width / 2, b.y + b.height / 2);
  ASSERT_TRUE(Window::ListBox::isOpenFor(&e));
  QListWidget* list = Window::ListBox::widget();
  ASSERT_EQ(list->count(), 3);
  EXPECT_EQ(list->item(0)->text() + "," + list->item(1)->text() + "," + list->item(2)->text(), "a,B2,b10");
  EXPECT_EQ(list->currentRow(), 1);
  EXPECT_EQ(ExplorerComponent::bookmarks()[2].name, L"b10"); // the shared list stays sorted
  EXPECT_EQ(list->width(), e.headerArea->full.width);
  // choosing a line browses there
  const QPoint row = list->visualItemRect(list->item(2)).center();
  QMouseEvent press(QEvent::MouseButtonPress, row, list->viewport()->mapToGlobal(row), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(list->viewport(), &press);
  EXPECT_FALSE(Window::ListBox::isOpen());
  EXPECT_EQ(e.currentFolder(), one.wstring());
  EXPECT_EQ(e.pathField->text.toStdWString(), L"a"); // the first bookmark of the folder names it
}

// A hand moves onto the bookmark button and clicks at once; the release of a click that opens the
// list goes to the list, never to the window.
TEST(Explorer, AClickOnTheBookmarkButtonLeavesNothingBehind)
{
  ExplorerFixture f;
  const std::filesystem::path one = f.dir / "one";
  std::filesystem::create_directories(one);
  ExplorerComponent& e = shownPanel(f, f.dir.path());
  const Window::Rect& b = e.bookmarkButton->visible;
  const int x = b.x + b.width / 2, y = b.y + b.height / 2;
  Window::ProgramWindow* w = f.s.main();

  // the rest that would bring up the button's own tip is answered by the click: the hint stays
  Window::ToolTips::hide();
  f.s.now += 1000;
  WindowTest::move(w, x, y);
  EXPECT_TRUE(w->hoverPending());
  WindowTest::press(w, x, y);
  WindowTest::release(w, x, y);
  EXPECT_FALSE(w->hoverPending());
  EXPECT_EQ(Window::ToolTips::text(), L"ブックマークを追加すると表示されます");
  EXPECT_EQ(Window::ToolTips::timeout(), 3000);
  Window::ToolTips::hide();

  // the list opened by a press holds the press no longer: the button is let go, and after a
  // choice the next right click opens the panel's menu
  ExplorerComponent::bookmarks() = {{L"one", one.wstring()}};
  f.s.now += 1000;
  WindowTest::press(w, x, y);
  ASSERT_TRUE(Window::ListBox::isOpenFor(&e));
  EXPECT_FALSE(e.bookmarkButton->pressed);
  EXPECT_EQ(f.s.mouse->pressTarget, nullptr);
  QListWidget* list = Window::ListBox::widget();
  const QPoint row = list->visualItemRect(list->item(0)).center();
  QMouseEvent choose(QEvent::MouseButtonPress, row, list->viewport()->mapToGlobal(row), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
  QCoreApplication::sendEvent(list->viewport(), &choose);
  EXPECT_EQ(e.currentFolder(), one.wstring());
  MenuAnswer answer;
  const Window::Rect& path = e.pathField->visible;
  click(f, path.x + 4, path.y + 4, Qt::RightButton);
  EXPECT_EQ(answer.shown, 1);
}

TEST(Explorer, ContextMenuOpensOverEveryPartOfThePanel)
{
  ExplorerFixture f;
  TestSupport::writeFile((f.dir / "clip.mp4").string(), "x");
  ExplorerComponent& e = shownPanel(f, f.dir.path());
  QTreeView* view = e.folder->details();
  const QModelIndex file = e.folder->model()->index(QString::fromStdWString((f.dir / "clip.mp4").wstring()));
  ASSERT_TRUE(file.isValid());
  // a right click of the view: the toolkit asks the widget under the pointer for its menu
  auto viewMenu = [](QAbstractScrollArea* area, QPoint p) {
    QContextMenuEvent ev(QContextMenuEvent::Mouse, p, area->viewport()->mapToGlobal(p));
    QCoreApplication::sendEvent(area->viewport(), &ev);
  };
  const Window::Rect& back = e.backButton->visible;
  const Window::Rect& path = e.pathField->visible;
  const std::vector<std::pair<const char*, std::function<void()>>> places = {
      {"file row", [&] { viewMenu(view, view->visualRect(file).center()); }},
      {"empty list", [&] { viewMenu(view, QPoint(10, view->viewport()->height() - 10)); }},
      {"column header", [&] { viewMenu(view->header(), QPoint(10, view->header()->height() / 2)); }},
      {"back button", [&] { click(f, back.x + 2, back.y + 2, Qt::RightButton); }},
      {"path field", [&] { click(f, path.x + 4, path.y + 4, Qt::RightButton); }},
  };
  const std::vector<std::wstring> menu = {L"ブックマークに追加", L"ブックマークから削除-", L"アプリケーションデータ",
                                          L"ウィンドウ配置"};
  for (const auto& [place, open] : places) {
    MenuAnswer answer;
    open();
    EXPECT_EQ(answer.shown, 1) << place;
    EXPECT_EQ(answer.entries, menu) << place;
  }

  // The window entries of a docked panel that cannot float.
  {
    MenuAnswer answer(L"下側エリア");
    viewMenu(view, QPoint(10, 10));
    const std::vector<std::wstring> windowEntries = {L"左側エリア",
                                                     L"右側エリア",
                                                     L"上側エリア",
                                                     L"下側エリア",
                                                     L"中央エリア",
                                                     L"ウィンドウの移動",
                                                     L"ウィンドウのグループ化",
                                                     L"ウィンドウを閉じる"};
    EXPECT_EQ(answer.windowEntries, windowEntries);
    EXPECT_EQ(e.area, 3);
  }
  // A data folder of the program.
  {
    MenuAnswer answer(L"スクリプトフォルダ");
    viewMenu(view, QPoint(10, 10));
    EXPECT_EQ(e.currentFolder(), System::FileName::toExpandedPath(L"%Script%"));
  }
}

TEST(Explorer, BookmarksAddedAndRemovedThroughTheMenuOutliveARestart)
{
  ExplorerFixture f;
  const std::filesystem::path clips = f.dir / "clips.2024";
  std::filesystem::create_directories(clips);
  ExplorerComponent& e = shownPanel(f, clips);
  QTreeView* view = e.folder->details();
  auto menuAt = [&](const std::wstring& pick, const std::vector<std::wstring>& top) {
    MenuAnswer answer(pick);
    QContextMenuEvent ev(QContextMenuEvent::Mouse, QPoint(10, 10), view->viewport()->mapToGlobal(QPoint(10, 10)));
    QCoreApplication::sendEvent(view->viewport(), &ev);
    ASSERT_GE(answer.entries.size(), 2u);
    EXPECT_EQ(std::vector<std::wstring>(answer.entries.begin(), answer.entries.begin() + 2), top);
  };
  // The name asked for is proposed from the folder; the path field shows it at once.
  Dialog::DialogSeam seam;
  std::wstring proposed;
  seam.push([&](Dialog::DialogTemplate& d) {
    proposed = d.window()->findChild<QLineEdit*>()->text().toStdWString();
    DialogTest::submit(d);
  });
  menuAt(L"ブックマークに追加", {L"ブックマークに追加", L"ブックマークから削除-"});
  EXPECT_EQ(proposed, L"clips");
  EXPECT_EQ(e.pathField->text.toStdWString(), L"clips");

  // Across a restart: instance 0 reads them back.
  ExplorerComponent::destroyInstances();
  ExplorerComponent::bookmarks().clear();
  ExplorerComponent& again = shownPanel(f, clips);
  ASSERT_EQ(ExplorerComponent::bookmarks().size(), 1u);
  EXPECT_EQ(ExplorerComponent::bookmarks()[0].path, clips.wstring());
  EXPECT_EQ(again.getTitle(), L"clips");

  // Removing takes every bookmark of the folder, whatever its name, and the file follows.
  ExplorerComponent::bookmarks().push_back({L"other", clips.wstring()});
  view = again.folder->details();
  menuAt(L"ブックマークから削除", {L"ブックマークに追加-", L"ブックマークから削除"});
  EXPECT_TRUE(ExplorerComponent::bookmarks().empty());
  EXPECT_EQ(again.pathField->text.toStdWString(), clips.wstring());
  EXPECT_EQ(TestSupport::readFile(ExplorerComponent::bookmarkFile()).find("[bookmark."), std::string::npos);
}
