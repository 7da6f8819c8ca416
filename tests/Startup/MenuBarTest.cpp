#include <gtest/gtest.h>

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QUrl>

#include "Cache/CacheService.h"
#include "Cache/ImageCache.h"
#include "Cache/VramCache.h"
#include "Dialog/AnswerSeam.h"
#include "Dialog/DialogItemListBox.h"
#include "Dialog/DialogSeam.h"
#include "DialogTestSupport.h"
#include "Edit/EditService.h"
#include "Edit/File/BackupHistory.h"
#include "Edit/File/ProjectHistory.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Edit/UpdateSection.h"
#include "Event/EventService.h"
#include "EventLoop.h"
#include "MediaTestSupport.h"
#include "Menu/EtcMenu.h"
#include "MenuEntry.h"
#include "Platform/ShellOpen.h"
#include "Plugin/InputService.h"
#include "Render/MoviePlayer.h"
#include "Render/RenderService.h"
#include "StartupFixture.h"
#include "System/Logger.h"
#include "System/Text.h"
#include "Undo/UndoService.h"
#include "Window/ProgramWindow.h"
#include "Window/WindowMenuManager.h"
#include "Window/WindowService.h"

namespace {

class MenuBarTest : public StartupFixture {};

QWidget* mainWindow() { return Window::WindowService::Get()->mainWindow; }

void key(int qtKey, const QString& text = {})
{
  QKeyEvent down(QEvent::KeyPress, qtKey, Qt::NoModifier, text);
  QApplication::sendEvent(mainWindow(), &down);
  QKeyEvent up(QEvent::KeyRelease, qtKey, Qt::NoModifier, text);
  QApplication::sendEvent(mainWindow(), &up);
}

QMenu* topMenu(int position) { return Window::WindowService::Get()->menu->menus[size_t(position)]->menu; }

// The entries of a menu as texts without the key names; "-" for a separator.
std::vector<std::wstring> entries(QMenu* menu)
{
  std::vector<std::wstring> out;
  for (QAction* a : menu->actions())
    out.push_back(a->isSeparator() ? L"-" : a->text().section('\t', 0, 0).toStdWString());
  return out;
}

constexpr auto entry = &TestSupport::menuEntry;

} // namespace

// Tab walks the objects at the cursor across layers; "[" and "]" set the frame range: all by
// keys sent to the main window, through the Edit menu's shortcut commands.
TEST_F(MenuBarTest, EditMenuKeysActOnTheProject)
{
  std::vector<std::shared_ptr<Edit::Object>> focused;
  std::vector<std::pair<int, int>> ranges;
  Startup::Application::setMessageLoop([&] {
    auto scene = Edit::EditService::Get()->getCurrentScene();
    std::shared_ptr<Edit::Object> on0, on2, later, on5;
    {
      // the render worker may read the layers meanwhile: the edit holds the project lock
      Edit::UpdateSection section(*Edit::EditService::Get());
      on0 = scene->addObject(0, 90, 110);
      on2 = scene->addObject(2, 50, 150);
      later = scene->addObject(2, 200, 299);
      on5 = scene->addObject(5, 100, 120);
      section.updateLayers = true;
      scene->cursorFrame = 100;
      scene->focusObject = on2;
    }
    Event::EventService::Get()->selectRange.add(&ranges, [&](int a, int b) { ranges.emplace_back(a, b); });
    for (int i = 0; i < 3; ++i) {
      key(Qt::Key_Tab);
      focused.push_back(scene->focusObject);
    }
    EXPECT_EQ(focused, (std::vector<std::shared_ptr<Edit::Object>>{on5, on0, on2}));
    EXPECT_EQ(scene->cursorFrame, 100); // Tab does not move the cursor

    key(Qt::Key_Period, "."); // the next object on the focused layer; the cursor goes to it
    EXPECT_EQ(scene->focusObject, later);
    EXPECT_EQ(scene->cursorFrame, 200);
    key(Qt::Key_Comma, ",");
    EXPECT_EQ(scene->focusObject, on2);
    EXPECT_EQ(scene->cursorFrame, 50);

    scene->cursorFrame = 100;
    key(Qt::Key_BracketLeft, "["); // no range: from the cursor to the last frame
    scene->selectFirstFrame = scene->selectLastFrame = -1;
    key(Qt::Key_BracketRight, "]"); // no range: from 0 to the cursor
    key(Qt::Key_BracketRight, "]"); // unchanged: no call
    scene->selectFirstFrame = scene->selectLastFrame = -1;
    scene->cursorFrame = 400; // beyond the last frame
    key(Qt::Key_BracketLeft, "[");
    Event::EventService::Get()->removeListener(&ranges);
  });
  Startup::Application app({L"tavrin2"});
  ASSERT_EQ(app.run(), 0);
  EXPECT_EQ(ranges, (std::vector<std::pair<int, int>>{{100, 299}, {0, 100}, {299, 400}}));
}

