// The folder view's rows: the same rows, texts and orders as the toolkit's file system model on
// a folder of awkward entries, a folder that changes while it is listed (the selection follows
// its row), and a view that goes while its folder is being listed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QStackedWidget>
#include <QUrl>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <thread>

#include "Control/ExplorerControl.h"
#include "Control/ExplorerModel.h"
#include "ControlTestSupport.h"
#include "EventLoop.h"
#include "TestSupport.h"

using Control::ExplorerModel;
namespace fs = std::filesystem;

namespace {

void touch(const fs::path& p, size_t bytes, long long secondsAgo, int ms = 0)
{
  TestSupport::writeFile(p, std::string(bytes, 'x'));
  const auto t = fs::file_time_type::clock::now() - std::chrono::seconds(secondsAgo) + std::chrono::milliseconds(ms);
  fs::last_write_time(p, t);
}

// Every text of the rows, row by row.
std::vector<std::vector<QString>> texts(const QAbstractItemModel& m, const QModelIndex& root)
{
  std::vector<std::vector<QString>> out;
  for (int r = 0; r < m.rowCount(root); ++r) {
    std::vector<QString> row;
    for (int c = 0; c < 4; ++c)
      row.push_back(m.index(r, c, root).data().toString());
    out.push_back(row);
  }
  return out;
}

bool listed(const ExplorerModel& m, int rows) { return !m.isBusy() && m.rowCount() == rows; }

std::vector<QString> names(const ExplorerModel& m)
{
  std::vector<QString> out;
  for (int r = 0; r < m.rowCount(); ++r)
    out.push_back(m.index(r, 0).data().toString());
  return out;
}

} // namespace

TEST(ExplorerModel, RowsTextsAndOrdersAsTheFileSystemModel)
{
  ControlTest::Fixture f; // the application
  TestSupport::TempDir dir{"tavrin2-explorer-rows"};
  const fs::path d = dir.path();
  fs::create_directories(d / "folder a");
  fs::create_directories(d / "Folder B" / "inner");
  fs::create_directories(d / "sub10");
  fs::create_directories(d / "sub9");
  touch(d / "sub9" / "x.txt", 3, 10);
  touch(d / "b10.png", 30, 500);
  touch(d / "B2.png", 10, 400);
  touch(d / "b9.png", 10, 400); // same size and time as B2.png: the name decides
  touch(d / "a-c.txt", 20, 300);
  touch(d / "ab.txt", 5, 300, 400);
  touch(d / "_z.txt", 0, 200);
  touch(d / "カ.png", 7, 100);
  touch(d / "clip 1.wav", 1, 50);
  touch(d / "README", 6, 40);
  touch(d / "data.tar.gz", 0, 30);
  touch(d / "run.sh", 12, 20);
  fs::permissions(d / "run.sh", fs::perms::owner_exec, fs::perm_options::add);
  touch(d / ".hidden", 1, 10);
  fs::create_symlink(d / "B2.png", d / "link.png");
  fs::create_directory_symlink(d / "folder a", d / "linkdir");
  fs::create_symlink(d / "missing", d / "broken");
  ASSERT_EQ(mkfifo((d / "pipe").c_str(), 0600), 0);
  const QString folder = QString::fromStdString(d.string());
  const int expected = 17; // 6 folders (one a link), 11 files (one a link)

  QFileSystemModel before;
  QFileIconProvider provider;
  before.setIconProvider(&provider);
  before.setFilter(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::AllDirs);
  before.setReadOnly(true);
  bool loaded = false;
  QObject::connect(&before, &QFileSystemModel::directoryLoaded, [&](const QString& p) { loaded |= p == folder; });
  const QModelIndex root = before.setRootPath(folder);
  ASSERT_TRUE(TestSupport::pumpUntil([&] { return loaded && before.rowCount(root) == expected; }));
  TestSupport::pumpFor(100);

  ExplorerModel now;
  now.setFolder(folder);
  ASSERT_TRUE(TestSupport::pumpUntil([&] { return listed(now, expected); }));
  for (int column = 0; column < 4; ++column) {
    for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
      before.sort((column + 1) % 4); // a sort to another order first: the one asked for is done now
      before.sort(column, order);
      now.sort(column, order);
      ASSERT_TRUE(TestSupport::pumpUntil([&] { return listed(now, expected); }));
      EXPECT_EQ(texts(now, {}), texts(before, root)) << "column " << column << " order " << order;
    }
  }
  for (int c = 0; c < 4; ++c)
    for (int role : {int(Qt::DisplayRole), int(Qt::TextAlignmentRole)})
      EXPECT_EQ(now.headerData(c, Qt::Horizontal, role), before.headerData(c, Qt::Horizontal, role)) << c;
  const QModelIndex link = now.index(folder + "/link.png");
  ASSERT_TRUE(link.isValid());
  EXPECT_EQ(now.flags(link), before.flags(before.index(folder + "/link.png")));
  EXPECT_EQ(now.data(link.siblingAtColumn(1), Qt::TextAlignmentRole),
            before.data(before.index(folder + "/link.png").siblingAtColumn(1), Qt::TextAlignmentRole));
  EXPECT_FALSE(now.data(link, Qt::DecorationRole).value<QIcon>().isNull());
  EXPECT_TRUE(now.isDir(now.index(folder + "/linkdir")));
  std::unique_ptr<QMimeData> drag(now.mimeData({link, link.siblingAtColumn(1)}));
  EXPECT_EQ(drag->urls(), QList<QUrl>{QUrl::fromLocalFile(folder + "/link.png")}); // one file per row
}

