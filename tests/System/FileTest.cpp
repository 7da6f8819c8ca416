#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "FifoFile.h"
#include "LogCapture.h"
#include "System/AlignedBuffer.h"
#include "System/DataBuffer.h"
#include "System/File.h"
#include "System/FilePieces.h"
#include "System/Text.h"
#include "TestSupport.h"

using System::File;
namespace fs = std::filesystem;

namespace {
using TestSupport::widePath;
} // namespace

TEST(File, OpenMissingFileThrowsAfterTwoErrorLines)
{
  TestSupport::LogCapture log;
  TestSupport::TempDir dir;
  const std::wstring path = widePath(dir / "missing 100%.txt");
  File f;
  try {
    f.open(path, File::Read);
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()),
              "failed to open file.\n\n[Note]\n" + System::wideToUtf8(path) + "\n\n[Place]\nSystem::File::open()");
  }
  const auto errors = log.at("ERROR");
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].text.rfind(
                "open() failed in System::File::open() [No such file or directory] (HRESULT: 0x80070002)", 0),
            0u);
  EXPECT_EQ(errors[1].text.rfind("failed to open file. in System::File::open()", 0), 0u);
}

TEST(File, ReadOpensRegularFilesOnlyAndNeverWaitsOnAFifo)
{
  // A FIFO would block the open until a writer came; a device or a folder never ends or reads.
  TestSupport::TempDir dir;
  TestSupport::FifoFile fifo(dir / "pipe.txt");
  fs::create_directory(dir / "folder");
  fs::create_symlink("/dev/zero", dir / "zero.txt");
  for (const fs::path& path : {fifo.path(), fs::path("/dev/zero"), dir / "zero.txt", dir / "folder"}) {
    const std::wstring name = widePath(path);
    EXPECT_EQ(TestSupport::exceptionText([&] { File f(name, File::Read); }),
              "not a regular file.\n\n[Note]\n" + path.string() + "\n\n[Place]\nSystem::File::open()")
        << path;
    std::string bytes;
    EXPECT_FALSE(File::readBytes(name, bytes)) << path;
    EXPECT_NE(TestSupport::exceptionText([&] { File::checkNotSpecial(name); }).find("not a regular file."),
              std::string::npos)
        << path;
  }
  EXPECT_FALSE(fifo.readerBlocked());
  // Regular files and missing names pass the check (the open says what is missing).
  TestSupport::writeFile(dir / "a.txt", "a");
  EXPECT_NO_THROW(File::checkNotSpecial(widePath(dir / "a.txt")));
  EXPECT_NO_THROW(File::checkNotSpecial(widePath(dir / "gone.txt")));
  std::string bytes;
  ASSERT_TRUE(File::readBytes(widePath(dir / "a.txt"), bytes));
  EXPECT_EQ(bytes, "a");
}

TEST(File, ReadRefusesKernelFilesAlsoThroughALink)
{
  // Regular to stat, but a read may wait for ever (a link to /proc/kmsg); /proc/self/status
  // reads at once, so only its file system refuses it.
  TestSupport::TempDir dir;
  fs::create_symlink("/proc/self/status", dir / "status.txt");
  std::vector<fs::path> paths{"/proc/self/status", dir / "status.txt"};
  if (fs::is_regular_file("/sys/kernel/mm/transparent_hugepage/enabled"))
    paths.emplace_back("/sys/kernel/mm/transparent_hugepage/enabled");
  for (const fs::path& path : paths) {
    const std::wstring name = widePath(path);
    EXPECT_EQ(TestSupport::exceptionText([&] { File f(name, File::Read); }),
              "a kernel file (procfs or sysfs).\n\n[Note]\n" + path.string() + "\n\n[Place]\nSystem::File::open()")
        << path;
    std::string bytes;
    EXPECT_FALSE(File::readBytes(name, bytes)) << path;
    EXPECT_EQ(TestSupport::exceptionText([&] { File::checkNotSpecial(name); }).rfind(File::kKernelFile, 0), 0u) << path;
  }
}

TEST(File, ModesWriteReadAndShortRead)
{
  TestSupport::TempDir dir;
  const std::wstring path = widePath(dir / "a.bin");
  {
    File f(path, File::Write);
    f.write("hello", 5);
  }
  {
    File f(path, File::Update); // opens without truncating, at the start
    f.write("J", 1);
  }
  EXPECT_EQ(TestSupport::readFile(dir / "a.bin"), "Jello");
  File r(path, File::Read);
  EXPECT_EQ(r.getSize(), 5u);
  char buf[8] = {};
  r.readBlock(buf, 3);
  EXPECT_STREQ(buf, "Jel");
  TestSupport::LogCapture log;
  try {
    r.readBlock(buf, 5);
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()),
              "The system cannot read from the specified device.\n\n[Place]\nSystem::File::readBlock()");
  }
  {
    File t(widePath(dir / "x.tmp"), File::Temporary);
    t.write("abc", 3);
    EXPECT_TRUE(fs::exists(dir / "x.tmp"));
  }
  EXPECT_FALSE(fs::exists(dir / "x.tmp"));
}

