/*
 * Plays user input into the input dialogs: a callback queued on DialogSeam types into the rows and
 * presses keys while the dialog is open. The test then checks what reached the caller's variables,
 * the refusals the seam recorded and the dialog's title. The settings are held before a dialog is
 * built, and the callback has to be queued before the dialog is shown.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Dialog/DialogItemNumber.h"
#include "Dialog/DialogSeam.h"
#include "Dialog/InputDialogs.h"
#include "DialogTestSupport.h"
#include "System/FileName.h"
#include "System/Text.h"
#include "TestSupport.h"
#include "Translate/TranslateService.h"

using Dialog::DialogSeam;
using Dialog::DialogTemplate;

namespace {
// The name row and the label row of a two-row name dialog.
QWidget* field(DialogTemplate& d, size_t row) { return d.items[row]->control; }
} // namespace

TEST(InputDialog, NameAndLabelAreCheckedAndWrittenBackOnlyOnOk)
{
  DialogTest::HeldSettings settings;
  DialogSeam seam;
  std::wstring name = L"old", label = L"group";
  {
    Dialog::InputNameLabelDialog d(L"palette");
    seam.push([](DialogTemplate& t) {
      // An empty name is refused: OK leaves the dialog open and the seam records one refusal. The
      // second try, with two blanks as the name and an empty label, goes through.
      DialogTest::type(field(t, 0), L"");
      DialogTest::pressOk(t); // required: stays open
      EXPECT_TRUE(t.window()->isVisible());
      DialogTest::type(field(t, 0), L"  ");
      DialogTest::type(field(t, 1), L"");
      DialogTest::pressOk(t);
    });
    ASSERT_TRUE(d.show(name, label, {L"a", L"b"}));
  }
  EXPECT_EQ(name, L"  "); // blanks are not refused
  EXPECT_EQ(label, L"");
  ASSERT_EQ(seam.refusals.size(), 1u);
  EXPECT_EQ(seam.refusals[0].text, L"\u5FC5\u9808\u9805\u76EE\u3067\u3059");

  {
    Dialog::InputNameLabelFolderDialog d(L"preset");
    // Escape drops what was typed, so name and label keep the values the first dialog wrote.
    seam.push([](DialogTemplate& t) {
      DialogTest::type(field(t, 0), L"new");
      DialogTest::type(field(t, 1), L"x\\y");
      DialogTest::pressEscape(t);
    });
    EXPECT_FALSE(d.show(L"\u30D7\u30EA\u30BB\u30C3\u30C8\u540D", name, label, {}));
  }
  EXPECT_EQ(name, L"  ");
  EXPECT_EQ(label, L"");
}

TEST(InputDialog, OneRowDialogHasNoOkAndEnterSubmits)
{
  DialogTest::HeldSettings settings;
  DialogSeam seam;
  Dialog::InputIntegerDialog d(L"angle");
  auto& row = d.addInteger(L"a", 10, 0, 360);
  bool hadOk = true;
  seam.push([&](DialogTemplate& t) {
    // hadOk starts as true, so a callback that never runs would fail the check below.
    hadOk = t.okButton() != nullptr;
    DialogTest::type(row, L"90");
    DialogTest::pressEnter(t);
  });
  // Enter closes the dialog as accepted and commits the typed text: the row's value goes from 10
  // to 90.
  ASSERT_TRUE(d.create());
  EXPECT_FALSE(hadOk);
  EXPECT_FALSE(d.centered);
  EXPECT_EQ(row.value, 90);
}

TEST(InputDialog, AliasTitleIsTranslatedInItsFirstPart)
{
  DialogTest::HeldSettings settings;
  EXPECT_EQ(Dialog::AliasDialog(L"obj").title, L"\u30A8\u30A4\u30EA\u30A2\u30B9\u3092\u4F5C\u6210 - obj");
  namespace fs = std::filesystem;
  const fs::path folder(System::wideToUtf8(System::FileName::getVariable(L"%Language%")));
  fs::create_directories(folder);
  // The key is the UTF-8 form of the Japanese title part checked above, without " - obj". Only
  // that part is looked up; the name behind it is passed through unchanged.
  TestSupport::writeFile(folder / "T.tvl2",
                         "[Dialog]\n\xE3\x82\xA8\xE3\x82\xA4\xE3\x83\xAA\xE3\x82\xA2\xE3\x82\xB9\xE3\x82\x92\xE4\xBD"
                         "\x9C\xE6\x88\x90=Create alias\n");
  // A process-wide hook, so it is set back to null at the end of the test.
  Translate::TranslateService::setJapaneseUserQuery([] { return false; });
  {
    Translate::TranslateService t;
    t.Language = L"T";
    t.loadLanguage();
    EXPECT_EQ(Dialog::AliasDialog(L"obj").title, L"Create alias - obj");
    // Loads once more with no language chosen, so that T does not stay selected for later tests.
    t.Language.clear();
    t.loadLanguage();
  }
  Translate::TranslateService::setJapaneseUserQuery(nullptr);
  fs::remove(folder / "T.tvl2");
}
