/*
 * Runs a table row of the dialog on a QTreeView whose model reads straight from the item objects.
 * The items vector owns the objects and viewOrder holds raw pointers to them in the order shown,
 * so sorting and dragging only rearrange pointers. An event filter hands the viewport's mouse
 * events to procListView, which starts edits, drags, check changes and the context menu. One cell
 * at most is edited at a time, marked by editRow and editColumn, and commitEditor writes it back
 * before other actions go on.
 */
#include "Dialog/DialogItemListView.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

#include "Dialog/DialogHost.h"
#include "Dialog/DialogTemplate.h"
#include "System/Exception.h"

namespace Dialog {

namespace {

// Case, width, kana type and symbols folded away, digits kept.
std::u32string foldForSort(const std::wstring& text)
{
  // Compatibility normalization turns full-width letters and digits into plain ones before case
  // folding, so a full-width "A1" becomes "a1".
  const QString s = QString::fromStdWString(text).normalized(QString::NormalizationForm_KC).toCaseFolded();
  std::u32string out;
  for (char32_t c : s.toUcs4()) {
    // The two kana blocks run parallel 0x60 apart: U+30A2 becomes U+3042. Characters outside this
    // range, such as the long vowel mark U+30FC, stay as they are.
    if (c >= 0x30A1 && c <= 0x30F6)
      c -= 0x60; // katakana as hiragana
    const QChar::Category cat = QChar::category(c);
    // Relies on the order of the QChar::Category values, where the punctuation kinds are
    // neighbours and so are the symbol kinds. Spaces belong to neither and are kept.
    const bool symbol = (cat >= QChar::Punctuation_Connector && cat <= QChar::Punctuation_Other) ||
                        (cat >= QChar::Symbol_Math && cat <= QChar::Symbol_Other);
    if (!symbol)
      out.push_back(c);
  }
  return out;
}

bool isDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

} // namespace

// Walks both folded texts in step, taking a run of digits as one unit where both sides have one
// and single characters elsewhere. For "a2" and "a10" the "a" matches, then the runs have one and
// two digits, so the result is -1. Texts that differ only in folded features give 0.
int compareListText(const std::wstring& a, const std::wstring& b)
{
  const std::u32string x = foldForSort(a), y = foldForSort(b);
  size_t i = 0, j = 0;
  while (i < x.size() && j < y.size()) {
    if (isDigit(x[i]) && isDigit(y[j])) {
      size_t i2 = i, j2 = j;
      while (i2 < x.size() && isDigit(x[i2]))
        ++i2;
      while (j2 < y.size() && isDigit(y[j2]))
        ++j2;
      size_t zi = i, zj = j;
      // Skips leading zeros but leaves the last digit, so "000" still counts as "0" and "007"
      // equals "7".
      while (zi + 1 < i2 && x[zi] == U'0')
        ++zi;
      while (zj + 1 < j2 && y[zj] == U'0')
        ++zj;
      const size_t li = i2 - zi, lj = j2 - zj;
      // Without leading zeros the longer run is the larger number, and runs of equal length
      // compare digit by digit. Nothing is converted to an integer, so long runs cannot overflow.
      if (li != lj)
        return li < lj ? -1 : 1;
      const int c = x.compare(zi, li, y, zj, lj);
      if (c != 0)
        return c < 0 ? -1 : 1;
      i = i2;
      j = j2;
      continue;
    }
    if (x[i] != y[j])
      return x[i] < y[j] ? -1 : 1;
    ++i;
    ++j;
  }
  // One text is the beginning of the other here; the longer one sorts later.
  if (i < x.size())
    return 1;
  if (j < y.size())
    return -1;
  return 0;
}

ContextMenu::ContextMenu() : own_(std::make_unique<QMenu>()) { menu = own_.get(); }
ContextMenu::~ContextMenu() = default;

int ContextMenu::insertItem(const std::wstring& caption, std::function<void()> function)
{
  // The id encodes the position in commands_, which show() recovers by subtracting 40000: the
  // third entry gets 40002. Separators take no id, so the numbering has no gaps.
  const int id = 40000 + int(commands_.size());
  commands_.push_back(std::move(function));
  menu->addAction(QString::fromStdWString(translateTable("Menu", caption)))->setData(id);
  return id;
}

void ContextMenu::insertSeparator() { menu->addSeparator(); }

void ContextMenu::show()
{
  QAction* chosen = runPopup(*menu);
  if (!chosen)
    return;
  const int index = chosen->data().toInt() - 40000;
  if (index >= 0 && size_t(index) < commands_.size() && commands_[size_t(index)]) {
    // Runs a copy, so the function object outlives the call even if it adds entries and commands_
    // reallocates.
    auto f = commands_[size_t(index)];
    f();
  }
}

// The rows shown are the row object's view order; texts and checks are asked of the items.
class ListViewModel : public QAbstractTableModel {
public:
  explicit ListViewModel(DialogItemListViewBase& row) : row_(row) {}

  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : row_.rowCount(); }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(row_.columns.size()); }
  QVariant data(const QModelIndex& index, int role) const override
  {
    if (!index.isValid() || index.row() >= row_.rowCount())
      return {};
    const DialogItemListViewBase::Item* item = row_.viewOrder[size_t(index.row())];
    if (role == Qt::DisplayRole)
      return QString::fromStdWString(item->getText(index.column()));
    if (role == Qt::CheckStateRole && row_.checkBoxes && index.column() == 0)
      return item->getCheck() ? Qt::Checked : Qt::Unchecked;
    return {};
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override
  {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section >= int(row_.columns.size()))
      return {};
    return QString::fromStdWString(translateDialog(row_.columns[size_t(section)].title));
  }
  // Rows are not user-checkable: only the clicks the row handles change a check.
  Qt::ItemFlags flags(const QModelIndex& index) const override
  {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
  }

  void reset(const std::function<void()>& change)
  {
    // The change must happen between the two reset signals, so that the view drops its indexes to
    // the old rows.
    beginResetModel();
    change();
    endResetModel();
  }
  void changed(int row) { emit dataChanged(index(row, 0), index(row, columnCount({}) - 1)); }
  void allChanged()
  {
    // An empty list has no valid corner indexes to report, so no signal is sent.
    if (rowCount({}) > 0)
      emit dataChanged(index(0, 0), index(rowCount({}) - 1, columnCount({}) - 1));
  }
  using QAbstractTableModel::beginMoveRows;
  using QAbstractTableModel::endMoveRows;
  using QAbstractTableModel::layoutAboutToBeChanged;
  using QAbstractTableModel::layoutChanged;

