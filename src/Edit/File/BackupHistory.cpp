#include "Edit/File/BackupHistory.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cwchar>
#include <filesystem>
#include <regex>
#include <shared_mutex>
#include <system_error>
#include <thread>

#include "Dialog/MessageBox.h"
#include "Edit/EditService.h"
#include "Edit/UpdateSection.h"
#include "Sync/ReadWriteLock.h"
#include "System/ApplicationFlags.h"
#include "System/File.h"
#include "System/FileName.h"
#include "System/IniFile.h"
#include "System/Log.h"
#include "Worker/WorkerThread.h"

namespace Edit {

BackupHistory::BackupHistory(EditService& service) : service_(service)
{
  makeName = [](const std::wstring& name) { return System::FileName::makeTimeStampedName(kFolder, name, L"tvp2"); };
}

BackupHistory::~BackupHistory()
{
  timer_.clear();
  if (writer_) {
    writer_->waitTasks();
    writer_->stop();
  }
}

bool BackupHistory::readStamp(const std::wstring& fileName, std::array<long long, 7>* stamp)
{
  static const std::wregex pattern(
      L"^(AutoBackup|ExceptionBackup)_([0-9]+)-([0-9]+)-([0-9]+)_([0-9]+)-([0-9]+)-([0-9]+)-"
      L"([0-9]+)\\.tvp2$");
  std::wsmatch match;
  if (!std::regex_match(fileName, match, pattern))
    return false;
  if (stamp) {
    for (size_t i = 0; i < 7; ++i) {
      errno = 0;
      const long long value = std::wcstoll(match[i + 2].str().c_str(), nullptr, 10);
      (*stamp)[i] = errno == ERANGE ? LLONG_MAX : value;
    }
  }
  return true;
}

void BackupHistory::load()
{
  struct Found {
    std::array<long long, 7> stamp;
    std::wstring path;
  };
  std::vector<Found> found;
  // Every backup has a name of its own, so no later save of that name removes what a killed one
  // left: the folder is swept here.
  System::ReplacingFile::removeStale(System::FileName::toExpandedPath(kFolder), {"*.tvp2"});
  for (const auto& entry : System::FileName::getFileList(std::wstring(kFolder) + L"*.tvp2", kFolder)) {
    const size_t slash = entry.path.rfind(L'/');
    Found f;
    if (readStamp(slash == std::wstring::npos ? entry.path : entry.path.substr(slash + 1), &f.stamp)) {
      f.path = entry.path;
      found.push_back(std::move(f));
    }
  }
  // Oldest by the time in the name: auto and crash backups interleave by time, not by name.
  std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.stamp > b.stamp; });
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  list_.clear();
  for (auto& f : found)
    list_.push_back(std::move(f.path));
}

void BackupHistory::removeEntry(const std::wstring& path)
{
  std::error_code ec;
  std::filesystem::remove(System::File::nativePath(path), ec);
}

void BackupHistory::updateAutoBackupTimer()
{
  if (service_.AutoBackup != 0 && service_.AutoBackupInterval > 0 && service_.AutoBackupFileMax > 0) {
    period_ = std::min(service_.AutoBackupInterval, kMaxIntervalMinutes) * 60000;
    timer_.set(period_, [this] { autoBackupProject(); });
  } else {
    timer_.clear();
  }
}

