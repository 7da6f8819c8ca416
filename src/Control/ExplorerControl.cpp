/*
 * Shows a folder in a details tree or an icon list, two views that share one model inside a
 * stacked host widget. The widgets are made when procMove first finds the control visible with a
 * size. Folder changes go through navigate, which saves the view's settings into the fields,
 * switches the model, tells onNavigate and applies the fields again with loadSetting. The fields
 * are thus the link between one folder's view and the next, and saving has to come before loading.
 */
#include "Control/ExplorerControl.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QListView>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTreeView>
#include <QUrl>

#include "Control/ExplorerModel.h"
#include "System/Log.h"
#include "Window/ProgramWindow.h"

namespace Control {

const wchar_t* const ExplorerControl::kName = L"System.ItemNameDisplay";
const wchar_t* const ExplorerControl::kSize = L"System.Size";
const wchar_t* const ExplorerControl::kType = L"System.ItemTypeText";
const wchar_t* const ExplorerControl::kDateModified = L"System.DateModified";

namespace {

// the columns of the file system model, by key
const wchar_t* const kKeys[] = {ExplorerControl::kName, ExplorerControl::kSize, ExplorerControl::kType,
                                ExplorerControl::kDateModified};

// The place in kKeys is also the model's column number, so the two orders must agree. An unknown
// key gives -1.
int columnOf(const std::wstring& key)
{
  for (int i = 0; i < 4; ++i)
    if (key == kKeys[i])
      return i;
  return -1;
}

// Empty text gives no items, but empty items inside a list are kept: "a,,b" gives three and "a,"
// gives two. loadSetting relies on this to notice damaged lists.
std::vector<std::wstring> split(const std::wstring& text)
{
  std::vector<std::wstring> out;
  if (text.empty())
    return out;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(L',', start);
    out.push_back(text.substr(start, comma - start));
    if (comma == std::wstring::npos)
      break;
    start = comma + 1;
  }
  return out;
}

// Runs a step of the view's own notifications: nothing may escape into the toolkit.
template <class F>
void contained(const char* place, F&& f)
{
  try {
    f();
  } catch (const std::exception& e) {
    System::Log::warn(place, "%s", e.what());
  } catch (...) {
    System::Log::warn(place, "unknown exception.");
  }
}

} // namespace

ExplorerControl::ExplorerControl(Window::ControlContainer* c, int top, const std::string& name,
                                 std::vector<std::wstring> columns)
    : WindowControl(c, 0, top, 0, 0), defaultColumns(std::move(columns)), sectionName_(name)
{
  section.setName(sectionName_.c_str());
  binding_ = std::make_unique<Setting::SectionBinding>(section);
}

ExplorerControl::~ExplorerControl()
{
  // Saving reads the widgets, so it comes before host_ is deleted. An exception leaving a
  // destructor would end the program, hence contained.
  contained("Control::ExplorerControl::~ExplorerControl", [this] {
    if (initialized)
      saveSetting();
  });
  initialized = false;
  delete host_.data();
  contained("Control::ExplorerControl::~ExplorerControl", [this] { binding_.reset(); });
}

std::wstring ExplorerControl::desktopFolder()
{
  const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  if (!desktop.isEmpty() && QFileInfo(desktop).isDir())
    return desktop.toStdWString();
  return QDir::homePath().toStdWString();
}

