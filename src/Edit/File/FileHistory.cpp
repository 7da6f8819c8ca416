/*
 * Keeps paths unique by dropping an equal entry before the new one goes to the front, then cuts
 * the tail to the maximum. The public methods take the mutex; trimLocked relies on its caller
 * holding it.
 */
#include "Edit/File/FileHistory.h"

#include <algorithm>

namespace Edit {

void FileHistory::add(const std::wstring& path)
{
  const size_t slash = path.rfind(L'/');
  if (path.empty() || (slash != std::wstring::npos && slash + 1 == path.size()))
    return;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  list_.erase(std::remove(list_.begin(), list_.end(), path), list_.end());
  list_.insert(list_.begin(), path);
  trimLocked();
}

void FileHistory::trim()
{
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  trimLocked();
}

void FileHistory::trimLocked()
{
  // A negative maximum counts as 0 and empties the list. removeEntry gets a reference into the
  // list, so the entry is popped after the call.
  while (static_cast<int>(list_.size()) > std::max(maximum_, 0)) {
    removeEntry(list_.back());
    list_.pop_back();
  }
}

std::vector<std::wstring> FileHistory::getFileList() const
{
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return list_;
}

std::wstring FileHistory::getFile(int index) const
{
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (index < 0 || index >= static_cast<int>(list_.size()))
    return {};
  return list_[static_cast<size_t>(index)];
}

void FileHistory::clear()
{
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  list_.clear();
}

int FileHistory::getMaximum() const
{
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return maximum_;
}

void FileHistory::setMaximum(int maximum)
{
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // A longer list keeps its length until the next add or trim.
  maximum_ = maximum;
}

} // namespace Edit
