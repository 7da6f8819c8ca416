/*
 * Checks the message boxes in two ways. While an AnswerSeam is alive no real box opens: each call
 * takes the next queued answer, or the default button's answer if none is queued, and is recorded.
 * Without a seam a real box opens and blocks its caller, so a timer has to be armed beforehand to
 * act on it. The translator, the report poster, the modal scope, the owner query and the closed
 * state are global, so a test that changes one sets it back before it ends.
 */
#include <gtest/gtest.h>

#include "Dialog/AnswerSeam.h"
#include "Dialog/MessageBox.h"
#include "LogCapture.h"

#include <cstring>

using Dialog::AnswerSeam;

TEST(MessageBox, ConfirmAnswersAndDefaultButton)
{
  AnswerSeam seam;
  // Nothing is queued here, so the default button decides: Cancel gives false, and with true as
  // the second argument OK gives true.
  EXPECT_FALSE(Dialog::showConfirm(L"\u4FDD\u5B58\u3057\u307E\u3059\u304B\uFF1F")); // Enter: Cancel
  EXPECT_TRUE(Dialog::showConfirm(L"q", true));                                     // Enter: OK
  seam.push(AnswerSeam::Ok);
  EXPECT_TRUE(Dialog::showConfirm(L"q"));
  // A queued answer wins over the default button, which is OK in this call.
  seam.push(AnswerSeam::Cancel);
  EXPECT_FALSE(Dialog::showConfirm(L"q", true));
  const auto calls = seam.calls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].kind, AnswerSeam::Confirm);
  EXPECT_EQ(calls[0].title, L"Tavrin Sorvel2");
  EXPECT_EQ(calls[0].defaultAnswer, AnswerSeam::Cancel);
  EXPECT_EQ(calls[1].defaultAnswer, AnswerSeam::Ok);
}

TEST(MessageBox, EveryKindIsRecordedWithItsDefaultAndAnswered)
{
  AnswerSeam seam;
  // With an empty queue the default, Cancel, comes back. Together with the three queued answers
  // below and the two plain boxes that makes six recorded calls.
  EXPECT_EQ(Dialog::showYesNoCancel(L"save?"), AnswerSeam::Cancel); // Enter: Cancel
  for (const AnswerSeam::Answer a : {AnswerSeam::Yes, AnswerSeam::No, AnswerSeam::Cancel}) {
    seam.push(a);
    EXPECT_EQ(Dialog::showYesNoCancel(L"save?"), a);
  }
  Dialog::showWarning(L"warn");
  Dialog::showInformation(L"info");
  const auto calls = seam.calls();
  ASSERT_EQ(calls.size(), 6u);
  const struct {
    AnswerSeam::Kind kind;
    std::wstring text;
    // The recorded default is the same for every yes/no/cancel call, whatever answer was queued
    // for it.
    int defaultAnswer;
  } expected[] = {
      {AnswerSeam::YesNoCancel, L"save?", AnswerSeam::Cancel}, {AnswerSeam::YesNoCancel, L"save?", AnswerSeam::Cancel},
      {AnswerSeam::YesNoCancel, L"save?", AnswerSeam::Cancel}, {AnswerSeam::YesNoCancel, L"save?", AnswerSeam::Cancel},
      {AnswerSeam::Warning, L"warn", AnswerSeam::Ok},          {AnswerSeam::Information, L"info", AnswerSeam::Ok}};
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].kind, expected[i].kind) << i;
    EXPECT_EQ(calls[i].text, expected[i].text) << i;
    EXPECT_EQ(calls[i].title, L"Tavrin Sorvel2") << i;
    EXPECT_EQ(calls[i].defaultAnswer, expected[i].defaultAnswer) << i;
  }
}

TEST(MessageBox, ErrorsAreCutLoggedAndShown)
{
  AnswerSeam seam;
  TestSupport::LogCapture log;
  // Longer than the limit: of the 2000 characters 1023 are shown.
  const std::wstring longText(2000, L'x');
  Dialog::showError(L"%ls", longText.c_str());
  Dialog::showError("narrow %d", 5);
  Dialog::showException(std::runtime_error("boom"));
  const auto calls = seam.calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].text.size(), 1023u);
  EXPECT_EQ(calls[1].text, L"narrow 5");
  EXPECT_EQ(calls[1].title, L"Tavrin Sorvel2");
  EXPECT_EQ(calls[2].text,
            L"boom\n\n\u30D7\u30ED\u30B8\u30A7\u30AF\u30C8\u3092\u30D0\u30C3\u30AF\u30A2\u30C3\u30D7"
            L"\u3057\u3066\u30A2\u30D7\u30EA\u30B1\u30FC\u30B7\u30E7\u30F3\u3092\u7D42\u4E86\u3057\u307E\u3059");
  EXPECT_EQ(calls[2].title, L"Tavrin Sorvel2 [2.0beta23] : Application Exception");
  const auto errors = log.at("ERROR");
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0].place, "Dialog::showError");
  // The prefix counts towards the limit: it takes 19 characters, so 1004 of the x's remain in the
  // log line.
  EXPECT_EQ(errors[0].text,
            ("show error dialog.\n" + std::string(1023, 'x')).substr(0, 1023)); // the log line is cut too
  EXPECT_EQ(errors[1].text, "show error dialog.\nnarrow 5");
  EXPECT_EQ(errors[2].place, "Dialog::showException");
  EXPECT_EQ(errors[2].text.rfind("show exception dialog.\nboom\n\n", 0), 0u);
}

