#include "System/File.h"
#include "System/FilePieces.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fnmatch.h>
#include <functional>
#include <linux/magic.h>
#include <map>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/uio.h>
#include <tuple>
#include <unistd.h>

#include "Platform/ErrorCode.h"
#include "Platform/UserFolders.h"
#include "System/Exception.h"
#include "System/Log.h"
#include "System/Text.h"

namespace fs = std::filesystem;

namespace System {
namespace {

bool onKernelFileSystem(const struct statfs& fs)
{
  switch (fs.f_type) {
  case PROC_SUPER_MAGIC:
  case SYSFS_MAGIC:
  case DEBUGFS_MAGIC:
  case TRACEFS_MAGIC:
    return true;
  default:
    return false;
  }
}

} // namespace

std::string File::nativePath(const std::wstring& path) { return wideToUtf8(path); }
std::wstring File::fromNativePath(const std::string& path) { return utf8ToWide(path); }

File::~File() { close(); }

void File::checkNotSpecial(const std::wstring& path)
{
  const std::string native = nativePath(path);
  struct stat st {};
  if (::stat(native.c_str(), &st) != 0)
    return;
  if (!S_ISREG(st.st_mode)) {
    throw makeException("System::File::checkNotSpecial", kNotRegular, path);
  }
  struct statfs fs {};
  if (::statfs(native.c_str(), &fs) == 0 && onKernelFileSystem(fs)) {
    throw makeException("System::File::checkNotSpecial", kKernelFile, path);
  }
}

void File::open(const std::wstring& path, int mode) { open(path, mode, path); }

void File::open(const std::wstring& path, int mode, const std::wstring& shownPath)
{
  close();
  int flags = O_CLOEXEC;
  switch (mode) {
  case Read:
    flags |= O_RDONLY;
    break;
  case Write:
  case WriteShared:
    flags |= O_WRONLY | O_CREAT | O_TRUNC;
    break;
  case Update:
    flags |= O_WRONLY | O_CREAT;
    break;
  case Temporary:
    flags |= O_RDWR | O_CREAT | O_TRUNC;
    break;
  default:
    errno = EINVAL;
    makeLastErrorException("open", "System::File::open");
    throw makeException("System::File::open", "failed to open file.", shownPath);
  }
  const std::string native = nativePath(path);
  // A reader's open does not wait (a FIFO would block it until a writer comes); what it opened
  // must be a regular file, and only then are its reads made blocking.
  const int fd = ::open(native.c_str(), mode == Read ? flags | O_NONBLOCK : flags, mode == Temporary ? 0600 : 0666);
  if (fd < 0) {
    makeLastErrorException("open", "System::File::open");
    throw makeException("System::File::open", "failed to open file.", shownPath);
  }
  if (mode == Read) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      throw makeException("System::File::open", kNotRegular, shownPath);
    }
    struct statfs fs {};
    if (::fstatfs(fd, &fs) == 0 && onKernelFileSystem(fs)) {
      ::close(fd);
      throw makeException("System::File::open", kKernelFile, shownPath);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  }
  fd_ = fd;
  if (mode == Temporary) {
    temporaryPath_ = path;
  }
}

void File::close()
{
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temporaryPath_.empty()) {
    ::unlink(nativePath(temporaryPath_).c_str());
    temporaryPath_.clear();
  }
}

void File::readBlock(void* buffer, std::uint32_t size)
{
  auto* p = static_cast<char*>(buffer);
  std::uint32_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd_, p + done, size - done);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      throw makeLastErrorException("read", "System::File::readBlock");
    }
    if (n == 0) {
      throw makeErrorCodeException("System::File::readBlock", 30);
    }
    done += static_cast<std::uint32_t>(n);
  }
}

void File::readBlockAt(std::uint64_t position, void* buffer, std::uint32_t size) const
{
  auto* p = static_cast<char*>(buffer);
  std::uint32_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd_, p + done, size - done, off_t(position + done));
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      throw makeLastErrorException("pread", "System::File::readBlock");
    }
    if (n == 0) {
      throw makeErrorCodeException("System::File::readBlock", 30);
    }
    done += static_cast<std::uint32_t>(n);
  }
}

