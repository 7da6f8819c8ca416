/*
 * Checks how the edit service loads, saves and creates projects, using real files in a temporary
 * folder. writeProject can store a path in a file that differs from where the file lies, which is
 * what makes a project look moved. Answers to boxes and dialogs are queued before the call that
 * needs them, and boxes that were posted appear after pump(). makeEdit supplies the modified state
 * that the save question depends on. The load and save-question tables share one service, so their
 * loops first restore a known project and empty the record of boxes.
 */
#include <sys/stat.h>

#include <QFileDialog>

#include <functional>

#include "Dialog/SceneDialog.h"
#include "Edit/Object.h"
#include "Edit/UpdateSection.h"
#include "EditServiceFixture.h"
#include "Effect/Item/EffectItem.h"
#include "System/Text.h"

using Dialog::AnswerSeam;

namespace {

const std::wstring kRepairQuestion = L"プロジェクトファイルのパスが変更されています。\n\n"
                                     L"以前のプロジェクトパスの配下の指定ファイルが存在しない場合は\n"
                                     L"現在のプロジェクトパスの配下に変更しますか？";

// A project whose root scene has the name and one image object showing the image path, saved
// as if it had last been saved to storedPath.
void writeProject(const std::wstring& path, const std::wstring& sceneName, const std::wstring& storedPath,
                  const std::wstring& imagePath = L"")
{
  // Works on a project of its own, so the one open in the service and its history are not touched.
  Edit::Project project;
  auto scene = project.getOrCreateScene(0);
  scene->name = sceneName;
  if (!imagePath.empty()) {
    auto object = scene->createLayerObject(L"画像ファイル", 0, 0, 29);
    object->chain[0]->findItem(L"ファイル")->setFilePath(imagePath);
    scene->updateLayers();
  }
  // The path stored in the file comes from this field and not from the path argument, so it has to
  // be set before saving.
  project.filePath = storedPath;
  project.saveProjectFile(path);
}

// Looks at the first object of layer 0, where writeProject puts its image. The text "(none)" tells
// a project without objects from an object whose path is empty.
std::wstring imagePathOf(Edit::Scene& scene)
{
  const auto& objects = scene.getLayerEntry(0).objects;
  if (objects.empty())
    return L"(none)";
  return *objects[0]->chain[0]->findItem(L"ファイル")->getFilePath();
}

// An edit that the undo service records, so that the project counts as modified.
void makeEdit(Edit::EditService& service)
{
  // The step is opened before the creation is pushed so that the creation falls into it. The
  // section ends when the function returns, so the caller sees a finished edit.
  Edit::UpdateSection section(service);
  section.beginUndoStep();
  auto scene = service.getCurrentScene();
  // Layer 1 keeps the new object away from layer 0, which imagePathOf reads.
  auto object = scene->addObject(1, 0, 10);
  service.getUndoService()->pushObjectCreate(object);
  section.updateLayers = true;
}

} // namespace

class EditServiceProjectTest : public EditServiceFixture {
protected:
  void SetUp() override
  {
    EditServiceFixture::SetUp();
    // The base fixture leaves starting to the test so that settings files can be placed first;
    // these tests need none.
    start();
    folder_ = std::make_unique<TestSupport::TempDir>("tavrin2-projects");
  }
  void TearDown() override
  {
    // The services stop while the project folder still exists. The base TearDown calls stop()
    // again, which does nothing more because the pointers are null by then.
    stop();
    folder_.reset();
    EditServiceFixture::TearDown();
  }
  // Creates the parent folder but not the file, so the result can be written to directly and can
  // equally serve as the path of a missing file. A name with a closing slash, such as "old/",
  // gives the folder itself with the slash kept.
  std::wstring file(const std::string& name) const
  {
    std::filesystem::create_directories((folder_->path() / name).parent_path());
    return wide(folder_->path() / name);
  }

  std::unique_ptr<TestSupport::TempDir> folder_;
};

