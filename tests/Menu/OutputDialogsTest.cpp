// The writers' save dialog with its panel, and their settings dialogs.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>

#include "Dialog/AnswerSeam.h"
#include "Dialog/DialogItemListBox.h"
#include "Dialog/DialogSeam.h"
#include "Dialog/FileDialog.h"
#include "DialogTestSupport.h"
#include "Menu/OutputDialogs.h"
#include "Plugin/File/AviFileSave.h"
#include "Plugin/File/JpgFileSave.h"
#include "Plugin/File/PngFileSave.h"
#include "Plugin/File/SequentialFileSave.h"
#include "Plugin/OutputService.h"
#include "TestSupport.h"
#include "Window/PopupMenu.h"

namespace {

// gtest builds a new fixture for each test, so the dialogs are installed before it and removed
// after it. The destructor body runs before the members are destroyed, so the seams are still
// there while the dialogs are removed.
struct Dialogs : ::testing::Test {
  Dialogs() { Menu::installOutputDialogs(); }
  ~Dialogs() override { Menu::removeOutputDialogs(); }
  Dialog::DialogSeam seam;
  Dialog::AnswerSeam answers;
  TestSupport::TempDir dir{"tavrin2-output-dialogs"};
};

// Relies on the object names Qt gives the parts of its own file dialog, so it needs the widget
// version and not a native one. The path goes in before the click, since accepting reads the line
// edit, and the button is found by role, which does not depend on its caption.
void acceptPath(QFileDialog& d, const std::wstring& path)
{
  d.findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdWString(path));
  for (QAbstractButton* b : d.findChild<QDialogButtonBox*>("buttonBox")->buttons())
    if (d.findChild<QDialogButtonBox*>("buttonBox")->buttonRole(b) == QDialogButtonBox::AcceptRole)
      b->click();
}

TEST_F(Dialogs, TheSaveDialogShowsTheWritersPanelAndItsSettings)
{
  Plugin::OutputService::acquire();
  // The cast is right only while the AVI writer is first in the plugin list.
  Plugin::AviFileSave& avi = static_cast<Plugin::AviFileSave&>(*Plugin::OutputService::require().getPlugins()[0]);
  QString before, after, button;
  seam.pushFile([&](QFileDialog& d) {
    QLabel* label = nullptr;
    for (QLabel* l : d.findChildren<QLabel*>())
      if (l->property("dialogId").toInt() == Dialog::FileDialogTemplate::kInformationText)
        label = l;
    QPushButton* setting = nullptr;
    for (QPushButton* b : d.findChildren<QPushButton*>())
      if (b->property("dialogId").toInt() == Dialog::FileDialogTemplate::kSettingButton)
        setting = b;
    ASSERT_TRUE(label && setting);
    before = label->text();
    button = setting->text();
    // Queued before the click because the setting button opens its dialog from within the click,
    // nested in the file dialog that is still open.
    seam.push([](Dialog::DialogTemplate& t) {
      static_cast<Dialog::DialogItemListBox&>(*t.items[0]).comboBox()->setCurrentIndex(2); // YUY2
      DialogTest::submit(t);
    });
    DialogTest::click(setting);
    // Read again once the settings dialog has closed: the panel now shows the new video type, and
    // the scene information is gone from the text.
    after = label->text();
    acceptPath(d, (dir / "movie.avi").wstring());
  });
  auto job = avi.createOutputFile();
  ASSERT_TRUE(job);
  EXPECT_EQ(job->path, (dir / "movie.avi").wstring());
  EXPECT_TRUE(job->notify);
  EXPECT_EQ(button, QString::fromStdWString(L"設定"));
  // Information of the (empty) scene, then the settings.
  EXPECT_EQ(before.toStdWString(), L"0x0 / 30fps / 48khz / 00:00.03 / Video: RGB24bit / Audio: PCM16bit");
  EXPECT_EQ(after.toStdWString(), L"Video: YUY2 / Audio: PCM16bit");
  EXPECT_EQ(avi.VideoType, L"YUY2");
  ASSERT_EQ(seam.fileCalls.size(), 1u);
  EXPECT_EQ(seam.fileCalls[0].title, L"AVIファイル出力");
  EXPECT_EQ(seam.fileCalls[0].defaultSuffix, L"avi");
  // Dropped before release(), so this job is gone when the service is given up.
  job.reset();
  Plugin::OutputService::release();
}

TEST_F(Dialogs, SettingsDialogsOfTheStillAndSequenceWriters)
{
  Plugin::JpgFileSave jpeg;
  seam.push([](Dialog::DialogTemplate& t) {
    DialogTest::type(*t.items[0], L"55");
    DialogTest::submit(t);
  });
  jpeg.showSetting();
  EXPECT_EQ(jpeg.quality, 55);
  // Counted before the sequence writer opens its own dialog, which would add another call.
  ASSERT_EQ(seam.calls.size(), 1u);
  EXPECT_EQ(seam.calls[0].title, L"JPEGファイル出力");

  Plugin::SequentialFileSave sequence;
  seam.push([](Dialog::DialogTemplate& t) {
    static_cast<Dialog::DialogItemListBox&>(*t.items[0]).comboBox()->setCurrentIndex(0); // なし
    DialogTest::type(*t.items[1], L"70");
    DialogTest::submit(t);
  });
  sequence.showSetting();
  EXPECT_EQ(sequence.transparent, 0);
  EXPECT_EQ(sequence.quality, 70);
  EXPECT_EQ(sequence.getSettingText(), L"PNG透明色なし / JPEG品質:70");

  Plugin::PngFileSave png;
  std::vector<std::wstring> offered;
  Window::PopupMenu::chooser = [&](QMenu& menu) {
    for (QAction* a : menu.actions()) {
      offered.push_back(a->text().toStdWString());
      // offered already holds this entry, so its size is 1 only for the first one, which alone may
      // be checked.
      EXPECT_EQ(a->isChecked(), offered.size() == 1); // transparent now
    }
    // Index 1 is the entry without transparency; choosing it has to set transparent to 0.
    return menu.actions().at(1)->data().toInt();
  };
  png.showSetting();
  Window::PopupMenu::chooser = nullptr;
  EXPECT_EQ(offered, (std::vector<std::wstring>{L"PNGファイル(透過付き)", L"PNGファイル(透過無し)"}));
  EXPECT_EQ(png.transparent, 0);
}

} // namespace
