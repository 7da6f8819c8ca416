/*
 * Shows translated choices in a fixed drop-down, while index and selectText work on the
 * untranslated list.
 */
#include "Dialog/DialogItemListBox.h"

#include <algorithm>

namespace Dialog {

DialogItemListBox::DialogItemListBox(std::wstring l, int i) : DialogItem(std::move(l)), index(i) {}

void DialogItemListBox::create(QWidget* parent, int x, int y, int w, int h)
{
  auto* box = createControl<QComboBox>(parent, L"", 0, x, y, w, h);
  for (const std::wstring& c : choices)
    box->addItem(QString::fromStdWString(translateDialog(c)));
  // An index outside the choices, such as 3 with three entries, shows no selection.
  box->setCurrentIndex(index >= 0 && index < int(choices.size()) ? index : -1);
  control = box;
  hookControl();
}

bool DialogItemListBox::submit()
{
  // Without a selection the old index stays, even one that is out of range.
  if (comboBox() && comboBox()->currentIndex() >= 0)
    index = comboBox()->currentIndex();
  return true;
}

DialogItemListBox& DialogItemListBox::addItem(const std::wstring& text)
{
  choices.push_back(text);
  return *this;
}

DialogItemListBox& DialogItemListBox::selectText(const std::wstring& text)
{
  // Compares with the untranslated choices, so pass the key, not the shown caption.
  auto it = std::find(choices.begin(), choices.end(), text);
  if (it != choices.end())
    index = int(it - choices.begin());
  return *this;
}

} // namespace Dialog