private:
  DialogItemListViewBase& row_;
};

// The list's own events (mouse on the rows, editor focus, header clicks) go to the row.
class ListViewEvents : public QObject {
public:
  explicit ListViewEvents(DialogItemListViewBase& row) : row_(row) {}

protected:
  bool eventFilter(QObject* watched, QEvent* e) override
  {
    if (e->type() == QEvent::FocusOut) {
      // The focus may sit in the editor itself or in a direct child, as with the line edit of an
      // editable combo box. The event still goes on to the widget, and a refused value leaves the
      // editor open.
      if (DialogItem* editor = row_.openEditor())
        if (editor->control && (watched == editor->control || watched->parent() == editor->control))
          row_.commitEditor();
      return false;
    }
    if (row_.view() && watched == row_.view()->viewport())
      return row_.procListView(e);
    return false;
  }

private:
  DialogItemListViewBase& row_;
};

DialogItemListViewBase::DialogItemListViewBase(int h, bool r) : reorderable(r) { height = h; }

DialogItemListViewBase::~DialogItemListViewBase()
{
  // The view goes while the columns and items its model reads still exist, and the model goes with
  // it as its child. The filter follows, as it reaches this row by reference.
  delete control.data();
  events_.reset();
}

// Add columns before create(), which sets the header widths and builds the editors from those
// present. The returned reference holds only until the next addColumn, since the vector may
// reallocate.
DialogItemListViewBase::Column& DialogItemListViewBase::addColumn(std::wstring title, int w,
                                                                  std::unique_ptr<DialogItem> editor, bool ascending)
{
  Column c;
  c.title = std::move(title);
  c.width = w;
  c.editor = std::move(editor);
  c.ascending = ascending;
  columns.push_back(std::move(c));
  return columns.back();
}

DialogItemListViewBase::Item& DialogItemListViewBase::addItem(std::unique_ptr<Item> item)
{
  // The reference is taken before the move empties the pointer. It stays valid as items grows,
  // because the vector holds pointers and not the objects.
  Item& ref = *item;
  items.push_back(std::move(item));
  viewOrder.push_back(&ref);
  return ref;
}