TEST(File, PiecesWriteInOrderAtThePosition)
{
  // More pieces than one system call takes, empty ones among them, after a seek.
  TestSupport::TempDir dir;
  std::vector<std::string> parts;
  for (int i = 0; i < 150; ++i)
    parts.push_back(std::string(std::size_t(i % 7 == 0 ? 0 : (i * 37) % 300), char('a' + i % 26)));
  std::vector<System::FilePiece> pieces;
  std::string expected = "12";
  for (const std::string& p : parts) {
    pieces.push_back({p.data(), std::uint32_t(p.size())});
    expected += p;
  }
  {
    File f(widePath(dir / "p.bin"), File::Write);
    f.write("1234", 4);
    f.seek(2);
    System::writePieces(f, pieces.data(), pieces.size());
    System::writePieces(f, pieces.data(), 0);
  }
  EXPECT_TRUE(TestSupport::readFile(dir / "p.bin") == expected);
}

TEST(File, ReadDecodesUtf8OrCp932AsAWhole)
{
  TestSupport::TempDir dir;
  struct Case {
    const char* name;
    std::string bytes;
    std::wstring text;
  } cases[] = {
      {"empty", "", L""},
      {"utf8", "\xE3\x81\x82\nb", L"\u3042\nb"},
      {"bom",
       "\xEF\xBB\xBF"
       "a",
       L"\uFEFF"
       "a"},
      // The second line alone would be valid UTF-8; the whole file is not, so all of it is CP932.
      {"cp932", "\x82\xA0\nabc", L"\u3042\nabc"},
  };
  for (const auto& c : cases) {
    TestSupport::writeFile(dir / c.name, c.bytes);
    std::wstring text = L"junk";
    ASSERT_TRUE(File::read(widePath(dir / c.name), text)) << c.name;
    EXPECT_EQ(text, c.text) << c.name;
  }
  TestSupport::LogCapture log;
  std::wstring text;
  EXPECT_FALSE(File::read(widePath(dir / "none"), text));
}

TEST(File, CreateDirectory)
{
  TestSupport::TempDir dir;
  File::createDirectory(widePath(dir / "a" / "b" / "c"));
  File::createDirectory(widePath(dir / "a" / "b" / "c"));
  EXPECT_TRUE(fs::is_directory(dir / "a" / "b" / "c"));
  TestSupport::writeFile(dir / "file", "x");
  TestSupport::LogCapture log;
  try {
    File::createDirectory(widePath(dir / "file" / "sub"));
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()).rfind("mkdir() failed.\n\n[Note]\nHRESULT: 0x80070014\n", 0), 0u) << e.what();
    EXPECT_NE(std::string(e.what()).find("[Place]\nSystem::File::createDirectory()"), std::string::npos);
  }
}

TEST(File, BuffersGrowOnly)
{
  System::AlignedBuffer a;
  a.allocMemory(100);
  EXPECT_EQ(a.capacity, 100u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a.data) % 32, 0u);
  std::uint8_t* first = a.data;
  a.allocMemory(10);
  EXPECT_EQ(a.data, first);
  EXPECT_EQ(a.size, 10u);
  EXPECT_EQ(a.capacity, 100u);
  a.allocMemory(200);
  EXPECT_EQ(a.capacity, 200u);

  // Zeroed memory is aligned too, whatever the heap held there before, and goes back as a whole
  // when the buffer grows or is moved over (a misaligned free aborts).
  for (std::uint32_t bytes : {100u, 40u << 20}) {
    {
      System::AlignedBuffer dirty;
      dirty.allocMemory(bytes);
      std::memset(dirty.data, 0xab, bytes);
    }
    System::AlignedBuffer z;
    z.allocZeroedMemory(bytes);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(z.data) % 32, 0u);
    EXPECT_EQ(z.size, bytes);
    EXPECT_EQ(std::count(z.data, z.data + bytes, 0), std::ptrdiff_t(bytes));
    System::AlignedBuffer moved(std::move(z));
    EXPECT_EQ(z.data, nullptr);
    moved.allocMemory(bytes + 1);
    System::AlignedBuffer again;
    again.allocZeroedMemory(8);
    moved = std::move(again);
    EXPECT_EQ(moved.size, 8u);
  }

  System::DataBuffer d;
  d.allocMemory(8);
  d.allocMemory(4);
  EXPECT_EQ(d.size, 4u);
  EXPECT_EQ(d.capacity, 8u);
}

