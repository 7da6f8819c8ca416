#pragma once
// The dialogs that arrange the entries of a definition menu: the order in which definitions are
// listed, each one's label (menu group path) and whether it is offered at all. One row per
// definition; nothing reaches the definitions until the user confirms, and then every listed
// definition is renumbered from 0 in the order shown.
#include <memory>
#include <string>
#include <vector>

#include "Dialog/DialogItemComboBox.h"
#include "Dialog/DialogItemListView.h"
#include "Dialog/DialogTemplate.h"

namespace Dialog {

template <class T>
class MenuDefineDialog : public DialogTemplate {
public:
  class MenuDefineItem : public DialogItemListViewBase::Item {
  public:
    explicit MenuDefineItem(T* d) : text(d->getMenuText()), label(d->label), shown(d->hide == 0), define(d) {}
    std::wstring getText(int column) const override
    {
      return column == 0 ? text : column == 1 ? label : std::wstring();
    }
    void loadEditor(int column, DialogItem& editor) override
    {
      if (auto* box = dynamic_cast<DialogItemComboBox*>(&editor); box && column == 1)
        box->value = label;
    }
    void storeEditor(int column, DialogItem& editor) override
    {
      if (auto* box = dynamic_cast<DialogItemComboBox*>(&editor); box && column == 1)
        label = box->value;
    }
    void setCheck(bool on) override { shown = on; }
    bool getCheck() const override { return shown; }

    std::wstring text;
    std::wstring label;
    bool shown;
    T* define;
  };
  using List = DialogItemListView<MenuDefineItem>;

  using DialogTemplate::DialogTemplate;

  // True when confirmed, after the definitions took their new order, label and hidden flag.
  bool show();

  // The context menu's actions, on the row under the last right click (none: nothing happens,
  // except for the actions on every row).
  void moveToTop();
  void moveToBottom();
  void moveLabelToTop();
  void moveLabelToBottom();
  void groupByLabel();
  void showAll(bool shown);

  List* list = nullptr;

protected:
  // Appends one row per definition, in the dialog's order.
  virtual void fill() = 0;
  void addDefine(T* define) { list->addItem(std::make_unique<MenuDefineItem>(define)); }

private:
  MenuDefineItem* contextRow() const { return static_cast<MenuDefineItem*>(list->contextItem); }
};

template <class T>
bool MenuDefineDialog<T>::show()
{
  list = &addItem(std::make_unique<List>(640, true));
  list->addColumn(L"項目(表示順)", 400);
  auto editor = std::make_unique<DialogItemNameFolderComboBox>(L"", L"");
  DialogItemNameFolderComboBox* labels = editor.get();
  list->addColumn(L"ラベル", 240, std::move(editor));
  list->checkBoxes = true;
  fill();
  // The drop-down offers each label in use once, in insertion order.
  labels->provider = [this](std::vector<std::wstring>& out) {
    for (MenuDefineItem* row : list->getItemList())
      if (!row->label.empty() && std::find(out.begin(), out.end(), row->label) == out.end())
        out.push_back(row->label);
  };
  ContextMenu& menu = list->contextMenu;
  menu.insertItem(L"先頭に移動", [this] { moveToTop(); });
  menu.insertItem(L"最後に移動", [this] { moveToBottom(); });
  menu.insertSeparator();
  menu.insertItem(L"同じラベルの項目を全て先頭に移動", [this] { moveLabelToTop(); });
  menu.insertItem(L"同じラベルの項目を全て最後に移動", [this] { moveLabelToBottom(); });
  menu.insertSeparator();
  menu.insertItem(L"全ての項目をラベルのグループで纏める", [this] { groupByLabel(); });
  menu.insertSeparator();
  menu.insertItem(L"全ての項目の表示を有効にする", [this] { showAll(true); });
  menu.insertItem(L"全ての項目の表示を無効にする", [this] { showAll(false); });
  if (!create(600))
    return false;
  int order = 0;
  for (MenuDefineItem* row : list->getItemViewList()) {
    row->define->order = order++;
    row->define->label = row->label;
    row->define->hide = row->shown ? 0 : 1;
  }
  return true;
}

template <class T>
void MenuDefineDialog<T>::moveToTop()
{
  if (MenuDefineItem* row = contextRow())
    list->moveItem(list->getItemLine(row), 0);
}

template <class T>
void MenuDefineDialog<T>::moveToBottom()
{
  if (MenuDefineItem* row = contextRow())
    list->moveItem(list->getItemLine(row), list->rowCount() - 1);
}

template <class T>
void MenuDefineDialog<T>::moveLabelToTop()
{
  MenuDefineItem* clicked = contextRow();
  if (!clicked)
    return;
  const std::wstring label = clicked->label;
  int to = 0;
  for (MenuDefineItem* row : list->getItemViewList())
    if (row->label == label)
      list->moveItem(list->getItemLine(row), to++);
}

template <class T>
void MenuDefineDialog<T>::moveLabelToBottom()
{
  MenuDefineItem* clicked = contextRow();
  if (!clicked)
    return;
  const std::wstring label = clicked->label;
  const auto snapshot = list->getItemViewList();
  int to = list->rowCount() - 1;
  for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it)
    if ((*it)->label == label)
      list->moveItem(list->getItemLine(*it), to--);
}

template <class T>
void MenuDefineDialog<T>::groupByLabel()
{
  const auto snapshot = list->getItemViewList();
  std::vector<std::wstring> labels;
  for (MenuDefineItem* row : snapshot)
    if (std::find(labels.begin(), labels.end(), row->label) == labels.end())
      labels.push_back(row->label);
  int to = 0;
  for (const std::wstring& label : labels)
    for (MenuDefineItem* row : snapshot)
      if (row->label == label)
        list->moveItem(list->getItemLine(row), to++);
}

template <class T>
void MenuDefineDialog<T>::showAll(bool shown)
{
  for (MenuDefineItem* row : list->getItemList())
    row->shown = shown;
  list->update();
}

} // namespace Dialog