// "S" splits the targets at the cursor and Delete removes them, through the edit commands; the
// object entries are greyed while they would do nothing.
TEST_F(MenuBarTest, EditMenuObjectEntriesRunTheEditCommands)
{
  std::vector<bool> enabled;
  std::vector<std::pair<int, int>> afterSplit, afterDelete;
  Startup::Application::setMessageLoop([&] {
    auto scene = Edit::EditService::Get()->getCurrentScene();
    auto spans = [&] {
      std::vector<std::pair<int, int>> out;
      for (const auto& o : scene->getLayerEntry(0).objects)
        out.emplace_back(o->startFrame, o->endFrame);
      return out;
    };
    QMenu* edit = topMenu(Window::WindowMenuManager::Edit);
    auto state = [&] {
      Window::WindowService::Get()->menu->refresh();
      for (const char* text :
           {"オブジェクトを分割", "オブジェクトを削除", "オブジェクトを貼り付け", "選択範囲を切り取り"})
        enabled.push_back(entry(edit, QString::fromUtf8(text))->isEnabled());
    };
    state(); // no targets
    {
      Edit::UpdateSection section(*Edit::EditService::Get());
      scene->focusObject = scene->createLayerObject(L"図形", 0, 0, 99);
      section.updateLayers = true;
      scene->cursorFrame = 50;
    }
    state();
    key(Qt::Key_S, "s");
    afterSplit = spans();
    key(Qt::Key_Delete);
    afterDelete = spans();
  });
  Startup::Application app({L"tavrin2"});
  ASSERT_EQ(app.run(), 0);
  EXPECT_EQ(enabled, (std::vector<bool>{false, false, false, false, true, true, false, false}));
  EXPECT_EQ(afterSplit, (std::vector<std::pair<int, int>>{{0, 49}, {50, 99}}));
  EXPECT_EQ(afterDelete, (std::vector<std::pair<int, int>>{{0, 49}})) << "the focused second part goes";
}

TEST_F(MenuBarTest, MenusHoldTheirEntriesInOrder)
{
  std::vector<std::wstring> file, setting, view;
  bool undoEnabled = true, rangeClearEnabled = true;
  Startup::Application::setMessageLoop([&] {
    file = entries(topMenu(Window::WindowMenuManager::File));
    view = entries(topMenu(Window::WindowMenuManager::View));
    setting = entries(topMenu(Window::WindowMenuManager::Settings));
    Window::WindowService::Get()->menu->refresh();
    undoEnabled = entry(topMenu(Window::WindowMenuManager::Edit), "元に戻す")->isEnabled();
    rangeClearEnabled = entry(topMenu(Window::WindowMenuManager::Edit), "フレーム範囲選択を解除")->isEnabled();
  });
  Startup::Application app({L"tavrin2"});
  ASSERT_EQ(app.run(), 0);
  // without general plug-ins there is no import or export: the separator follows the output list
  EXPECT_EQ(file, (std::vector<std::wstring>{L"プロジェクトを新規作成", L"プロジェクトを開く", L"プロジェクトを閉じる",
                                             L"最近使ったプロジェクト", L"バックアップしたプロジェクト", L"-",
                                             L"プロジェクトを保存", L"プロジェクトを別名で保存", L"-", L"ファイル出力",
                                             L"-", L"プロジェクトを保存して終了", L"終了"}));
  // every panel made at start-up is listed, the colour window too
  EXPECT_NE(std::find(view.begin(), view.end(), L"色設定"), view.end());
  ASSERT_EQ(setting.size(), 16u);
  EXPECT_EQ(setting.back(), L"プラグイン設定");
  EXPECT_FALSE(undoEnabled);
  EXPECT_FALSE(rangeClearEnabled);
}

