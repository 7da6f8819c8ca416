/*
 * Checks which project is opened at start-up and what happens to the files it came from. Each test
 * writes project files into the application data folder, gives an EditService its command line,
 * and calls applicationBegin, which picks between recovery, restart, command line and resume
 * projects. The outcome is read from the current scene's name, the project's file path and the
 * files still present. Scene names tell the candidates apart, and "Root" means that nothing was
 * opened.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Dialog/AnswerSeam.h"
#include "Edit/EditService.h"
#include "Edit/Project.h"
#include "Edit/Scene.h"
#include "StartupFixture.h"
#include "Undo/UndoService.h"

namespace {

// A project file whose root scene carries the given name.
void writeProject(const std::wstring& path, const std::wstring& sceneName)
{
  Edit::Project project;
  project.getOrCreateScene(0)->name = sceneName;
  // The path stored inside differs from the path the file is saved under: scene "restart" stores
  // /home/user/restart.tvp2. That lets a test tell which of the two a loaded project ends up with.
  project.filePath = L"/home/user/" + sceneName + L".tvp2";
  project.saveProjectFile(path);
}

} // namespace

class FirstProjectTest : public StartupFixture {};

TEST_F(FirstProjectTest, TheFirstRuleThatAppliesOpensItsProject)
{
  struct Case {
    const char* what;
    bool recover, restartFile, resumeFile;
    std::vector<std::wstring> arguments;
    int editResume;
    int answer;               // answer to the recovery question (0: not asked)
    std::wstring openedScene; // "Root": nothing opened (the fresh project's root scene)
    bool recoverLeft, restartLeft, resumeLeft;
  };
  const std::wstring project = appDataFile("named.tvp2");
  // The rows follow the order of precedence: an accepted recovery beats -restart, -restart beats a
  // project on the command line, and the resume project comes last. In the third row all but
  // recovery are available, and "restart" opens.
  const std::vector<Case> cases = {
      {"recovery accepted: nothing else opens",
       true,
       true,
       true,
       {L"tavrin2", L"-restart"},
       1,
       Dialog::AnswerSeam::Ok,
       L"recover",
       false,
       true,
       true},
      {"recovery refused: the restart project opens",
       true,
       true,
       false,
       {L"tavrin2", L"-restart"},
       0,
       Dialog::AnswerSeam::Cancel,
       L"restart",
       false,
       false,
       false},
      {"-restart opens and deletes the restart project",
       false,
       true,
       true,
       {L"tavrin2", L"-restart", project},
       1,
       0,
       L"restart",
       false,
       false,
       true},
      {"-restart without a restart project opens nothing",
       false,
       false,
       true,
       {L"tavrin2", L"-restart"},
       1,
       0,
       L"Root",
       false,
       false,
       true},
      {"a project on the command line",
       false,
       false,
       true,
       {L"tavrin2", L"-other", project, L"notes.txt"},
       1,
       0,
       L"named",
       false,
       false,
       true},
      {"EditResume on opens and keeps the resume project",
       false,
       false,
       true,
       {L"tavrin2"},
       1,
       0,
       L"resume",
       false,
       false,
       true},
      {"EditResume off opens nothing", false, false, true, {L"tavrin2"}, 0, 0, L"Root", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A row can leave files behind, as the first leaves restart.tvp2 and resume.tvp2, and these
    // would change the choice made in the next row.
    std::filesystem::remove_all(appData());
    std::filesystem::create_directories(appData());
    writeProject(project, L"named");
    if (c.recover)
      writeProject(appDataFile("recover.tvp2"), L"recover");
    if (c.restartFile)
      writeProject(appDataFile("restart.tvp2"), L"restart");
    if (c.resumeFile)
      writeProject(appDataFile("resume.tvp2"), L"resume");

    Dialog::AnswerSeam seam;
    if (c.answer)
      seam.push(c.answer);
    Undo::UndoService undo;
    Edit::EditService edit(&undo, nullptr);
    // The option and the command line must be set before applicationBegin, which makes its choice
    // from them.
    edit.EditResume = c.editResume;
    edit.setCommandLine(c.arguments);
    edit.applicationBegin();

    EXPECT_EQ(edit.getCurrentScene()->name, c.openedScene);
    const auto calls = seam.calls();
    // One question is expected if the row has an answer, otherwise none. The assertion also guards
    // the access to calls[0] below.
    ASSERT_EQ(calls.size(), c.answer ? 1u : 0u);
    if (c.answer) {
      EXPECT_EQ(calls[0].kind, Dialog::AnswerSeam::Confirm);
      EXPECT_EQ(calls[0].title, L"Tavrin Sorvel2");
      EXPECT_EQ(calls[0].text, L"前回アプリケーションが正常に終了しませんでした\n\nプロジェクトを復元しますか？");
    }
    EXPECT_EQ(std::filesystem::exists(appData() / "recover.tvp2"), c.recoverLeft);
    EXPECT_EQ(std::filesystem::exists(appData() / "restart.tvp2"), c.restartLeft);
    EXPECT_EQ(std::filesystem::exists(appData() / "resume.tvp2"), c.resumeLeft);
  }
}

TEST_F(FirstProjectTest, ProjectPathFollowsTheOpenedFile)
{
  const std::wstring project = appDataFile("clip.tvp2");
  writeProject(project, L"clip");
  // This file is present in both blocks, but the first has no -restart argument, so the project on
  // the command line opens and the restart project stays for the second block.
  writeProject(appDataFile("restart.tvp2"), L"restart");
  {
    Undo::UndoService undo;
    Edit::EditService edit(&undo, nullptr);
    edit.setCommandLine({L"tavrin2", project});
    edit.applicationBegin();
    EXPECT_EQ(edit.getProject().filePath, project);
  }
  {
    // The restart project stands for the user's own project, whose path it keeps.
    Undo::UndoService undo;
    Edit::EditService edit(&undo, nullptr);
    edit.setCommandLine({L"tavrin2", L"-restart"});
    edit.applicationBegin();
    EXPECT_EQ(edit.getProject().filePath, L"/home/user/restart.tvp2");
  }
}

TEST_F(FirstProjectTest, UnreadableRestartOrRecoveryProjectIsKept)
{
  // With restart.tvp2 no recovery question is due, so the queued answer goes unused. With
  // recover.tvp2 the answer accepts the recovery, the load fails, and -restart finds no file to
  // open. Both rounds end with the root scene and the file still in place.
  for (const char* file : {"restart.tvp2", "recover.tvp2"}) {
    SCOPED_TRACE(file);
    TestSupport::writeFile(appData() / file, "[scene.0]\r\nscene=\r\n");
    Dialog::AnswerSeam seam;
    seam.push(Dialog::AnswerSeam::Ok); // the recovery question
    Undo::UndoService undo;
    Edit::EditService edit(&undo, nullptr);
    edit.setCommandLine({L"tavrin2", L"-restart"});
    edit.applicationBegin();
    EXPECT_TRUE(std::filesystem::exists(appData() / file));
    EXPECT_EQ(edit.getCurrentScene()->name, L"Root");
    // Without this, restart.tvp2 would still be there when the recover.tvp2 round starts, and that
    // round would no longer test the recovery file alone.
    std::filesystem::remove(appData() / file);
  }
}

TEST_F(FirstProjectTest, ProjectWhosePathHoldsALineBreakIsNotOpened)
{
  // Its path would be written into the project file as it stands.
  const std::wstring project = appDataFile("two\nlines.tvp2");
  // Only the name on disk holds the line break; the path stored inside is /home/user/named.tvp2.
  writeProject(project, L"named");
  Undo::UndoService undo;
  Edit::EditService edit(&undo, nullptr);
  edit.setCommandLine({L"tavrin2", project});
  edit.applicationBegin();
  EXPECT_EQ(edit.getCurrentScene()->name, L"Root");
  EXPECT_EQ(edit.getProject().filePath, L"");
  // The two calls differ only in the third argument. When it is true the load is refused because
  // of the file's own path; when it is false the same file loads and the project takes the stored
  // path.
  EXPECT_FALSE(edit.loadProject(project, false, true, false));
  EXPECT_TRUE(edit.loadProject(project, false, false, false)); // read under the path stored inside
  EXPECT_EQ(edit.getProject().filePath, L"/home/user/named.tvp2");
}
