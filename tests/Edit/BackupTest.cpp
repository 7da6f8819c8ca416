#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "Dialog/MessageBox.h"
#include "Edit/FileHistory.h"
#include "Edit/Object.h"
#include "Edit/UpdateSection.h"
#include "EditServiceFixture.h"
#include "Effect/EffectItem.h"
#include "System/Text.h"
#include "Window/ModalScope.h"

namespace {

std::vector<std::string> namesIn(const std::filesystem::path& folder)
{
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> baseNames(const std::vector<std::wstring>& paths)
{
  std::vector<std::string> names;
  for (const auto& p : paths)
    names.push_back(std::filesystem::path(System::File::nativePath(p)).filename().string());
  return names;
}

} // namespace

class BackupTest : public EditServiceFixture {
protected:
  // Backup names from a clock that advances one minute per backup.
  void useClock(const std::string& folder = "")
  {
    edit->getBackupHistory().makeName = [this, folder](const std::wstring& name) {
      ++minute_;
      char stamp[64];
      std::snprintf(stamp, sizeof(stamp), "_2024-05-01_10-%02d-00-000.tvp2", minute_);
      const auto dir = folder.empty() ? backupFolder() : appData() / folder;
      return wide(dir / (System::wideToUtf8(name) + stamp));
    };
  }
  void tick()
  {
    edit->getBackupHistory().autoBackupProject();
    edit->getBackupHistory().waitForWriter();
  }
  void touch() { Edit::UpdateSection section(*edit); }
  void place(const std::string& name) { TestSupport::writeFile(backupFolder() / name, "[project]\r\n"); }

