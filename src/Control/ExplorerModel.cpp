#include "Control/ExplorerModel.h"

#include <QCollator>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHash>
#include <QImage>
#include <QLocale>
#include <QMimeData>
#include <QMutex>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <numeric>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

#include "System/Log.h"

namespace Control {

namespace {

// Orders every lister's posts before their runs on the model's thread (see Lister::post).
std::mutex& handOverMutex()
{
  static std::mutex mutex;
  return mutex;
}

// The roles of the toolkit's file system model that callers of a file view may ask for.
constexpr int kFilePathRole = Qt::UserRole + 1;
constexpr int kFileNameRole = Qt::UserRole + 2;

// The system's icon and type text of a file cost a look-up of its type (and often its theme
// icon) each time: files of one extension share one answer, computed once. Folders, links and
// executables keep their own answer. The answers outlive a lister (the view draws each icon
// once: a new icon of the same look would be drawn anew); each lister asks its own provider.
class IconCache {
public:
  struct Answer {
    QIcon icon;
    QString type;
  };
  struct Answers {
    QMutex mutex;
    QHash<QString, Answer> byExtension;
  };

  explicit IconCache(std::shared_ptr<Answers> answers) : answers_(std::move(answers)) {}
  const std::shared_ptr<Answers>& answers() const { return answers_; }

  Answer answer(const QString& path, const QString& name, bool dir, bool link, bool executable)
  {
    if (dir || link || executable) {
      const QFileInfo info(path);
      return {provider_.icon(info), provider_.type(info)};
    }
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString key = dot < 0 ? QString() : name.mid(dot + 1).toLower();
    {
      QMutexLocker lock(&answers_->mutex);
      const auto it = answers_->byExtension.constFind(key);
      if (it != answers_->byExtension.constEnd())
        return *it;
    }
    const QFileInfo info(path);
    Answer a{provider_.icon(info), provider_.type(info)};
    QMutexLocker lock(&answers_->mutex);
    auto it = answers_->byExtension.find(key); // the first of two listers' answers stays
    if (it == answers_->byExtension.end())
      it = answers_->byExtension.insert(key, a);
    return *it;
  }
  QIcon icon(QAbstractFileIconProvider::IconType type) const { return provider_.icon(type); }

private:
  QFileIconProvider provider_;
  std::shared_ptr<Answers> answers_;
};

struct Cancelled {};

// The file system model's order: a collation with numbers compared as numbers and without case.
class EntryOrder {
public:
  EntryOrder(int column, const std::atomic<bool>* cancel) : column_(column), cancel_(cancel)
  {
    collator_.setNumericMode(true);
    collator_.setCaseSensitivity(Qt::CaseInsensitive);
  }

  bool operator()(const std::shared_ptr<const ExplorerEntry>& a, const std::shared_ptr<const ExplorerEntry>& b)
  {
    if (cancel_ && (++compared_ & 0x3fff) == 0 && cancel_->load(std::memory_order_relaxed))
      throw Cancelled{};
    const ExplorerEntry& l = *a;
    const ExplorerEntry& r = *b;
    int c = 0;
    switch (column_) {
    case ExplorerModel::SizeColumn:
      if (l.dir != r.dir)
        return l.dir;
      if (l.size != r.size)
        return l.size < r.size;
      break;
    case ExplorerModel::TypeColumn:
      c = collator_.compare(l.type, r.type);
      break;
    case ExplorerModel::TimeColumn:
      if (l.modified != r.modified)
        return l.modified < r.modified;
      break;
    default:
      if (l.dir != r.dir)
        return l.dir;
      break;
    }
    if (c == 0)
      c = collator_.compare(l.name, r.name);
    if (c != 0)
      return c < 0;
    return l.name < r.name; // names the collation takes as equal keep one order
  }

private:
  QCollator collator_;
  int column_;
  const std::atomic<bool>* cancel_;
  unsigned compared_ = 0;
};

ExplorerEntryList sortEntries(ExplorerEntryList entries, int column, Qt::SortOrder order,
                              const std::atomic<bool>* cancel)
{
  std::sort(entries.begin(), entries.end(), EntryOrder(column, cancel));
  // descending is the ascending order reversed, folders last
  if (order == Qt::DescendingOrder)
    std::reverse(entries.begin(), entries.end());
  return entries;
}

bool sameShown(const ExplorerEntry& a, const ExplorerEntry& b)
{
  return a.size == b.size && a.modified == b.modified && a.dir == b.dir && a.link == b.link &&
         a.executable == b.executable && a.type == b.type;
}

} // namespace

// The thread that lists and sorts; one job at a time, a newer one cancels the older. The thread
// shares this state, so the model going does not wait for a read that hangs (a network folder
// that does not answer): the thread ends on its own once the read returns, and what it found is
// dropped. Frees of old rows still run; listings and sorts queued are dropped. A new job while
// one still runs gets a thread of its own for the same reason (the user leaves a folder that
// hangs).
struct ExplorerModel::Lister {
  enum Key { Job = 0, Free = 1 };