TEST_F(EditServiceProjectTest, LoadProjectTable)
{
  struct Case {
    const char* what;
    // A callback rather than a path, because the recover cases go through applicationBegin. It
    // runs inside the loop, after the current project has been loaded again.
    std::function<bool()> load;
    std::vector<int> answers;
    bool result;
    std::vector<std::wstring> shown;
    std::wstring sceneAfter;
    std::wstring pathAfter;
    std::wstring historyFront;
    std::wstring imageAfter;
  };
  const std::wstring current = file("current/current.tvp2");
  const std::wstring oldPath = file("old/p.tvp2");
  const std::wstring moved = file("moved/p.tvp2");
  const std::wstring oldImage = file("old/img/x.png");
  const std::wstring movedImage = file("moved/img/x.png");
  // Lies in moved/ but stores old/p.tvp2, which sets off the repair question. An accepted repair
  // turns old/img/x.png into moved/img/x.png, the same place below the new folder.
  writeProject(moved, L"moved", oldPath, oldImage);
  // Lies where its stored path says, so it serves as the counterpart that must load without the
  // question.
  writeProject(oldPath, L"kept", oldPath, oldImage);
  const std::wstring backup = wide(backupFolder() / "AutoBackup_2024-01-02_03-04-05-006.tvp2");
  writeProject(backup, L"backup", oldPath, oldImage);
  const std::wstring resume = wide(appData() / "resume.tvp2");
  writeProject(resume, L"resume", oldPath, oldImage);
  const std::wstring truncated = file("bad/truncated.tvp2");
  {
    writeProject(truncated, L"truncated", truncated);
    std::string bytes = TestSupport::readFile(System::File::nativePath(truncated));
    // Only the last two bytes go, so everything before the cut is as a normal save wrote it and
    // the refusal is due to the cut alone.
    bytes.resize(bytes.size() - 2);
    TestSupport::writeFile(System::File::nativePath(truncated), bytes);
  }
  const std::wstring recover = wide(appData() / "recover.tvp2");
  // The image is found where the repair points; below the old folder it is missing.
  TestSupport::writeFile(System::File::nativePath(movedImage), "png");
  const std::wstring missingImage = L"プロジェクトで使用しているファイルが見つかりません\n\n" + oldImage;
  const std::wstring unreadable =
      L"プロジェクトの読み込みに失敗しました\n\n%ls\nfile truncated.\nfile=%ls"; // path twice
  auto refused = [&](const std::wstring& path) {
    return System::formatText(unreadable.c_str(), path.c_str(), path.c_str());
  };

  // The third argument decides which path the project has afterwards: with true it is the file
  // that was opened (moved/p.tvp2 for the moved project), with false the one stored in the file
  // (old/p.tvp2 for resume). With true as the fourth, as for the backup, just the folder of the
  // stored path is kept and the history does not change.
  const std::vector<Case> cases = {
      {"missing file: shown at once, nothing changes",
       [&] { return edit->loadProject(file("none/none.tvp2"), false, true, false); },
       {},
       false,
       {L"指定のファイルが存在しません"},
       L"current",
       current,
       current,
       L"(none)"},
      {"truncated file: reported with its name and reason, the open project stays",
       [&] { return edit->loadProject(truncated, false, true, false); },
       {},
       false,
       {refused(truncated)},
       L"current",
       current,
       current,
       L"(none)"},
      {"moved project, repair accepted",
       [&] { return edit->loadProject(moved, false, true, false); },
       {AnswerSeam::Ok},
       true,
       {kRepairQuestion},
       L"moved",
       moved,
       moved,
       movedImage},
      {"moved project, repair refused: the missing image is named",
       [&] { return edit->loadProject(moved, false, true, false); },
       {AnswerSeam::Cancel},
       true,
       {kRepairQuestion, missingImage},
       L"moved",
       moved,
       moved,
       oldImage},
      {"not moved: nothing to repair",
       [&] { return edit->loadProject(oldPath, false, true, false); },
       {},
       true,
       {missingImage},
       L"kept",
       oldPath,
       oldPath,
       oldImage},
      {"backup: only the folder of the stored path, no history entry",
       [&] { return edit->loadProject(backup, true, true, true); },
       {},
       true,
       {missingImage},
       L"backup",
       file("old/"),
       current,
       oldImage},
      {"resume: the stored path stays and enters the history",
       [&] { return edit->loadProject(resume, false, false, false); },
       {},
       true,
       {missingImage},
       L"resume",
       oldPath,
       oldPath,
       oldImage},
      {"recover accepted at start: loaded, then deleted",
       [&] {
         // Written when the case runs, not with the other files, because applicationBegin would
         // otherwise not be the first to meet it here. The returned value reports the deletion,
         // not a load.
         writeProject(recover, L"recover", oldPath, oldImage);
         edit->applicationBegin();
         return !std::filesystem::exists(System::File::nativePath(recover));
       },
       {AnswerSeam::Ok},
       true,
       {L"前回アプリケーションが正常に終了しませんでした\n\nプロジェクトを復元しますか？", missingImage},
       L"recover",
       oldPath,
       oldPath,
       oldImage},
      {"recover unreadable: reported and kept for the next start",
       [&] {
         std::filesystem::copy_file(System::File::nativePath(truncated), System::File::nativePath(recover),
                                    std::filesystem::copy_options::overwrite_existing);
         edit->applicationBegin();
         // The reverse of the case before: true means that the recover file is still there after
         // the failed load.
         return std::filesystem::exists(System::File::nativePath(recover));
       },
       {AnswerSeam::Ok},
       true,
       {L"前回アプリケーションが正常に終了しませんでした\n\nプロジェクトを復元しますか？", refused(recover)},
       L"current",
       current,
       current,
       L"(none)"},
  };
  // The old folder holds the project file but not the image: the image has to be looked for.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Gives each case the same start: the refused loads must leave exactly this project open, with
    // its path at the front of the history.
    writeProject(current, L"current", current);
    ASSERT_TRUE(edit->loadProject(current, false, true, false));
    // Comes after the load above, so that neither its boxes nor leftover answers count for the
    // case.
    seam.clear();
    for (int answer : c.answers)
      seam.push(answer);

    EXPECT_EQ(c.load(), c.result);
    pump();
    EXPECT_EQ(shownTexts(), c.shown);
    EXPECT_EQ(scene().name, c.sceneAfter);
    EXPECT_EQ(edit->getProject().filePath, c.pathAfter);
    EXPECT_EQ(edit->getProjectHistory().getFile(0), c.historyFront);
    EXPECT_EQ(imagePathOf(scene()), c.imageAfter);
  }
}

