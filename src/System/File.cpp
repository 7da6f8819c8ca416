#include "System/File.h"
#include "System/FilePieces.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/uio.h>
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

} // namespace System
