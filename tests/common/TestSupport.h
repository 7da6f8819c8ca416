#pragma once
// Small helpers shared by the test programs.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace TestSupport {

// A new empty folder under the system temporary folder; the caller removes it.
std::filesystem::path makeTempDir(const std::string& prefix);

// Path of a checked-in fixture file under tests/fixtures/.
// The folder the running program is in.
std::filesystem::path programFolder();
std::filesystem::path fixture(const std::string& name);

// A path as the program's wide text (UTF-8 on disk).
std::wstring widePath(const std::filesystem::path& path);

// Whole file as bytes / write bytes to a file (creating folders).
std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& bytes);

// The text with the first occurrence of from replaced by to; a missing from fails the test.
std::string replaceOnce(std::string text, const std::string& from, const std::string& to);

// The text of the exception the call throws; empty when it throws none.
std::string exceptionText(const std::function<void()>& f);

// Writes into the first page of the address space, which is never mapped: a real SIGSEGV whose
// faulting instruction lies in the calling program. Not a null pointer, which the undefined-
// behaviour sanitizer would stop at before the signal.
void faultOnUnmappedPage();

// The id of a process that ran and has ended (a child that exited at once and was reaped).
int endedProcessId();

// Runs f in a child process as an ordinary user: as it is when the tests do not run as root, else
// as "nobody" (65534:65534, no further groups). Gives back what f returned, or what it threw.
std::string asOrdinaryUser(const std::function<std::string()>& f);
constexpr unsigned kNobody = 65534;

// A file whose last change lies two days back (a temporary its writer left long ago).
void writeOldFile(const std::filesystem::path& path, const std::string& bytes = "half");

// While it lives, the random parts of the temporary files' names are these, in turn (the last one
// repeats), so that a test can plant something at a name a save will take.
class FixedTemporaryNames {
public:
  explicit FixedTemporaryNames(std::vector<std::uint64_t> names);
  ~FixedTemporaryNames();
  FixedTemporaryNames(const FixedTemporaryNames&) = delete;
  FixedTemporaryNames& operator=(const FixedTemporaryNames&) = delete;
};

// A temporary folder removed when the object goes away.
class TempDir {
public:
  explicit TempDir(const std::string& prefix = "tavrin2-test") : path_(makeTempDir(prefix)) {}
  ~TempDir()
  {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
  std::filesystem::path path_;
};

} // namespace TestSupport
