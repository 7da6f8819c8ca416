/*
 * Builds the line edit of a text row and turns its content into the row's value on submit. The
 * value member seeds the field and is replaced as soon as the base submit accepts the text. The
 * derived rows run that base submit first and then check the stored value, so when they refuse,
 * value already holds the refused text.
 */
#include "Dialog/DialogItemText.h"

#include "Dialog/DialogCheck.h"
#include "Dialog/DialogTemplate.h"

namespace Dialog {

DialogItemText::DialogItemText(std::wstring l, std::wstring v, bool r)
    : DialogItem(std::move(l)), value(std::move(v)), required(r)
{}

void DialogItemText::createEdit(QWidget* parent, int x, int y, int w, int h)
{
  auto* e = createControl<QLineEdit>(parent, L"", 0, x, y, w, h);
  e->setText(QString::fromStdWString(value));
  control = e;
  // The text is set before this connection, so the initial value sends no kEditUpdate, while a
  // later change made through update() does.
  if (dialog)
    QObject::connect(e, &QLineEdit::textChanged, e, [d = dialog, e] { d->command(0, kEditUpdate, e); });
  hookControl();
}

void DialogItemText::create(QWidget* parent, int x, int y, int w, int h) { createEdit(parent, x, y, w, h); }

bool DialogItemText::submit()
{
  // Without a line edit the stored value is checked and kept.
  const std::wstring text = edit() ? edit()->text().toStdWString() : value;
  if (text.empty() && required) {
    showTip(control, kRequired);
    return false;
  }
  value = text;
  return true;
}

void DialogItemText::update()
{
  if (edit())
    edit()->setText(QString::fromStdWString(value));
}

DialogItemNameText::DialogItemNameText(std::wstring l, std::wstring v)
    : DialogItemText(std::move(l), std::move(v), true)
{}

// The base refuses an empty name first, so checkNameText sees only non-empty text.
bool DialogItemNameText::submit() { return DialogItemText::submit() && checkNameText(control, value); }

DialogItemMoveFrameText::DialogItemMoveFrameText(std::wstring l, std::wstring v)
    : DialogItemText(std::move(l), std::move(v), true)
{}

bool DialogItemMoveFrameText::submit()
{
  if (!DialogItemText::submit())
    return false;
  if (!isMoveFrameText(value)) {
    showTip(control, kInvalidValue);
    return false;
  }
  return true;
}

DialogItemFile::DialogItemFile(std::wstring l, std::wstring v, std::wstring caption, int id)
    : DialogItemText(std::move(l), std::move(v), false), buttonCaption(std::move(caption)), buttonId(id)
{}

void DialogItemFile::measure(const QFontMetrics& metrics)
{
  // create splits the row by this width, so measure has to run before it.
  buttonWidth = metrics.horizontalAdvance(QString::fromStdWString(translateDialog(buttonCaption))) + 32;
}

void DialogItemFile::create(QWidget* parent, int x, int y, int w, int h)
{
  // With w 300 and a button of 92, the edit gets 208 and the button starts at x + 208.
  const int editWidth = std::max(0, w - buttonWidth);
  createEdit(parent, x, y, editWidth, h);
  button = createControl<QPushButton>(parent, buttonCaption, buttonId, x + editWidth, y, buttonWidth, h);
  button->setAutoDefault(false);
  if (dialog)
    QObject::connect(button, &QPushButton::clicked, button, [d = dialog, id = buttonId] { d->command(id); });
}

} // namespace Dialog