void File::write(const void* buffer, std::uint32_t size)
{
  const auto* p = static_cast<const char*>(buffer);
  std::uint32_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd_, p + done, size - done);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      throw makeLastErrorException("write", "System::File::write");
    }
    if (n == 0) {
      throw makeErrorCodeException("System::File::write", 29);
    }
    done += static_cast<std::uint32_t>(n);
  }
}

void writePieces(File& file, const FilePiece* pieces, std::size_t count)
{
  constexpr std::size_t kMaxPieces = 64;
  iovec vectors[kMaxPieces];
  while (count > 0) {
    std::size_t n = 0;
    for (; n < count && n < kMaxPieces; ++n)
      vectors[n] = {const_cast<void*>(pieces[n].data), pieces[n].size};
    std::size_t first = 0;
    for (;;) {
      while (first < n && vectors[first].iov_len == 0)
        ++first;
      if (first == n)
        break;
      const ssize_t written = ::writev(file.handle(), vectors + first, int(n - first));
      if (written < 0) {
        if (errno == EINTR)
          continue;
        throw makeLastErrorException("write", "System::File::write");
      }
      if (written == 0)
        throw makeErrorCodeException("System::File::write", 29);
      // Past the pieces written whole, into the first one written in part.
      for (std::size_t left = std::size_t(written); left > 0;) {
        if (left >= vectors[first].iov_len) {
          left -= vectors[first].iov_len;
          ++first;
        } else {
          vectors[first].iov_base = static_cast<char*>(vectors[first].iov_base) + left;
          vectors[first].iov_len -= left;
          left = 0;
        }
      }
    }
    pieces += n;
    count -= n;
  }
}

void File::seek(std::int64_t position)
{
  if (::lseek(fd_, position, SEEK_SET) < 0) {
    throw makeLastErrorException("lseek", "System::File::seek");
  }
}

std::uint64_t File::getSize() const
{
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    throw makeLastErrorException("fstat", "System::File::getSize");
  }
  return static_cast<std::uint64_t>(st.st_size);
}

void File::sync()
{
  if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
    throw makeLastErrorException("fsync", "System::File::write");
  }
}

bool File::readBytes(const std::wstring& path, std::string& bytes)
{
  try {
    File file(path, Read);
    const std::uint64_t size = file.getSize();
    if (size > 0xFFFFFFFFull) {
      makeErrorCodeException("System::File::read", 14);
      return false;
    }
    std::string data(static_cast<size_t>(size), '\0');
    if (size > 0) {
      file.readBlock(data.data(), static_cast<std::uint32_t>(size));
    }
    bytes.swap(data);
    return true;
  } catch (const std::exception&) {
    return false; // already logged by the builder
  }
}

bool File::read(const std::wstring& path, std::wstring& text)
{
  std::string bytes;
  if (!readBytes(path, bytes)) {
    return false;
  }
  text = isValidUtf8(bytes) ? utf8ToWide(bytes) : ansiToWide(bytes);
  return true;
}

void File::createDirectory(const std::wstring& path)
{
  std::error_code ec;
  const fs::path native(nativePath(path));
  if (fs::is_directory(native, ec)) {
    return;
  }
  fs::create_directories(native, ec);
  if (ec || !fs::is_directory(native)) {
    const int e = ec ? ec.value() : ENOTDIR;
    throw makeHresultException("mkdir", "System::File::createDirectory", Platform::hresultFromCode(e));
  }
}

std::wstring File::getSystemDirectory(int)
{
  const std::string dir = Platform::userConfigDirectory();
  if (dir.empty()) {
    throw makeHresultException("getpwuid", "System::File::getSystemDirectory", Platform::hresultFromCode(ENOENT));
  }
  return fromNativePath(dir);
}

void File::replaceFile(const std::wstring& source, const std::wstring& destination)
{
  if (::rename(nativePath(source).c_str(), nativePath(destination).c_str()) != 0) {
    throw makeLastErrorException("rename", "System::File::replaceFile");
  }
}

std::wstring File::resolveLinks(const std::wstring& path)
{
  fs::path current(nativePath(path));
  // The same bound on hops as the kernel's.
  for (int hop = 0; hop < 40; ++hop) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(current, ec)))
      break;
    const fs::path target = fs::read_symlink(current, ec);
    if (ec)
      break;
    current = target.is_absolute() ? target : current.parent_path() / target;
  }
  return fromNativePath(current.string());
}