  IconCache icons; // its own provider: a look-up that hangs holds no other lister

  explicit Lister(std::shared_ptr<IconCache::Answers> answers) : icons(std::move(answers)) {}
  std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false); // UI thread

  static std::shared_ptr<Lister> start(QObject* target, std::shared_ptr<IconCache::Answers> answers)
  {
    auto lister = std::make_shared<Lister>(std::move(answers));
    lister->target_ = target;
    ++running_;
    lister->thread_ = std::thread([lister]() mutable {
      lister->run();
      lister.reset(); // the last owner frees it here
      --running_;
    });
    return lister;
  }

  std::shared_ptr<std::atomic<bool>> newJob()
  {
    cancel->store(true);
    {
      std::lock_guard lock(mutex_);
      std::erase_if(queue_, [](const Task& t) { return t.first == Job; });
    }
    cancel = std::make_shared<std::atomic<bool>>(false);
    return cancel;
  }

  void push(Key key, std::function<void()> task)
  {
    {
      std::lock_guard lock(mutex_);
      if (stopping_ && key == Job)
        return;
      queue_.emplace_back(key, std::move(task));
    }
    wake_.notify_one();
  }

  // Runs f on the target's thread unless the target has gone (what is queued for it goes with it).
  // The toolkit's queue locks out of the thread checker's sight, so the hand-over is ordered here:
  // the call is made whole under handOverMutex() and its run starts by taking the same lock.
  template <class F>
  void post(F&& f)
  {
    std::lock_guard lock(postMutex_);
    if (!target_)
      return;
    std::lock_guard order(handOverMutex());
    QMetaObject::invokeMethod(
        target_,
        [f = std::forward<F>(f)]() mutable {
          {
            std::lock_guard received(handOverMutex());
          }
          f();
        },
        Qt::QueuedConnection);
  }

  // Nothing is posted to the target from now on; the thread is joined when it ends within a
  // moment (the target goes), else left to end on its own.
  void close(bool join)
  {
    {
      std::lock_guard lock(postMutex_);
      target_ = nullptr;
    }
    cancel->store(true);
    std::deque<Task> dropped;
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      std::deque<Task> kept;
      for (Task& t : queue_)
        (t.first == Job ? dropped : kept).push_back(std::move(t));
      queue_.swap(kept);
    }
    wake_.notify_one();
    dropped.clear();
    std::unique_lock lock(mutex_);
    const bool ended = join && ended_.wait_for(lock, std::chrono::milliseconds(200), [this] { return done_; });
    lock.unlock();
    if (ended)
      thread_.join();
    else
      thread_.detach();
  }

  bool jobRunning() const { return jobRunning_.load(); }
  static int running() { return running_.load(); }

private:
  using Task = std::pair<Key, std::function<void()>>;

  void run()
  {
    pthread_setname_np(pthread_self(), "ExplorerLister");
    for (;;) {
      Task task;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty())
          break;
        task = std::move(queue_.front());
        queue_.pop_front();
      }
      jobRunning_ = task.first == Job;
      try {
        task.second();
      } catch (const std::exception& e) {
        System::Log::error("Control::ExplorerModel::Lister", "[ExplorerLister] exception.\n%s", e.what());
      }
      jobRunning_ = false;
      task.second = nullptr; // what it held is freed here, not under the lock
    }
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    ended_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable wake_, ended_;
  std::deque<Task> queue_;
  bool stopping_ = false;
  bool done_ = false;
  std::mutex postMutex_;
  QObject* target_ = nullptr;
  std::thread thread_;
  std::atomic<bool> jobRunning_{false};
  static inline std::atomic<int> running_{0};
};

