/*
 * Builds a read-only text table from columns and rows, which must be filled before show; the row
 * texts are moved into the list items, not copied.
 */
#include "Dialog/ListViewDialog.h"

namespace Dialog {

ListViewDialog::ListViewDialog(std::wstring t, std::vector<std::pair<std::wstring, int>> c, int s)
    : DialogTemplate(std::move(t)), columns(std::move(c)), size(s)
{}

bool ListViewDialog::show()
{
  list = &addItem(std::make_unique<DialogItemListView<ListViewItem>>(size, false));
  for (const auto& [title, width] : columns)
    list->addColumn(title, width);
  for (auto& row : rows)
    list->addItem(std::make_unique<ListViewItem>(std::move(row)));
  rows.clear();
  return create(size);
}

} // namespace Dialog