// Without general plug-ins and configurable readers "プラグイン設定" is greyed, and stays greyed
// after a dialog has disabled and enabled the main window again.
TEST_F(MenuBarTest, AnEmptyPluginSettingsMenuStaysGreyedAfterADialog)
{
  std::vector<bool> enabled;
  Dialog::DialogSeam dialogs; // the dialog is cancelled
  Startup::Application::setMessageLoop([&] {
    QMenu* setting = topMenu(Window::WindowMenuManager::Settings);
    QAction* plugins = entry(setting, "プラグイン設定");
    ASSERT_TRUE(plugins && plugins->menu());
    enabled.push_back(plugins->isEnabled());
    Window::WindowService::Get()->menu->refresh();
    entry(setting, "画面の設定")->trigger();
    QApplication::processEvents();
    enabled.push_back(plugins->isEnabled());
  });
  Startup::Application app({L"tavrin2"});
  ASSERT_EQ(app.run(), 0);
  ASSERT_EQ(dialogs.calls.size(), 1u);
  EXPECT_EQ(enabled, (std::vector<bool>{false, false}));
}

TEST_F(MenuBarTest, FileOutputListsTheWritersAndOpensTheirSaveDialog)
{
  std::vector<std::wstring> writers;
  Dialog::DialogSeam dialogs;
  dialogs.pushFileCancel();
  bool unlocked = false;
  Startup::Application::setMessageLoop([&] {
    Window::WindowService::Get()->menu->refresh();
    QAction* output = entry(topMenu(Window::WindowMenuManager::File), "ファイル出力");
    ASSERT_TRUE(output && output->menu());
    writers = entries(output->menu());
    output->menu()->actions().at(0)->trigger();
    QApplication::processEvents();
    unlocked = Window::uiEnabled;
  });
  Startup::Application app({L"tavrin2"});
  ASSERT_EQ(app.run(), 0);
  // The built-in writers, then the MP4 writer shipped beside the program.
  EXPECT_EQ(writers, (std::vector<std::wstring>{L"AVIファイル出力", L"PNGファイル出力", L"JPEGファイル出力",
                                                L"連番ファイル出力", L"MP4 File Output (H.264/AAC)"}));
  ASSERT_EQ(dialogs.fileCalls.size(), 1u);
  EXPECT_EQ(dialogs.fileCalls[0].title, L"AVIファイル出力");
  EXPECT_FALSE(dialogs.fileCalls[0].result);
  EXPECT_TRUE(unlocked);
}

TEST_F(MenuBarTest, EtcFoldersOpenThroughTheShellAndLogSettingsAreWritten)
{
  std::vector<QUrl> opened;
  Platform::setShellOpener([&](const QUrl& url) {
    opened.push_back(url);
    return true;
  });
  Dialog::DialogSeam dialogs;
  dialogs.push([](Dialog::DialogTemplate& t) {
    dynamic_cast<Dialog::DialogItemListBox&>(*t.items[1]).comboBox()->setCurrentIndex(2);
    DialogTest::pressOk(t);
  });
  int fileLevel = 0;
  std::wstring logFolder;
  Startup::Application::setMessageLoop([&] {
    logFolder = System::FileName::toExpandedPath(L"%Log%");
    entry(topMenu(Window::WindowMenuManager::Other), "ログファイルフォルダ")->trigger();
    entry(topMenu(Window::WindowMenuManager::Settings), "ログの設定")->trigger();
    fileLevel = System::Logger::Get()->FileLogLevel;
  });
  Startup::Application app({L"tavrin2"});
  ASSERT_EQ(app.run(), 0);
  Platform::setShellOpener(nullptr);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].toLocalFile().toStdWString(), logFolder + L"/");
  ASSERT_EQ(dialogs.calls.size(), 1u);
  EXPECT_EQ(dialogs.calls[0].title, L"ログの設定");
  EXPECT_EQ(fileLevel, 2);
  EXPECT_EQ(Menu::EtcMenu::versionText(), L"Tavrin Sorvel2  version 2.0beta23  (c) Tavrin Sorvel2 developers");
}