std::function<void(const QString&)> ExplorerModel::beforeRead;

int ExplorerModel::runningListers() { return Lister::running(); }

ExplorerModel::ExplorerModel(QObject* parent)
    : QAbstractTableModel(parent), lister_(Lister::start(this, std::make_shared<IconCache::Answers>()))
{
  fileIcon_ = lister_->icons.icon(QAbstractFileIconProvider::File);
  folderIcon_ = lister_->icons.icon(QAbstractFileIconProvider::Folder);
  watcher_ = new QFileSystemWatcher(this);
  refresh_ = new QTimer(this);
  refresh_->setSingleShot(true);
  refresh_->setInterval(200); // a burst of changes is listed once
  QObject::connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this](const QString& path) {
    if (path == folder_ && !refresh_->isActive())
      refresh_->start();
  });
  QObject::connect(refresh_, &QTimer::timeout, this, [this] { folderChanged(); });
}

ExplorerModel::~ExplorerModel() { lister_->close(true); }

std::shared_ptr<std::atomic<bool>> ExplorerModel::newJob()
{
  if (lister_->jobRunning())
    std::exchange(lister_, Lister::start(this, lister_->icons.answers()))->close(false);
  return lister_->newJob();
}

bool ExplorerModel::isBusy() const { return listing_ || sorting_ || relist_ || taking_ || refresh_->isActive(); }

void ExplorerModel::discard(ExplorerEntryList rows, std::shared_ptr<const ExplorerEntryList> a,
                            std::shared_ptr<const ExplorerEntryList> b)
{
  // tens of thousands of entries are freed on the lister's thread, not on the UI thread
  auto doomed = std::make_shared<ExplorerEntryList>(std::move(rows));
  lister_->push(Lister::Free, [doomed, a = std::move(a), b = std::move(b)] { doomed->clear(); });
}

void ExplorerModel::setFolder(const QString& folder)
{
  folder_ = folder;
  beginResetModel();
  discard(std::move(rows_), std::move(latest_), std::move(taking_));
  rows_.clear();
  taking_.reset();
  latest_.reset();
  endResetModel();
  if (!watcher_->directories().isEmpty())
    watcher_->removePaths(watcher_->directories());
  refresh_->stop();
  if (!folder_.isEmpty())
    watcher_->addPath(folder_); // before the listing: nothing changed meanwhile goes unseen
  startListing();
}

void ExplorerModel::folderChanged()
{
  if (listing_)
    relist_ = true; // once this listing is in
  else
    startListing();
}