void ExplorerControl::initialize()
{
  if (initialized)
    return;
  // initialized is set only near the end, so a host still here comes from an earlier run that did
  // not finish.
  delete host_.data();
  host_ = new QStackedWidget(window);
  model_ = new ExplorerModel(host_);
  details_ = new QTreeView(host_);
  icons_ = new QListView(host_);
  for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(details_), static_cast<QAbstractItemView*>(icons_)}) {
    v->setModel(model_);
    v->setFrameShape(QFrame::NoFrame);
    v->setSelectionMode(QAbstractItemView::ExtendedSelection);
    v->setDragEnabled(true); // files are dragged out onto the timeline
    v->setDragDropMode(QAbstractItemView::DragOnly);
    QObject::connect(v, &QAbstractItemView::activated, v, [this](const QModelIndex& i) {
      contained("Control::ExplorerControl::activated", [&] { activated(i); });
    });
  }
  details_->setRootIsDecorated(false);
  details_->setUniformRowHeights(true); // every row is one line with one icon
  details_->setItemsExpandable(false);
  details_->setSortingEnabled(true);
  details_->header()->setSortIndicatorShown(false);
  details_->header()->setSectionsMovable(true);
  icons_->setResizeMode(QListView::Adjust);
  icons_->setWordWrap(true);
  // The views keep no menu of their own: a request over a row, the empty list or a column header
  // reaches the window as its own context-menu message, so the panel's menu opens there.
  for (QAbstractScrollArea* area :
       {static_cast<QAbstractScrollArea*>(details_), static_cast<QAbstractScrollArea*>(icons_),
        static_cast<QAbstractScrollArea*>(details_->header())}) {
    area->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(area, &QWidget::customContextMenuRequested, area, [this, area](const QPoint& p) {
      contained("Control::ExplorerControl::contextMenu", [&] {
        if (!window)
          return;
        // A scroll area reports the point relative to its viewport, so it goes by way of the
        // screen to the window's client area.
        const QPoint at = window->clientFromScreen(area->viewport()->mapToGlobal(p));
        Window::Message m;
        m.id = Window::WM_CONTEXTMENU;
        m.x = at.x();
        m.y = at.y();
        window->send(m);
      });
    });
  }
  host_->addWidget(details_);
  host_->addWidget(icons_);
  // This has to be set before browseTo, because navigate does nothing until it is.
  initialized = true;
  browseTo(FolderPath);
}

void ExplorerControl::procMove()
{
  if (hitTestable && visible.width > 0 && visible.height > 0) {
    initialize();
    const int top = window ? window->clientTop() : 0;
    // host_ is a child of the window, not of the control, so the top of the client area is added
    // to y.
    host_->setGeometry(visible.x, visible.y + top, visible.width, visible.height);
    host_->show();
  } else if (initialized && host_) {
    host_->hide(); // the view disappears with the control
  }
}

