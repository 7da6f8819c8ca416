/*
 * Runs the open and save file dialogs under a DialogSeam, which answers each dialog with a reply
 * queued beforehand and records in fileCalls how the dialog was set up. A test queues its reply,
 * calls the show function, then checks the returned flag, the path passed by reference and the
 * recorded call. The save test adds an AnswerSeam for the question about replacing a file. The
 * panel test instead queues a callback that works on the live QFileDialog.
 */
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <filesystem>

#include "Dialog/AnswerSeam.h"
#include "Dialog/DialogSeam.h"
#include "Dialog/FileDialog.h"
#include "DialogTestSupport.h"
#include "TestSupport.h"

using Dialog::DialogSeam;

TEST(FileDialog, FiltersAreConvertedForTheQtDialog)
{
  EXPECT_EQ(Dialog::toNameFilters(Dialog::kFilterProject), (QStringList{"ProjectFile (*.tvp2)", "AllFile (*)"}));
  EXPECT_EQ(Dialog::toNameFilters(Dialog::kFilterWav), (QStringList{"WavFile (*.wav)"}));
  // A label that already carries its patterns is not given them twice, and the semicolons between
  // patterns become the spaces Qt expects. "Movie" has no patterns in its label, so "(*.avi)" is
  // appended.
  const std::wstring own = Dialog::makeFilter({{L"Image (*.png;*.jpg)", L"*.png;*.jpg"}, {L"Movie", L"*.avi"}});
  EXPECT_EQ(Dialog::toNameFilters(own), (QStringList{"Image (*.png *.jpg)", "Movie (*.avi)"}));
}

TEST(FileDialog, StartsOnTheEntryOfThePathsExtension)
{
  TestSupport::TempDir dir;
  const std::wstring folder = dir.path().wstring();
  struct Case {
    std::wstring path;
    const std::wstring& filter;
    const wchar_t* selected;
    const wchar_t* suffix;
  };
  // The extension is matched without regard to case. An empty path, or an extension the filter
  // does not list (a.txt with the PNG filter), still gets an entry and its default suffix.
  const Case cases[] = {
      {folder + L"/a.scene", Dialog::kFilterScene, L"SceneFile (*.scene)", L"scene"},
      {folder + L"/a.SCENE", Dialog::kFilterScene, L"SceneFile (*.scene)", L"scene"},
      {L"", Dialog::kFilterScene, L"SceneFile (*.scene)", L"scene"},
      {folder + L"/a.txt", Dialog::kFilterPng, L"PngFile (*.png)", L"png"},
  };
  for (const Case& c : cases) {
    DialogSeam seam;
    seam.pushFileCancel();
    std::wstring path = c.path;
    EXPECT_FALSE(Dialog::showOpenFileDialog(path, c.filter));
    EXPECT_EQ(path, c.path); // cancel leaves the path
    ASSERT_EQ(seam.fileCalls.size(), 1u);
    EXPECT_EQ(seam.fileCalls[0].selectedFilter, c.selected);
    EXPECT_EQ(seam.fileCalls[0].defaultSuffix, c.suffix);
    // The empty path names no folder of its own, so there is no fixed start folder to compare
    // with.
    if (!c.path.empty()) {
      EXPECT_EQ(seam.fileCalls[0].directory, folder);
    }
  }
}

