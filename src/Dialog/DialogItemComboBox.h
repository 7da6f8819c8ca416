#pragma once
// Editable drop-down rows: a text with a list of choices (not translated), optionally refilled
// from a provider each time the row shows its value; a name (refused characters checked) and a
// label folder path ("group\sub", no backslash at either end nor two in a row).
#include <QComboBox>
#include <functional>
#include <vector>

#include "Dialog/DialogItem.h"

namespace Dialog {

class DialogItemComboBox : public DialogItem {
public:
  DialogItemComboBox(std::wstring label, std::wstring value);

  void create(QWidget* parent, int x, int y, int width, int height) override;
  // Takes the text; never refuses.
  bool submit() override;
  // With a provider the choices are filled anew from it; then the text is set.
  void update() override;

  QComboBox* comboBox() const { return qobject_cast<QComboBox*>(control); }

  std::wstring value;
  std::vector<std::wstring> choices;
  std::function<void(std::vector<std::wstring>&)> provider;

private:
  void fillChoices();
};

class DialogItemNameComboBox : public DialogItemComboBox {
public:
  using DialogItemComboBox::DialogItemComboBox;
  bool submit() override;
};

class DialogItemNameFolderComboBox : public DialogItemComboBox {
public:
  using DialogItemComboBox::DialogItemComboBox;
  bool submit() override;
};

} // namespace Dialog
