// The toolkit's standard buttons and file dialogs speak the interface's language.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QMessageBox>

#include "Dialog/AnswerSeam.h"
#include "StartupFixture.h"

namespace {

class ToolkitTranslationTest : public StartupFixture {};

TEST_F(ToolkitTranslationTest, StandardButtonsAndFileDialogsAreJapaneseWithTheBuiltInTexts)
{
  // Without the installed catalogue the texts would stay English and the checks below would fail
  // for a reason outside the program.
  if (!QDir(QLibraryInfo::path(QLibraryInfo::TranslationsPath)).exists(QStringLiteral("qtbase_ja.qm")))
    GTEST_SKIP() << "Qt's translations are not installed (tools/install-deps.sh installs them)";
  QString yes, cancel, lookIn;
  // Replaces the empty loop set by the fixture. The texts must be read in here, while the
  // application runs, since the last check expects the translation to be gone after run() returns.
  Startup::Application::setMessageLoop([&] {
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    yes = box.button(QMessageBox::Yes)->text();
    cancel = box.button(QMessageBox::Cancel)->text();
    lookIn = QCoreApplication::translate("QFileDialog", "Look in:");
  });
  Dialog::AnswerSeam seam;
  Startup::Application app({L"tavrin2"});
  ASSERT_EQ(app.run(), 0);
  EXPECT_EQ(cancel, QStringLiteral("キャンセル"));
  // The mnemonic mark goes first: an untranslated "&Yes" would otherwise differ from "Yes" and
  // pass.
  EXPECT_NE(yes.remove('&'), QStringLiteral("Yes"));
  EXPECT_NE(lookIn, QStringLiteral("Look in:"));
  // Gone with the program.
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
}

} // namespace
