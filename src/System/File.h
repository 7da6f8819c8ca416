#pragma once
// Thin throwing wrapper over a file descriptor. Every reader and writer opens its files here, so
// open failures carry the same texts everywhere.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace System {

class File {
public:
  // Open modes by number.
  enum Mode : int {
    Read = 0,        // read; fails when missing
    Write = 1,       // write; truncate or create
    WriteShared = 2, // write, others may read (the log file); truncate or create
    Update = 3,      // write; open or create, position at the start
    Temporary = 4,   // read and write; truncate or create; deleted when closed
  };

  static constexpr const char* kNotRegular = "not a regular file.";
  // procfs, sysfs and the like show the kernel's state as regular files whose reads may wait
  // for ever (/proc/kmsg); they are not read.
  static constexpr const char* kKernelFile = "a kernel file (procfs or sysfs).";

  File() = default;
  File(const std::wstring& path, int mode) { open(path, mode); }
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Closes a held file first. Failure: "failed to open file." with the path as note, or with
  // `shownPath` (the file a temporary one is written for) when given. Read opens regular files
  // only: a FIFO, a device or a folder is refused with kNotRegular, without waiting for a writer,
  // and what is opened on procfs or sysfs (also through a link) with kKernelFile.
  void open(const std::wstring& path, int mode);
  void open(const std::wstring& path, int mode, const std::wstring& shownPath);
  void close();
  bool isOpen() const { return fd_ >= 0; }
  int handle() const { return fd_; }

  // Exactly size bytes; a short read throws the read-fault text (code 30).
  void readBlock(void* buffer, std::uint32_t size);
  // Exactly size bytes at a file position, without moving the file position (pread), so several
  // readers of one descriptor keep their own positions. Errors as readBlock.
  void readBlockAt(std::uint64_t position, void* buffer, std::uint32_t size) const;
  // All bytes at the current position; a short write throws the write-fault text (code 29).
  void write(const void* buffer, std::uint32_t size);
  void seek(std::int64_t position);
  std::uint64_t getSize() const;
  // Flushes written data to the disk (used before a file replaces another).
  void sync();

  // Throws kNotRegular when the path names something that is no regular file (a FIFO, a device,
  // a socket, a folder), kKernelFile for a file on procfs or sysfs, for readers that open by name
  // themselves; a missing path passes.
  static void checkNotSpecial(const std::wstring& path);
  // Whole file as text: UTF-8 when the bytes are valid UTF-8, else CP932. False on any failure
  // (files over 4 GiB included); a UTF-8 byte-order mark stays as U+FEFF.
  static bool read(const std::wstring& path, std::wstring& text);
  // Whole file as bytes; false on any failure.
  static bool readBytes(const std::wstring& path, std::string& bytes);
  // Creates the folder and its missing parents; an existing folder is success.
  static void createDirectory(const std::wstring& path);
  // The per-user configuration folder (stands in for the shell's known folders).
  static std::wstring getSystemDirectory(int folderId = 0);
  // Renames source over destination in one step (both in one folder).
  static void replaceFile(const std::wstring& source, const std::wstring& destination);
  // The file a path names once symbolic links in its last part are followed (the path itself
  // when it is no link); a link to a missing file gives the missing file.
  static std::wstring resolveLinks(const std::wstring& path);

  // Paths in memory are wide; on disk they are UTF-8 bytes.
  static std::string nativePath(const std::wstring& path);
  static std::wstring fromNativePath(const std::string& path);

private:
  friend class ReplacingFile;
  int fd_ = -1;
  std::wstring temporaryPath_;
};

// A file written beside its target under a name of its own, then put in the target's place in
// one step (rename): readers see the old file or the new one, never a part of it. Every writer
// that replaces a file goes through here.
//
// The temporary is ".<target name>.tavrin2-<16 hex digits>.tmp" in the target's folder (a name
// too long for the folder keeps the start of the target's name). It is always a new file: the
// name is random and the open refuses anything that stands there (file, link, FIFO), taking
// another name then, and never waits. It is locked (flock) while it is written, so a sweep sees
// whether its writer is still there. It takes the target's owner, group and access rights (the
// given ones when the target is missing); an owner or group the writer may not set is said in the
// log. A target its user may not write is not replaced (EACCES), whatever the folder allows.
class ReplacingFile {
public:
  // Failure: "failed to open file." with `shownPath` (default: the target) as note, the log
  // holding the reason.
  explicit ReplacingFile(const std::wstring& target, const std::wstring& shownPath = std::wstring(),
                         unsigned newMode = 0666);
  // Removes the temporary unless committed.
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  File& file() { return file_; }
  const std::wstring& temporaryPath() const { return temporary_; }
  // Flushes the file to the disk, closes it and renames it over the target; on failure the
  // temporary is removed, the target stays as it was and the error is thrown. A temporary's name
  // that no longer names the file written is a failure ("failed to open file."), before the
  // rename (the target stays) and after it (the target is not the file written).
  void commit();
  // Closes and removes the temporary; the target stays as it was.
  void discard();

  // Copies a file's bytes over a target through a temporary (the copy keeps the source's access
  // rights, and its owner may write it); a failed copy leaves the target whole. The source must be
  // a regular file: a FIFO is refused without waiting. Every failure throws as a failed "CopyFile"
  // at `place`, with the system's reason of the step that failed.
  static void copy(const std::wstring& source, const std::wstring& target,
                   const char* place = "System::ReplacingFile::copy");

  // Removes temporaries that writers which ended half-way left in a folder: names of the form
  // above only, regular files, for targets matching one of the patterns ("*.ini"; fnmatch), whose
  // writer's lock is gone, and none that this process is writing. Where no lock can be taken (a
  // file system without locks, a file the sweep may not read) only age shows a temporary was
  // abandoned: not written for kStaleSeconds. Every ReplacingFile sweeps its folder the same way,
  // for every target, when something else changed the folder since this process last listed it
  // or when that listing met a live writer.
  static void removeStale(const std::wstring& folder, const std::vector<std::string>& targetPatterns);
  // A day: far longer than any save holds its temporary, also across a clock skew between the
  // machines sharing a folder.
  static constexpr long long kStaleSeconds = 24 * 60 * 60;

  // The temporary's name for a target name and a random number; and the target name (as cut)
  // of a temporary's name, or false for any other name.
  static std::string temporaryName(std::string_view targetName, std::uint64_t random);
  static bool parseTemporaryName(std::string_view name, std::string* targetName);
  // Where the random part comes from (tests); null restores the system's random source.
  using RandomSource = std::uint64_t (*)();
  static RandomSource setRandomSource(RandomSource source);
  // Called by commit with the temporary's name after its check, right before the rename (tests:
  // a name swapped at that moment); returns the hook it replaces.
  using RenameHook = void (*)(const std::wstring& temporary);
  static RenameHook setBeforeRename(RenameHook hook);
  // How many folder listings the sweeps have made in this process (tests).
  static std::uint64_t folderListings();

private:
  ReplacingFile() = default;
  // Creates the temporary for target_; 0, or the errno of the failed open.
  int openTemporary(unsigned newMode);
  void close(bool remove);
  std::wstring target_;
  std::wstring shown_;
  std::wstring temporary_;
  std::string folder_; // the temporary's, native
  File file_;
  std::uint64_t device_ = 0, inode_ = 0; // the temporary, while registered as being written
  bool registered_ = false;
};

} // namespace System