// A copy replaces its target whole through a new temporary and takes the source's access rights;
// a source that is no regular file is refused without waiting and leaves the target.
TEST(ReplacingFile, CopyReplacesTheTargetWhole)
{
  TestSupport::TempDir dir;
  TestSupport::writeFile(dir / "source", "new bytes");
  fs::permissions(dir / "source", fs::perms::owner_read | fs::perms::owner_write | fs::perms::owner_exec);
  TestSupport::writeFile(dir / "target", "old");
  System::ReplacingFile::copy(widePath(dir / "source"), widePath(dir / "target"));
  EXPECT_EQ(TestSupport::readFile(dir / "target"), "new bytes");
  EXPECT_EQ(fs::status(dir / "target").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::owner_exec);
  TestSupport::FifoFile fifo(dir / "pipe");
  EXPECT_EQ(TestSupport::exceptionText(
                [&] { System::ReplacingFile::copy(widePath(fifo.path()), widePath(dir / "target"), "Caller::copy"); }),
            "CopyFile() failed.\n\n[Note]\nHRESULT: 0x8007005F\nOperation not supported\n\n[Place]\nCaller::copy()");
  EXPECT_FALSE(fifo.readerBlocked());
  // the temporary cannot be made: the same form, with the reason of that step
  EXPECT_EQ(TestSupport::exceptionText([&] {
              System::ReplacingFile::copy(widePath(dir / "source"), widePath(dir / "nowhere" / "target"),
                                          "Caller::copy");
            }),
            "CopyFile() failed.\n\n[Note]\nHRESULT: 0x80070002\nNo such file or directory\n\n[Place]\nCaller::copy()");
  EXPECT_EQ(TestSupport::readFile(dir / "target"), "new bytes");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 3);
}

// A name as long as the folder takes still gets a temporary: its name keeps the start of the
// target's name, cut between characters, and is known as a temporary of that start.
TEST(ReplacingFile, ALongNameGetsATemporaryThatFits)
{
  TestSupport::TempDir dir;
  std::string name(252, 'a');
  name.replace(223, 3, "\xE3\x81\x82"); // a three-byte character across the cut (225 bytes fit)
  const std::string temporary = System::ReplacingFile::temporaryName(name, 0x0123456789abcdefull);
  EXPECT_LE(temporary.size(), 255u);
  std::string target;
  ASSERT_TRUE(System::ReplacingFile::parseTemporaryName(temporary, &target));
  EXPECT_EQ(target, name.substr(0, 223));
  EXPECT_EQ(temporary, "." + name.substr(0, 223) + ".tavrin2-0123456789abcdef.tmp");
  {
    System::ReplacingFile out(widePath(dir / name));
    out.file().write("x", 1);
    out.commit();
  }
  EXPECT_EQ(TestSupport::readFile(dir / name), "x");
}

// A name swapped for a FIFO between the write and the rename. Renamed, a FIFO at the temporary's
// name stood in the target's place and the data written was gone while the save said it was
// done: swapped before the commit's check the save fails and the target stays as it was, swapped
// in the moment between that check and the rename the target is lost but the save fails all the
// same. The target itself swapped for a FIFO is replaced by the file written.
TEST(ReplacingFile, ANameSwappedBeforeTheRenameFailsTheSave)
{
  enum class Swap { Temporary, AtRename, Target };
  const auto toFifo = [](const std::string& path) {
    ::unlink(path.c_str());
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  };
  static void (*swapNow)(const std::string&) = nullptr;
  swapNow = +toFifo;
  for (const Swap swap : {Swap::Temporary, Swap::AtRename, Swap::Target}) {
    SCOPED_TRACE(int(swap));
    TestSupport::TempDir dir;
    const fs::path target = dir / "project.tvp2";
    TestSupport::writeFile(target, "old");
    std::string text;
    {
      System::ReplacingFile out(widePath(target));
      out.file().write("new", 3);
      const std::string temporary = File::nativePath(out.temporaryPath());
      if (swap == Swap::Temporary)
        toFifo(temporary);
      if (swap == Swap::Target)
        toFifo(target.string());
      if (swap == Swap::AtRename)
        System::ReplacingFile::setBeforeRename([](const std::wstring& name) { swapNow(File::nativePath(name)); });
      text = TestSupport::exceptionText([&] { out.commit(); });
      System::ReplacingFile::setBeforeRename(nullptr);
      if (swap == Swap::Temporary)
        EXPECT_TRUE(fs::is_fifo(fs::symlink_status(temporary))) << "not ours to remove";
    }
    const fs::file_status left = fs::symlink_status(target);
    switch (swap) {
    case Swap::Temporary:
      EXPECT_EQ(text.rfind("failed to open file.", 0), 0u) << text;
      EXPECT_NE(text.find(target.string()), std::string::npos) << text;
      ASSERT_TRUE(fs::is_regular_file(left)) << "the FIFO in the target's place";
      EXPECT_EQ(TestSupport::readFile(target), "old");
      break;
    case Swap::AtRename:
      EXPECT_EQ(text.rfind("failed to open file.", 0), 0u) << text;
      EXPECT_TRUE(fs::is_fifo(left));
      break;
    case Swap::Target:
      EXPECT_EQ(text, "");
      ASSERT_TRUE(fs::is_regular_file(left));
      EXPECT_EQ(TestSupport::readFile(target), "new");
      break;
    }
  }
}

