/*
 * Checks which project files remain in the application data folder after a crash and after a
 * restart. One test forks a child that faults, so the recovery callback runs in a dying process
 * while the parent waits and then reads the files; another calls the recovery routine directly
 * with its backup folder blocked. The restart tests launch a small script or a path that does not
 * exist, and an AnswerSeam records any dialog raised.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "Dialog/AnswerSeam.h"
#include "Edit/EditService.h"
#include "Edit/Scene.h"
#include "Platform/RecoveryHandler.h"
#include "Startup/Restart.h"
#include "StartupFixture.h"
#include "Undo/UndoService.h"

namespace {

void recoverIntoFile()
{
  if (Edit::EditService* edit = Edit::EditService::Get())
    edit->applicationRecovery();
}

} // namespace

class CrashAndRestartTest : public StartupFixture {};

TEST_F(CrashAndRestartTest, FatalSignalSavesTheRecoveryProjectThenTheProcessDies)
{
  TestSupport::writeFile(appData() / "resume.tvp2", "[project]\r\n");
  // The fault ends the process it happens in, so it is raised in a child; the parent survives to
  // read the exit status and the files.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Platform::installRecoveryHandler();
    Edit::EditService& edit = Edit::EditService::acquire();
    edit.getCurrentScene()->name = L"unsaved work";
    Platform::setRecoveryCallback(recoverIntoFile);
    TestSupport::faultOnUnmappedPage();
    // Reached only if the fault did not kill the child. The normal exit then makes WIFSIGNALED
    // false in the parent, and _exit keeps the child from running the rest of the test program.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  const std::string recover = TestSupport::readFile(appData() / "recover.tvp2");
  EXPECT_NE(recover.find("unsaved work"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(appData() / "resume.tvp2"));
}

TEST_F(CrashAndRestartTest, FailedCrashBackupKeepsTheResumeProject)
{
  TestSupport::writeFile(appData() / "resume.tvp2", "[project]\r\n");
  // A file where the backup folder should be: the crash backup cannot be written.
  std::filesystem::remove_all(appData() / "Backup");
  TestSupport::writeFile(appData() / "Backup", "");
  Undo::UndoService undo;
  Edit::EditService edit(&undo, nullptr);
  edit.applicationRecovery();
  EXPECT_FALSE(std::filesystem::exists(appData() / "recover.tvp2"));
  EXPECT_EQ(TestSupport::readFile(appData() / "resume.tvp2"), "[project]\r\n");
}

TEST_F(CrashAndRestartTest, RestartStartsTheProgramWithTheRestartOption)
{
  const auto script = appData() / "program.sh";
  const auto out = appData() / "arguments.txt";
  // The script writes to a .tmp name and renames it, so the polling loop below cannot see a
  // half-written arguments.txt.
  TestSupport::writeFile(script, "#!/bin/sh\necho \"$@\" > \"" + out.string() + ".tmp\" && mv \"" + out.string() +
                                     ".tmp\" \"" + out.string() + "\"\n");
  chmod(script.c_str(), 0755);
  Dialog::AnswerSeam seam;
  EXPECT_TRUE(Startup::restartProgram(System::File::fromNativePath(script.string())));
  // The script runs on its own, so its output is polled for, at most 200 times 10 ms, about 2
  // seconds.
  for (int i = 0; i < 200 && !std::filesystem::exists(out); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(TestSupport::readFile(out), "-restart\n");
  EXPECT_TRUE(seam.calls().empty());
}

TEST_F(CrashAndRestartTest, RestartThatCannotStartKeepsTheProjectForTheNextStart)
{
  TestSupport::writeFile(appData() / "restart.tvp2", "[project]\r\nversion=2002300\r\n");
  Dialog::AnswerSeam seam;
  EXPECT_FALSE(Startup::restartProgram(L"/nonexistent/tavrin2"));
  EXPECT_FALSE(std::filesystem::exists(appData() / "restart.tvp2"));
  // The restart project's content turns up unchanged as recover.tvp2, the file the next start asks
  // about.
  EXPECT_EQ(TestSupport::readFile(appData() / "recover.tvp2"), "[project]\r\nversion=2002300\r\n");
  const auto calls = seam.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].kind, Dialog::AnswerSeam::Error);
  EXPECT_EQ(calls[0].title, L"Tavrin Sorvel2");
}