  int minute_ = 0;
};

TEST_F(BackupTest, NewBackupsAreWrittenFirstAndTheOldestTrimmedAfterwards)
{
  place("ExceptionBackup_2024-04-30_09-00-00-000.tvp2");
  start();
  edit->AutoBackupFileMax = 2;
  edit->applicationBegin();
  useClock();
  scene().name = L"first";

  // Building the service opened a section: the first tick writes.
  tick();
  EXPECT_EQ(namesIn(backupFolder()), (std::vector<std::string>{"AutoBackup_2024-05-01_10-01-00-000.tvp2",
                                                               "ExceptionBackup_2024-04-30_09-00-00-000.tvp2"}));
  EXPECT_NE(TestSupport::readFile(backupFolder() / "AutoBackup_2024-05-01_10-01-00-000.tvp2").find("name=first"),
            std::string::npos);
  tick(); // nothing edited since
  EXPECT_EQ(namesIn(backupFolder()).size(), 2u);

  touch();
  tick();
  EXPECT_EQ(
      baseNames(edit->getBackupHistory().getFileList()),
      (std::vector<std::string>{"AutoBackup_2024-05-01_10-02-00-000.tvp2", "AutoBackup_2024-05-01_10-01-00-000.tvp2"}));
  EXPECT_EQ(namesIn(backupFolder()).size(), 2u);

  // A backup that cannot be written is reported, not listed, and costs no older backup.
  TestSupport::writeFile(appData() / "blocked", "a file where the folder should be");
  useClock("blocked");
  touch();
  tick();
  pump();
  EXPECT_EQ(shownTexts(), std::vector<std::wstring>{L"プロジェクトの保存に失敗しました"});
  EXPECT_EQ(edit->getBackupHistory().getFileList().size(), 2u);
  EXPECT_EQ(namesIn(backupFolder()).size(), 2u);

  useClock();
  touch();
  tick();
  EXPECT_EQ(namesIn(backupFolder()), (std::vector<std::string>{"AutoBackup_2024-05-01_10-02-00-000.tvp2",
                                                               "AutoBackup_2024-05-01_10-04-00-000.tvp2"}));
}

TEST_F(BackupTest, OldestIsByTheTimeInTheNameAcrossBothKinds)
{
  for (const char* name : {"AutoBackup_2024-01-01_10-00-00-000.tvp2", "ExceptionBackup_2024-01-01_12-00-00-000.tvp2",
                           "AutoBackup_2024-01-01_11-00-00-000.tvp2", "ExceptionBackup_2023-12-31_23-59-59-999.tvp2",
                           "AutoBackup_2024-1-2_0-0-0-0.tvp2", "autoBackup_2025-01-01_00-00-00-000.tvp2", "notes.tvp2"})
    place(name);
  start();
  EXPECT_EQ(
      baseNames(edit->getBackupHistory().getFileList()),
      (std::vector<std::string>{"AutoBackup_2024-1-2_0-0-0-0.tvp2", "ExceptionBackup_2024-01-01_12-00-00-000.tvp2",
                                "AutoBackup_2024-01-01_11-00-00-000.tvp2", "AutoBackup_2024-01-01_10-00-00-000.tvp2",
                                "ExceptionBackup_2023-12-31_23-59-59-999.tvp2"}));
  edit->AutoBackupFileMax = 2;
  edit->applicationBegin();
  // Files that are not backups are neither listed nor deleted.
  EXPECT_EQ(
      namesIn(backupFolder()),
      (std::vector<std::string>{"AutoBackup_2024-1-2_0-0-0-0.tvp2", "ExceptionBackup_2024-01-01_12-00-00-000.tvp2",
                                "autoBackup_2025-01-01_00-00-00-000.tvp2", "notes.tvp2"}));
}

TEST_F(BackupTest, TimerFollowsTheSettingsAndTrimmingKeepsOneBackup)
{
  place("AutoBackup_2024-01-01_10-00-00-000.tvp2");
  place("AutoBackup_2024-01-01_11-00-00-000.tvp2");
  start();
  struct Case {
    int autoBackup, interval, fileMax, period;
  };
  const std::vector<Case> cases = {
      {1, 5, 20, 300000}, {1, INT_MAX, 20, 60000000}, {1, 1, 1, 60000}, {0, 5, 20, 0}, {1, 0, 20, 0}, {1, -3, 20, 0},
      {1, 5, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.autoBackup << " " << c.interval << " " << c.fileMax);
    edit->AutoBackup = c.autoBackup;
    edit->AutoBackupInterval = c.interval;
    edit->AutoBackupFileMax = c.fileMax;
    edit->applicationBegin();
    EXPECT_EQ(edit->getBackupHistory().isTimerRunning(), c.period != 0);
    EXPECT_EQ(edit->getBackupHistory().getTimerPeriod(), c.period);
  }
  // The last case had a maximum of 0: no new backups, but the newest one stays.
  EXPECT_EQ(namesIn(backupFolder()), std::vector<std::string>{"AutoBackup_2024-01-01_11-00-00-000.tvp2"});
}

TEST_F(BackupTest, TicksInsideASectionOrABoxWriteNothingUntilTheyAreClosed)
{
  start();
  useClock();
  {
    Edit::UpdateSection section(*edit);
    scene().name = L"half changed";
    tick();
  }
  {
    Window::ModalScope box;
    tick();
  }
  EXPECT_TRUE(namesIn(backupFolder()).empty());
  tick();
  EXPECT_EQ(namesIn(backupFolder()).size(), 1u);
}

TEST_F(BackupTest, CrashStopsAutoBackupAndExitWaitsForTheWriter)
{
  start();
  useClock();
  edit->getBackupHistory().autoBackupProject();
  edit->applicationEnd(); // waits for the backup being written
  EXPECT_EQ(namesIn(backupFolder()).size(), 1u);
  System::setCrashFlag();
  touch();
  tick();
  EXPECT_EQ(namesIn(backupFolder()).size(), 1u);
}

// The repair question runs a nested event loop in which the backup timer fires. The test ends
// within 5 s or the watchdog ends the program.
TEST_F(BackupTest, BackupTickDuringTheRepairQuestionDoesNotDeadlock)
{
  answers.reset(); // real boxes, inside the modal scope the window layer gives them
  Dialog::setModalScopeFactory([] { return std::make_shared<Window::ModalScope>(); });
  struct Unset {
    ~Unset() { Dialog::setModalScopeFactory(nullptr); }
  } unset;
  start();
  useClock();
  TestSupport::TempDir dir("tavrin2-watchdog");
  const std::wstring oldPath = wide(dir / "old/p.tvp2");
  const std::wstring moved = wide(dir / "moved/p.tvp2");
  {
    Edit::Project project;
    auto root = project.getOrCreateScene(0);
    root->name = L"moved";
    root->createLayerObject(L"画像ファイル", 0, 0, 9)
        ->chain[0]
        ->findItem(L"ファイル")
        ->setFilePath(wide(dir / "old/x.png"));
    root->updateLayers();
    project.filePath = oldPath;
    std::filesystem::create_directories(dir / "moved");
    project.saveProjectFile(moved);
  }

  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> lock(mutex);
    if (!finished.wait_for(lock, std::chrono::seconds(5), [&] { return done; })) {
      std::fprintf(stderr, "deadlock: the load did not finish within 5 s\n");
      std::fflush(stderr);
      std::_Exit(1);
    }
  });

  bool boxSeen = false;
  QTimer fire;
  fire.setInterval(20);
  QObject::connect(&fire, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box)
      return;
    boxSeen = true;
    tick(); // what the auto-backup timer does when it fires inside the box's loop
    box->button(QMessageBox::Ok)->click();
  });
  fire.start();
  const bool loaded = edit->loadProject(moved, false, true, false);
  fire.stop();
  {
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
  }
  finished.notify_all();
  watchdog.join();

  EXPECT_TRUE(boxSeen);
  EXPECT_TRUE(loaded);
  EXPECT_EQ(*scene().getLayerEntry(0).objects[0]->chain[0]->findItem(L"ファイル")->getFilePath(),
            wide(dir / "moved/x.png"));
  EXPECT_TRUE(namesIn(backupFolder()).empty()); // skipped while the box was open
  tick();
  EXPECT_EQ(namesIn(backupFolder()).size(), 1u);
}