TEST_F(EditServiceProjectTest, MissingMediaAreNamedInOneBoxPerLoad)
{
  // Twelve missing files, one of them used twice, and one that is there: ten names are listed
  // and the rest counted, each missing file once, in the order of the layers.
  const std::wstring path = file("many/p.tvp2");
  const std::wstring present = file("many/present.png");
  TestSupport::writeFile(System::File::nativePath(present), "png");
  std::vector<std::wstring> images;
  for (int i = 0; i < 12; ++i)
    images.push_back(file("many/gone" + std::to_string(i) + ".png"));
  {
    Edit::Project project;
    auto scene = project.getOrCreateScene(0);
    int layer = 0;
    // Layers 0 to 2 hold gone0, the present file and gone0 again; the loop below puts gone1 to
    // gone11 on layers 3 to 13.
    for (const std::wstring& image : {images[0], present, images[0]})
      scene->createLayerObject(L"画像ファイル", layer++, 0, 29)->chain[0]->findItem(L"ファイル")->setFilePath(image);
    for (size_t i = 1; i < images.size(); ++i)
      scene->createLayerObject(L"画像ファイル", layer++, 0, 29)
          ->chain[0]
          ->findItem(L"ファイル")
          ->setFilePath(images[i]);
    scene->updateLayers();
    project.filePath = path;
    project.saveProjectFile(path);
  }
  std::wstring expected = L"プロジェクトで使用しているファイルが見つかりません\n";
  // Of the 12 different missing files gone0 to gone9 are named, and gone10 and gone11 make up the
  // count of 2.
  for (int i = 0; i < 10; ++i)
    expected += L"\n" + images[size_t(i)];
  expected += L"\n他 2 個のファイル";

  // The second load must give the same box again: the list may neither grow by the files of the
  // first load nor skip those already reported.
  for (int load = 0; load < 2; ++load) {
    seam.clear();
    ASSERT_TRUE(edit->loadProject(path, false, true, false));
    pump();
    EXPECT_EQ(shownTexts(), std::vector<std::wstring>{expected}) << "load " << load;
  }
  // The list itself is not cut at ten, and the 14 objects give 12 entries because one file is
  // present and one is used twice.
  EXPECT_EQ(edit->getProject().getMissingFiles().size(), 12u);
}