void DialogItemListViewBase::replaceItems(std::vector<std::unique_ptr<Item>> list)
{
  const auto change = [&] {
    // Hiding a focused editor can raise FocusOut and so commit it, which needs the old items
    // alive. Only then are the edit position and the raw pointers cleared, before the assignment
    // to items deletes the objects.
    if (DialogItem* editor = openEditor(); editor && editor->control)
      editor->control->hide();
    editRow = editColumn = -1;
    draggedItem = contextItem = nullptr;
    viewOrder.clear();
    items = std::move(list);
    for (const auto& item : items)
      viewOrder.push_back(item.get());
  };
  // Before create() there is no model to notify, so the lists are simply exchanged.
  if (model_)
    model_->reset(change);
  else
    change();
}

// Null when no cell is being edited or the edited column has no editor.
DialogItem* DialogItemListViewBase::openEditor() const
{
  if (editRow < 0 || editColumn < 0 || editColumn >= int(columns.size()))
    return nullptr;
  return columns[size_t(editColumn)].editor.get();
}

void DialogItemListViewBase::create(QWidget* parent, int x, int y, int w, int h)
{
  auto* v = createControl<QTreeView>(parent, L"", 0, x, y, w, h);
  v->setRootIsDecorated(false);
  v->setItemsExpandable(false);
  v->setUniformRowHeights(true);
  v->setAllColumnsShowFocus(true);
  v->setSelectionMode(QAbstractItemView::SingleSelection);
  v->setSelectionBehavior(QAbstractItemView::SelectRows);
  v->setEditTriggers(QAbstractItemView::NoEditTriggers);
  v->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  v->setFocusPolicy(Qt::NoFocus); // the list never keeps the keyboard focus
  v->setMouseTracking(true);
  v->viewport()->setMouseTracking(true);
  control = v;
  delete model_;
  model_ = new ListViewModel(*this);
  model_->setParent(v);
  v->setModel(model_);
  QHeaderView* header = v->header();
  header->setSectionsClickable(true);
  header->setSectionsMovable(false);
  header->setStretchLastSection(true);
  for (size_t i = 0; i < columns.size(); ++i)
    header->resizeSection(int(i), columns[i].width);
  // Since the list takes no focus, a click on the header or scroll bar may bring the editor no
  // FocusOut, so both commit explicitly. For the header this comes before the sort, because
  // editRow is a row number and not tied to an item.
  QObject::connect(header, &QHeaderView::sectionClicked, v, [this](int section) {
    commitEditor();
    sortByColumn(section);
  });
  QObject::connect(v->verticalScrollBar(), &QScrollBar::sliderPressed, v, [this] { commitEditor(); });
  // Has to exist before the loop below, which installs it on the editors too.
  events_ = std::make_unique<ListViewEvents>(*this);
  v->viewport()->installEventFilter(events_.get());
  // Editors sit over the cells, hidden until a cell is edited.
  for (Column& c : columns) {
    if (!c.editor)
      continue;
    c.editor->dialog = dialog;
    // The size is left at zero; beginEdit places the editor over its cell.
    c.editor->create(v->viewport(), 0, 0, 0, 0);
    if (QWidget* e = c.editor->control) {
      e->hide();
      e->installEventFilter(events_.get());
      // In an editable combo box the inner line edit receives the focus events, so it needs the
      // filter as well.
      if (auto* box = qobject_cast<QComboBox*>(e); box && box->lineEdit())
        box->lineEdit()->installEventFilter(events_.get());
    }
  }
  hookControl();
}

void DialogItemListViewBase::update()
{
  if (model_)
    model_->allChanged();
}

DialogItemListViewBase::Item* DialogItemListViewBase::getItem(int row) const
{
  if (row < 0 || row >= rowCount())
    throw System::makeException("Dialog::DialogItemListViewBase::getItem", "ListView_GetItem failed.");
  return viewOrder[size_t(row)];
}

int DialogItemListViewBase::getItemLine(const Item* item) const
{
  auto it = std::find(viewOrder.begin(), viewOrder.end(), item);
  if (it == viewOrder.end())
    throw System::makeException("Dialog::DialogItemListViewBase::getItemLine", "ListView_FindItem not found.");
  return int(it - viewOrder.begin());
}