// The recent list shows the newest project first, numbered, with an "&" of a path shown as such;
// its entries open their projects (asking to save first), a backup opens without a file name.
TEST_F(MenuBarTest, RecentAndBackupListsOpenTheirProjects)
{
  Dialog::AnswerSeam answers;
  std::vector<std::wstring> recent;
  std::wstring openedName, backupPath;
  bool questionAsked = false;
  const std::wstring first = appDataFile("x&y.tvp2"), second = appDataFile("b.tvp2");
  const std::wstring backup = appDataFile("Backup/AutoBackup_2026-01-02_03-04-05-006.tvp2");
  Startup::Application::setMessageLoop([&] {
    Edit::EditService* edit = Edit::EditService::Get();
    edit->getCurrentScene()->name = L"first";
    ASSERT_TRUE(edit->saveProject(first, false));
    edit->getCurrentScene()->name = L"second";
    ASSERT_TRUE(edit->saveProject(second, false));
    std::filesystem::copy_file(System::wideToUtf8(first), System::wideToUtf8(backup));
    edit->getBackupHistory().add(backup);
    Window::WindowService::Get()->menu->refresh();
    QMenu* list = entry(topMenu(Window::WindowMenuManager::File), "最近使ったプロジェクト")->menu();
    recent = entries(list);

    edit->getUndoService()->setModified(true);
    answers.push(Dialog::AnswerSeam::No); // do not save: the second entry opens
    list->actions()[1]->trigger();
    questionAsked = !answers.calls().empty();
    openedName = edit->getCurrentScene()->name;

    QMenu* backups = entry(topMenu(Window::WindowMenuManager::File), "バックアップしたプロジェクト")->menu();
    Window::WindowService::Get()->menu->refresh();
    backups->actions()[0]->trigger();
    backupPath = edit->getProject().filePath;
  });
  Startup::Application app({L"tavrin2"});
  ASSERT_EQ(app.run(), 0);
  ASSERT_GE(recent.size(), 2u);
  EXPECT_EQ(recent[0], L"&1 " + second);
  EXPECT_EQ(recent[1], L"&2 " + System::FileName::getDirectory(first) + L"/x&&y.tvp2");
  EXPECT_TRUE(questionAsked);
  EXPECT_EQ(openedName, L"first");
  EXPECT_EQ(System::FileName::getExtension(backupPath), L""); // the folder only: saving asks a name
}

// Lowering the history maximum keeps the newest entries at once; switching auto backup off stops
// its timer when the dialog is confirmed.
TEST_F(MenuBarTest, BackupHistorySettingsTakeEffectAtOnce)
{
  Dialog::DialogSeam dialogs;
  dialogs.push([](Dialog::DialogTemplate& t) {
    dynamic_cast<Dialog::DialogItemListBox&>(*t.items[1]).comboBox()->setCurrentIndex(0);
    DialogTest::type(*t.items[4], L"3");
    DialogTest::pressOk(t);
  });
  std::vector<std::wstring> kept;
  bool timerBefore = false, timerAfter = true;
  Startup::Application::setMessageLoop([&] {
    Edit::EditService* edit = Edit::EditService::Get();
    for (int i = 0; i < 5; ++i)
      edit->getProjectHistory().add(L"/tmp/p" + std::to_wstring(i) + L".tvp2");
    timerBefore = edit->getBackupHistory().isTimerRunning();
    entry(topMenu(Window::WindowMenuManager::Settings), "バックアップ履歴の設定")->trigger();
    kept = edit->getProjectHistory().getFileList();
    timerAfter = edit->getBackupHistory().isTimerRunning();
  });
  Startup::Application app({L"tavrin2"});
  ASSERT_EQ(app.run(), 0);
  EXPECT_EQ(kept, (std::vector<std::wstring>{L"/tmp/p4.tvp2", L"/tmp/p3.tvp2", L"/tmp/p2.tvp2"}));
  EXPECT_TRUE(timerBefore);
  EXPECT_FALSE(timerAfter);
}