TEST(FileDialog, SaveAddsTheExtensionAndAsksBeforeReplacing)
{
  TestSupport::TempDir dir;
  const std::wstring existing = (dir / "old.tvp2").wstring();
  TestSupport::writeFile(existing, "x");
  DialogSeam seam;
  Dialog::AnswerSeam answers;

  // a new name without extension gets the entry's extension
  std::wstring path = (dir / "start.tvp2").wstring();
  seam.pushFilePath((dir / "fresh").wstring());
  ASSERT_TRUE(
      Dialog::showSaveFileDialog(path, Dialog::kFilterProject, L"title", nullptr, true, Dialog::kOverwritePrompt));
  EXPECT_EQ(path, (dir / "fresh.tvp2").wstring());
  // fresh.tvp2 does not exist yet, so nothing is asked even though the prompt flag is set.
  EXPECT_TRUE(answers.calls().empty());
  EXPECT_EQ(seam.fileCalls.back().title, L"title");
  EXPECT_EQ(seam.fileCalls.back().fileName, L"start.tvp2");

  // an existing file: Cancel on the question opens the dialog again on that name
  answers.push(Dialog::AnswerSeam::Cancel);
  // Two answers go with two chosen paths: Cancel uses up the first path and reopens the dialog, Ok
  // accepts the second.
  answers.push(Dialog::AnswerSeam::Ok);
  seam.pushFilePath(existing);
  seam.pushFilePath(existing);
  path.clear();
  ASSERT_TRUE(
      Dialog::showSaveFileDialog(path, Dialog::kFilterProject, nullptr, nullptr, true, Dialog::kOverwritePrompt));
  EXPECT_EQ(path, existing);
  ASSERT_EQ(answers.calls().size(), 2u);
  EXPECT_EQ(answers.calls()[0].text, Dialog::kOverwriteQuestion);
  // The path was cleared before the call, so this name can only come from the choice that was just
  // turned down.
  EXPECT_EQ(seam.fileCalls.back().fileName, L"old.tvp2");

  // without the flag nothing is asked
  seam.pushFilePath(existing);
  path.clear();
  ASSERT_TRUE(Dialog::showSaveFileDialog(path, Dialog::kFilterProject));
  // The count includes the two questions from the save above; staying at 2 means this save asked
  // nothing.
  EXPECT_EQ(answers.calls().size(), 2u);
}

TEST(FileDialog, PanelSitsInTheSaveDialogAndRunsItsCommand)
{
  // Records which hooks the dialog calls. initDialog writes to the text widget, so the panel's
  // widgets have to exist by the time it runs.
  struct Panel : Dialog::FileDialogTemplate {
    void initDialog() override { text->setText("information"); }
    void commandDialog(int id) override { commands.push_back(id); }
    void destroyDialog() override { destroyed = true; }
    std::vector<int> commands;
    bool destroyed = false;
  } panel;
  TestSupport::TempDir dir;
  DialogSeam seam;
  bool seen = false;
  seam.pushFile([&](QFileDialog& d) {
    auto* label = d.findChild<QLabel*>();
    // Kept in a variable outside the callback, so the test also fails if the callback never runs.
    seen = panel.panel && panel.panel->isVisible() && panel.okButton && panel.setting->text() == "Setting";
    EXPECT_TRUE(label);
    DialogTest::click(panel.setting);
    d.reject();
  });
  std::wstring path = (dir / "out.avi").wstring();
  EXPECT_FALSE(Dialog::showSaveFileDialog(path, Dialog::kFilterAll, nullptr, &panel));
  EXPECT_TRUE(seen);
  EXPECT_EQ(panel.commands, std::vector<int>{Dialog::FileDialogTemplate::kSettingButton});
  EXPECT_TRUE(panel.destroyed);
}

TEST(FileDialog, AnEmptyPathStartsInTheFolderLastChosen)
{
  TestSupport::TempDir dir;
  std::filesystem::create_directories(dir.path() / "media");
  const std::wstring folder = (dir / "media").wstring();
  DialogSeam seam;
  std::wstring chosen;
  seam.pushFilePath(folder + L"/clip.wav");
  // The last argument is 0, so no replace question can come up and no AnswerSeam is needed.
  ASSERT_TRUE(Dialog::showSaveFileDialog(chosen, Dialog::kFilterWav, nullptr, nullptr, true, 0));
  // A bare file name has no folder part and is treated like an empty path. The cancelled first
  // round must leave the remembered folder as it was for the second.
  for (const wchar_t* start : {L"", L"bare.wav"}) {
    seam.pushFileCancel();
    std::wstring path = start;
    EXPECT_FALSE(Dialog::showOpenFileDialog(path, Dialog::kFilterWav));
    EXPECT_EQ(seam.fileCalls.back().directory, folder) << start;
  }
}