TEST(MessageBox, InstalledTranslatorAndPoster)
{
  // What the translation and event services install; empty again at the end.
  Dialog::setMessageTranslator([](const std::wstring& t) { return L"T:" + t; });
  std::vector<std::wstring> posted;
  // With no poster installed, posting reports false.
  EXPECT_FALSE(Dialog::postError(L"lost"));
  // Two handlers, one for texts and one for exceptions. Their different results, true and false,
  // show below that the return value is passed on to the caller.
  Dialog::setReportPoster({[&](std::wstring text) {
                             posted.push_back(text);
                             return true;
                           },
                           [&](const std::exception& e) {
                             // Widens the message character by character, which is enough for
                             // plain ASCII.
                             posted.push_back(L"E:" + std::wstring(e.what(), e.what() + std::strlen(e.what())));
                             return false;
                           }});
  {
    AnswerSeam seam;
    Dialog::showConfirm(L"a");
    Dialog::showYesNoCancel(L"b");
    Dialog::showInformation(L"c");
    Dialog::showWarning(L"d");
    Dialog::showError(L"e %d", 1);
    Dialog::showError("f");
    Dialog::showErrorBox("g", "caption");
    std::vector<std::wstring> texts;
    for (const auto& call : seam.calls())
      texts.push_back(call.text);
    // the narrow forms are never translated
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"T:a", L"T:b", L"T:c", L"T:d", L"T:e 1", L"f", L"g"}));
  }
  // The text is formatted before the poster gets it, and it arrives without "T:" although the
  // translator is still installed.
  EXPECT_TRUE(Dialog::postError(L"%ls %d%%", L"x", 5));
  EXPECT_FALSE(Dialog::postException(std::runtime_error("y")));
  EXPECT_EQ(posted, (std::vector<std::wstring>{L"x 5%", L"E:y"}));
  // Both hooks go back to empty; the poster's handlers refer to the local vector, which must not
  // be used after the test.
  Dialog::setMessageTranslator({});
  Dialog::setReportPoster({});
  EXPECT_FALSE(Dialog::postException(std::runtime_error("y")));
}

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>

namespace {
// Presses Enter in the box that is open once the event loop runs, and records its title.
void pressEnterInNextBox(QString* title)
{
  // The timer fires inside the event loop of the box, since the caller is blocked there. The title
  // is written through the pointer, so the string must still exist at that time. If no modal box
  // is open, nothing happens.
  QTimer::singleShot(20, [title] {
    QWidget* box = QApplication::activeModalWidget();
    if (!box) {
      return;
    }
    *title = box->windowTitle();
    // Sent to the box rather than to a button, so it is the dialog that picks its default button.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(box, &press);
  });
}

// Clicks the given button of the box that is open once the event loop runs; records its icon.
void clickInNextBox(QMessageBox::StandardButton which, QMessageBox::Icon* icon)
{
  QTimer::singleShot(20, [which, icon] {
    // The cast gives null for a modal window that is not a message box, and for no window at all.
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) {
      return;
    }
    *icon = box->icon();
    if (QAbstractButton* button = box->button(which)) {
      button->click();
    } else {
      box->done(-1); // the box lacks that button: close it rather than hang
    }
  });
}
} // namespace

TEST(MessageBox, RealBoxEnterPressesTheDefaultButton)
{
  QString title;
  // Armed before the call, because showConfirm returns only after the box has closed.
  pressEnterInNextBox(&title);
  EXPECT_FALSE(Dialog::showConfirm(L"q"));
  EXPECT_EQ(title, QString("Tavrin Sorvel2"));
  pressEnterInNextBox(&title);
  EXPECT_TRUE(Dialog::showConfirm(L"q", true));
  // Cleared so that the title of the box before cannot pass for this one.
  title.clear();
  pressEnterInNextBox(&title);
  EXPECT_EQ(Dialog::showErrorBox("text", "caption"), AnswerSeam::Ok);
  EXPECT_EQ(title, QString("caption"));
}

