/*
 * Expands path variables such as "%AppData%", splits paths, lists folders and reads file-dialog
 * filters. The variable table g_variables is shared by all callers: expandVariable asks
 * getVariable, which builds the table on first use through ensureList and buildList, and
 * initializeVariableList builds it ahead or anew. getFileList and getDirectoryList expand their
 * pattern, split it at the last "/", test entries with wildcardMatch and sort by name. The filter
 * functions come in pairs, for a pointer and for a string, that differ in how they find the length
 * and then share forEachFilter.
 */
#include "System/FileName.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <regex>
#include <unordered_map>

#include "Platform/UserFolders.h"
#include "System/Exception.h"
#include "System/File.h"
#include "System/Text.h"

namespace fs = std::filesystem;

namespace System {
namespace {

// Guards g_variables. The public functions that touch the table take it, and ensureList and
// buildList count on it being held.
std::recursive_mutex g_listMutex;
std::unordered_map<std::wstring, std::wstring> g_variables;

// Variable name, then the folder's name below %AppData%. buildList walks the rows, so a new row is
// enough to create another folder and make its variable known.
const wchar_t* const kSubFolders[][2] = {
    {L"%Plugin%", L"Plugin"}, {L"%Script%", L"Script"}, {L"%Default%", L"Default"},       {L"%Alias%", L"Alias"},
    {L"%Preset%", L"Preset"}, {L"%Figure%", L"Figure"}, {L"%Transition%", L"Transition"}, {L"%Language%", L"Language"},
    {L"%Backup%", L"Backup"}, {L"%Log%", L"Log"},
};

// Builds the list into g_variables (lock held).
void buildList(const std::wstring& appInstall)
{
  // Filled apart and swapped in at the end: if a step throws, as for an empty config folder,
  // g_variables keeps what it had.
  std::unordered_map<std::wstring, std::wstring> vars;
  vars[L"%AppInstall%"] = appInstall;
  std::wstring data = appInstall + L"/data";
  std::error_code ec;
  if (!fs::is_directory(File::nativePath(data), ec)) {
    const std::string config = Platform::userConfigDirectory();
    if (config.empty()) {
      errno = ENOENT;
      throw makeLastErrorException("getpwuid", "System::File::getSystemDirectory");
    }
    data = utf8ToWide(config) + L"/tavrin2";
  }
  File::createDirectory(data);
  vars[L"%AppData%"] = data;
  for (const auto& sub : kSubFolders) {
    const std::wstring path = data + L"/" + sub[1];
    File::createDirectory(path);
    vars.emplace(sub[0], path);
  }
  g_variables.swap(vars);
}

void ensureList()
{
  if (g_variables.empty()) {
    const std::string exe = Platform::executablePath();
    if (exe.empty()) {
      throw makeLastErrorException("readlink", "System::FileName::initializeVariableList");
    }
    buildList(utf8ToWide(fs::path(exe).parent_path().string()));
  }
}

wchar_t lowerAscii(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

// Windows-style wildcard match ("*" any run, "?" one character), ASCII case-insensitive.
bool wildcardMatch(std::wstring_view pattern, std::wstring_view name)
{
  // star is the place of the last "*" met in the pattern, mark the place in the name where the
  // text after it is being tried. On a mismatch the "*" takes one character more and the rest is
  // tried again. For "*.obj" and "a.b.obj", "." fits at 1 but "o" fails against "b", so mark moves
  // to 2 and then 3, where ".obj" fits to the end.
  size_t p = 0, n = 0, star = std::wstring_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == L'?' || lowerAscii(pattern[p]) == lowerAscii(name[n]))) {
      ++p, ++n;
    } else if (p < pattern.size() && pattern[p] == L'*') {
      star = p++;
      mark = n;
    } else if (star != std::wstring_view::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'*') {
    ++p;
  }
  return p == pattern.size();
}

// The extension after the last "." that follows the last "/" (as written, not lowered).
std::wstring rawExtension(const std::wstring& path)
{
  // A dot before the last "/" belongs to a folder: "a.b/c" has no extension. "c." gives an empty
  // one as well.
  const size_t slash = path.rfind(L'/');
  const size_t dot = path.rfind(L'.');
  if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) {
    return {};
  }
  return path.substr(dot + 1);
}

