#pragma once
// Driving the real widgets of a dialog handed over by the dialog seam: typing into a row's field
// and pressing Enter, Escape or a button as the user would.
#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>
#include <string>

#include "Dialog/DialogTemplate.h"
#include "Setting/SettingService.h"
#include "Window/DialogPresenter.h"

namespace DialogTest {

// Dialogs get what the window layer gives them (tool tips, translation, popups, frame rates), as
// in the program, also without a window service.
inline const bool kHostInstalled = (Window::installDialogPresenter(), true);

// Clears the field and types the text key by key.
inline void type(QWidget* field, const std::wstring& text)
{
  QWidget* target = field;
  if (auto* box = qobject_cast<QComboBox*>(field))
    target = box->lineEdit();
  if (auto* edit = qobject_cast<QLineEdit*>(target)) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
  }
  QTest::keyClicks(target, QString::fromStdWString(text));
}

// The row's field of a dialog row (its main control).
inline void type(Dialog::DialogItem& row, const std::wstring& text) { type(row.control, text); }

inline void pressEnter(Dialog::DialogTemplate& d)
{
  QWidget* w = d.window()->focusWidget() ? d.window()->focusWidget() : d.window();
  QTest::keyClick(w, Qt::Key_Return);
}
inline void pressEscape(Dialog::DialogTemplate& d) { QTest::keyClick(d.window(), Qt::Key_Escape); }
inline void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
inline void pressOk(Dialog::DialogTemplate& d)
{
  if (d.okButton())
    click(d.okButton());
}
// OK when the dialog has one, else Enter (a dialog without OK submits on Enter).
inline void submit(Dialog::DialogTemplate& d)
{
  if (d.okButton())
    pressOk(d);
  else
    pressEnter(d);
}
// The visible push button with this caption, or null.
inline QPushButton* button(Dialog::DialogTemplate& d, const QString& caption)
{
  for (QPushButton* b : d.window()->findChildren<QPushButton*>())
    if (b->text() == caption)
      return b;
  return nullptr;
}

// The settings service, held while a test runs: the dialogs read and write its values.
struct HeldSettings {
  HeldSettings() { Setting::SettingService::acquire(); }
  ~HeldSettings() { Setting::SettingService::release(); }
  HeldSettings(const HeldSettings&) = delete;
  HeldSettings& operator=(const HeldSettings&) = delete;
};

} // namespace DialogTest
