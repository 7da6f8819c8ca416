#pragma once
// Path variables and file-name operations.
//
// A path may start with a variable in percent signs ("%AppData%/tavrin2.ini"); only a variable at
// the very start is expanded, then every occurrence of it in the path. Paths use "/"; a "\" in an
// expanded path (written by Windows-style callers or old files) becomes "/".
//
// %AppInstall% is the executable's folder. %AppData% is "%AppInstall%/data" when that folder
// exists (portable use), else the per-user folder $XDG_CONFIG_HOME/tavrin2 (~/.config/tavrin2),
// never a folder shared between users. The other ten live in %AppData% and are created at start.
#include <cstdint>
#include <string>
#include <vector>

#include "System/FileEntry.h"

namespace System {

class FileName {
public:
  // Builds the list from the executable's folder (done by the first expansion).
  static void initializeVariableList();
  // Builds the list anew from the given installation folder (start-up of tests and tools).
  static void initializeVariableList(const std::wstring& appInstall);
  // The value of a variable ("%AppData%"), empty when unknown; builds the list first.
  static std::wstring getVariable(const std::wstring& name);

  static void expandVariable(std::wstring& path);
  static std::wstring toExpandedPath(const std::wstring& text);

  static std::wstring getDirectory(const std::wstring& path); // before the last "/"
  static std::wstring getBaseName(const std::wstring& path);  // name without folder and extension
  static std::wstring getExtension(const std::wstring& path); // lower-case, without the point
  // folder (ending in "/") + name + "_" + local time + "." + extension, expanded.
  static std::wstring makeTimeStampedName(const std::wstring& folder, const std::wstring& name,
                                          const std::wstring& extension);

  // Files (never folders) matching the wildcard pattern ("*", "?", case-insensitive as the
  // system always matched) whose extension is as long as the pattern's: "*.obj" leaves out
  // "a.obj2", "*.*" and "*" give nothing. With a folder the entries carry folder + "/" + name,
  // else the bare name. Sorted by name.
  static std::vector<FileEntry> getFileList(const std::wstring& pattern, const wchar_t* folder = nullptr);
  static std::vector<FileEntry> getFileList(const std::wstring& pattern, const std::wstring& folder);
  static std::vector<FileEntry> listFiles(const std::wstring& pattern);
  // Folders matching the pattern whose names do not start with "."; bare names, sorted.
  static std::vector<FileEntry> getDirectoryList(const std::wstring& pattern);
  // Entries ordered by path in UTF-16 code-unit order.
  static std::vector<const FileEntry*> sortFileList(const std::vector<FileEntry>& list);

  // File-dialog filters: pairs of texts (description, patterns joined by ";"), each ended by a
  // NUL, the whole list by a second NUL.
  static std::vector<std::wstring> getFilterExtensions(const wchar_t* filter);
  static std::vector<std::wstring> getFilterExtensions(const std::wstring& filter);
  static int findFilterIndex(const wchar_t* filter, const std::wstring& path);
  static int findFilterIndex(const std::wstring& filter, const std::wstring& path);
  static std::wstring getFilterExtension(const wchar_t* filter, int index);
  static std::wstring getFilterExtension(const std::wstring& filter, int index);

  // Deletes the file whose path it holds when it goes out of scope.
  class deleteFile {
  public:
    deleteFile() = default;
    explicit deleteFile(std::wstring path) : path_(std::move(path)) {}
    ~deleteFile();
    deleteFile(const deleteFile&) = delete;
    deleteFile& operator=(const deleteFile&) = delete;
    void set(std::wstring path) { path_ = std::move(path); }
    void release() { path_.clear(); }
    const std::wstring& path() const { return path_; }

  private:
    std::wstring path_;
  };
};

} // namespace System