std::uint64_t fileTime(const fs::file_time_type& t)
{
  // 100-ns units since 1601-01-01.
  const auto sys = std::chrono::file_clock::to_sys(t);
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(sys.time_since_epoch()).count();
  // sys counts from 1970, so the constant moves the start back to 1601: one second after 1970
  // began is 10000000 units, giving 116444736010000000.
  return static_cast<std::uint64_t>(ns / 100 + 116444736000000000LL);
}

// Compares as UTF-16, not as wchar_t, because the two orders differ where wchar_t has 32 bits:
// U+1F600 becomes the pair D83D DE00 and so comes before U+FF01, though its code point is larger.
void sortByName(std::vector<FileEntry>& list)
{
  std::sort(list.begin(), list.end(),
            [](const FileEntry& a, const FileEntry& b) { return toUtf16(a.path) < toUtf16(b.path); });
}

// Walks a double-NUL-terminated filter: calls fn(description, patterns) per entry until fn returns false.
template <class Fn>
void forEachFilter(const wchar_t* filter, size_t length, Fn fn)
{
  if (!filter) {
    return;
  }
  size_t i = 0;
  auto next = [&](std::wstring& out) {
    out.clear();
    while (i < length && filter[i] != L'\0') {
      out.push_back(filter[i++]);
    }
    ++i; // the NUL
  };
  // An empty description ends the walk, which is how the list's second NUL is seen. The length
  // bounds it too, so a string without that second NUL ends at its last character.
  while (i < length && filter[i] != L'\0') {
    std::wstring desc, patterns;
    next(desc);
    next(patterns);
    if (!fn(desc, patterns)) {
      return;
    }
  }
}

// Length up to and including the NUL of the last text: "A\0*.x\0\0" gives 6. The scan stops only
// at two NULs in a row, so the caller's filter must end with them.
size_t filterLength(const wchar_t* filter)
{
  if (!filter) {
    return 0;
  }
  size_t i = 0;
  while (filter[i] != L'\0' || filter[i + 1] != L'\0') {
    ++i;
  }
  return i + 1;
}

// Turns "*.OBJ;*.*;readme" into the one entry "obj": a pattern counts only if it starts with "*."
// and has more after it, and "*.*" names no extension.
std::vector<std::wstring> patternExtensions(const std::wstring& patterns)
{
  std::vector<std::wstring> out;
  for (std::wstring p : splitWideString(patterns, L';')) {
    trimSpaces(p);
    if (p.size() > 2 && p[0] == L'*' && p[1] == L'.' && p != L"*.*") {
      std::wstring ext = p.substr(2);
      std::transform(ext.begin(), ext.end(), ext.begin(), lowerAscii);
      out.push_back(ext);
    }
  }
  return out;
}

std::vector<std::wstring> filterExtensions(const wchar_t* filter, size_t length)
{
  std::vector<std::wstring> out;
  forEachFilter(filter, length, [&](const std::wstring&, const std::wstring& patterns) {
    for (auto& e : patternExtensions(patterns)) {
      out.push_back(e);
    }
    return true;
  });
  return out;
}

// Counts entries from 1, as 0 stands for no match. With the entries "*.obj;*.sud" and "*.*",
// "x.SUD" gives 1, and "x.txt" gives 0 because "*.*" yields no extension to compare. The first
// fitting entry wins.
int filterIndex(const wchar_t* filter, size_t length, const std::wstring& path)
{
  const std::wstring ext = FileName::getExtension(path);
  if (ext.empty()) {
    return 0;
  }
  int index = 0, found = 0;
  forEachFilter(filter, length, [&](const std::wstring&, const std::wstring& patterns) {
    ++index;
    for (auto& e : patternExtensions(patterns)) {
      if (e == ext) {
        found = index;
        return false;
      }
    }
    return true;
  });
  return found;
}

// Counts entries from 0, unlike filterIndex. The first extension of the wanted entry is returned;
// the result is empty when the index is out of range or the entry has none, as with "*.*".
std::wstring filterExtension(const wchar_t* filter, size_t length, int wanted)
{
  int index = 0;
  std::wstring out;
  forEachFilter(filter, length, [&](const std::wstring&, const std::wstring& patterns) {
    if (index++ == wanted) {
      auto exts = patternExtensions(patterns);
      if (!exts.empty()) {
        out = exts.front();
      }
      return false;
    }
    return true;
  });
  return out;
}

} // namespace

