/*
 * Shows a number in a QLineEdit and, on submit, hands the text with the bounds to a parse function
 * whose result accepts or refuses the row.
 */
#include "Dialog/DialogItemNumber.h"

#include <QRegularExpressionValidator>

#include "Dialog/DialogCheck.h"
#include "Dialog/DialogTemplate.h"
#include "System/Text.h"

namespace Dialog {

namespace {

// Connects before the caller sets the text, so the initial number already sends kEditUpdate, at a
// time when control is not yet assigned.
QLineEdit* createNumberEdit(DialogItem& item, QWidget* parent, int x, int y, int w, int h)
{
  auto* e = DialogItem::createControl<QLineEdit>(parent, L"", 0, x, y, w, h);
  if (DialogTemplate* d = item.dialog)
    QObject::connect(e, &QLineEdit::textChanged, e, [d, e] { d->command(0, kEditUpdate, e); });
  return e;
}

} // namespace

DialogItemNumber::DialogItemNumber(std::wstring l, double v, double mn, double mx)
    : DialogItem(std::move(l)), value(v), minimum(mn), maximum(mx)
{}

void DialogItemNumber::create(QWidget* parent, int x, int y, int w, int h)
{
  QLineEdit* e = createNumberEdit(*this, parent, x, y, w, h);
  e->setText(QString::fromStdWString(System::toNumberText(value)));
  control = e;
  hookControl();
}

bool DialogItemNumber::submit() { return parseNumberText(edit(), value, minimum, maximum); }

DialogItemInteger::DialogItemInteger(std::wstring l, int v, int mn, int mx)
    : DialogItem(std::move(l)), value(v), minimum(mn), maximum(mx)
{}

void DialogItemInteger::create(QWidget* parent, int x, int y, int w, int h)
{
  QLineEdit* e = createNumberEdit(*this, parent, x, y, w, h);
  // The validator only keeps out other characters: with a maximum of 10, "99" can still be typed
  // and the bounds are left to submit(). The edit owns the validator as its parent.
  if (minimum >= 0 && maximum >= 0)
    e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e));
  e->setAttribute(Qt::WA_InputMethodEnabled, false);
  e->setText(QString::number(value));
  control = e;
  hookControl();
}

bool DialogItemInteger::submit() { return parseIntegerText(edit(), value, minimum, maximum); }

void DialogItemInteger::update()
{
  // Before create() there is no edit, and value is shown later.
  if (edit())
    edit()->setText(QString::number(value));
}

} // namespace Dialog