// ---- ReplacingFile ----

namespace {

constexpr std::string_view kMark = ".tavrin2-";
constexpr std::string_view kEnd = ".tmp";
constexpr std::size_t kRandomDigits = 16;
constexpr std::size_t kNameMax = 255;
// Tries of a new name while the one drawn is taken; only someone planting names could fill them.
constexpr int kNameTries = 100;

// The temporaries this process is writing now, by device and inode. The mutex is held while one
// is created and registered and while a sweep checks and removes one.
std::mutex g_writingMutex;
std::multiset<std::pair<std::uint64_t, std::uint64_t>> g_writing;
std::atomic<ReplacingFile::RandomSource> g_randomSource{nullptr};
std::atomic<ReplacingFile::RenameHook> g_beforeRename{nullptr};
// The folders this process has listed, by device, inode and path (a folder made where another
// was, or with the inode of a removed one, is another), with the folder's change time as of that
// listing or of this process's own last change there. A save lists a folder again only when
// something else changed it since, or when the listing met a temporary still being written: a
// folder holding many names is not listed at every save into it.
using FolderKey = std::tuple<std::uint64_t, std::uint64_t, std::string>;
struct FolderState {
  struct timespec changed {};
  bool liveSeen = false;
};
std::mutex g_foldersMutex;
std::map<FolderKey, FolderState> g_folders;
std::atomic<std::uint64_t> g_listings{0};

std::uint64_t systemRandom()
{
  std::uint64_t value = 0;
  if (::getrandom(&value, sizeof value, GRND_NONBLOCK) == ssize_t(sizeof value))
    return value;
  // No entropy yet (early boot): the name only needs to differ, the open refuses what exists.
  static std::atomic<std::uint64_t> counter{0};
  return std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
         (std::uint64_t(::getpid()) << 40) ^ counter.fetch_add(0x9E3779B97F4A7C15ull);
}

std::uint64_t drawRandom()
{
  const ReplacingFile::RandomSource source = g_randomSource.load();
  return source ? source() : systemRandom();
}

// The target's name as far as it fits into a temporary's name, cut between UTF-8 characters.
std::string_view cutTargetName(std::string_view name)
{
  const std::size_t room = kNameMax - 1 - kMark.size() - kRandomDigits - kEnd.size();
  if (name.size() <= room)
    return name;
  std::size_t n = room;
  while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80)
    --n;
  return name.substr(0, n);
}

void splitPath(const std::string& native, std::string& folder, std::string& name)
{
  const std::size_t slash = native.rfind('/');
  folder = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : native.substr(0, slash);
  name = slash == std::string::npos ? native : native.substr(slash + 1);
}

// Whether the path names the file of that device and inode itself (not a link to it).
bool namesFile(const std::string& path, const struct stat& file)
{
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && st.st_dev == file.st_dev && st.st_ino == file.st_ino;
}

bool sameTime(const struct timespec& a, const struct timespec& b)
{
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The folder's key and its change time (ctime: set by every name made, removed or renamed in it,
// and not settable by anyone).
bool folderNow(const std::string& folder, FolderKey& key, struct timespec& changed)
{
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0)
    return false;
  key = FolderKey(std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), folder);
  changed = st.st_ctim;
  return true;
}

// Around a change of this process's own in a folder (a temporary made, renamed or removed): when
// nothing else had changed the folder since its record, the record takes the change, so that the
// next save does not list the folder for it.
class OwnChange {
public:
  explicit OwnChange(const std::string& folder) : folder_(folder) { known_ = folderNow(folder_, key_, before_); }
  void done() const
  {
    FolderKey key;
    struct timespec after {};
    if (!known_ || !folderNow(folder_, key, after) || key != key_)
      return;
    std::lock_guard<std::mutex> lock(g_foldersMutex);
    const auto it = g_folders.find(key_);
    if (it != g_folders.end() && sameTime(it->second.changed, before_))
      it->second.changed = after;
  }

private:
  std::string folder_;
  FolderKey key_;
  struct timespec before_ {};
  bool known_ = false;
};