void ExplorerModel::startListing()
{
  const auto cancel = newJob();
  const int generation = ++generation_;
  listing_ = true;
  sorting_ = false;
  relist_ = false;
  const QString folder = folder_;
  const int column = sortColumn_;
  const Qt::SortOrder order = sortOrder_;
  Lister* lister = lister_.get(); // lives as long as its thread
  lister_->push(Lister::Job, [this, lister, cancel, generation, folder, column, order] {
    // `this` only in what is posted: it runs while the model lives
    auto post = [this, lister, generation](ExplorerEntryList list, bool final) {
      auto shared = std::make_shared<const ExplorerEntryList>(std::move(list));
      lister->post([this, generation, shared, final] { received(generation, shared, final); });
    };
    ExplorerEntryList entries;
    try {
      if (beforeRead)
        beforeRead(folder);
      const QByteArray path = QFile::encodeName(folder);
      DIR* dir = folder.isEmpty() ? nullptr : opendir(path.constData());
      if (dir) {
        const int fd = dirfd(dir);
        const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
        QElapsedTimer clock;
        clock.start();
        qint64 nextPart = 500; // a long listing shows what it has so far, then at doubling times
        while (const dirent* d = readdir(dir)) {
          if (cancel->load(std::memory_order_relaxed))
            break;
          // hidden entries, "." and ".." are not shown
          if (d->d_name[0] == '.')
            continue;
          struct stat st;
          // a link is shown as what it points at; a broken link, a pipe, a socket or a device
          // is a system entry, which the view leaves out
          if (fstatat(fd, d->d_name, &st, 0) != 0 || !(S_ISDIR(st.st_mode) || S_ISREG(st.st_mode)))
            continue;
          auto e = std::make_shared<ExplorerEntry>();
          e->name = QFile::decodeName(d->d_name);
          e->dir = S_ISDIR(st.st_mode);
          e->size = e->dir ? 0 : qint64(st.st_size);
          e->modified = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
          bool link = d->d_type == DT_LNK;
          if (d->d_type == DT_UNKNOWN) {
            struct stat own;
            link = fstatat(fd, d->d_name, &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(own.st_mode);
          }
          e->link = link;
          e->executable = !e->dir && (st.st_mode & 0111) && faccessat(fd, d->d_name, X_OK, 0) == 0;
          IconCache::Answer a = lister->icons.answer(prefix + e->name, e->name, e->dir, e->link, e->executable);
          e->icon = std::move(a.icon);
          e->type = std::move(a.type);
          entries.push_back(std::move(e));
          if ((entries.size() & 511) == 0 && clock.elapsed() > nextPart) {
            post(sortEntries(entries, column, order, cancel.get()), false);
            nextPart *= 2;
          }
        }
        closedir(dir);
      }
      if (cancel->load())
        return;
      post(sortEntries(std::move(entries), column, order, cancel.get()), true);
    } catch (const Cancelled&) {
    }
  });
}

void ExplorerModel::startSort()
{
  const auto cancel = newJob();
  const int generation = ++generation_;
  sorting_ = true;
  listing_ = false;
  const int column = sortColumn_;
  const Qt::SortOrder order = sortOrder_;
  std::shared_ptr<const ExplorerEntryList> list = latest_;
  Lister* lister = lister_.get();
  lister_->push(Lister::Job, [this, lister, cancel, generation, column, order, list] {
    try {
      auto shared = std::make_shared<const ExplorerEntryList>(sortEntries(*list, column, order, cancel.get()));
      if (cancel->load())
        return;
      lister->post([this, generation, shared] { received(generation, shared, true); });
    } catch (const Cancelled&) {
    }
  });
}

void ExplorerModel::sort(int column, Qt::SortOrder order)
{
  column = std::clamp(column, 0, ColumnCount - 1);
  if (column == sortColumn_ && order == sortOrder_)
    return;
  sortColumn_ = column;
  sortOrder_ = order;
  if (listing_)
    startListing(); // what is listed so far comes in the new order
  else if (latest_)
    startSort();
}

ExplorerEntryList ExplorerModel::sorted(ExplorerEntryList entries, int column, Qt::SortOrder order)
{
  return sortEntries(std::move(entries), column, order, nullptr);
}

void ExplorerModel::received(int generation, std::shared_ptr<const ExplorerEntryList> list, bool final)
{
  if (generation != generation_)
    return; // a newer job runs
  if (final) {
    listing_ = sorting_ = false;
    discard({}, std::exchange(latest_, list), std::move(taking_));
  }
  if (rows_.empty() && int(list->size()) > kBatchRows) {
    taking_ = list;
    takeBatch();
  } else {
    taking_.reset();
    apply(*list);
  }
  if (final && relist_)
    startListing();
  else if (final && !taking_ && onListed)
    onListed();
}

void ExplorerModel::takeBatch()
{
  if (!taking_ || rows_.size() >= taking_->size()) {
    taking_.reset();
    return;
  }
  // the rows are a beginning of the list being taken
  const size_t first = rows_.size();
  // a screenful first, the rest at once: the view lays out all its rows again on each insert
  const size_t last = (first == 0 ? std::min(taking_->size(), size_t(kBatchRows)) : taking_->size()) - 1;
  beginInsertRows({}, int(first), int(last));
  rows_.insert(rows_.end(), taking_->begin() + qsizetype(first), taking_->begin() + qsizetype(last) + 1);
  endInsertRows();
  if (rows_.size() < taking_->size()) {
    QTimer::singleShot(0, this, [this] { takeBatch(); });
    return;
  }
  taking_.reset();
  if (!listing_ && !sorting_ && !relist_ && onListed)
    onListed();
}

void ExplorerModel::apply(const ExplorerEntryList& next)
{
  if (rows_.empty()) {
    if (next.empty())
      return;
    beginInsertRows({}, 0, int(next.size()) - 1);
    rows_ = next;
    endInsertRows();
    return;
  }
  QHash<QString, int> at, shown;
  at.reserve(qsizetype(next.size()));
  shown.reserve(qsizetype(rows_.size()));
  for (size_t i = 0; i < next.size(); ++i)
    at.insert(next[i]->name, int(i));
  for (size_t i = 0; i < rows_.size(); ++i)
    shown.insert(rows_[i]->name, int(i));
  // Many scattered changes (the first rows of a long listing, then all of them): the rows again
  // from the start, in batches, instead of a remove or an insert per run.
  int runs = 0;
  for (size_t i = 0; i < rows_.size(); ++i)
    if (!at.contains(rows_[i]->name) && (i == 0 || at.contains(rows_[i - 1]->name)))
      ++runs;
  for (size_t i = 0; i < next.size(); ++i)
    if (!shown.contains(next[i]->name) && (i == 0 || shown.contains(next[i - 1]->name)))
      ++runs;
  if (runs > 64) {
    beginResetModel();
    discard(std::move(rows_), {}, std::move(taking_));
    rows_.clear();
    endResetModel();
    taking_ = std::make_shared<const ExplorerEntryList>(next);
    takeBatch();
    return;
  }
  // 1. the rows that went, from the end
  for (int i = int(rows_.size()) - 1; i >= 0; --i) {
    if (at.contains(rows_[size_t(i)]->name))
      continue;
    const int last = i;
    while (i > 0 && !at.contains(rows_[size_t(i) - 1]->name))
      --i;
    beginRemoveRows({}, i, last);
    rows_.erase(rows_.begin() + i, rows_.begin() + last + 1);
    endRemoveRows();
  }
  // 2. the rows that stay take their new order (selection and current row follow) and data
  std::vector<int> pos(rows_.size());
  bool ordered = true;
  for (size_t i = 0; i < rows_.size(); ++i) {
    pos[i] = at.value(rows_[i]->name);
    if (i > 0 && pos[i] < pos[i - 1])
      ordered = false;
  }
  if (!ordered) {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> order(rows_.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&pos](int a, int b) { return pos[size_t(a)] < pos[size_t(b)]; });
    std::vector<int> rowOf(rows_.size());
    ExplorerEntryList moved(rows_.size());
    std::vector<int> movedPos(rows_.size());
    for (size_t n = 0; n < order.size(); ++n) {
      rowOf[size_t(order[n])] = int(n);
      moved[n] = rows_[size_t(order[n])];
      movedPos[n] = pos[size_t(order[n])];
    }
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& f : from)
      to.append(createIndex(rowOf[size_t(f.row())], f.column()));
    rows_.swap(moved);
    pos.swap(movedPos);
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
  }
  int firstChanged = -1, lastChanged = -1;
  for (size_t i = 0; i < rows_.size(); ++i) {
    const auto& n = next[size_t(pos[i])];
    if (n == rows_[i])
      continue;
    if (!sameShown(*n, *rows_[i])) {
      if (firstChanged < 0)
        firstChanged = int(i);
      lastChanged = int(i);
    }
    rows_[i] = n;
  }
  if (firstChanged >= 0)
    emit dataChanged(createIndex(firstChanged, 0), createIndex(lastChanged, ColumnCount - 1));
  // 3. the rows that came, each run at its place
  size_t i = 0;
  for (size_t j = 0; j < next.size();) {
    if (i < rows_.size() && rows_[i]->name == next[j]->name) {
      ++i;
      ++j;
      continue;
    }
    size_t k = j;
    while (k < next.size() && !(i < rows_.size() && rows_[i]->name == next[k]->name))
      ++k;
    beginInsertRows({}, int(i), int(i + (k - j)) - 1);
    rows_.insert(rows_.begin() + qsizetype(i), next.begin() + qsizetype(j), next.begin() + qsizetype(k));
    endInsertRows();
    i += k - j;
    j = k;
  }
}

