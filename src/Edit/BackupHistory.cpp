/*
 * Writes timed backups of the project and keeps the list of backup files. A timer calls
 * autoBackupProject, which builds the project text on the calling thread and queues the file write
 * on a worker; write then adds the finished file to the history. The text travels in a shared
 * buffer that is handed back for reuse. Two locks serve the two threads: mutex_ for the list and
 * bufferMutex_ for the spare buffer. The timer has to be cleared before the writer is waited for,
 * or a new task could follow.
 */
#include "Edit/BackupHistory.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cwchar>
#include <filesystem>
#include <regex>
#include <system_error>

#include "Dialog/MessageBox.h"
#include "Edit/EditService.h"
#include "Edit/UpdateSection.h"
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
  // Queued tasks use this object, so they must finish before its members go; clearing the timer
  // first stops new ones from being queued.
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
    // Group 0 is the whole match and group 1 the prefix, so the numbers start at group 2:
    // AutoBackup_1-2-3_4-5-6-7.tvp2 gives 1 to 7. A number too long for long long counts as
    // LLONG_MAX and so sorts as the largest.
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
  // The directory scan and the sort are done before the lock is taken, so it covers just the
  // replacement of the list, which ends up newest first.
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  list_.clear();
  for (auto& f : found)
    list_.push_back(std::move(f.path));
}

void BackupHistory::removeEntry(const std::wstring& path)
{
  // With the error_code form a file that is already gone or cannot be deleted raises no exception.
  // list_ is not touched here.
  std::error_code ec;
  std::filesystem::remove(System::File::nativePath(path), ec);
}

void BackupHistory::updateAutoBackupTimer()
{
  if (service_.AutoBackup != 0 && service_.AutoBackupInterval > 0 && service_.AutoBackupFileMax > 0) {
    // The cap is applied in minutes, before the conversion to milliseconds: 5 becomes 300000.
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
  // An unchanged edit counter means nothing was edited since the last backup, so no identical file
  // is written.
  const uint64_t counter = EditService::getEditCounter();
  if (counter == lastBackupCounter_)
    return;
  lastBackupCounter_ = counter;
  const std::wstring name = makeName(L"AutoBackup");
  System::Log::infoWide("Edit::BackupHistory::autoBackupProject", L"auto backup : %ls", name.c_str());
  System::Log::infoWide("Edit::EditService::saveProject", L"save project file : %ls", name.c_str());
  std::shared_ptr<std::string> text = takeBuffer();
  try {
    service_.makeProjectText(*text);
  } catch (const std::exception& e) {
    System::Log::error("Edit::BackupHistory::autoBackupProject", "%s", e.what());
    Dialog::postError(L"%ls", L"プロジェクトの保存に失敗しました");
    return;
  }
  if (!writer_)
    writer_ = std::make_unique<Worker::WorkerThread>("AutoBackup");
  // The task holds its own name and a share of the text, since both must outlive this call.
  writer_->pushTask(0, [this, name, text] {
    write(name, *text);
    returnBuffer(text);
  });
}

std::shared_ptr<std::string> BackupHistory::takeBuffer()
{
  std::lock_guard<std::mutex> lock(bufferMutex_);
  // Moving out leaves spare_ null, so a second backup started before the first returns its buffer
  // gets a fresh string.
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
  // Reached only after the file was written and closed, so a failed write never enters the
  // history.
  add(name);
}

void BackupHistory::waitForWriter()
{
  if (writer_)
    writer_->waitTasks();
}

void BackupHistory::stopAutoBackup()
{
  timer_.clear();
  waitForWriter();
}

} // namespace Edit