void DialogItemListViewBase::moveItem(int from, int to)
{
  if (from < 0 || to < 0 || from == to)
    return;
  if (from >= rowCount() || to >= rowCount())
    throw System::makeException("Dialog::DialogItemListViewBase::moveItem", "ListView_GetItem failed.");
  // Qt counts the destination before the row is taken out, so a move down names the row after the
  // target: from 1 to 3 passes 4, while from 3 to 1 passes 1.
  if (model_)
    model_->beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
  auto first = viewOrder.begin();
  // Rotating shifts the rows between by one: in A B C D, moving 0 to 2 gives B C A D, and moving 2
  // to 0 gives C A B D.
  if (from < to)
    std::rotate(first + from, first + from + 1, first + to + 1);
  else
    std::rotate(first + to, first + from, first + from + 1);
  if (model_)
    model_->endMoveRows();
}

void DialogItemListViewBase::selectLine(int row)
{
  QTreeView* v = view();
  if (!v || row < 0 || row >= rowCount())
    return;
  const QModelIndex index = model_->index(row, 0);
  // Mouse moves call this repeatedly, so a row already selected is left alone.
  if (v->selectionModel()->isRowSelected(row, {}))
    return;
  v->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void DialogItemListViewBase::sortByColumn(int column)
{
  if (column < 0 || column >= int(columns.size()))
    return;
  Column& c = columns[size_t(column)];
  const bool ascending = c.ascending;
  if (model_)
    emit model_->layoutAboutToBeChanged();
  // The sort is stable in both directions, so equal texts keep their previous order: sorting by
  // one column and then another leaves ties ordered by the first.
  std::stable_sort(viewOrder.begin(), viewOrder.end(), [&](const Item* a, const Item* b) {
    const int r = compareListText(a->getText(column), b->getText(column));
    return ascending ? r < 0 : r > 0;
  });
  if (model_) {
    emit model_->layoutChanged();
    // The selection would stay at its row number, which may now show another item.
    if (view())
      view()->selectionModel()->clearSelection();
  }
  // Turned only after sorting, so the first click uses the direction given to addColumn.
  c.ascending = !c.ascending;
}

void DialogItemListViewBase::refreshRow(int row)
{
  if (model_ && row >= 0 && row < rowCount())
    model_->changed(row);
}

bool DialogItemListViewBase::commitEditor()
{
  if (editRow < 0)
    return true;
  DialogItem* editor = openEditor();
  if (!editor) {
    editRow = editColumn = -1;
    return true;
  }
  // A refused value changes nothing: the editor stays open at its cell and the caller gets false.
  if (!editor->submit())
    return false;
  const int row = editRow, column = editColumn;
  // Cleared before the steps below, because hiding the editor or moving the focus can raise
  // FocusOut and call this method again; that call then returns at once.
  editRow = editColumn = -1;
  if (row < rowCount())
    viewOrder[size_t(row)]->storeEditor(column, *editor);
  refreshRow(row);
  if (editor->control)
    editor->control->hide();
  if (dialog && dialog->window())
    dialog->window()->setFocus();
  return true;
}

// Expects a valid row, a column with an editor, and no other cell being edited; procListView sees
// to this. The item loads the editor first, then update() lets it show the value.
void DialogItemListViewBase::beginEdit(int row, int column)
{
  DialogItem* editor = columns[size_t(column)].editor.get();
  editRow = row;
  editColumn = column;
  viewOrder[size_t(row)]->loadEditor(column, *editor);
  editor->update();
  if (QWidget* e = editor->control) {
    e->setGeometry(view()->visualRect(model_->index(row, column)));
    e->show();
    e->raise();
    e->setFocus();
  }
}

bool DialogItemListViewBase::onCheckBox(const QModelIndex& index, QPoint pos) const
{
  if (!checkBoxes || index.column() != 0)
    return false;
  const QRect cell = view()->visualRect(index);
  const QStyle* s = view()->style();
  // The clickable strip is the indicator, a margin on both sides and 4 pixels: with 13 and 2 it is
  // 13 + 4 + 4 = 21 wide, offsets 0 to 20.
  const int width = s->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, view()) +
                    2 * s->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view()) + 4;
  return pos.x() >= cell.left() && pos.x() < cell.left() + width;
}