const ExplorerEntry* ExplorerModel::entry(const QModelIndex& index) const
{
  if (!index.isValid() || index.model() != this || index.row() < 0 || size_t(index.row()) >= rows_.size())
    return nullptr;
  return rows_[size_t(index.row())].get();
}

QString ExplorerModel::filePath(const QModelIndex& index) const
{
  const ExplorerEntry* e = entry(index);
  if (!e)
    return {};
  return folder_.endsWith(QLatin1Char('/')) ? folder_ + e->name : folder_ + QLatin1Char('/') + e->name;
}

bool ExplorerModel::isDir(const QModelIndex& index) const
{
  const ExplorerEntry* e = entry(index);
  return e && e->dir;
}

QModelIndex ExplorerModel::index(const QString& path, int column) const
{
  const QFileInfo info(path);
  if (QFileInfo(info.absolutePath()).absoluteFilePath() != QFileInfo(folder_).absoluteFilePath())
    return {};
  const QString name = info.fileName();
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i]->name == name)
      return createIndex(int(i), column);
  return {};
}

int ExplorerModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int ExplorerModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant ExplorerModel::data(const QModelIndex& index, int role) const
{
  const ExplorerEntry* e = entry(index);
  if (!e)
    return {};
  switch (role) {
  case Qt::EditRole:
  case Qt::DisplayRole:
    switch (index.column()) {
    case NameColumn:
      return e->name;
    case SizeColumn:
      return e->dir ? QString() : QLocale::system().formattedDataSize(e->size);
    case TypeColumn:
      return e->type;
    case TimeColumn:
      return QLocale::system().toString(QDateTime::fromMSecsSinceEpoch(e->modified), QLocale::ShortFormat);
    default:
      return {};
    }
  case Qt::DecorationRole:
    if (index.column() == NameColumn)
      return e->icon.isNull() ? (e->dir ? folderIcon_ : fileIcon_) : e->icon;
    break;
  case Qt::TextAlignmentRole:
    if (index.column() == SizeColumn)
      return QVariant(Qt::AlignTrailing | Qt::AlignVCenter);
    break;
  case kFilePathRole:
    return filePath(index);
  case kFileNameRole:
    return e->name;
  default:
    break;
  }
  return {};
}