void FileName::initializeVariableList()
{
  std::lock_guard<std::recursive_mutex> lock(g_listMutex);
  // Emptied first, since ensureList builds only into an empty table; if that throws, the next
  // lookup tries again.
  g_variables.clear();
  ensureList();
}

void FileName::initializeVariableList(const std::wstring& appInstall)
{
  std::lock_guard<std::recursive_mutex> lock(g_listMutex);
  buildList(appInstall);
}

std::wstring FileName::getVariable(const std::wstring& name)
{
  std::lock_guard<std::recursive_mutex> lock(g_listMutex);
  ensureList();
  const auto it = g_variables.find(name);
  return it == g_variables.end() ? std::wstring() : it->second;
}

// Leaves the path wholly as it was, backslashes included, when it does not start with a variable
// or the variable is unknown. Names are compared exactly, so "%appdata%" is not found.
void FileName::expandVariable(std::wstring& path)
{
  if (path.empty() || path.find(L'%') == std::wstring::npos) {
    return;
  }
  static const std::wregex leading(L"^%[^%]+%");
  std::wsmatch m;
  if (!std::regex_search(path, m, leading)) {
    return;
  }
  // Copied out, since m refers to the characters of path, which replaceAll is about to change.
  const std::wstring name = m[0].str();
  const std::wstring value = getVariable(name);
  if (value.empty()) {
    return;
  }
  replaceAll(path, name, value);
  std::replace(path.begin(), path.end(), L'\\', L'/');
}

std::wstring FileName::toExpandedPath(const std::wstring& text)
{
  std::wstring out = text;
  expandVariable(out);
  return out;
}

