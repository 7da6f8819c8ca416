/*
 * Gives tests temporary folders, fixture paths, child processes and predictable temporary names.
 * Setup problems in the folder helpers throw, while some other helpers record a test failure and
 * carry on. Both helpers that fork end the child with _exit, which skips the exit handlers and
 * stream buffers inherited from the test program, and wait for it before returning. The names for
 * System::ReplacingFile sit in globals, so only one FixedTemporaryNames may live at a time.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <grp.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "System/File.h"
#include "System/Text.h"

namespace TestSupport {

std::filesystem::path makeTempDir(const std::string& prefix)
{
  std::string templ = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  // mkdtemp replaces the six X in place, so it needs a writable, null-terminated copy.
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) {
    throw std::runtime_error("mkdtemp failed");
  }
  return std::filesystem::path(buf.data());
}

std::filesystem::path programFolder() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }

std::filesystem::path fixture(const std::string& name)
{
  // The build writes the fixtures' folder beside the programs (no absolute path in the objects).
  static const std::filesystem::path folder = [] {
    std::ifstream in(programFolder() / "test-fixtures.path");
    std::string line;
    std::getline(in, line);
    if (line.empty()) {
      throw std::runtime_error("test-fixtures.path missing beside the test program");
    }
    return std::filesystem::path(line);
  }();
  return folder / name;
}

std::string readFile(const std::filesystem::path& path)
{
  // A file that cannot be opened reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
  if (path.has_parent_path()) {
    std::filesystem::create_directories(path.parent_path());
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string replaceOnce(std::string text, const std::string& from, const std::string& to)
{
  const auto at = text.find(from);
  if (at == std::string::npos) {
    ADD_FAILURE() << "not in the text: " << from;
    return text;
  }
  return text.replace(at, from.size(), to);
}

std::wstring widePath(const std::filesystem::path& path) { return System::utf8ToWide(path.string()); }

void faultOnUnmappedPage()
{
  // Volatile keeps the compiler from seeing the constant address; 16 is also aligned for an int.
  static volatile std::uintptr_t address = 16;
  *reinterpret_cast<volatile int*>(address) = 1;
}

int endedProcessId()
{
  const pid_t child = ::fork();
  if (child == 0)
    ::_exit(0);
  EXPECT_GT(child, 0);
  ::waitpid(child, nullptr, 0);
  return int(child);
}

std::string asOrdinaryUser(const std::function<std::string()>& f)
{
  int pipe[2];
  if (::pipe(pipe) != 0)
    return "pipe failed";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe[0]);
    std::string out;
    // The user id goes last, because after giving up root the process could no longer change its
    // groups.
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
      out = "cannot become nobody";
    } else {
      try {
        out = f();
      } catch (const std::exception& e) {
        out = std::string("threw: ") + e.what();
      }
    }
    // A write to a pipe may take only part of the text, so the rest is sent in further rounds.
    for (std::size_t done = 0; done < out.size();) {
      const ssize_t n = ::write(pipe[1], out.data() + done, out.size() - done);
      if (n <= 0)
        break;
      done += std::size_t(n);
    }
    ::_exit(0);
  }
  ::close(pipe[1]);
  std::string out;
  char buffer[4096];
  // Reading ends once the child has closed its end. It comes before waitpid because a child with
  // more output than the pipe holds would block until someone reads.
  for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
    out.append(buffer, std::size_t(n));
  ::close(pipe[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return out;
}

std::string exceptionText(const std::function<void()>& f)
{
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

void writeOldFile(const std::filesystem::path& path, const std::string& bytes)
{
  writeFile(path, bytes);
  // Set after the write, which would itself bring the time back to now.
  std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(48));
}

namespace {
std::vector<std::uint64_t> g_names;
std::size_t g_nextName = 0;
// Stays on the last entry: names {7, 9} give 7, 9, 9 and so on. The list needs at least one entry.
std::uint64_t nextName() { return g_names[std::min(g_nextName++, g_names.size() - 1)]; }
} // namespace

FixedTemporaryNames::FixedTemporaryNames(std::vector<std::uint64_t> names)
{
  g_names = std::move(names);
  g_nextName = 0;
  System::ReplacingFile::setRandomSource(nextName);
}

FixedTemporaryNames::~FixedTemporaryNames() { System::ReplacingFile::setRandomSource(nullptr); }

} // namespace TestSupport
