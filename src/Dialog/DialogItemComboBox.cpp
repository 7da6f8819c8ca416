/*
 * Shows a text with suggestions in an editable QComboBox and copies what was typed back into value
 * on submit. The name and folder variants add a check after the copy, so value already holds the
 * text when that check refuses it.
 */
#include "Dialog/DialogItemComboBox.h"

#include <QLineEdit>

#include "Dialog/DialogCheck.h"
#include "Dialog/DialogTemplate.h"

namespace Dialog {

DialogItemComboBox::DialogItemComboBox(std::wstring l, std::wstring v) : DialogItem(std::move(l)), value(std::move(v))
{}

void DialogItemComboBox::fillChoices()
{
  QComboBox* box = comboBox();
  if (!box)
    return;
  box->clear();
  for (const std::wstring& c : choices)
    box->addItem(QString::fromStdWString(c));
}

void DialogItemComboBox::create(QWidget* parent, int x, int y, int w, int h)
{
  auto* box = createControl<QComboBox>(parent, L"", 0, x, y, w, h);
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);
  box->setFont(dialogFont());
  control = box;
  // The provider runs before the first fill, so the list is current when the row appears.
  if (provider) {
    choices.clear();
    provider(choices);
  }
  fillChoices();
  // This has to follow the fill, because adding to an empty box selects the first choice and puts
  // it in the edit line. Connecting afterwards keeps this first text from sending kEditUpdate.
  box->setEditText(QString::fromStdWString(value));
  if (dialog)
    QObject::connect(box, &QComboBox::editTextChanged, box, [d = dialog, box] { d->command(0, kEditUpdate, box); });
  hookControl();
}

bool DialogItemComboBox::submit()
{
  if (comboBox())
    value = comboBox()->currentText().toStdWString();
  return true;
}

void DialogItemComboBox::update()
{
  QComboBox* box = comboBox();
  if (!box)
    return;
  if (provider) {
    choices.clear();
    provider(choices);
    fillChoices();
  }
  box->setEditText(QString::fromStdWString(value));
}

bool DialogItemNameComboBox::submit() { return DialogItemComboBox::submit() && checkNameText(control, value); }

bool DialogItemNameFolderComboBox::submit() { return DialogItemComboBox::submit() && checkFolderText(control, value); }

} // namespace Dialog
