#pragma once
// The rows of the folder view: the entries of one folder with the four columns name, size, type
// and date modified, as the toolkit's file system model shows them (folders before files by name,
// hidden and system entries left out, the same texts and sort orders). A lister thread reads the
// folder, asks the icon provider and sorts, so the UI thread only takes the sorted rows in
// batches; a change of the folder while it is shown is listed again and merged into the rows
// (selection and scroll position stay).
#include <QAbstractTableModel>
#include <QIcon>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QFileSystemWatcher;
class QTimer;

namespace Control {

struct ExplorerEntry {
  QString name;
  qint64 size = 0;     // bytes (folders 0)
  qint64 modified = 0; // milliseconds since the epoch
  bool dir = false;
  bool link = false;
  bool executable = false;
  QString type;
  QIcon icon;
};
using ExplorerEntryList = std::vector<std::shared_ptr<const ExplorerEntry>>;

class ExplorerModel : public QAbstractTableModel {
public:
  enum Column { NameColumn, SizeColumn, TypeColumn, TimeColumn, ColumnCount };
  // Rows taken in the first turn of the event loop while a long listing arrives (the rest come
  // in the next turn).
  static constexpr int kBatchRows = 512;

  explicit ExplorerModel(QObject* parent = nullptr);
  ~ExplorerModel() override;

  // Empties the rows and lists the folder (an absolute path) in the background.
  void setFolder(const QString& folder);
  const QString& folder() const { return folder_; }
  // A listing (or a new sort) is under way or its rows are still being taken.
  bool isBusy() const;

  QString filePath(const QModelIndex& index) const;
  bool isDir(const QModelIndex& index) const;
  // The row of a path in the folder shown (invalid when it has none).
  QModelIndex index(const QString& path, int column = 0) const;
  using QAbstractTableModel::index;
  const ExplorerEntry* entry(const QModelIndex& index) const;

  // The sort order of two entries for a column (folders first by name, then by size, type or
  // date with the name deciding ties), as the toolkit's file system model sorts.
  static ExplorerEntryList sorted(ExplorerEntryList entries, int column, Qt::SortOrder order);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  Qt::DropActions supportedDragActions() const override;

  // Called after a listing's last rows were taken.
  std::function<void()> onListed;

  // Called on a lister's thread before it reads a folder (tests stand in a read that hangs); set
  // it only while no lister runs.
  static std::function<void(const QString& folder)> beforeRead;
  // The lister threads not ended yet (those of models gone included).
  static int runningListers();

  struct Lister;

private:
  // The cancel flag of a new listing or sort (a job still running is left to its own thread).
  std::shared_ptr<std::atomic<bool>> newJob();
  void startListing();
  void startSort();
  void received(int generation, std::shared_ptr<const ExplorerEntryList> list, bool final);
  void apply(const ExplorerEntryList& next);
  void takeBatch();
  void folderChanged();
  // Frees the rows and lists on the lister's thread.
  void discard(ExplorerEntryList rows, std::shared_ptr<const ExplorerEntryList> a = {},
               std::shared_ptr<const ExplorerEntryList> b = {});

  std::shared_ptr<Lister> lister_; // shared with its thread
  QString folder_;
  int sortColumn_ = NameColumn;
  Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
  int generation_ = 0;   // of the job whose results are taken
  bool listing_ = false; // a listing job runs
  bool sorting_ = false; // a sort job runs
  bool relist_ = false;  // the folder changed while it was listed
  ExplorerEntryList rows_;
  std::shared_ptr<const ExplorerEntryList> latest_; // the last complete list received
  std::shared_ptr<const ExplorerEntryList> taking_; // rows still to be taken in batches
  QFileSystemWatcher* watcher_ = nullptr;
  QTimer* refresh_ = nullptr;
  QIcon fileIcon_, folderIcon_;
};

} // namespace Control