std::wstring FileName::getDirectory(const std::wstring& path)
{
  const size_t slash = path.rfind(L'/');
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::wstring FileName::getBaseName(const std::wstring& path)
{
  const size_t slash = path.rfind(L'/');
  std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind(L'.');
  return dot == std::wstring::npos ? name : name.substr(0, dot);
}

std::wstring FileName::getExtension(const std::wstring& path)
{
  std::wstring ext = rawExtension(path);
  std::transform(ext.begin(), ext.end(), ext.begin(), lowerAscii);
  return ext;
}

std::wstring FileName::makeTimeStampedName(const std::wstring& folder, const std::wstring& name,
                                           const std::wstring& extension)
{
  const auto now = std::chrono::system_clock::now();
  const std::time_t secs = std::chrono::system_clock::to_time_t(now);
  const int ms =
      static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm t{};
  localtime_r(&secs, &t);
  wchar_t stamp[260];
  std::swprintf(stamp, 260, L"%ls_%02d-%02d-%02d_%02d-%02d-%02d-%03d", name.c_str(), t.tm_year + 1900, t.tm_mon + 1,
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, ms);
  stamp[259] = L'\0';
  return toExpandedPath(folder + stamp + L"." + extension);
}

std::vector<FileEntry> FileName::getFileList(const std::wstring& pattern, const wchar_t* folder)
{
  std::vector<FileEntry> out;
  const std::wstring expanded = toExpandedPath(pattern);
  const size_t slash = expanded.rfind(L'/');
  const std::wstring dir = slash == std::wstring::npos ? L"." : (slash == 0 ? L"/" : expanded.substr(0, slash));
  const std::wstring namePattern = slash == std::wstring::npos ? expanded : expanded.substr(slash + 1);
  std::wstring patternExt = rawExtension(namePattern);
  // The extension length a file must have: 3 for "*.obj". Zero, for a pattern with no dot, nothing
  // after the dot or a "*" right after it, makes the list empty. In "*.o*" the star counts as a
  // character, so that pattern finds only two-character extensions.
  size_t required = patternExt.size();
  if (namePattern.rfind(L'.') == std::wstring::npos || (!patternExt.empty() && patternExt[0] == L'*')) {
    required = 0;
  }
  if (required == 0) {
    return out;
  }
  std::error_code ec;
  fs::directory_iterator it(File::nativePath(dir), ec);
  if (ec) {
    return out;
  }
  std::wstring folderText;
  if (folder) {
    folderText = toExpandedPath(folder);
  }
  for (const fs::directory_entry& entry : it) {
    std::error_code e2;
    if (entry.is_directory(e2)) {
      continue;
    }
    const std::wstring name = File::fromNativePath(entry.path().filename().string());
    if (!wildcardMatch(namePattern, name)) {
      continue;
    }
    const size_t dot = name.rfind(L'.');
    const size_t extLength = dot == std::wstring::npos ? 0 : name.size() - dot - 1;
    if (dot == std::wstring::npos || extLength != required) {
      continue;
    }
    FileEntry fe;
    fe.path = folder ? toExpandedPath(folderText + L"/" + name) : name;
    // A failed query does not drop the entry; the field is 0 instead.
    const auto size = entry.file_size(e2);
    fe.size = e2 ? 0 : static_cast<std::uint32_t>(size & 0xFFFFFFFFu);
    const auto time = entry.last_write_time(e2);
    fe.lastWriteTime = e2 ? 0 : fileTime(time);
    out.push_back(std::move(fe));
  }
  sortByName(out);
  return out;
}

std::vector<FileEntry> FileName::getFileList(const std::wstring& pattern, const std::wstring& folder)
{
  return getFileList(pattern, folder.c_str());
}

std::vector<FileEntry> FileName::listFiles(const std::wstring& pattern)
{
  // Expanded before the split, as getDirectory looks only for "/" and expansion turns the
  // backslashes of a variable path into it.
  const std::wstring expanded = toExpandedPath(pattern);
  const std::wstring dir = getDirectory(expanded);
  return getFileList(expanded, dir.c_str());
}

std::vector<FileEntry> FileName::getDirectoryList(const std::wstring& pattern)
{
  std::vector<FileEntry> out;
  const std::wstring expanded = toExpandedPath(pattern);
  const size_t slash = expanded.rfind(L'/');
  const std::wstring dir = slash == std::wstring::npos ? L"." : (slash == 0 ? L"/" : expanded.substr(0, slash));
  const std::wstring namePattern = slash == std::wstring::npos ? expanded : expanded.substr(slash + 1);
  std::error_code ec;
  fs::directory_iterator it(File::nativePath(dir), ec);
  if (ec) {
    return out;
  }
  for (const fs::directory_entry& entry : it) {
    std::error_code e2;
    if (!entry.is_directory(e2)) {
      continue;
    }
    const std::wstring name = File::fromNativePath(entry.path().filename().string());
    if (name.empty() || name[0] == L'.' || !wildcardMatch(namePattern, name)) {
      continue;
    }
    FileEntry fe;
    fe.path = name;
    const auto time = entry.last_write_time(e2);
    fe.lastWriteTime = e2 ? 0 : fileTime(time);
    out.push_back(std::move(fe));
  }
  sortByName(out);
  return out;
}

// The result points into list, so it holds only while the caller keeps that vector alive and
// unchanged. Each key is converted once rather than at every comparison, and entries with equal
// paths keep their order.
std::vector<const FileEntry*> FileName::sortFileList(const std::vector<FileEntry>& list)
{
  std::vector<std::pair<std::u16string, const FileEntry*>> keyed;
  keyed.reserve(list.size());
  for (const FileEntry& e : list) {
    keyed.emplace_back(toUtf16(e.path), &e);
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<const FileEntry*> out;
  out.reserve(keyed.size());
  for (auto& k : keyed) {
    out.push_back(k.second);
  }
  return out;
}

std::vector<std::wstring> FileName::getFilterExtensions(const wchar_t* filter)
{
  return filterExtensions(filter, filterLength(filter));
}
std::vector<std::wstring> FileName::getFilterExtensions(const std::wstring& filter)
{
  return filterExtensions(filter.c_str(), filter.size());
}
int FileName::findFilterIndex(const wchar_t* filter, const std::wstring& path)
{
  return filterIndex(filter, filterLength(filter), path);
}
int FileName::findFilterIndex(const std::wstring& filter, const std::wstring& path)
{
  return filterIndex(filter.c_str(), filter.size(), path);
}
std::wstring FileName::getFilterExtension(const wchar_t* filter, int index)
{
  return filterExtension(filter, filterLength(filter), index);
}
std::wstring FileName::getFilterExtension(const std::wstring& filter, int index)
{
  return filterExtension(filter.c_str(), filter.size(), index);
}

FileName::deleteFile::~deleteFile()
{
  if (!path_.empty()) {
    // The error_code form keeps a failed removal, or a file already gone, from throwing out of the
    // destructor.
    std::error_code ec;
    fs::remove(File::nativePath(path_), ec);
  }
}

} // namespace System