TEST(ExplorerModel, AFolderChangingWhileListedEndsListedAsItIsAndTheSelectionFollowsItsRow)
{
  ControlTest::Fixture f;
  TestSupport::TempDir dir{"tavrin2-explorer-change"};
  auto name = [](int i) {
    char n[32];
    std::snprintf(n, sizeof n, "f%05d.png", i);
    return std::string(n);
  };
  std::set<std::string> present;
  for (int i = 0; i < 6000; i += 2) {
    TestSupport::writeFile(dir / name(i), "");
    present.insert(name(i));
  }
  ExplorerModel m;
  QItemSelectionModel selection(&m);
  m.setFolder(QString::fromStdString(dir.path().string()));
  // while it is being listed: files come (before and after the row to select) and go
  for (int i = 1; i < 6000; i += 40) {
    TestSupport::writeFile(dir / name(i), "");
    present.insert(name(i));
  }
  for (int i = 2; i < 6000; i += 60) {
    fs::remove(dir / name(i));
    present.erase(name(i));
  }
  auto settled = [&] {
    std::vector<QString> want;
    for (const std::string& n : present)
      want.push_back(QString::fromStdString(n));
    return !m.isBusy() && names(m) == want;
  };
  ASSERT_TRUE(TestSupport::pumpUntil(settled, 10000)) << m.rowCount() << " rows for " << present.size();

  const QString kept = QString::fromStdString(name(3000));
  selection.select(m.index(QString::fromStdString((dir / name(3000)).string())),
                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  for (int i = 5; i < 6000; i += 500) {
    TestSupport::writeFile(dir / name(i), std::string(size_t(i % 7), 'x'));
    present.insert(name(i));
  }
  fs::remove(dir / name(4));
  present.erase(name(4));
  TestSupport::writeFile(dir / name(3000), "grown"); // its own row changes too
  ASSERT_TRUE(TestSupport::pumpUntil(settled, 10000));
  ASSERT_EQ(selection.selectedRows().size(), 1);
  EXPECT_EQ(selection.selectedRows()[0].data().toString(), kept);
  EXPECT_EQ(m.index(QString::fromStdString((dir / name(3000)).string())).siblingAtColumn(1).data().toString(),
            QLocale::system().formattedDataSize(5));

  // a new order keeps the selected row too
  m.sort(ExplorerModel::NameColumn, Qt::DescendingOrder);
  ASSERT_TRUE(TestSupport::pumpUntil([&] { return !m.isBusy(); }));
  EXPECT_EQ(m.index(0, 0).data().toString(), QString::fromStdString(*present.rbegin()));
  ASSERT_EQ(selection.selectedRows().size(), 1);
  EXPECT_EQ(selection.selectedRows()[0].data().toString(), kept);
}

TEST(ExplorerModel, TheViewGoesWhileItsFolderIsListed)
{
  ControlTest::Fixture f;
  TestSupport::TempDir dir{"tavrin2-explorer-gone"};
  for (int i = 0; i < 8000; ++i)
    TestSupport::writeFile(dir / ("clip" + std::to_string(i) + ".png"), "");
  for (int round = 0; round < 4; ++round) {
    auto view = std::make_unique<Control::ExplorerControl>(
        &f.host.controls, 28, "Window.explorer",
        std::vector<std::wstring>{Control::ExplorerControl::kName, Control::ExplorerControl::kSize,
                                  Control::ExplorerControl::kDateModified});
    f.host.controls.layout();
    ASSERT_TRUE(view->browseTo(dir.path().wstring()));
    if (round & 1)
      view->model()->sort(ExplorerModel::SizeColumn, Qt::DescendingOrder); // a listing again, then gone
    if (round >= 2) {                                                      // gone after its first rows came
      ASSERT_TRUE(TestSupport::pumpUntil([&] { return view->model()->rowCount() > 0; }, 10000));
    }
    view.reset();
    TestSupport::pumpFor(20); // what the lister posted is dropped with the model
  }
}

// A network folder that does not answer: the read hangs in the lister until the test lets it go.
// The model (alone, or under its view with a new order asked for meanwhile) goes at once, and
// nothing arrives for it once the read returns; the user can leave the folder meanwhile.
TEST(ExplorerModel, GoingDoesNotWaitForAFolderReadThatHangs)
{
  ControlTest::Fixture f;
  TestSupport::TempDir dir{"tavrin2-explorer-hung"};
  TestSupport::TempDir other{"tavrin2-explorer-other"};
  for (int i = 0; i < 600; ++i)
    TestSupport::writeFile(dir / ("clip" + std::to_string(i) + ".png"), "");
  for (const char* name : {"a.wav", "b.png", "c.txt"})
    TestSupport::writeFile(other / name, "");
  const QString hung = QString::fromStdString(dir.path().string());
  std::mutex mutex;
  std::condition_variable changed;
  bool entered = false, released = false;
  // the hook is set while no lister reads it
  ASSERT_TRUE(TestSupport::pumpUntil([] { return ExplorerModel::runningListers() == 0; }, 10000));
  ExplorerModel::beforeRead = [&](const QString& folder) {
    if (folder != hung)
      return;
    std::unique_lock lock(mutex);
    entered = true;
    changed.notify_all();
    changed.wait(lock, [&] { return released; });
  };
  for (const bool withView : {false, true}) {
    SCOPED_TRACE(withView ? "under its view" : "alone");
    {
      std::lock_guard lock(mutex);
      entered = released = false;
    }
    std::unique_ptr<Control::ExplorerControl> view;
    std::unique_ptr<ExplorerModel> alone;
    if (withView) {
      view = std::make_unique<Control::ExplorerControl>(&f.host.controls, 28, "Window.explorer",
                                                        std::vector<std::wstring>{Control::ExplorerControl::kName});
      f.host.controls.layout();
      ASSERT_TRUE(view->browseTo(dir.path().wstring()));
    } else {
      alone = std::make_unique<ExplorerModel>();
      alone->setFolder(hung);
    }
    {
      std::unique_lock lock(mutex);
      ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return entered; }));
    }
    if (withView) {
      view->model()->sort(ExplorerModel::SizeColumn, Qt::DescendingOrder); // queued behind the read
      ASSERT_TRUE(view->browseTo(other.path().wstring()));
      ASSERT_TRUE(TestSupport::pumpUntil([&] { return listed(*view->model(), 3); }));
    }
    // a close that waited for the read would stand until this lets it go
    bool closed = false;
    std::thread watchdog([&] {
      std::unique_lock lock(mutex);
      if (!changed.wait_for(lock, std::chrono::seconds(10), [&] { return closed; }))
        released = true;
      changed.notify_all();
    });
    view.reset();
    alone.reset();
    bool waited;
    {
      std::lock_guard lock(mutex);
      waited = released;
      closed = released = true;
    }
    changed.notify_all();
    watchdog.join();
    EXPECT_FALSE(waited) << "the close waited for the read";
    ASSERT_TRUE(TestSupport::pumpUntil([] { return ExplorerModel::runningListers() == 0; }, 10000));
    TestSupport::pumpFor(20); // nothing the lister found arrives
  }
  ExplorerModel::beforeRead = nullptr;
}