QVariant ExplorerModel::headerData(int section, Qt::Orientation orientation, int role) const
{
  // the file system model's header: a blank picture over the names keeps them above the texts
  if (role == Qt::DecorationRole && section == 0) {
    QImage blank(16, 1, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::transparent);
    return blank;
  }
  if (role == Qt::TextAlignmentRole)
    return int(Qt::AlignLeft);
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
    return QAbstractTableModel::headerData(section, orientation, role);
  switch (section) {
  case NameColumn:
    return QCoreApplication::translate("QFileSystemModel", "Name");
  case SizeColumn:
    return QCoreApplication::translate("QFileSystemModel", "Size");
  case TypeColumn:
    return QCoreApplication::translate("QFileSystemModel", "Type", "All other platforms");
  case TimeColumn:
    return QCoreApplication::translate("QFileSystemModel", "Date Modified");
  default:
    return {};
  }
}

Qt::ItemFlags ExplorerModel::flags(const QModelIndex& index) const
{
  const ExplorerEntry* e = entry(index);
  if (!e)
    return QAbstractTableModel::flags(index);
  Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled;
  if (!e->dir)
    f |= Qt::ItemNeverHasChildren;
  return f;
}

QStringList ExplorerModel::mimeTypes() const { return {QStringLiteral("text/uri-list")}; }

QMimeData* ExplorerModel::mimeData(const QModelIndexList& indexes) const
{
  QList<QUrl> urls;
  for (const QModelIndex& i : indexes)
    if (i.column() == NameColumn && entry(i))
      urls << QUrl::fromLocalFile(filePath(i));
  auto* data = new QMimeData();
  data->setUrls(urls);
  return data;
}

Qt::DropActions ExplorerModel::supportedDragActions() const { return Qt::CopyAction | Qt::MoveAction | Qt::LinkAction; }

} // namespace Control