// A copy through a temporary checks the same: a name swapped at the rename fails it as a copy.
TEST(ReplacingFile, ACopyWhoseTemporaryIsSwappedAtTheRenameFails)
{
  TestSupport::TempDir dir;
  const fs::path source = dir / "source.tvl2", target = dir / "target.tvl2";
  TestSupport::writeFile(source, "new");
  TestSupport::writeFile(target, "old");
  System::ReplacingFile::setBeforeRename([](const std::wstring& name) {
    const std::string path = File::nativePath(name);
    ::unlink(path.c_str());
    ::mkfifo(path.c_str(), 0600);
  });
  const std::string text = TestSupport::exceptionText(
      [&] { System::ReplacingFile::copy(widePath(source), widePath(target), "Test::copy"); });
  System::ReplacingFile::setBeforeRename(nullptr);
  EXPECT_EQ(text.rfind("CopyFile() failed.", 0), 0u) << text;
  EXPECT_NE(text.find("Test::copy"), std::string::npos) << text;
}

// A save removes what writers that are gone left in its folder, and keeps a live writer's
// temporary: a writer in another process holds its temporary locked until it ends, also when it is
// killed. The folder is listed again only when something else changed it or a live writer was met
// (a folder of 100,000 names of the temporaries' form listed at every save made every save slow).
TEST(ReplacingFile, ASaveSweepsTheTemporariesOfWritersThatAreGone)
{
  using System::ReplacingFile;
  TestSupport::TempDir dir, other;
  const auto save = [](const fs::path& path) {
    ReplacingFile out(widePath(path));
    out.file().write("x", 1);
    out.commit();
  };
  const auto temporaries = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path()))
      if (ReplacingFile::parseTemporaryName(entry.path().filename().string(), nullptr))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  // A writer in another process: it writes its temporary and waits, then is killed half-way.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  struct Child {
    pid_t pid;
    ~Child()
    {
      if (pid > 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
      }
    }
  } writer{::fork()};
  if (writer.pid == 0) {
    ReplacingFile out(widePath(dir / "project.tvp2"));
    out.file().write("half", 4);
    (void)!::write(ready[1], "r", 1);
    for (;;)
      ::pause();
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  ::close(ready[1]);
  const std::vector<std::string> live = temporaries();
  ASSERT_EQ(live.size(), 1u);
  const std::string gone = ReplacingFile::temporaryName("a.ini", 1); // fresh, but nobody holds it
  TestSupport::writeFile(dir / gone, "half");

  const std::uint64_t listings = ReplacingFile::folderListings();
  save(dir / "a.ini");
  EXPECT_EQ(ReplacingFile::folderListings(), listings + 1);
  EXPECT_EQ(temporaries(), live) << "the live writer's kept, the gone one's removed";
  save(dir / "b.ini");
  EXPECT_EQ(ReplacingFile::folderListings(), listings + 2) << "listed again while a writer was live";
  EXPECT_EQ(temporaries(), live);

  ::kill(writer.pid, SIGKILL);
  ::waitpid(writer.pid, nullptr, 0);
  writer.pid = 0;
  save(dir / "a.ini");
  EXPECT_EQ(ReplacingFile::folderListings(), listings + 3);
  EXPECT_EQ(temporaries(), std::vector<std::string>{}) << "the killed writer's goes with the next save";
  EXPECT_FALSE(fs::exists(dir / "project.tvp2"));

  // Nothing else changed the folder: saves into it do not list it again, until something does.
  save(dir / "a.ini");
  save(dir / "b.ini");
  save(other / "a.ini");
  EXPECT_EQ(ReplacingFile::folderListings(), listings + 4) << "the other folder only";
  TestSupport::writeFile(dir / ReplacingFile::temporaryName("b.ini", 2), "half");
  save(dir / "a.ini");
  EXPECT_EQ(ReplacingFile::folderListings(), listings + 5);
  EXPECT_EQ(temporaries(), std::vector<std::string>{});
  EXPECT_EQ(TestSupport::readFile(dir / "a.ini"), "x");
  EXPECT_EQ(TestSupport::readFile(dir / "b.ini"), "x");
}