bool ExplorerControl::browseTo(const std::wstring& path)
{
  if (!path.empty()) {
    const QString folder = QString::fromStdWString(path);
    if (QFileInfo(folder).isDir()) {
      // one spelling per folder ("a/b/" and "a/./b" are "a/b"): bookmarks and history compare it
      navigate(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
      return true;
    }
  }
  // An empty path or one that is no folder ends up here. The result is false only when the
  // fallback is no folder either.
  const QString desktop = QString::fromStdWString(desktopFolder());
  if (!QFileInfo(desktop).isDir())
    return false;
  navigate(desktop);
  return true;
}

void ExplorerControl::navigate(const QString& folder)
{
  if (!initialized)
    return;
  // the settings of the folder being left go with the user to the next one
  if (viewShown_)
    contained("Control::ExplorerControl::saveSetting", [this] { saveSetting(); });
  // Set after the save above: on the first navigation the views still hold the toolkit's defaults,
  // which would overwrite the loaded settings.
  viewShown_ = true;
  model_->setFolder(folder);
  FolderPath = QDir::toNativeSeparators(folder).toStdWString();
  // FolderPath is already the new folder here, and view settings the callback changes are still
  // picked up by loadSetting below.
  contained("Control::ExplorerControl::navigate", [this] {
    if (onNavigate)
      onNavigate(this);
  });
  loadSetting();
}

void ExplorerControl::activated(const QModelIndex& index)
{
  const QString path = model_->filePath(index);
  if (model_->isDir(index))
    navigate(path);
  else
    QDesktopServices::openUrl(QUrl::fromLocalFile(path)); // as the system's file view does
}

void ExplorerControl::loadSetting()
{
  if (!initialized)
    return;
  // view mode and icon size: details, a list, or icons of that size
  if (FolderViewMode == 4) {
    host_->setCurrentWidget(details_);
  } else {
    host_->setCurrentWidget(icons_);
    const bool list = FolderViewMode == 3;
    icons_->setViewMode(list ? QListView::ListMode : QListView::IconMode);
    icons_->setFlow(list ? QListView::TopToBottom : QListView::LeftToRight);
    icons_->setWrapping(true);
    // A list and mode 2 use 16 pixels; otherwise the stored size counts, held between 16 and 256.
    const int size = list || FolderViewMode == 2 ? 16 : std::clamp(int(FolderIconSize), 16, 256);
    icons_->setIconSize(QSize(size, size));
    // An empty grid size turns the grid off for the list. Icons get room for their text: size 48
    // gives cells of 96 by 88.
    icons_->setGridSize(list ? QSize() : QSize(size + 48, size + 40));
  }
  // sort column and direction; none: by name, without a marked column
  QHeaderView* header = details_->header();
  const int sortColumn = SortColumn.empty() ? -1 : columnOf(SortColumn);
  if (sortColumn >= 0) {
    header->setSortIndicatorShown(true);
    details_->sortByColumn(sortColumn, SortDirection < 0 ? Qt::DescendingOrder : Qt::AscendingOrder);
  } else {
    // Sorting the model directly leaves the header unmarked, and saveSetting reads a hidden
    // indicator as no sort column.
    model_->sort(0, Qt::AscendingOrder);
    header->setSortIndicatorShown(false);
  }
  // the visible columns with their widths; unusable lists fall back to the defaults
  std::vector<std::wstring> keys = split(ColumnList);
  std::vector<int> widths;
  // A ColumnNum of 0 stands for the defaults; an unknown key or a bad width below sets it to 0.
  if (ColumnNum != 0) {
    for (const std::wstring& k : keys)
      if (columnOf(k) < 0)
        ColumnNum = 0;
    for (const std::wstring& w : split(ColumnWidth)) {
      wchar_t* end = nullptr;
      const long v = std::wcstol(w.c_str(), &end, 10);
      // wcstol stops at the first character it can't use, so "12x" leaves end on the x and the
      // list is refused.
      if (w.empty() || *end)
        ColumnNum = 0;
      widths.push_back(int(std::clamp<long>(v, 0, 10000)));
    }
  }
  // All three must agree: 3 columns with 3 keys but 2 widths fall back too. The width 0 given to
  // defaults leaves a column's size alone.
  if (ColumnNum == 0 || size_t(ColumnNum) != keys.size() || size_t(ColumnNum) != widths.size()) {
    keys = defaultColumns;
    ColumnNum = int(keys.size());
    widths.assign(keys.size(), 0);
  }
  for (int c = 0; c < 4; ++c)
    header->setSectionHidden(c, true);
  for (size_t i = 0; i < keys.size(); ++i) {
    const int c = columnOf(keys[i]);
    if (c < 0)
      continue;
    header->setSectionHidden(c, false);
    // Places are filled from the left, so a move does not disturb those already set: for Type,
    // Name, first Type goes to 0, then Name to 1.
    header->moveSection(header->visualIndex(c), int(i));
    if (widths[i] > 0)
      header->resizeSection(c, widths[i]);
  }
}

void ExplorerControl::saveSetting()
{
  if (!initialized || !viewShown_)
    return;
  if (host_->currentWidget() == details_) {
    FolderViewMode = 4;
  } else if (icons_->viewMode() == QListView::ListMode) {
    FolderViewMode = 3;
  } else {
    // FolderViewMode stays as it was, since the view's icon mode alone does not tell the icon
    // settings apart.
    FolderIconSize = icons_->iconSize().width();
  }
  const QHeaderView* header = details_->header();
  if (header->isSortIndicatorShown()) {
    SortColumn = kKeys[std::clamp(header->sortIndicatorSection(), 0, 3)];
    SortDirection = header->sortIndicatorOrder() == Qt::DescendingOrder ? -1 : 1;
  } else {
    SortColumn.clear();
  }
  std::wstring list, width;
  int count = 0;
  // Walking by visual position stores the columns in the order the user sees, which loadSetting
  // turns back into positions.
  for (int v = 0; v < header->count(); ++v) {
    const int c = header->logicalIndex(v);
    if (c < 0 || c > 3 || header->isSectionHidden(c))
      continue;
    if (count++) {
      list += L",";
      width += L",";
    }
    list += kKeys[c];
    width += std::to_wstring(header->sectionSize(c));
  }
  // Name at 200 and size at 80 pixels give 2 here and "200,80" as widths. With no visible column
  // the 0 brings back the defaults on the next load.
  ColumnNum = count;
  ColumnList = list;
  ColumnWidth = width;
}

} // namespace Control