// The new file keeps the owner, group and access rights of the one it replaces, where the writer
// may set them (the owner: root only; the group: one of the writer's).
void keepOwnerAndMode(int fd, const struct stat& old, const struct stat& own, const std::wstring& shown)
{
  unsigned mode = old.st_mode & 07777;
  if (own.st_uid != old.st_uid || own.st_gid != old.st_gid) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0)
      ::fchown(fd, uid_t(-1), old.st_gid);
    struct stat now {};
    if (::fstat(fd, &now) == 0 && (now.st_uid != old.st_uid || now.st_gid != old.st_gid)) {
      Log::warnWide("System::ReplacingFile::ReplacingFile",
                    L"the file's owner and group (%u:%u) cannot be kept, they become %u:%u : %ls", unsigned(old.st_uid),
                    unsigned(old.st_gid), unsigned(now.st_uid), unsigned(now.st_gid), shown.c_str());
      // Not another user's set-id bits on the writer's file.
      mode &= ~unsigned(S_ISUID | S_ISGID);
    }
  }
  ::fchmod(fd, mode);
}

enum class Writer { Gone, Live, Unknown };

// Whether the writer of a temporary still holds it. Every writer locks its temporary from the
// moment it is made until it is closed (flock: the lock goes with the writer's process, however it
// ends, and is seen from other processes and namespaces). `fd` stays open for the caller, holding
// the lock when the writer is gone. Unknown where the file cannot be opened or locked.
Writer writerOf(const std::string& path, const struct stat& st, int& fd)
{
  fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  struct stat opened {};
  if (fd < 0 || ::fstat(fd, &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino)
    return Writer::Unknown;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
    return Writer::Gone;
  return errno == EWOULDBLOCK ? Writer::Live : Writer::Unknown;
}

// Removes the temporaries of the folder whose writers are gone; true when one being written
// was met.
bool sweepFolder(const std::string& folder, const std::function<bool(const std::string&)>& forTarget)
{
  const std::time_t before = std::time(nullptr) - std::time_t(ReplacingFile::kStaleSeconds);
  bool live = false;
  ++g_listings;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::string target;
    if (!ReplacingFile::parseTemporaryName(name, &target) || !forTarget(target))
      continue;
    const std::string& path = it->path().native();
    std::lock_guard<std::mutex> lock(g_writingMutex);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        g_writing.count({std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)}) != 0)
      continue;
    int fd = -1;
    const Writer writer = writerOf(path, st, fd);
    struct Closer {
      int fd;
      ~Closer()
      {
        if (fd >= 0)
          ::close(fd);
      }
    } closer{fd};
    live = live || writer == Writer::Live;
    // Where locks cannot tell, only age shows that a temporary was abandoned.
    if (writer == Writer::Live || (writer == Writer::Unknown && st.st_mtime >= before))
      continue;
    const OwnChange removed(folder);
    if (!namesFile(path, st) || ::unlink(path.c_str()) != 0)
      continue;
    removed.done();
    Log::infoWide("System::ReplacingFile::removeStale", L"removed stale temporary file : %ls",
                  File::fromNativePath(path).c_str());
  }
  return live;
}

// Renames the temporary over the target unless something took the temporary's name since the
// file was written (a FIFO, a link, another file would be renamed in place of the data); true when
// the target then is the file written. The file must stay open meanwhile, so that its inode number
// is not given to what is put in its place.
template <class Rename>
bool renameWritten(const std::wstring& temporary, const std::wstring& target, const std::string& folder,
                   const struct stat& written, Rename rename)
{
  if (!namesFile(File::nativePath(temporary), written))
    return false;
  if (const ReplacingFile::RenameHook hook = g_beforeRename.load())
    hook(temporary);
  const OwnChange renamed(folder);
  rename();
  renamed.done();
  return namesFile(File::nativePath(target), written);
}

} // namespace

std::string ReplacingFile::temporaryName(std::string_view targetName, std::uint64_t random)
{
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name = ".";
  name += cutTargetName(targetName);
  name += kMark;
  for (int shift = 60; shift >= 0; shift -= 4)
    name += kHex[(random >> shift) & 0xF];
  name += kEnd;
  return name;
}

