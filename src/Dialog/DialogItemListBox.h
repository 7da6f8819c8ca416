#pragma once
// A drop-down list row: an index into choices that are translated through the "Dialog" table.
#include <QComboBox>
#include <vector>

#include "Dialog/DialogItem.h"

namespace Dialog {

class DialogItemListBox : public DialogItem {
public:
  DialogItemListBox(std::wstring label, int index);

  void create(QWidget* parent, int x, int y, int width, int height) override;
  // Always accepts; the selection, when there is one, becomes the value.
  bool submit() override;

  DialogItemListBox& addItem(const std::wstring& text);
  // Selects the first choice equal to the text; no such choice leaves the index.
  DialogItemListBox& selectText(const std::wstring& text);

  QComboBox* comboBox() const { return qobject_cast<QComboBox*>(control); }

  int index;
  std::vector<std::wstring> choices;
};

} // namespace Dialog
