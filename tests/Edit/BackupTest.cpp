/*
 * Checks the automatic backups and the file histories against real files in a temporary
 * application folder. BackupTest replaces the naming of backups with a fixed clock and makes the
 * timer's call itself, so no test waits for a period to pass. A backup is started on the UI thread
 * and written by another one, so a test has to wait for the writer before it looks at the folder.
 * Settings such as AutoBackupFileMax take effect through applicationBegin(), which also trims the
 * backups already there.
 */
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
#include "Edit/File/FileHistory.h"
#include "Edit/Object.h"
#include "Edit/UpdateSection.h"
#include "EditServiceFixture.h"
#include "Effect/Item/EffectItem.h"
#include "System/Text.h"
#include "Window/ModalScope.h"

namespace {

// Sorted, because directory_iterator gives the entries in no fixed order and the tests compare
// whole lists.
std::vector<std::string> namesIn(const std::filesystem::path& folder)
{
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Keeps the order of the paths, unlike namesIn(), because the tests check that the history lists
// the newest first.
std::vector<std::string> baseNames(const std::vector<std::wstring>& paths)
{
  std::vector<std::string> names;
  for (const auto& p : paths)
    names.push_back(std::filesystem::path(System::File::nativePath(p)).filename().string());
  return names;
}

} // namespace

// Adds to the service fixture what a backup test needs: predictable names, a tick that has
// finished when it returns, and an edit without content. useClock() needs a running service, so
// start() comes first.
class BackupTest : public EditServiceFixture {
protected:
  // Backup names from a clock that advances one minute per backup.
  void useClock(const std::string& folder = "")
  {
    edit->getBackupHistory().makeName = [this, folder](const std::wstring& name) {
      // Counts calls, not files: a backup that fails uses up its minute too. In the first test
      // 10-03 goes to the blocked folder, so the next file is 10-04.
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
    // Without this wait the folder could be read before the writer has finished.
    edit->getBackupHistory().waitForWriter();
  }
  // Opening and closing a section is enough to mark the project as edited, so the next tick writes
  // again.
  void touch() { Edit::UpdateSection section(*edit); }
  void place(const std::string& name) { TestSupport::writeFile(backupFolder() / name, "[project]\r\n"); }

  int minute_ = 0;
};

TEST_F(BackupTest, NewBackupsAreWrittenFirstAndTheOldestTrimmedAfterwards)
{
  // Placed before start(), so that the history finds it. Its date is older than the clock's, which
  // makes it the first to be trimmed.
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

  // The third backup exceeds the maximum of 2, so the exception backup of the day before goes,
  // although it is of the other kind.
  touch();
  tick();
  EXPECT_EQ(
      baseNames(edit->getBackupHistory().getFileList()),
      (std::vector<std::string>{"AutoBackup_2024-05-01_10-02-00-000.tvp2", "AutoBackup_2024-05-01_10-01-00-000.tvp2"}));
  EXPECT_EQ(namesIn(backupFolder()).size(), 2u);

  // A backup that cannot be written is reported, not listed, and costs no older backup.
  TestSupport::writeFile(appData() / "blocked", "a file where the folder should be");
  // A plain file bears the name of the folder, so nothing can be created below it and the write
  // has to fail.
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
  // Sorted as text, the exception backups would all stand together; the expected order mixes the
  // two kinds by time. Numbers without leading zeros are read too, so 2024-1-2 is the newest. The
  // name in small letters is not taken for a backup.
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
  // The period is the interval in milliseconds: 5 minutes give 300000. INT_MAX minutes are held to
  // 60000000, which is 1000 minutes, as the product would overflow an int. A period of 0 stands
  // for a stopped timer, expected when backups are off or when the interval or the maximum is not
  // above 0.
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
    // A tick in here would save a project in the middle of a change, so it has to be skipped.
    Edit::UpdateSection section(*edit);
    scene().name = L"half changed";
    tick();
  }
  {
    Window::ModalScope box;
    tick();
  }
  EXPECT_TRUE(namesIn(backupFolder()).empty());
  // The skipped ticks did not use up the edit: it is still pending, and this tick writes it
  // without another touch().
  tick();
  EXPECT_EQ(namesIn(backupFolder()).size(), 1u);
}

TEST_F(BackupTest, CrashStopsAutoBackupAndExitWaitsForTheWriter)
{
  start();
  useClock();
  // Called without tick(), which would wait itself and hide whether applicationEnd() does.
  edit->getBackupHistory().autoBackupProject();
  edit->applicationEnd(); // waits for the backup being written
  EXPECT_EQ(namesIn(backupFolder()).size(), 1u);
  System::setCrashFlag();
  // Marks the project as edited, so that the crash flag is the only reason left for the tick to
  // write nothing.
  touch();
  tick();
  EXPECT_EQ(namesIn(backupFolder()).size(), 1u);
}

// The backup is written off the UI thread from the project as it was at the tick: byte for byte
// what a save of that project writes, also when an edit of every object follows the tick at once
// (the backup then gives way and the next tick makes one, never a mix of the two).
TEST_F(BackupTest, BackupIsTheSaveOfTheProjectAtTheTickWhateverEditFollows)
{
  start();
  std::wstring last;
  // Keeps the path in last, so that the test can find the file of the latest backup. The counter
  // makes each name new, so a file found under it cannot come from an earlier round.
  edit->getBackupHistory().makeName = [&](const std::wstring& name) {
    last = wide(backupFolder() /
                (System::wideToUtf8(name) + "_2024-05-01_10-00-00-" + std::to_string(++minute_) + ".tvp2"));
    return last;
  };
  {
    // A second scene and the data of a plug-in come from a file.
    Edit::Project project;
    project.getOrCreateScene(0)->name = L"root";
    project.getOrCreateScene(1)->name = L"second";
    project.scenes[1]->createLayerObject(L"図形", 0, 0, 9);
    project.scenes[1]->updateLayers();
    project.pluginData["plug"]["key"] = "value";
    const std::wstring file = wide(appData() / "start.tvp2");
    project.saveProjectFile(file);
    ASSERT_TRUE(edit->loadProject(file, false, false, false));
  }
  {
    Edit::UpdateSection section(*edit);
    // Spreads 2000 objects over 50 layers, 40 on each, with starts 10 frames apart and ends 8
    // after the start, so none overlap: i = 123 goes to layer 23, frames 20 to 28.
    for (int i = 0; i < 2000; ++i)
      scene().createLayerObject(L"図形", i % 50, (i / 50) * 10, (i / 50) * 10 + 8);
    scene().updateLayers();
  }
  scene().cursorFrame = 17; // view state changes outside update sections
  scene().assignFocus(scene().getLayerEntry(3).objects[2]);

  tick();
  const std::wstring plain = wide(appData() / "plain.tvp2");
  ASSERT_TRUE(edit->saveProject(plain, true));
  const std::string saved = TestSupport::readFile(System::File::nativePath(plain));
  // Makes sure that the save holds the view state, the second scene and the plug-in data;
  // otherwise the two files could agree with these missing from both.
  for (const char* line : {"focus=1", "cursor.frame=17", "name=second", "key=value"})
    EXPECT_NE(saved.find(line), std::string::npos) << line;
  EXPECT_EQ(TestSupport::readFile(System::File::nativePath(last)), saved);

  int written = 0, gaveWay = 0;
  for (int round = 0; round < 20; ++round) {
    std::string atTick;
    // Taken right before the backup with no edit between, so this is the text the backup has to
    // match.
    edit->makeProjectText(atTick);
    edit->getBackupHistory().autoBackupProject();
    {
      // Starts while the writer may still be at work, and changes each object in the scene's 50
      // layers.
      Edit::UpdateSection section(*edit);
      for (int l = 0; l < 50; ++l)
        for (const auto& object : scene().getLayerEntry(l).objects)
          object->clipping = !object->clipping;
    }
    scene().cursorFrame = round;
    edit->getBackupHistory().waitForWriter();
    const std::filesystem::path file = System::File::nativePath(last);
    // The writer is done by now, so a file that exists must be complete, and one that is missing
    // means that the backup gave way.
    if (std::filesystem::exists(file)) {
      ++written;
      EXPECT_EQ(TestSupport::readFile(file), atTick) << round;
    } else {
      ++gaveWay;
    }
  }
  // How many backups give way depends on the timing of the threads, so neither count is checked
  // alone.
  EXPECT_EQ(written + gaveWay, 20);
  // The next tick writes the project as it is now (after a backup that gave way it does not give way).
  std::string now;
  edit->makeProjectText(now);
  tick();
  EXPECT_EQ(TestSupport::readFile(System::File::nativePath(last)), now);
}

// The repair question runs a nested event loop in which the backup timer fires. The test ends
// within 5 s or the watchdog ends the program.
TEST_F(BackupTest, BackupTickDuringTheRepairQuestionDoesNotDeadlock)
{
  answers.reset(); // real boxes, inside the modal scope the window layer gives them
  Dialog::setModalScopeFactory([] { return std::make_shared<Window::ModalScope>(); });
  // The factory is global. A destructor resets it on each way out of the test, also when a failed
  // ASSERT returns early.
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
    // The project names its old place while it is saved to the new one, and its image path points
    // into the old folder too. That is the state of a project folder that was moved, which the
    // load offers to repair.
    project.filePath = oldPath;
    std::filesystem::create_directories(dir / "moved");
    project.saveProjectFile(moved);
  }

  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate is checked under the lock, so a spurious wake-up or a load that finished
    // before the wait began does no harm.
    if (!finished.wait_for(lock, std::chrono::seconds(5), [&] { return done; })) {
      std::fprintf(stderr, "deadlock: the load did not finish within 5 s\n");
      std::fflush(stderr);
      // A deadlocked main thread cannot be unwound, so the process ends without running
      // destructors. That need not flush streams either, hence the fflush() before it.
      std::_Exit(1);
    }
  });

  bool boxSeen = false;
  QTimer fire;
  fire.setInterval(20);
  // Fires in the event loop of the box, every 20 ms, and does nothing until a message box is the
  // active modal window.
  QObject::connect(&fire, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box)
      return;
    boxSeen = true;
    // Must come before the click, while the box and its modal scope still exist.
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
  // A std::thread that is still joinable when destroyed ends the program, so the watchdog is
  // joined before the checks.
  watchdog.join();

  EXPECT_TRUE(boxSeen);
  EXPECT_TRUE(loaded);
  EXPECT_EQ(*scene().getLayerEntry(0).objects[0]->chain[0]->findItem(L"ファイル")->getFilePath(),
            wide(dir / "moved/x.png"));
  EXPECT_TRUE(namesIn(backupFolder()).empty()); // skipped while the box was open
  // The load left a change to back up, and with the box closed the tick may write it.
  tick();
  EXPECT_EQ(namesIn(backupFolder()).size(), 1u);
}