TEST(FileHistory, NewestFirstWithoutDuplicatesAndTrimmed)
{
  struct Dropped : Edit::FileHistory {
    using FileHistory::FileHistory;
    void removeEntry(const std::wstring& path) override { removed.push_back(path); }
    std::vector<std::wstring> removed;
  } history(3);
  for (const wchar_t* p : {L"/a/1.tvp2", L"/a/2.tvp2", L"/a/1.tvp2", L"/a/A.tvp2", L"/a/folder/", L"", L"/a/3.tvp2"})
    history.add(p);
  EXPECT_EQ(history.getFileList(), (std::vector<std::wstring>{L"/a/3.tvp2", L"/a/A.tvp2", L"/a/1.tvp2"}));
  EXPECT_EQ(history.removed, std::vector<std::wstring>{L"/a/2.tvp2"});
  EXPECT_EQ(history.getFile(2), L"/a/1.tvp2");
  EXPECT_EQ(history.getFile(3), L"");
  EXPECT_EQ(history.getFile(-1), L"");
}

TEST_F(BackupTest, ProjectHistoryKeepsTheNewestAndIsRewrittenAtTheEnd)
{
  TestSupport::writeFile(appData() / "history.ini",
                         "[project]\r\n1=/p/a.tvp2\r\n2=/p/b.tvp2\r\n3=/p/c.tvp2\r\n5=/p/e.tvp2\r\n6=/p/f.tvp2\r\n"
                         "101=/p/z.tvp2\r\n");
  start();
  EXPECT_EQ(edit->getProjectHistory().getFileList(),
            (std::vector<std::wstring>{L"/p/a.tvp2", L"/p/b.tvp2", L"/p/c.tvp2", L"/p/e.tvp2", L"/p/f.tvp2"}));
  edit->HistoryFileMax = 3;
  edit->applicationBegin();
  stop();
  EXPECT_EQ(TestSupport::readFile(appData() / "history.ini"),
            "[project]\r\n1=/p/a.tvp2\r\n2=/p/b.tvp2\r\n3=/p/c.tvp2\r\n");

  // A value that is not UTF-8 ends the reading; what was read before stays.
  TestSupport::writeFile(appData() / "history.ini", "[project]\r\n1=/p/a.tvp2\r\n2=/p/\xff.tvp2\r\n3=/p/c.tvp2\r\n");
  start();
  EXPECT_EQ(edit->getProjectHistory().getFileList(), std::vector<std::wstring>{L"/p/a.tvp2"});
}