void BackupHistory::autoBackupProject()
{
  if (System::isCrashFlag())
    return;
  // The timer also fires inside the nested loop of a box or a menu: the project may be half
  // changed there, and the lock may be held by this very thread.
  if (UpdateSection::openCount() > 0 || (modalOpen && modalOpen()))
    return;
  const uint64_t counter = EditService::getEditCounter();
  // A backup that gave way to an edit is made at the next tick, then without giving way.
  const bool missed = missed_.exchange(false);
  if (counter == lastBackupCounter_ && !missed)
    return;
  lastBackupCounter_ = counter;
  const std::wstring name = makeName(L"AutoBackup");
  System::Log::infoWide("Edit::BackupHistory::autoBackupProject", L"auto backup : %ls", name.c_str());
  System::Log::infoWide("Edit::EditService::saveProject", L"save project file : %ls", name.c_str());
  // What the UI thread changes without the lock is taken here; the layers and objects, nearly
  // all of the text, are written on the writer thread under the lock taken shared.
  auto head = std::make_shared<Project::SaveHead>();
  try {
    *head = service_.takeProjectHead();
  } catch (const std::exception& e) {
    System::Log::error("Edit::BackupHistory::autoBackupProject", "%s", e.what());
    Dialog::postError(L"%ls", L"プロジェクトの保存に失敗しました");
    return;
  }
  // The heads hold scenes and objects: the last holder lets them go here, on the UI thread.
  std::erase_if(heads_, [](const auto& held) { return held.use_count() == 1; });
  heads_.push_back(head);
  if (!writer_)
    writer_ = std::make_unique<Worker::WorkerThread>("AutoBackup");
  writer_->pushTask(0, [this, name, head, counter, giveWay = !missed] {
    std::shared_ptr<std::string> text = takeBuffer();
    bool made = false;
    try {
      made = makeText(*text, *head, counter, giveWay);
    } catch (const std::exception& e) {
      System::Log::error("Edit::BackupHistory::autoBackupProject", "%s", e.what());
      Dialog::postError(L"%ls", L"プロジェクトの保存に失敗しました");
      returnBuffer(text);
      return;
    }
    if (made)
      write(name, *text);
    else
      missed_ = true;
    returnBuffer(text);
  });
}

bool BackupHistory::makeText(std::string& text, const Project::SaveHead& head, uint64_t counter, bool giveWay)
{
  // The text must be the project as it was at the tick. Only an update section changes what is
  // read here, and each one counts itself before it takes the lock: while the count is the
  // tick's and this thread holds the lock shared, nothing can change. A section that holds the
  // lock has counted, so the wait for the lock never outlasts an edit (nor deadlocks with a UI
  // thread that waits for this writer inside a section).
  Sync::ReadWriteLock& lock = service_.getProjectLock();
  for (;;) {
    if (EditService::getEditCounter() != counter)
      return false;
    if (lock.try_lock_shared())
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::shared_lock<Sync::ReadWriteLock> held(lock, std::adopt_lock);
  if (EditService::getEditCounter() != counter)
    return false;
  // Like a preview frame, the backup gives way to an edit waiting for the lock, so that the UI
  // thread never waits for it; the next tick writes it whole.
  std::function<bool()> yield;
  if (giveWay)
    yield = [&lock] { return lock.waitingWriters() > 0; };
  return service_.makeProjectText(text, head, yield);
}

std::shared_ptr<std::string> BackupHistory::takeBuffer()
{
  std::lock_guard<std::mutex> lock(bufferMutex_);
  if (spare_)
    return std::move(spare_);
  return std::make_shared<std::string>();
}

void BackupHistory::returnBuffer(std::shared_ptr<std::string> buffer)
{
  buffer->clear();
  std::lock_guard<std::mutex> lock(bufferMutex_);
  spare_ = std::move(buffer);
}

void BackupHistory::write(const std::wstring& name, const std::string& text)
{
  try {
    System::File::createDirectory(System::FileName::getDirectory(name));
    System::IniFile::Save save(name);
    save.write(text);
    save.close();
  } catch (const std::exception& e) {
    System::Log::error("Edit::BackupHistory::autoBackupProject", "%s", e.what());
    Dialog::postError(L"%ls", L"プロジェクトの保存に失敗しました");
    return;
  }
  add(name);
}

void BackupHistory::waitForWriter()
{
  if (writer_)
    writer_->waitTasks();
  heads_.clear();
}

void BackupHistory::stopAutoBackup()
{
  timer_.clear();
  waitForWriter();
}

} // namespace Edit