TEST_F(EditServiceProjectTest, SaveIntoReadOnlyFolderKeepsTheOldFileTheFlagAndThePath)
{
  const std::wstring path = file("ro/p.tvp2");
  writeProject(path, L"saved", path);
  ASSERT_TRUE(edit->loadProject(path, false, true, false));
  const std::string before = TestSupport::readFile(System::File::nativePath(path));
  makeEdit(*edit);
  ASSERT_TRUE(undo->isModified());
  const auto folder = std::filesystem::path(System::File::nativePath(path)).parent_path();
  // Without write permission on the folder no file can be created in it, although the mode of the
  // project file itself is unchanged.
  chmod(folder.c_str(), 0555);
  // Puts another project at the front of the history, so a failed save that still entered its path
  // would show.
  edit->getProjectHistory().add(file("other.tvp2"));
  // The dialog opens on the project's own name; a new name in the same folder is chosen.
  dialogs.pushFile([&](QFileDialog& d) {
    d.selectFile(QString::fromStdWString(file("ro/new.tvp2")));
    // accept() is protected in QFileDialog, so it is called by name through the meta object; the
    // direct connection runs it at once.
    QMetaObject::invokeMethod(&d, "accept", Qt::DirectConnection);
  });
  {
    // Root would write in spite of the folder's mode, so the saves run with those capabilities
    // taken away.
    PermissionsEnforced enforced;
    EXPECT_FALSE(edit->saveCurrentProject());
    EXPECT_FALSE(edit->saveProjectAs());
    // Yes to the save question with a failed save: the window must stay.
    seam.push(AnswerSeam::Yes);
    EXPECT_FALSE(edit->confirmSaveProject());
  }
  // Write permission has to be back before the temporary folder is removed, since its contents
  // must be deleted.
  chmod(folder.c_str(), 0755);
  pump();
  EXPECT_EQ(TestSupport::readFile(System::File::nativePath(path)), before);
  EXPECT_FALSE(std::filesystem::exists(folder / "new.tvp2"));
  EXPECT_TRUE(undo->isModified());
  EXPECT_EQ(edit->getProject().filePath, path);
  EXPECT_EQ(edit->getProjectHistory().getFile(0), file("other.tvp2"));
  // The question was asked last but stands first: it is shown during the call, while the three
  // failure boxes are posted and appear in pump().
  EXPECT_EQ(shownTexts(),
            (std::vector<std::wstring>{L"現在の編集データは更新されています\nプロジェクトを保存しますか？",
                                       L"プロジェクトの保存に失敗しました", L"プロジェクトの保存に失敗しました",
                                       L"プロジェクトの保存に失敗しました"}));
  // Nothing is left behind in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}

// A project file its user may not write, in a folder the user may write: not replaced.
TEST_F(EditServiceProjectTest, SaveOverAReadOnlyFileKeepsItsBytesAndSaysSo)
{
  const std::wstring path = file("p.tvp2");
  writeProject(path, L"saved", path);
  ASSERT_TRUE(edit->loadProject(path, false, true, false));
  const std::string native = System::File::nativePath(path);
  const std::string before = TestSupport::readFile(native);
  makeEdit(*edit);
  // Replacing a file by renaming another over it needs permission on the folder, not on the file.
  // The save can therefore fail here only if the mode of the file itself is respected.
  chmod(native.c_str(), 0444);
  {
    PermissionsEnforced enforced;
    EXPECT_FALSE(edit->saveCurrentProject());
  }
  pump();
  EXPECT_EQ(TestSupport::readFile(native), before);
  EXPECT_TRUE(undo->isModified());
  EXPECT_EQ(shownTexts(), std::vector<std::wstring>{L"プロジェクトの保存に失敗しました"});
  struct stat st {};
  ASSERT_EQ(stat(native.c_str(), &st), 0);
  // The mask drops the file type bits. An unchanged 0444 means that neither the mode was loosened
  // for the save nor a new file with default rights put in place.
  EXPECT_EQ(st.st_mode & 07777, 0444u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(std::filesystem::path(native).parent_path()), {}), 1);
}