bool ReplacingFile::parseTemporaryName(std::string_view name, std::string* targetName)
{
  const std::size_t fixed = 1 + kMark.size() + kRandomDigits + kEnd.size();
  if (name.size() <= fixed || name.front() != '.' || name.substr(name.size() - kEnd.size()) != kEnd)
    return false;
  const std::string_view digits = name.substr(name.size() - kEnd.size() - kRandomDigits, kRandomDigits);
  if (digits.find_first_not_of("0123456789abcdef") != std::string_view::npos)
    return false;
  const std::size_t mark = name.size() - kEnd.size() - kRandomDigits - kMark.size();
  if (name.substr(mark, kMark.size()) != kMark)
    return false;
  if (targetName)
    *targetName = std::string(name.substr(1, mark - 1));
  return true;
}

ReplacingFile::RandomSource ReplacingFile::setRandomSource(RandomSource source)
{
  return g_randomSource.exchange(source);
}

ReplacingFile::RenameHook ReplacingFile::setBeforeRename(RenameHook hook) { return g_beforeRename.exchange(hook); }

std::uint64_t ReplacingFile::folderListings() { return g_listings.load(); }

ReplacingFile::ReplacingFile(const std::wstring& target, const std::wstring& shownPath, unsigned newMode)
    : target_(target), shown_(shownPath.empty() ? target : shownPath)
{
  if (const int error = openTemporary(newMode)) {
    makeErrnoException("open", "System::File::open", error);
    throw makeException("System::File::open", "failed to open file.", shown_);
  }
}

int ReplacingFile::openTemporary(unsigned newMode)
{
  const std::string native = File::nativePath(target_);
  std::string name;
  splitPath(native, folder_, name);
  const std::string cut(cutTargetName(name));
  // A file its user may not write is not replaced, although the folder would let a new one take
  // its place.
  struct stat old {};
  const bool replacing = ::stat(native.c_str(), &old) == 0;
  if (replacing && ::faccessat(AT_FDCWD, native.c_str(), W_OK, AT_EACCESS) != 0 && (errno == EACCES || errno == EPERM))
    return errno;
  // What writers that are gone left in the folder is removed, for every target (the name's form
  // is this program's own), whenever something else changed the folder since this process looked.
  FolderKey key;
  struct timespec changed {};
  if (folderNow(folder_, key, changed)) {
    bool list = true;
    {
      std::lock_guard<std::mutex> lock(g_foldersMutex);
      const auto it = g_folders.find(key);
      list = it == g_folders.end() || it->second.liveSeen || !sameTime(it->second.changed, changed);
    }
    if (list) {
      {
        std::lock_guard<std::mutex> lock(g_foldersMutex);
        g_folders[key] = FolderState{changed, false};
      }
      const bool live = sweepFolder(folder_, [](const std::string&) { return true; });
      std::lock_guard<std::mutex> lock(g_foldersMutex);
      g_folders[key].liveSeen = live;
    }
  }
  const std::string prefix = native.substr(0, native.size() - name.size());
  std::lock_guard<std::mutex> lock(g_writingMutex);
  struct stat own {};
  for (int attempt = 1;; ++attempt) {
    const std::string path = prefix + temporaryName(cut, drawRandom());
    // A new file only: whatever stands at the name (a planted link or FIFO included) is refused,
    // and the open never waits.
    const OwnChange made(folder_);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, newMode);
    if (fd < 0) {
      if (errno == EEXIST && attempt < kNameTries)
        continue;
      return errno;
    }
    made.done();
    // Locked as long as it is written, so that sweeps elsewhere leave it. A sweep that took the
    // new name in the moment before is removing it: another name then.
    if ((::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) || ::fstat(fd, &own) != 0 || own.st_nlink == 0 ||
        !namesFile(path, own)) {
      ::close(fd);
      if (attempt < kNameTries)
        continue;
      return EEXIST;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file_.fd_ = fd;
    temporary_ = File::fromNativePath(path);
    break;
  }
  device_ = std::uint64_t(own.st_dev);
  inode_ = std::uint64_t(own.st_ino);
  g_writing.insert({device_, inode_});
  registered_ = true;
  if (replacing)
    keepOwnerAndMode(file_.fd_, old, own, shown_);
  return 0;
}

ReplacingFile::~ReplacingFile() { close(true); }