TEST(FileHistory, NewestFirstWithoutDuplicatesAndTrimmed)
{
  // Records the paths that the history drops, through the virtual call it makes for them.
  struct Dropped : Edit::FileHistory {
    using FileHistory::FileHistory;
    void removeEntry(const std::wstring& path) override { removed.push_back(path); }
    std::vector<std::wstring> removed;
  } history(3);
  // Adding 1 again moves it to the front, which leaves 1, 2. A makes it A, 1, 2. The path ending
  // in a slash and the empty one are ignored. Adding 3 then exceeds the limit of 3 and pushes out
  // 2, the only path reported as removed.
  for (const wchar_t* p : {L"/a/1.tvp2", L"/a/2.tvp2", L"/a/1.tvp2", L"/a/A.tvp2", L"/a/folder/", L"", L"/a/3.tvp2"})
    history.add(p);
  EXPECT_EQ(history.getFileList(), (std::vector<std::wstring>{L"/a/3.tvp2", L"/a/A.tvp2", L"/a/1.tvp2"}));
  EXPECT_EQ(history.removed, std::vector<std::wstring>{L"/a/2.tvp2"});
  EXPECT_EQ(history.getFile(2), L"/a/1.tvp2");
  // The list has the indices 0 to 2; one outside it, on either side, gives an empty path and no
  // error.
  EXPECT_EQ(history.getFile(3), L"");
  EXPECT_EQ(history.getFile(-1), L"");
}

