/*
 * Prepares a process for parser runs and hands each run its input as a file. The first call of
 * initialise makes a private folder, points the environment and path variables at it, and only
 * then creates the application and the answer seam. The later helpers build on that state:
 * writeInput and scratchPath need the folder, while forgetBoxes does nothing until the seam
 * exists. A normal exit removes the folder; fail aborts, which skips exit handlers and leaves the
 * folder behind.
 */
#include "FuzzSupport.h"

#include <QApplication>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Dialog/AnswerSeam.h"
#include "System/File.h"
#include "System/FileName.h"
#include "System/Log.h"

namespace Fuzz {
namespace {

namespace fs = std::filesystem;

fs::path& home()
{
  static fs::path path;
  return path;
}

Dialog::AnswerSeam* seam = nullptr;

void removeHome()
{
  // With an error code remove_all reports a failed deletion there instead of throwing during exit.
  std::error_code ec;
  if (!home().empty())
    fs::remove_all(home(), ec);
}

} // namespace

void initialise()
{
  static bool done = false;
  if (done)
    return;
  done = true;
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("EGL_PLATFORM", "surfaceless", 1);
  // Saves end with a flush to the disk: in memory they cost little (millions of runs).
  std::error_code ec;
  const fs::path base = fs::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0 ? fs::path("/dev/shm")
                                                                                          : fs::temp_directory_path();
  // mkdtemp replaces the six X in place, so it needs a writable copy that ends in a null
  // character.
  std::string templ = (base / "tavrin2-fuzz-XXXXXX").string();
  std::vector<char> buffer(templ.begin(), templ.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data()))
    fail("no temporary folder");
  home() = buffer.data();
  // Registered after home() has built its static path: exit undoes things in reverse order, so the
  // path still exists when removeHome reads it.
  std::atexit(removeHome);
  setenv("XDG_CONFIG_HOME", home().c_str(), 1);
  fs::create_directories(home() / "scratch");
  System::FileName::initializeVariableList();
  for (const wchar_t* variable : {L"%Default%", L"%Preset%", L"%Language%", L"%Alias%", L"%Backup%", L"%AppData%"})
    fs::create_directories(System::File::nativePath(System::FileName::toExpandedPath(variable)));
  // Millions of runs: only errors reach the log.
  System::Log::setSink([](const System::Log::Type&, const char*, const char*) {});

  // QApplication keeps references to argc and argv for its whole life, hence the statics.
  static int argc = 1;
  static char name[] = "tavrin2-fuzz";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv); // lives to the end of the process, like the services
  seam = new Dialog::AnswerSeam;
}

std::wstring writeInput(const std::wstring& variable, const std::wstring& name, const uint8_t* data, size_t size)
{
  const std::wstring folder = variable.empty() ? System::File::fromNativePath((home() / "scratch").string())
                                               : System::FileName::toExpandedPath(variable);
  const std::wstring path = folder + L"/" + name;
  // Truncates, so a run that reuses a name leaves no bytes of a longer earlier input.
  std::ofstream out(System::File::nativePath(path), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  // Closed before the test, so that a failed flush of buffered bytes is noticed too.
  out.close();
  if (!out)
    fail("cannot write the input file");
  return path;
}

std::wstring scratchPath(const std::wstring& name)
{
  return System::File::fromNativePath((home() / "scratch").string()) + L"/" + name;
}

void forgetBoxes()
{
  if (seam)
    seam->clear();
}

void fail(const char* what)
{
  std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
  std::fflush(stderr);
  std::abort();
}

} // namespace Fuzz