TEST(MessageBox, RealYesNoCancelBoxGivesTheButtonPressed)
{
  QString title;
  pressEnterInNextBox(&title);
  EXPECT_EQ(Dialog::showYesNoCancel(L"save?"), AnswerSeam::Cancel);
  EXPECT_EQ(title, QString("Tavrin Sorvel2"));
  for (const auto& [button, answer] :
       {std::pair{QMessageBox::Yes, AnswerSeam::Yes}, {QMessageBox::No, AnswerSeam::No}}) {
    // Starts as NoIcon, so a callback that found no box fails the icon check.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    clickInNextBox(button, &icon);
    EXPECT_EQ(Dialog::showYesNoCancel(L"save?"), answer);
    EXPECT_EQ(icon, QMessageBox::Warning);
  }
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  clickInNextBox(QMessageBox::Ok, &icon);
  Dialog::showWarning(L"warn");
  EXPECT_EQ(icon, QMessageBox::Warning);
}

TEST(MessageBox, RealBoxRunsInTheInstalledScopeAndOwner)
{
  // Counts its live instances, to show that the scope exists while the box is open and is gone
  // once the call has returned.
  struct Scope {
    int* alive;
    explicit Scope(int* a) : alive(a) { ++*alive; }
    ~Scope() { --*alive; }
  };
  int alive = 0;
  // -1 tells a callback that never saw a box from one that saw no scope.
  int aliveWhileOpen = -1;
  QWidget owner;
  QWidget* parent = nullptr;
  Dialog::setModalScopeFactory([&] { return std::make_shared<Scope>(&alive); });
  Dialog::setOwnerWindowQuery([&] { return &owner; });
  QTimer::singleShot(20, [&] {
    if (QWidget* box = QApplication::activeModalWidget()) {
      aliveWhileOpen = alive;
      parent = box->parentWidget();
      box->close();
    }
  });
  Dialog::showWarning(L"w");
  // The factory and the query capture locals of this test, so they are removed before those go out
  // of scope.
  Dialog::setModalScopeFactory({});
  Dialog::setOwnerWindowQuery({});
  EXPECT_EQ(aliveWhileOpen, 1);
  EXPECT_EQ(alive, 0);
  EXPECT_EQ(parent, &owner);
}

#include "Dialog/DialogTemplate.h"

// At a session end during the start-up, the box or dialog that waits closes without an answer
// and none after it opens (also under the seam); once opened again, boxes answer.
TEST(MessageBox, ClosedBoxesEndWithoutAnAnswerUntilOpenedAgain)
{
  // Repeats every 10 ms instead of firing once, because it has to catch two windows: the confirm
  // box and later the dialog.
  QTimer poll; // closes the boxes once one waits
  int polls = 0;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* open = QApplication::activeModalWidget();
    if (!open)
      return;
    // Called from the event loop of the waiting box. The closed state stays on after that box has
    // gone, until closeBoxes(false).
    Dialog::closeBoxes(true);
    // Only a fallback: after more than 500 polls, about five seconds, the dialog is ended by hand,
    // and the check on polls below then fails.
    if (auto* left = qobject_cast<QDialog*>(open); left && ++polls > 500)
      left->done(0); // still open: fail rather than wait for ever
  });
  poll.start(10);
  // The default is OK, yet no answer is made up: the call ends with an exception.
  EXPECT_THROW(Dialog::showConfirm(L"q", true), Dialog::BoxesClosed);
  {
    AnswerSeam seam;
    // The queued answer is not used, and the refused call is not recorded either.
    seam.push(AnswerSeam::Ok);
    EXPECT_THROW(Dialog::showConfirm(L"q"), Dialog::BoxesClosed);
    EXPECT_TRUE(seam.calls().empty());
  }
  // Opened again so that the dialog can appear. The poll then closes it too, which shows that
  // dialogs follow the same switch as boxes.
  Dialog::closeBoxes(false);
  Dialog::DialogTemplate dialog(L"d");
  dialog.addStatic(L"waits");
  EXPECT_THROW(dialog.create(), Dialog::BoxesClosed);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  poll.stop();
  EXPECT_LT(polls, 500);
  // The poll closed the boxes a second time. It has been stopped by now, so this reopening lasts
  // and the seam gives the default answer again.
  Dialog::closeBoxes(false);
  AnswerSeam seam;
  EXPECT_FALSE(Dialog::showConfirm(L"q"));
  EXPECT_EQ(seam.calls().size(), 1u);
}
