#pragma once
// A dialog that shows a table of texts (information lists): columns of {title, width}, rows of
// one text per column, and one size that is both the list's height and the dialog's minimum width.
#include <string>
#include <utility>
#include <vector>

#include "Dialog/DialogItemListView.h"
#include "Dialog/DialogTemplate.h"

namespace Dialog {

class ListViewDialog : public DialogTemplate {
public:
  class ListViewItem : public DialogItemListViewBase::Item {
  public:
    explicit ListViewItem(std::vector<std::wstring> t) : texts(std::move(t)) {}
    std::wstring getText(int column) const override
    {
      return column >= 0 && size_t(column) < texts.size() ? texts[size_t(column)] : std::wstring();
    }
    void loadEditor(int, DialogItem&) override {}
    void storeEditor(int, DialogItem&) override {}
    std::vector<std::wstring> texts;
  };

  ListViewDialog(std::wstring title, std::vector<std::pair<std::wstring, int>> columns, int size);

  bool show();

  std::vector<std::pair<std::wstring, int>> columns;
  std::vector<std::vector<std::wstring>> rows; // emptied by show
  int size;
  DialogItemListView<ListViewItem>* list = nullptr;
};

} // namespace Dialog