// The two copy entries render the cursor frame once and put it on the clipboard: with its
// transparency (straight alpha), and without it (over black).
TEST_F(MenuBarTest, CopiedFrameImagesReachTheClipboard)
{
  std::vector<QRgb> copied;
  QSize size;
  Startup::Application::setMessageLoop([&] {
    {
      // the render worker may be drawing the start-up frame
      Edit::UpdateSection section(*Edit::EditService::Get());
      Edit::EditService::Get()->getCurrentScene()->background = {1.0f, 0.0f, 0.0f, 0.5f};
    }
    for (const char* text : {"クリップボードにイメージをコピー(背景透過)", "クリップボードにイメージをコピー"}) {
      QApplication::clipboard()->clear();
      entry(topMenu(Window::WindowMenuManager::Edit), QString::fromUtf8(text))->trigger();
      if (!TestSupport::pumpUntil([] { return !QApplication::clipboard()->image().isNull(); }))
        return;
      const QImage image = QApplication::clipboard()->image();
      size = image.size();
      copied.push_back(image.pixel(size.width() / 2, size.height() / 2));
    }
  });
  Startup::Application app({L"tavrin2"});
  ASSERT_EQ(app.run(), 0);
  ASSERT_EQ(copied.size(), 2u);
  EXPECT_EQ(size, QSize(1920, 1080));
  EXPECT_NEAR(qAlpha(copied[0]), 128, 1);
  EXPECT_NEAR(qRed(copied[0]), 255, 1);
  EXPECT_EQ(qAlpha(copied[1]), 255);
  EXPECT_NEAR(qRed(copied[1]), 128, 1);
  EXPECT_EQ(qGreen(copied[1]) + qBlue(copied[1]), 0);
}

// F5 empties the caches and closes the media files; the next read opens the file again.
TEST_F(MenuBarTest, DiscardingTheCachesEmptiesThemAndClosesTheFiles)
{
  const auto files = MediaTest::ffmpegFiles("-f lavfi -i color=c=blue:size=32x24 -f lavfi -i sine=d=2",
                                            {{"discard.avi", "-t 2 -c:v mjpeg -c:a pcm_s16le"}});
  const std::wstring path = MediaTest::wide(files[0]);
  Startup::Application::setMessageLoop([&] {
    Cache::CacheService& caches = *Cache::CacheService::Get();
    Plugin::InputService& input = *Plugin::InputService::Get();
    ASSERT_TRUE(caches.getImageCache().getFrameImage(path, 0, 0.5));
    ASSERT_TRUE(caches.getAudioCache().getBlock(Plugin::InputService::MakeMultiTrackFileName(path, 0), 1));
    EXPECT_GT(caches.getImageCache().getTotal() + caches.getAudioCache().getTotal(), 0u);
    EXPECT_GT(input.getOpenFileCount(), 0u);
    key(Qt::Key_F5);
    EXPECT_EQ(caches.getImageCache().getTotal(), 0u);
    EXPECT_EQ(caches.getAudioCache().getTotal(), 0u);
    EXPECT_EQ(caches.getWaveformCache().getTotal(), 0u);
    EXPECT_EQ(caches.getModelCache().getTotal(), 0u);
    EXPECT_EQ(caches.getVramCache().getTotal(), 0u);
    EXPECT_EQ(input.getOpenFileCount(), 0u);
    EXPECT_TRUE(caches.getImageCache().getFrameImage(path, 0, 0.5));
  });
  Startup::Application app({L"tavrin2"});
  ASSERT_EQ(app.run(), 0);
}

// The cache sizes take effect when the dialog is confirmed: limits, open files and buffering.
TEST_F(MenuBarTest, CacheSizesTakeEffectAtOnce)
{
  Dialog::DialogSeam dialogs;
  dialogs.push([](Dialog::DialogTemplate& t) {
    DialogTest::type(*t.items[0], L"150");
    DialogTest::type(*t.items[4], L"0");
    DialogTest::type(*t.items[5], L"5");
    DialogTest::type(*t.items[6], L"2000");
    DialogTest::pressOk(t);
  });
  std::uint64_t imageLimit = 0;
  bool vram = true;
  int handles = 0, buffer = 0;
  Startup::Application::setMessageLoop([&] {
    entry(topMenu(Window::WindowMenuManager::Settings), "キャッシュサイズの設定")->trigger();
    Cache::CacheService& caches = *Cache::CacheService::Get();
    imageLimit = caches.getImageCache().getLimit();
    vram = caches.getVramCache().isEnabled();
    handles = Plugin::InputService::Get()->getFileHandleMax();
    buffer = Render::RenderService::Get()->getPlayer()->BufferTime;
  });
  Startup::Application app({L"tavrin2"});
  ASSERT_EQ(app.run(), 0);
  ASSERT_EQ(dialogs.calls.size(), 1u);
  EXPECT_EQ(dialogs.calls[0].title, L"キャッシュサイズの設定");
  EXPECT_EQ(imageLimit, 150ull << 20);
  EXPECT_FALSE(vram);
  EXPECT_EQ(handles, 5);
  EXPECT_EQ(buffer, 2000);
}