TEST_F(BackupTest, ProjectHistoryKeepsTheNewestAndIsRewrittenAtTheEnd)
{
  // Key 4 is missing and the reading goes on past it, so e and f are listed. The entry under 101
  // is not taken.
  TestSupport::writeFile(appData() / "history.ini",
                         "[project]\r\n1=/p/a.tvp2\r\n2=/p/b.tvp2\r\n3=/p/c.tvp2\r\n5=/p/e.tvp2\r\n6=/p/f.tvp2\r\n"
                         "101=/p/z.tvp2\r\n");
  start();
  EXPECT_EQ(edit->getProjectHistory().getFileList(),
            (std::vector<std::wstring>{L"/p/a.tvp2", L"/p/b.tvp2", L"/p/c.tvp2", L"/p/e.tvp2", L"/p/f.tvp2"}));
  edit->HistoryFileMax = 3;
  edit->applicationBegin();
  // Stopping writes the history anew, cut to 3 entries. The old keys 5, 6 and 101 must not be left
  // in the file.
  stop();
  EXPECT_EQ(TestSupport::readFile(appData() / "history.ini"),
            "[project]\r\n1=/p/a.tvp2\r\n2=/p/b.tvp2\r\n3=/p/c.tvp2\r\n");

  // A value that is not UTF-8 ends the reading; what was read before stays.
  TestSupport::writeFile(appData() / "history.ini", "[project]\r\n1=/p/a.tvp2\r\n2=/p/\xff.tvp2\r\n3=/p/c.tvp2\r\n");
  start();
  EXPECT_EQ(edit->getProjectHistory().getFileList(), std::vector<std::wstring>{L"/p/a.tvp2"});
}