// Returning true keeps the event from the view, so its own selection and press handling do not run
// for the mouse events taken here.
bool DialogItemListViewBase::procListView(QEvent* e)
{
  QTreeView* v = view();
  if (!v)
    return false;
  switch (e->type()) {
  case QEvent::MouseMove: {
    auto* m = static_cast<QMouseEvent*>(e);
    const QPoint pos = m->position().toPoint();
    if (dragging) {
      QScrollBar* bar = v->verticalScrollBar();
      const int h = v->viewport()->height();
      // Scrolls by the distance outside the viewport, in pixels: y = -5 goes up 5, and with a
      // height of 100, y = 100 goes down 1.
      if (pos.y() < 0)
        bar->setValue(bar->value() + pos.y());
      else if (pos.y() >= h)
        bar->setValue(bar->value() + pos.y() - h + 1);
      // Clamping into the viewport keeps the row at the edge as target while the pointer is
      // outside.
      const QModelIndex target = v->indexAt(QPoint(std::max(0, pos.x()), std::clamp(pos.y(), 0, h - 1)));
      if (target.isValid() && draggedItem) {
        // The item moves during the drag, so its row is looked up anew from the pointer each time.
        const int current = getItemLine(draggedItem);
        if (target.row() != current) {
          moveItem(current, target.row());
          selectLine(target.row());
        }
      }
      v->viewport()->setCursor(Qt::SizeVerCursor);
      return true;
    }
    const QModelIndex index = v->indexAt(pos);
    if (index.isValid()) {
      const bool clickable = reorderable || columns[size_t(index.column())].editor;
      v->viewport()->setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
      selectLine(index.row());
    }
    return true;
  }
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonDblClick: {
    auto* m = static_cast<QMouseEvent*>(e);
    if (m->button() == Qt::RightButton) {
      commitEditor();
      return true;
    }
    if (m->button() != Qt::LeftButton)
      return true;
    // A refused value uses up the click, so no other edit or drag can begin.
    if (!commitEditor())
      return true;
    const QPoint pos = m->position().toPoint();
    const QModelIndex index = v->indexAt(pos);
    // Reset before the early return, so a press on empty space does not keep an earlier result.
    pressOnCheck_ = false;
    if (!index.isValid())
      return true;
    pressOnCheck_ = onCheckBox(index, pos);
    if (pressOnCheck_)
      return true;
    // An editor takes precedence over dragging, so a reorderable list is dragged by its columns
    // without one.
    if (columns[size_t(index.column())].editor && !(index.row() == editRow && index.column() == editColumn)) {
      beginEdit(index.row(), index.column());
    } else if (reorderable) {
      dragging = true;
      draggedItem = viewOrder[size_t(index.row())];
      v->viewport()->setCursor(Qt::SizeVerCursor);
    }
    return true;
  }
  case QEvent::MouseButtonRelease: {
    auto* m = static_cast<QMouseEvent*>(e);
    if (m->button() == Qt::RightButton) {
      commitEditor();
      if (!contextMenu.empty()) {
        const QModelIndex index = v->indexAt(m->position().toPoint());
        // Set before menuPrepare runs, so that it can fit the menu to the row; null means the
        // click hit no row.
        contextItem = index.isValid() ? viewOrder[size_t(index.row())] : nullptr;
        if (menuPrepare)
          menuPrepare();
        contextMenu.show();
      }
      return true;
    }
    if (m->button() != Qt::LeftButton)
      return true;
    const QModelIndex index = v->indexAt(m->position().toPoint());
    // A tick needs a press on the box, unless the list is not reorderable and the column has no
    // editor; then a click anywhere in the cell counts. The end of a drag never ticks, which is
    // why dragging is reset only afterwards.
    if (checkBoxes && index.isValid() && !dragging &&
        (pressOnCheck_ || (!reorderable && !columns[size_t(index.column())].editor))) {
      Item* item = viewOrder[size_t(index.row())];
      item->setCheck(!item->getCheck());
      refreshRow(index.row());
    }
    dragging = false;
    draggedItem = nullptr;
    pressOnCheck_ = false;
    v->viewport()->unsetCursor();
    return true;
  }
  case QEvent::Wheel:
    // Commits the open cell, then lets the view do the scrolling.
    commitEditor();
    return false;
  default:
    return false;
  }
}

} // namespace Dialog
