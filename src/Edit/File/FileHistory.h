#pragma once
// A list of file paths, newest first, with a maximum length: the recent projects and the backup
// files. The list may be read and changed from the backup writer's thread, so every access takes
// the history's mutex.
#include <mutex>
#include <string>
#include <vector>

namespace Edit {

class FileHistory {
public:
  explicit FileHistory(int maximum = 100) : maximum_(maximum) {}
  virtual ~FileHistory() = default;
  FileHistory(const FileHistory&) = delete;
  FileHistory& operator=(const FileHistory&) = delete;

  // Rebuilds the list from its store.
  virtual void load() {}
  // Writes the list to its store.
  virtual void save() {}
  // Called for every entry that trimming drops.
  virtual void removeEntry(const std::wstring& path) {}

  // A path without a file name is ignored; else it goes first (an equal entry moves there) and
  // the list is trimmed.
  void add(const std::wstring& path);
  // Drops the oldest entries beyond the maximum.
  void trim();
  std::vector<std::wstring> getFileList() const;
  // The path at the index (0 = newest), "" outside the list.
  std::wstring getFile(int index) const;
  // Empties the list (no entry is removed from the store).
  void clear();

  int getMaximum() const;
  void setMaximum(int maximum);

protected:
  void trimLocked();
  mutable std::recursive_mutex mutex_;
  int maximum_;
  std::vector<std::wstring> list_;
};

} // namespace Edit
