#pragma once
// A folder view over the control's rectangle: the folder's rows (ExplorerModel, listed in the
// background) under a details or an icon view, placed as a child widget of the window that shows
// the control (the view draws itself).
// It remembers the folder and the view settings (view mode, icon size, sort column, visible
// columns and their widths) in its owner's settings section and applies them after every
// navigation, so one set of view settings follows the user from folder to folder.
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Setting/SectionBinding.h"
#include "System/Config.h"
#include "Window/WindowControl.h"

class QListView;
class QModelIndex;
class QStackedWidget;
class QTreeView;

namespace Control {

class ExplorerModel;

class ExplorerControl : public Window::WindowControl {
public:
  // Column keys.
  static const wchar_t* const kName;
  static const wchar_t* const kSize;
  static const wchar_t* const kType;
  static const wchar_t* const kDateModified;

  // Below the owner's tool row, to the container's edges; the settings are loaded from the
  // section of that name.
  ExplorerControl(Window::ControlContainer* container, int top, const std::string& sectionName,
                  std::vector<std::wstring> defaultColumns);
  ~ExplorerControl() override;

  void initialize();
  bool browseTo(const std::wstring& path);
  void loadSetting();
  void saveSetting();
  void procMove() override;
  void procPaint() override {}

  // The folder shown when no other can be: the desktop folder, else the home folder.
  static std::wstring desktopFolder();

  bool initialized = false;
  std::function<void(ExplorerControl*)> onNavigate;
  std::vector<std::wstring> defaultColumns;

  System::Config::Section section;
  std::wstring FolderPath;
  System::Config::String pFolderPath{section, "FolderPath", &FolderPath, L""};
  std::int32_t FolderViewMode;
  System::Config::Int pFolderViewMode{section, "FolderViewMode", &FolderViewMode, 4};
  std::int32_t FolderIconSize;
  System::Config::Int pFolderIconSize{section, "FolderIconSize", &FolderIconSize, 48};
  std::wstring SortColumn;
  System::Config::String pSortColumn{section, "SortColumn", &SortColumn, L""};
  std::int32_t SortDirection;
  System::Config::Int pSortDirection{section, "SortDirection", &SortDirection, 1};
  std::int32_t ColumnNum;
  System::Config::Int pColumnNum{section, "ColumnNum", &ColumnNum, 0};
  std::wstring ColumnList;
  System::Config::String pColumnList{section, "ColumnList", &ColumnList, L""};
  std::wstring ColumnWidth;
  System::Config::String pColumnWidth{section, "ColumnWidth", &ColumnWidth, L""};

  // The widgets (null until initialize).
  QStackedWidget* host() const { return host_; }
  QTreeView* details() const { return details_; }
  QListView* icons() const { return icons_; }
  ExplorerModel* model() const { return model_; }

private:
  void navigate(const QString& folder);
  void activated(const QModelIndex& index);

  std::string sectionName_;
  std::unique_ptr<Setting::SectionBinding> binding_;
  QPointer<QStackedWidget> host_;
  QTreeView* details_ = nullptr;
  QListView* icons_ = nullptr;
  ExplorerModel* model_ = nullptr;
  bool viewShown_ = false; // a folder is shown (there are view settings to save)
};

} // namespace Control