void ReplacingFile::close(bool remove)
{
  file_.close();
  if (remove && !temporary_.empty()) {
    const OwnChange removed(folder_);
    if (::unlink(File::nativePath(temporary_).c_str()) == 0)
      removed.done();
  }
  temporary_.clear();
  if (registered_) {
    std::lock_guard<std::mutex> lock(g_writingMutex);
    g_writing.erase(g_writing.find({device_, inode_}));
    registered_ = false;
  }
}

void ReplacingFile::discard() { close(true); }

void ReplacingFile::commit()
{
  if (temporary_.empty())
    throw makeException("System::ReplacingFile::commit", "failed to open file.", shown_);
  struct stat written {};
  bool swapped = false;
  try {
    file_.sync();
    if (::fstat(file_.handle(), &written) != 0)
      throw makeLastErrorException("fstat", "System::ReplacingFile::commit");
    // A swapped name leaves the target as it is, or fails after the rename.
    swapped = !renameWritten(temporary_, target_, folder_, written, [&] { File::replaceFile(temporary_, target_); });
    file_.close();
  } catch (...) {
    close(true);
    throw;
  }
  if (swapped) {
    close(false); // what stands at the temporary's name now is not ours to remove
    Log::errorWide("System::ReplacingFile::commit", L"the file written was replaced before it took its place : %ls",
                   shown_.c_str());
    throw makeException("System::ReplacingFile::commit", "failed to open file.", shown_);
  }
  close(false);
}

void ReplacingFile::copy(const std::wstring& source, const std::wstring& target, const char* place)
{
  // One failure, in the form of a failed system copy, whatever step it met: the reason is the
  // errno of that step (read as soon as the step fails, before anything can change it).
  const auto fail = [place](int error) { return makeErrnoException("CopyFile", place, error); };
  // The source's open does not wait (a FIFO would block it until a writer comes).
  const int in = ::open(File::nativePath(source).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (in < 0)
    throw fail(errno);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{in};
  struct stat st {};
  if (::fstat(in, &st) != 0)
    throw fail(errno);
  if (!S_ISREG(st.st_mode))
    throw fail(S_ISDIR(st.st_mode) ? EISDIR : ENOTSUP);
  struct statfs fs {};
  if (::fstatfs(in, &fs) == 0 && onKernelFileSystem(fs))
    throw fail(ENOTSUP);
  ::fcntl(in, F_SETFL, ::fcntl(in, F_GETFL) & ~O_NONBLOCK);
  ReplacingFile out;
  out.target_ = out.shown_ = target;
  if (const int error = out.openTemporary(st.st_mode & 0777))
    throw fail(error);
  // The source's rights, and its owner may write the copy, so that a read-only source's copy can
  // be replaced by the next copy.
  ::fchmod(out.file_.fd_, (st.st_mode & 0777) | S_IWUSR);
  std::string buffer(std::size_t(1) << 20, '\0');
  for (;;) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR)
        continue;
      throw fail(errno);
    }
    if (n == 0)
      break;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out.file_.fd_, buffer.data() + done, std::size_t(n - done));
      if (w < 0 && errno == EINTR)
        continue;
      if (w <= 0)
        throw fail(w < 0 ? errno : ENOSPC);
      done += w;
    }
  }
  if (::fsync(out.file_.fd_) != 0 && errno != EINVAL && errno != EROFS)
    throw fail(errno);
  // As a save: a swapped name is never renamed over the target.
  struct stat written {};
  if (::fstat(out.file_.fd_, &written) != 0)
    throw fail(errno);
  const bool swapped = !renameWritten(out.temporary_, target, out.folder_, written, [&] {
    if (::rename(File::nativePath(out.temporary_).c_str(), File::nativePath(target).c_str()) != 0)
      throw fail(errno);
  });
  out.file_.close();
  out.close(false);
  if (swapped) {
    Log::errorWide(place, L"the file written was replaced before it took its place : %ls", target.c_str());
    throw fail(ESTALE);
  }
}

void ReplacingFile::removeStale(const std::wstring& folder, const std::vector<std::string>& targetPatterns)
{
  sweepFolder(File::nativePath(folder), [&](const std::string& target) {
    for (const std::string& pattern : targetPatterns)
      if (::fnmatch(pattern.c_str(), target.c_str(), FNM_PERIOD) == 0)
        return true;
    return false;
  });
}

} // namespace System
