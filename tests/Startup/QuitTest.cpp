// Every way out of the running program asks the save question while the project holds unsaved
// changes: File > 終了, the window's close button, the session manager's commit and the
// session-end signals; Cancel keeps the program running, and an end no one answers keeps the
// project as the recovery project.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "Dialog/AnswerSeam.h"
#include "Edit/Command/EditDialogs.h"
#include "Edit/EditService.h"
#include "Edit/Scene.h"
#include "Media/Audio/XAudio2Service.h"
#include "Plugin/Script/LuaBase.h"
#include "Plugin/Script/ScriptFrameBudget.h"
#include "Plugin/Script/ScriptService.h"
#include "Render/MoviePlayer.h"
#include "Render/RenderService.h"
#include "SilentServer.h"
#include "Startup/SessionEnd.h"
#include "StartupFixture.h"
#include "Undo/UndoService.h"
#include "Window/ProgramWindow.h"
#include "Window/WindowService.h"

namespace {

const std::wstring kQuestion = L"現在の編集データは更新されています\nプロジェクトを保存しますか？";

class QuitTest : public StartupFixture {
protected:
  void TearDown() override
  {
    Startup::SessionEnd::setAnswerTime(60000);
    StartupFixture::TearDown();
  }

  // Runs the program's own loop; `play` runs once the loop turns and is called again (with the
  // turn number) as long as it returns true, one turn later. A run that does not end is stopped.
  int run(std::function<bool(int turn)> play)
  {
    QObject turns; // timers of this run only: a run that ended leaves none behind
    int turn = 0;
    // Lives as long as the run (the timers call it by reference), so it holds nothing of itself.
    std::function<void()> next = [&] {
      if (Window::WindowService::Get() && play(turn++))
        QTimer::singleShot(50, &turns, [&next] { next(); });
    };
    Startup::Application::setMessageLoop(nullptr);
    Startup::Application::setObserver([this, &next, &turns](const std::string& phase, const std::string& step) {
      if (phase != "create" || step != "startup listeners")
        return;
      QTimer::singleShot(0, &turns, [&next] { next(); });
      QTimer::singleShot(20000, &turns, [this] {
        hung_ = true;
        if (Window::WindowService* w = Window::WindowService::Get())
          w->closeForSessionEnd();
      });
    });
    Startup::Application app({L"tavrin2"});
    const int code = app.run();
    EXPECT_FALSE(hung_) << "the run did not end";
    return code;
  }

  // An edit of the current scene that the save question asks about.
  void change(const std::wstring& name)
  {
    Edit::EditService& edit = *Edit::EditService::Get();
    edit.getCurrentScene()->name = name;
    edit.getProject().filePath = System::File::fromNativePath((home_ / "quit.tvp2").string());
    Undo::UndoService::Get()->setModified(true);
    Edit::EditService::countEdit();
  }

  static Window::ProgramWindow* mainWindow() { return Window::WindowService::Get()->mainWindow; }

  static void chooseQuit()
  {
    QMenuBar* bar = mainWindow()->findChild<QMenuBar*>();
    for (QAction* top : bar->actions())
      if (top->text().remove('&') == QStringLiteral("ファイル"))
        for (QAction* a : top->menu()->actions())
          if (a->text().remove('&').section('\t', 0, 0) == QStringLiteral("終了"))
            a->trigger();
  }

  static void pressCloseButton()
  {
    QCloseEvent close;
    QCoreApplication::sendEvent(mainWindow(), &close);
  }

  size_t questions(const Dialog::AnswerSeam& seam) const
  {
    size_t n = 0;
    for (const auto& call : seam.calls())
      n += call.kind == Dialog::AnswerSeam::YesNoCancel && call.text == kQuestion;
    return n;
  }

  bool exists(const std::string& name) const { return std::filesystem::exists(appData() / name); }
  std::string projectFile() const
  {
    return std::filesystem::exists(home_ / "quit.tvp2") ? TestSupport::readFile(home_ / "quit.tvp2") : "";
  }

