#pragma once
// A dialog row holding a table of entries: one item object per row, whose cells are asked for
// their texts whenever they are drawn. The user sorts by clicking a column header (alternating
// ascending and descending, numbers in texts compared as numbers), drags rows to new positions
// when the list is reorderable, ticks check boxes by clicking them (the keyboard never changes a
// check), edits a cell through the column's editor row placed over it, and acts on a row through
// the context menu the dialog fills.
#include <QPointer>
#include <QTreeView>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Dialog/DialogItem.h"

class QMenu;

namespace Dialog {

class ListViewModel;

// The list's context menu: entries running function objects (captions through the "Menu"
// table), shown at the cursor by the window layer's popup.
class ContextMenu {
public:
  ContextMenu();
  ~ContextMenu();
  ContextMenu(const ContextMenu&) = delete;
  ContextMenu& operator=(const ContextMenu&) = delete;

  // Returns the entry's command id (40000 and up, as in every menu of the program).
  int insertItem(const std::wstring& caption, std::function<void()> function);
  void insertSeparator();
  bool empty() const { return commands_.empty(); }
  // Shows the menu; the chosen entry's function runs after it closed.
  void show();

  QMenu* menu;

private:
  std::unique_ptr<QMenu> own_;
  std::vector<std::function<void()>> commands_;
};

class DialogItemListViewBase : public DialogItem {
public:
  class Item {
  public:
    virtual ~Item() = default;
    virtual std::wstring getText(int column) const = 0;
    virtual void loadEditor(int column, DialogItem& editor) = 0;
    virtual void storeEditor(int column, DialogItem& editor) = 0;
    virtual void setCheck(bool) {}
    virtual bool getCheck() const { return false; }
  };

  struct Column {
    std::wstring title; // translated through "Dialog" when shown
    int width = 100;
    std::unique_ptr<DialogItem> editor;
    bool ascending = true;
  };

  DialogItemListViewBase(int height, bool reorderable);
  ~DialogItemListViewBase() override;

  void create(QWidget* parent, int x, int y, int width, int height) override;
  // An open cell editor must accept its value first.
  bool submit() override { return commitEditor(); }
  // Every row is drawn again from its item.
  void update() override;

  Column& addColumn(std::wstring title, int width, std::unique_ptr<DialogItem> editor = nullptr, bool ascending = true);
  Item& addItem(std::unique_ptr<Item> item);
  // Deletes every row object and shows the given ones instead, in their order.
  void replaceItems(std::vector<std::unique_ptr<Item>> list);

  // The item of a row in the order shown; throws "ListView_GetItem failed." for a bad row.
  Item* getItem(int row) const;
  // The row an item is shown at; throws "ListView_FindItem not found.".
  int getItemLine(const Item* item) const;
  // Moves the row at from to position to; the rows between shift by one. A negative or equal
  // row does nothing.
  void moveItem(int from, int to);
  void updateItemViewList() {} // the view order is kept current
  void selectLine(int row);
  // Sorts by a column in its direction, then turns the direction round.
  void sortByColumn(int column);
  // Closes the open cell editor when its row accepts the value; false keeps it open.
  bool commitEditor();
  int rowCount() const { return int(viewOrder.size()); }

  QTreeView* view() const { return qobject_cast<QTreeView*>(control); }
  DialogItem* openEditor() const;

  int editRow = -1, editColumn = -1;
  std::function<void()> menuPrepare;
  ContextMenu contextMenu;
  bool checkBoxes = false;
  const bool reorderable;
  bool dragging = false;
  Item* draggedItem = nullptr;
  Item* contextItem = nullptr;
  std::vector<Column> columns;
  std::vector<std::unique_ptr<Item>> items; // insertion order
  std::vector<Item*> viewOrder;             // the order shown

private:
  friend class ListViewModel;
  friend class ListViewEvents;
  bool procListView(QEvent* event);
  void beginEdit(int row, int column);
  bool onCheckBox(const QModelIndex& index, QPoint pos) const;
  void refreshRow(int row);

  ListViewModel* model_ = nullptr;
  std::unique_ptr<QObject> events_;
  bool pressOnCheck_ = false;
};

template <class T>
class DialogItemListView : public DialogItemListViewBase {
public:
  using DialogItemListViewBase::DialogItemListViewBase;

  std::vector<T*> getItemList() const
  {
    std::vector<T*> out;
    for (const auto& item : items)
      out.push_back(cast(item.get()));
    return out;
  }
  std::vector<T*> getItemViewList() const
  {
    std::vector<T*> out;
    for (Item* item : viewOrder)
      out.push_back(cast(item));
    return out;
  }

private:
  static T* cast(Item* item)
  {
    T* t = dynamic_cast<T*>(item);
    if (!t)
      throw std::runtime_error("invalid item class.");
    return t;
  }
};

// Order of two cell texts as the header sort compares them: case, symbols, kana type and width
// ignored, digits compared as numbers ("a2" before "a10"). Negative, 0 or positive.
int compareListText(const std::wstring& a, const std::wstring& b);

} // namespace Dialog
