/*
 * Checks the settings dialogs by scripted input: what they preselect, what they refuse, and which
 * values reach the caller's struct on OK or Escape. Each script is queued on a DialogSeam, runs
 * while the dialog is shown, and finds its rows by their index in items, so the order of the rows
 * matters to these tests. Further seams answer the file chooser and the question boxes from
 * queues, which also have to be filled before the dialog is shown.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Dialog/AnswerSeam.h"
#include "Dialog/DialogItemListBox.h"
#include "Dialog/DialogItemNumber.h"
#include "Dialog/DialogItemText.h"
#include "Dialog/DialogSeam.h"
#include "Dialog/FrameLengthDialog.h"
#include "Dialog/SettingDialogs.h"
#include "DialogTestSupport.h"
#include "System/Logger.h"

using Dialog::DialogSeam;
using Dialog::DialogTemplate;

namespace {
// Casts by reference, so a row of another type throws std::bad_cast and fails the test at once; a
// change in the order of the rows cannot pass unnoticed as a null pointer.
template <class T>
T& row(DialogTemplate& d, size_t i)
{
  return dynamic_cast<T&>(*d.items[i]);
}
} // namespace

TEST(SettingDialog, GeneralSettingsAreWrittenBackOnlyOnOk)
{
  DialogTest::HeldSettings settings;
  DialogSeam seam;
  // Shared by both dialogs below: the second one starts from what the first wrote, so "15f" must
  // outlive the cancelled edit.
  Dialog::GeneralSettingDialog::Values v;
  {
    Dialog::GeneralSettingDialog d(L"general");
    seam.push([](DialogTemplate& t) {
      row<Dialog::DialogItemListBox>(t, 0).comboBox()->setCurrentIndex(1);
      DialogTest::type(*t.items[3], L"15f");
      DialogTest::type(*t.items[4], L"0.5");
      DialogTest::pressOk(t);
    });
    ASSERT_TRUE(d.show(v));
    EXPECT_EQ(d.items.size(), 8u); // three lists, four moves, the note
  }
  EXPECT_EQ(v.moveFrameSelectRangeMode, 1);
  EXPECT_EQ(v.customMoveFrame[0], L"15f");
  EXPECT_EQ(v.customMoveFrame[1], L"0.5");
  {
    Dialog::GeneralSettingDialog d(L"general");
    seam.push([](DialogTemplate& t) {
      DialogTest::type(*t.items[3], L"1");
      DialogTest::pressEscape(t);
    });
    EXPECT_FALSE(d.show(v));
  }
  EXPECT_EQ(v.customMoveFrame[0], L"15f");
}

// The levels chosen are applied while other threads go on logging, which read them as they write.
TEST(SettingDialog, LogSettingsApplyWhileAnotherThreadLogs)
{
  DialogTest::HeldSettings settings;
  DialogSeam seam;
  System::Logger& logger = System::Logger::acquire();
  std::atomic<bool> logging{false}, stop{false};
  std::thread writer([&] {
    while (!stop) {
      System::Log::verbose("test", "a line");
      logging = true;
    }
  });
  // Waits until the writer has logged at least one line, so that the levels are changed while
  // logging is really under way.
  while (!logging)
    std::this_thread::yield();
  seam.push([](DialogTemplate& t) {
    row<Dialog::DialogItemListBox>(t, 1).comboBox()->setCurrentIndex(2);
    DialogTest::pressOk(t);
  });
  Dialog::LogSettingDialog::editLogger();
  stop = true;
  // The writer must have ended before the level is read here and the logger is released, since it
  // logs until it sees stop.
  writer.join();
  EXPECT_EQ(logger.FileLogLevel, 2);
  System::Logger::release();
}

TEST(SettingDialog, CacheSizeRangeNamesTheInstalledMemory)
{
  DialogTest::HeldSettings settings;
  DialogSeam seam;
  Dialog::CacheSizeDialog d(L"cache");
  Dialog::CacheSizeDialog::Values v{500, 100, 100, 100, 1024, 20, 1000};
  seam.push([](DialogTemplate& t) {
    // 99 is one below the lower limit of 100. The OK is refused and the dialog stays open, so the
    // script needs Escape to end it.
    DialogTest::type(*t.items[0], L"99");
    DialogTest::pressOk(t);
    DialogTest::pressEscape(t);
  });
  // The 8192 passed here comes back as the upper limit in the message.
  EXPECT_FALSE(d.show(v, 8192));
  ASSERT_EQ(seam.refusals.size(), 1u);
  EXPECT_EQ(seam.refusals[0].text, L"値が不正です (100 - 8192)");
  EXPECT_EQ(v.imageCacheSize, 500);
}

TEST(SettingDialog, LanguageDefaultIsStoredEmpty)
{
  DialogTest::HeldSettings settings;
  DialogSeam seam;
  const std::vector<std::wstring> languages = {L"Default", L"English", L"German"};
  std::wstring language = L"German";
  // -1 is no row the script could find selected in this list, so a script that never ran fails the
  // check below.
  int preselected = -1;
  Dialog::LanguageDialog d(L"language");
  seam.push([&](DialogTemplate& t) {
    preselected = row<Dialog::DialogItemListBox>(t, 0).comboBox()->currentIndex();
    EXPECT_TRUE(t.okButton()); // one row, yet an OK button
    row<Dialog::DialogItemListBox>(t, 0).comboBox()->setCurrentIndex(0);
    DialogTest::pressOk(t);
  });
  ASSERT_TRUE(d.show(language, languages));
  EXPECT_EQ(preselected, 2);
  EXPECT_EQ(language, L"");
}

TEST(SettingDialog, OutputSettingsFileButtonAndColourSpace)
{
  DialogTest::HeldSettings settings;
  DialogSeam seam;
  Dialog::OutputFileSettingDialog d(L"output");
  Dialog::OutputFileSettingDialog::Values v{L"", L"BT.709", 0};
  int preselected = -1;
  seam.push([&](DialogTemplate& t) {
    auto& space = row<Dialog::DialogItemListBox>(t, 2);
    preselected = space.comboBox()->currentIndex();
    // The click takes the path queued by pushFilePath() below. That call comes later in the text
    // but still before show(), when this script runs.
    DialogTest::click(row<Dialog::DialogItemFile>(t, 0).button);
    EXPECT_EQ(row<Dialog::DialogItemFile>(t, 0).edit()->text(), QString("/tmp/done.wav"));
    space.comboBox()->setCurrentIndex(0);
    DialogTest::pressOk(t);
  });
  seam.pushFilePath(L"/tmp/done.wav");
  ASSERT_TRUE(d.show(v, {L"BT.601", L"BT.709"}));
  // BT.709 is at index 1 of the list passed in but at index 2 of the row, because the row puts the
  // automatic entry first.
  EXPECT_EQ(preselected, 2);
  EXPECT_EQ(v.completeSoundFile, L"/tmp/done.wav");
  EXPECT_EQ(v.yuvColorSpace, L""); // automatic
  ASSERT_EQ(seam.fileCalls.size(), 1u);
  EXPECT_EQ(seam.fileCalls[0].selectedFilter, L"WavFile (*.wav)");
}

TEST(SettingDialog, FrameLengthFieldsFollowEachOther)
{
  DialogTest::HeldSettings settings;
  DialogSeam seam;
  Dialog::FrameLengthDialog d(L"length", 30, 1);
  d.addLengthRows(1, 0, 1e300, 30, 0, 2000000000);
  std::vector<std::pair<QString, QString>> seen;
  seam.push([&](DialogTemplate& t) {
    QLineEdit* seconds = d.secondsRow->edit();
    QLineEdit* frames = d.framesRow->edit();
    auto note = [&] { seen.emplace_back(seconds->text(), frames->text()); };
    DialogTest::type(seconds, L"2");
    note();
    // Writing 60 frames back as seconds would turn "2." into "2", and nobody could type 2.5.
    DialogTest::type(seconds, L"2.");
    note(); // the field being typed in is never rewritten
    DialogTest::type(frames, L"45");
    note();
    // Text that is no number empties the other field, so no stale count stays beside it.
    DialogTest::type(seconds, L"x");
    note();
    // A valid number, but at 30 frames a second far beyond the 2000000000 given for frames, so
    // that field is left empty.
    DialogTest::type(seconds, L"1e200");
    note();
    DialogTest::pressOk(t);
    // The dialog is still open after the first OK, which met an empty frames field. The values
    // checked below come from this entry: 2.5 * 30 = 75.
    DialogTest::type(seconds, L"2.5");
    DialogTest::pressOk(t);
  });
  ASSERT_TRUE(d.create());
  const std::vector<std::pair<QString, QString>> expected = {
      {"2", "60"}, {"2.", "60"}, {"1.5", "45"}, {"x", ""}, {"1e200", ""}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(d.framesRow->value, 75);
  EXPECT_DOUBLE_EQ(d.secondsRow->value, 2.5);

  // At 29.97 the frames written back would give 1.001 seconds: the typed "1" must stay.
  Dialog::FrameLengthDialog ntsc(L"length", 30000, 1001);
  // One second is 30000/1001 = 29.97 frames, rounded to 30, and 30 * 1001 / 30000 gives 1.001.
  ntsc.addLengthRows(0, 0, 1e300, 0, 0, 2000000000);
  QString secondsAfter, framesAfter;
  seam.push([&](DialogTemplate& t) {
    DialogTest::type(ntsc.secondsRow->edit(), L"1");
    secondsAfter = ntsc.secondsRow->edit()->text();
    framesAfter = ntsc.framesRow->edit()->text();
    DialogTest::pressEscape(t);
  });
  ntsc.create();
  EXPECT_EQ(secondsAfter, QString("1"));
  EXPECT_EQ(framesAfter, QString("30"));
}

TEST(SettingDialog, LoweringTheBackupMaximumAsksFirst)
{
  DialogTest::HeldSettings settings;
  DialogSeam seam;
  Dialog::AnswerSeam answers;
  Dialog::BackupDialog::Values v; // 20 backups at most
  // Answers are used in the order pushed: Cancel brings the dialog back, which then runs the
  // second script, and Ok lets the lower maximum through.
  answers.push(Dialog::AnswerSeam::Cancel);
  answers.push(Dialog::AnswerSeam::Ok);
  std::wstring shownAgain;
  seam.push([](DialogTemplate& t) {
    DialogTest::type(*t.items[3], L"3");
    DialogTest::pressOk(t);
  });
  seam.push([&](DialogTemplate& t) { // back after Cancel, as typed
    shownAgain = t.items[3]->control->property("text").toString().toStdWString();
    DialogTest::pressOk(t);
  });
  Dialog::BackupDialog d(L"backup");
  // 12 backups are held and 3 is below that, so the question is asked on each OK.
  ASSERT_TRUE(d.show(v, 12));
  EXPECT_EQ(shownAgain, L"3");
  EXPECT_EQ(answers.calls().size(), 2u);
  EXPECT_EQ(answers.calls()[0].text, Dialog::kLowerBackupQuestion);
  EXPECT_EQ(v.autoBackupFileMax, 3);

  // raising it, or lowering it to no fewer than the backups held, asks nothing
  Dialog::BackupDialog d2(L"backup");
  seam.push([](DialogTemplate& t) {
    DialogTest::type(*t.items[3], L"2");
    DialogTest::pressOk(t);
  });
  // Down from 3 to 2 with 2 backups held: none would be lost, so the count of calls stays at 2.
  ASSERT_TRUE(d2.show(v, 2));
  EXPECT_EQ(answers.calls().size(), 2u);
  EXPECT_EQ(v.autoBackupFileMax, 2);
}