  bool hung_ = false;
};

TEST_F(QuitTest, MenuAndCloseButtonAskAndCancelKeepsTheProgramRunning)
{
  struct Way {
    const char* name;
    void (*quit)();
  };
  for (const Way& way : {Way{"File > 終了", &QuitTest::chooseQuit}, Way{"close button", &QuitTest::pressCloseButton}}) {
    SCOPED_TRACE(way.name);
    std::filesystem::remove(home_ / "quit.tvp2");
    Dialog::AnswerSeam seam;
    seam.push(Dialog::AnswerSeam::Cancel);
    seam.push(Dialog::AnswerSeam::No);
    bool runningAfterCancel = false;
    EXPECT_EQ(run([&](int turn) {
                if (turn == 0) {
                  change(L"changed before quitting");
                  way.quit();
                  return true;
                }
                if (turn == 1) {
                  runningAfterCancel = mainWindow()->isVisible() && questions(seam) == 1;
                  way.quit(); // answered No: the program ends without saving
                }
                return false;
              }),
              0);
    EXPECT_TRUE(runningAfterCancel);
    EXPECT_EQ(questions(seam), 2u);
    EXPECT_EQ(projectFile(), "");
  }
}

TEST_F(QuitTest, YesSavesBeforeTheEndAndAnUnchangedProjectEndsWithoutAQuestion)
{
  {
    Dialog::AnswerSeam seam;
    seam.push(Dialog::AnswerSeam::Yes);
    EXPECT_EQ(run([&](int) {
                change(L"saved on the way out");
                chooseQuit();
                return false;
              }),
              0);
    EXPECT_EQ(questions(seam), 1u);
    EXPECT_NE(projectFile().find("saved on the way out"), std::string::npos);
  }
  {
    Dialog::AnswerSeam seam;
    EXPECT_EQ(run([&](int) {
                pressCloseButton();
                return false;
              }),
              0);
    EXPECT_TRUE(seam.calls().empty());
  }
}

TEST_F(QuitTest, SessionEndSignalAsksAndAnAnswerRemovesTheRecoveryProject)
{
  struct Case {
    int sig;
    int answer;
    bool endsRun;
  } cases[] = {{SIGTERM, Dialog::AnswerSeam::No, true},
               {SIGHUP, Dialog::AnswerSeam::Cancel, false},
               {SIGTERM, Dialog::AnswerSeam::Yes, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    std::filesystem::remove(home_ / "quit.tvp2");
    Dialog::AnswerSeam seam;
    seam.push(c.answer);
    seam.push(Dialog::AnswerSeam::No); // the close after a cancelled end
    bool runningAfterAnswer = false;
    EXPECT_EQ(run([&](int turn) {
                if (turn == 0) {
                  change(L"changed before the session end");
                  ::raise(c.sig);
                  return true;
                }
                if (questions(seam) == 0)
                  return true; // the signal is taken up by the loop
                runningAfterAnswer = mainWindow()->isVisible();
                pressCloseButton();
                return false;
              }),
              0);
    EXPECT_EQ(runningAfterAnswer, !c.endsRun);
    EXPECT_EQ(questions(seam), c.endsRun ? 1u : 2u);
    EXPECT_FALSE(exists("recover.tvp2"));
    EXPECT_EQ(projectFile().find("changed before the session end") != std::string::npos,
              c.answer == Dialog::AnswerSeam::Yes);
  }
}

TEST_F(QuitTest, UnansweredSessionEndKeepsTheProjectAsTheRecoveryProject)
{
  // No seam: the real box opens and no one answers it. It closes after the time limit, or at
  // a second signal.
  Startup::SessionEnd::setAnswerTime(300);
  for (bool secondSignal : {false, true}) {
    SCOPED_TRACE(secondSignal);
    std::filesystem::remove(appData() / "recover.tvp2");
    if (secondSignal)
      Startup::SessionEnd::setAnswerTime(60000);
    bool boxSeen = false;
    EXPECT_EQ(run([&](int turn) {
                if (turn == 0) {
                  change(L"no one at the screen");
                  QTimer::singleShot(100, Window::WindowService::Get()->mainWindow, [&] {
                    boxSeen = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr;
                    if (secondSignal)
                      ::raise(SIGTERM);
                  });
                  ::raise(SIGTERM);
                }
                return false;
              }),
              0);
    EXPECT_TRUE(boxSeen);
    ASSERT_TRUE(exists("recover.tvp2"));
    EXPECT_NE(TestSupport::readFile(appData() / "recover.tvp2").find("no one at the screen"), std::string::npos);
    EXPECT_EQ(projectFile(), "");
  }
}

TEST_F(QuitTest, SessionManagerCommitAsksOnceForTheCloseThatFollows)
{
  struct Case {
    bool interactive;
    int answer;
    bool mayEnd;
  } cases[] = {{true, Dialog::AnswerSeam::Cancel, false},
               {true, Dialog::AnswerSeam::No, true},
               {false, Dialog::AnswerSeam::None, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    std::filesystem::remove(appData() / "recover.tvp2");
    Dialog::AnswerSeam seam;
    if (c.interactive)
      seam.push(c.answer);
    seam.push(Dialog::AnswerSeam::No); // a close after a refused commit asks again
    bool mayEnd = false;
    EXPECT_EQ(run([&](int) {
                change(L"committed");
                mayEnd = Startup::SessionEnd::commitData(c.interactive);
                pressCloseButton(); // as the session manager's end closes the window
                return false;
              }),
              0);
    EXPECT_EQ(mayEnd, c.mayEnd);
    EXPECT_EQ(questions(seam), (c.interactive ? 1u : 0u) + (c.mayEnd ? 0u : 1u));
    // Without a user to ask, the project is kept for the next start.
    EXPECT_EQ(exists("recover.tvp2"), !c.interactive);
  }
}

// A project whose movie and sound objects name a playlist saved as a movie (its entry an address
// that takes the connection and never answers) loads at once with the files refused; the
// session-end signal's question comes and its save is written, and nothing reached the address.
TEST_F(QuitTest, APlaylistInTheProjectHoldsNeitherTheSaveNorTheSessionEnd)
{
  TestSupport::SilentServer server;
  ASSERT_GT(server.port(), 0);
  const auto playlist = home_ / "evil.mp4";
  TestSupport::writeFile(playlist, "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10.0,\nhttp://127.0.0.1:" +
                                       std::to_string(server.port()) + "/seg0.ts\n#EXT-X-ENDLIST\n");
  const auto project = home_ / "evil.tvp2";
  TestSupport::writeFile(project, "[project]\nversion=2002300\nfile=\ndisplay.scene=0\n"
                                  "[scene.0]\nscene=0\nname=Root\nvideo.width=320\nvideo.height=180\nvideo.rate=30\n"
                                  "video.scale=1\nvideo.background=\naudio.rate=48000\ncursor.frame=0\ncursor.layer=0\n"
                                  "[0]\nlayer=0\nframe=0,29\n[0.0]\neffect.name=動画ファイル\nファイル=" +
                                      playlist.string() +
                                      "\n[0.1]\neffect.name=標準描画\n"
                                      "[1]\nlayer=1\nframe=0,29\n[1.0]\neffect.name=音声ファイル\nファイル=" +
                                      playlist.string() + "\n[1.1]\neffect.name=音声再生\n");
  Dialog::AnswerSeam seam;
  seam.push(Dialog::AnswerSeam::Yes);
  bool loaded = false;
  EXPECT_EQ(run([&](int turn) {
              if (turn == 0) {
                loaded = Edit::EditService::Get()->loadProject(System::File::fromNativePath(project.string()), false,
                                                               false, false);
                return true;
              }
              if (turn == 1) {
                change(L"saved at the session end");
                ::raise(SIGTERM);
              }
              return questions(seam) == 0;
            }),
            0);
  EXPECT_TRUE(loaded);
  EXPECT_EQ(questions(seam), 1u);
  EXPECT_NE(projectFile().find("saved at the session end"), std::string::npos);
  EXPECT_EQ(server.connections(), 0);
}

// A project whose objects' scripts never end: a save that must take the project lock and the
// session-end signal do not wait for the frame being rendered.
TEST_F(QuitTest, SaveAndSessionEndDoNotWaitForAFramesEndlessScripts)
{
  // Each run may take 20 s, and so may the frame: twelve would hold it for four minutes.
  Plugin::LuaBase::setRunTimeLimit(std::chrono::milliseconds(20000));
  Plugin::ScriptFrameBudget::setFrameTime(std::chrono::milliseconds(20000));
  const std::filesystem::path looping = home_ / "looping.tvp2";
  {
    std::ofstream file(looping, std::ios::binary);
    file << "[project]\nversion=2002300\n[scene.0]\nscene=0\nvideo.width=640\nvideo.height=360\nvideo.rate=30\n"
            "video.scale=1\naudio.rate=48000\n";
    for (int i = 0; i < 12; ++i)
      file << "[" << i << "]\nlayer=" << i << "\nframe=0,99\n[" << i << ".0]\neffect.name=図形\n[" << i
           << ".1]\neffect.name=スクリプト制御\nスクリプト=while true do end\n[" << i << ".2]\neffect.name=標準描画\n";
  }
  Dialog::AnswerSeam seam;
  using Clock = std::chrono::steady_clock;
  Clock::duration saving{}, ending{};
  Clock::time_point signalled;
  const int code = run([&](int turn) {
    Edit::EditService& edit = *Edit::EditService::Get();
    if (turn == 0) {
      EXPECT_TRUE(edit.loadProject(System::File::fromNativePath(looping.string()), false, false, false));
      return true;
    }
    // Until a script of the preview frame runs.
    auto& scripts = Plugin::ScriptService::Get()->scriptLock();
    if (scripts.try_lock()) {
      scripts.unlock();
      return turn < 200;
    }
    Edit::EditDialogs::hooks().saveFile = [&](std::wstring& path, const std::wstring&) {
      path = System::File::fromNativePath((home_ / "saved.tvp2").string());
      return true;
    };
    edit.getProject().filePath.clear();
    const auto start = Clock::now();
    EXPECT_TRUE(edit.saveCurrentProject()); // a new name: the project takes it in an update section
    saving = Clock::now() - start;
    signalled = Clock::now();
    ::raise(SIGTERM);
    return false;
  });
  ending = Clock::now() - signalled;
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(std::filesystem::exists(home_ / "saved.tvp2"));
  EXPECT_LT(saving, std::chrono::seconds(10));
  EXPECT_LT(ending, std::chrono::seconds(10));
  Plugin::LuaBase::setRunTimeLimit(std::chrono::milliseconds(5000));
  Plugin::ScriptFrameBudget::setFrameTime(std::chrono::milliseconds(5000));
}

// Playback of a scene whose audio rate is 1 (one period of a sound device at that rate lasts
// minutes): the session-end signal still ends the program at once.
TEST_F(QuitTest, PlaybackAtAVeryLowAudioRateDoesNotHoldTheEnd)
{
  const std::filesystem::path project = home_ / "slow.tvp2";
  TestSupport::writeFile(project, "[project]\nversion=2002300\n[scene.0]\nscene=0\nvideo.width=320\nvideo.height=180\n"
                                  "video.rate=30\nvideo.scale=1\naudio.rate=1\n"
                                  "[0]\nlayer=0\nframe=0,299\n[0.0]\neffect.name=図形\n[0.1]\neffect.name=標準描画\n");
  using Clock = std::chrono::steady_clock;
  Clock::time_point signalled;
  bool soundPlayed = false;
  const int code = run([&](int turn) {
    if (turn == 0) {
      EXPECT_TRUE(
          Edit::EditService::Get()->loadProject(System::File::fromNativePath(project.string()), false, false, false));
      Render::RenderService::Get()->getPlayer()->play(false);
      return true;
    }
    const Media::XAudio2Service* audio = Media::XAudio2Service::Get();
    if (!audio || !audio->isPlaying())
      return turn < 200;
    soundPlayed = true;
    signalled = Clock::now();
    ::raise(SIGTERM);
    return false;
  });
  const auto ending = Clock::now() - signalled;
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(soundPlayed);
  EXPECT_LT(ending, std::chrono::seconds(10));
}

} // namespace