TEST_F(EditServiceProjectTest, SaveQuestionAndSaveAs)
{
  struct Case {
    const char* what;
    bool modified;
    bool restart;
    int answer;      // to the save question; 0: not asked
    bool saveDialog; // the save-as dialog answers with a name
    bool result;
    bool modifiedAfter;
  };
  // The flag after the call shows what clears it: a successful save does, while a No or a restart
  // lets the caller go on with the project still marked as modified.
  const std::vector<Case> cases = {
      {"not modified: nothing asked", false, false, 0, false, true, false},
      {"restarting: nothing asked", true, true, 0, false, true, true},
      {"No: discarded", true, false, AnswerSeam::No, false, true, true},
      {"Cancel: kept open", true, false, AnswerSeam::Cancel, false, false, true},
      {"Yes without a name, dialog cancelled", true, false, AnswerSeam::Yes, false, false, true},
      {"Yes with a name: saved", true, false, AnswerSeam::Yes, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Leaves an unmodified project without a path, so a Yes has to go through the save-as dialog.
    edit->clearProject();
    System::resetApplicationFlagsForTest();
    if (c.restart)
      System::setRestartFlag();
    if (c.modified)
      makeEdit(*edit);
    seam.clear();
    if (c.answer)
      seam.push(c.answer);
    // c refers to an element of the vector, so the pointer difference is its index, and each case
    // gets a file name of its own.
    const std::wstring chosen = file("as/case" + std::to_string(&c - cases.data()) + ".tvp2");
    dialogs.fileCalls.clear();
    if (c.answer == AnswerSeam::Yes) {
      if (c.saveDialog)
        dialogs.pushFilePath(chosen);
      else
        dialogs.pushFileCancel();
    }
    EXPECT_EQ(edit->confirmSaveProject(), c.result);
    const auto calls = seam.calls();
    ASSERT_EQ(calls.size(), c.answer ? 1u : 0u);
    if (c.answer) {
      EXPECT_EQ(calls[0].kind, AnswerSeam::YesNoCancel);
      EXPECT_EQ(calls[0].text, L"現在の編集データは更新されています\nプロジェクトを保存しますか？");
      EXPECT_EQ(calls[0].defaultAnswer, AnswerSeam::Cancel);
    }
    EXPECT_EQ(undo->isModified(), c.modifiedAfter);
    // The save-as dialog opens for a Yes to a project without a name, with no name in it.
    const bool saveAsked = c.answer == AnswerSeam::Yes;
    ASSERT_EQ(dialogs.fileCalls.size(), saveAsked ? 1u : 0u);
    if (saveAsked) {
      EXPECT_TRUE(dialogs.fileCalls[0].save);
      EXPECT_EQ(dialogs.fileCalls[0].fileName, L"");
      EXPECT_EQ(dialogs.fileCalls[0].selectedFilter, L"ProjectFile (*.tvp2)");
    }
    if (c.saveDialog) {
      EXPECT_EQ(edit->getProject().filePath, chosen);
      // The saved text must already contain the chosen path, so the path has to be set before the
      // text is made, not after the write.
      EXPECT_NE(TestSupport::readFile(System::File::nativePath(chosen)).find(System::wideToUtf8(L"file=" + chosen)),
                std::string::npos);
      EXPECT_EQ(edit->getProjectHistory().getFile(0), chosen);
    } else {
      EXPECT_EQ(edit->getProject().filePath, L"");
    }
  }
}

TEST_F(EditServiceProjectTest, BackupOpensWithoutNameAndTheNextSaveAsksForOne)
{
  const std::wstring backup = wide(backupFolder() / "AutoBackup_2024-01-02_03-04-05-006.tvp2");
  writeProject(backup, L"backup", file("work/p.tvp2"));
  ASSERT_TRUE(edit->loadProject(backup, false, true, true));
  EXPECT_FALSE(edit->saveCurrentProject()); // the dialog is cancelled
  ASSERT_EQ(dialogs.fileCalls.size(), 1u);
  // Of the stored work/p.tvp2 just the folder survives, and it becomes the starting folder of the
  // dialog.
  EXPECT_EQ(dialogs.fileCalls[0].directory, file("work"));
}

TEST_F(EditServiceProjectTest, EveryListenerOfLoadAndSaveRunsWhenOneThrows)
{
  int load = 0, save = 0;
  // Its address is the key of the listeners, so the one removeListener call at the end takes them
  // all off before the captured counters go out of scope.
  const int owner = 0;
  events->projectLoad.add(&owner, [&] { ++load; });
  // Stands between two counting listeners: a total of 2 means that the one after the exception ran
  // too.
  events->projectLoad.add(&owner, [] { throw std::runtime_error("plug-in failed"); });
  events->projectLoad.add(&owner, [&] { ++load; });
  events->projectSave.add(&owner, [] { throw std::runtime_error("plug-in failed"); });
  events->projectSave.add(&owner, [&] { ++save; });
  edit->clearProject();
  EXPECT_EQ(load, 2);
  // The exception in the first save listener must not turn a written file into a failed save.
  EXPECT_TRUE(edit->saveProject(file("p.tvp2"), false));
  EXPECT_EQ(save, 1);
  events->removeListener(&owner);
}

TEST_F(EditServiceProjectTest, NewProjectTakesTheDialogsValues)
{
  // Puts an object on layer 1 and marks the project as modified, so the later checks can show that
  // the new project keeps neither.
  makeEdit(*edit);
  dialogs.push([](Dialog::DialogTemplate& d) {
    // No name row: size, frame rate, audio rate, background.
    ASSERT_EQ(d.items.size(), 4u);
    auto* size = static_cast<Dialog::DialogItemImageSize*>(d.items[0].get());
    // The height comes from the 720 passed to createProject. It is not typed over, so it also has
    // to be the height of the new scene.
    EXPECT_EQ(size->heightEdit->text(), "720");
    DialogTest::type(size->widthEdit, L"640");
    // 29.97 is not kept as a decimal: it must become the exact ratio 30000/1001, which is about
    // 29.97003.
    DialogTest::type(*d.items[1], L"29.97");
    DialogTest::submit(d);
  });
  ASSERT_TRUE(edit->createProject(1280, 720, 24, 1, 48000, {1.0f, 0.0f, 0.0f, 1.0f}));
  ASSERT_EQ(dialogs.calls.size(), 1u);
  EXPECT_EQ(dialogs.calls[0].title, L"プロジェクトを新規作成");
  EXPECT_EQ(scene().width, 640);
  EXPECT_EQ(scene().height, 720);
  EXPECT_EQ(scene().videoRate, 30000);
  EXPECT_EQ(scene().videoScale, 1001);
  EXPECT_EQ(scene().background[0], 1.0f);
  EXPECT_TRUE(scene().getLayerEntry(1).objects.empty());
  EXPECT_FALSE(undo->isModified());
  EXPECT_TRUE(edit->getBackupHistory().isTimerRunning());

  // Renaming the scene makes a replaced project visible: after the cancelled dialog the name must
  // still be there.
  scene().name = L"kept"; // the next dialog is cancelled
  EXPECT_FALSE(edit->createProject(1, 1, 1, 1, 1, {}));
  EXPECT_EQ(scene().name, L"kept");
}

TEST_F(EditServiceProjectTest, ASaveOfAJustLoadedProjectReproducesIt)
{
  // Scene ids in list order after the load; the scene shown (display.scene, 0 when missing) is
  // made when the file lacks it.
  struct Case {
    const char* what;
    std::string text; // a fixture's name, or the file's text when it holds a line end
    std::vector<int> scenes;
    std::string holds; // a piece of the saved text
  };
  // The tables come as notes, then marks, with the keys of notes shuffled. The save must put marks
  // first, renumber the tables and write k1 to k9 in order.
  std::string plugins = "[plugin.0]\r\nplugin.name=notes\r\n";
  std::string sortedPlugins = "[plugin.0]\r\nplugin.name=marks\r\nb=1\r\n[plugin.1]\r\nplugin.name=notes\r\n";
  for (int k : {7, 2, 9, 1, 5, 3, 8, 4, 6})
    plugins += "k" + std::to_string(k) + "=" + std::to_string(k) + "\r\n";
  for (int k = 1; k <= 9; ++k)
    sortedPlugins += "k" + std::to_string(k) + "=" + std::to_string(k) + "\r\n";
  plugins += "[plugin.1]\r\nplugin.name=marks\r\nb=1\r\n";
  const std::string sceneKeys = "video.width=640\r\nvideo.height=480\r\nvideo.rate=30\r\nvideo.scale=1\r\n";
  // In the case with a gap the scenes 4, 2 and 0 have the display orders 7, 3 and 9. The root
  // leads whatever its order is, and the others follow by order, 3 before 7, giving 0, 2, 4.
  const std::vector<Case> cases = {
      {"only scene 1, the root shown", "scene1only.tvp2", {0, 1}},
      {"only scene 1, shown", "[project]\r\ndisplay.scene=1\r\n[scene.0]\r\nscene=1\r\n" + sceneKeys, {1}},
      {"no scene, scene 2 shown", "[project]\r\ndisplay.scene=2\r\n", {2}},
      {"orders with a gap, the root last in the file",
       "[scene.0]\r\nscene=4\r\ndisplay.order=7\r\n" + sceneKeys + "[scene.1]\r\nscene=2\r\ndisplay.order=3\r\n" +
           sceneKeys + "[scene.2]\r\nscene=0\r\ndisplay.order=9\r\n" + sceneKeys,
       {0, 2, 4}},
      {"two scenes and layers", "basic.tvp2", {0, 2}},
      {"objects of two scenes", "objects.tvp2", {0, 3}},
      {"plug-in tables, written sorted", plugins, {0}, sortedPlugins},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::wstring source;
    // A fixture's name has no line end, while file text always has one, so this decides whether
    // the text is looked up or written out first.
    if (c.text.find('\n') == std::string::npos) {
      source = wide(TestSupport::fixture("project/" + c.text));
    } else {
      source = file("source.tvp2");
      TestSupport::writeFile(System::File::nativePath(source), c.text);
    }
    const std::wstring saved = file("saved.tvp2");
    ASSERT_TRUE(edit->loadProject(source, false, false, false));
    std::vector<int> ids;
    for (const auto& scene : edit->getProject().getSceneList())
      ids.push_back(scene->id);
    EXPECT_EQ(ids, c.scenes);
    ASSERT_TRUE(edit->saveProject(saved, true));
    // Kept in memory because the second save below goes to the same file.
    const std::string first = TestSupport::readFile(System::File::nativePath(saved));
    EXPECT_NE(first.find(c.holds), std::string::npos);
    ASSERT_TRUE(edit->loadProject(saved, false, false, false));
    ASSERT_TRUE(edit->saveProject(saved, true));
    // The two saves are compared with each other, not with the source, which may be in another
    // order or lack the scene shown. Equal bytes mean that a load followed by a save neither drops
    // nor adds anything.
    EXPECT_EQ(TestSupport::readFile(System::File::nativePath(saved)), first);
  }
}