// A file its user may not write is not replaced, although the folder would let a new file take its
// place: saves and copies fail with the reason in the log, and the file keeps its bytes.
TEST(ReplacingFile, AFileItsUserMayNotWriteIsNotReplaced)
{
  TestSupport::TempDir dir;
  fs::permissions(dir.path(), fs::perms::all);
  const fs::path target = dir / "project.tvp2", source = dir / "source.tvp2";
  const std::string result = TestSupport::asOrdinaryUser([&] {
    TestSupport::writeFile(target, "old");
    TestSupport::writeFile(source, "new");
    fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    std::string out;
    for (const bool copy : {false, true}) {
      TestSupport::LogCapture log;
      const std::string text = TestSupport::exceptionText([&] {
        if (copy) {
          System::ReplacingFile::copy(widePath(source), widePath(target), "Test::copy");
        } else {
          System::ReplacingFile save(widePath(target));
          save.file().write("new", 3);
          save.commit();
        }
      });
      out += text.substr(0, text.find('\n'));
      for (const auto& line : log.at("ERROR"))
        if (line.text.find("Permission denied") != std::string::npos)
          out += " [reason logged]";
      out += " " + TestSupport::readFile(target) + "\n";
    }
    // What its user may write is replaced.
    fs::permissions(target, fs::perms::owner_write, fs::perm_options::add);
    System::ReplacingFile::copy(widePath(source), widePath(target));
    return out + TestSupport::readFile(target);
  });
  EXPECT_EQ(result, "failed to open file. [reason logged] old\nCopyFile() failed. [reason logged] old\nnew");
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 2) << "no temporary left";
}

// The replaced file keeps its owner, group and rights where the writer may set them (root: all);
// where it cannot (another user allowed to write it), the log says so and no set-id bit passes to
// the writer's file.
TEST(ReplacingFile, TheReplacedFileKeepsItsOwnerAndGroup)
{
  if (::geteuid() != 0)
    GTEST_SKIP() << "only root can give a file to another user";
  TestSupport::TempDir dir;
  fs::permissions(dir.path(), fs::perms::all);
  const fs::path target = dir / "project.tvp2", source = dir / "source.tvp2";
  TestSupport::writeFile(source, "copied");
  for (const bool copy : {false, true}) {
    SCOPED_TRACE(copy);
    TestSupport::writeFile(target, "old");
    ASSERT_EQ(::chown(target.c_str(), 12345, 12346), 0);
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    if (copy) {
      ::chmod(source.c_str(), 0640);
      System::ReplacingFile::copy(widePath(source), widePath(target));
    } else {
      System::ReplacingFile save(widePath(target));
      save.file().write("new", 3);
      save.commit();
    }
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 12345u);
    EXPECT_EQ(st.st_gid, 12346u);
    EXPECT_EQ(st.st_mode & 07777, copy ? 0640u : 0600u);
    EXPECT_EQ(TestSupport::readFile(target), copy ? "copied" : "new");
  }
  // Another user whom the file's rights let write it.
  ASSERT_EQ(::chmod(target.c_str(), 06666), 0);
  const std::string logged = TestSupport::asOrdinaryUser([&] {
    TestSupport::LogCapture log;
    System::ReplacingFile save(widePath(target));
    save.file().write("theirs", 6);
    save.commit();
    std::string out;
    for (const auto& line : log.at("WARN"))
      out += line.text + "\n";
    return out;
  });
  EXPECT_NE(logged.find("(12345:12346) cannot be kept, they become 65534:65534 : " + target.string()),
            std::string::npos)
      << logged;
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, TestSupport::kNobody);
  EXPECT_EQ(st.st_mode & 07777, 0666u);
  EXPECT_EQ(TestSupport::readFile(target), "theirs");
}
