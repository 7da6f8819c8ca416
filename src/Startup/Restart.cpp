/*
 * Launches the executable again as a detached process and, if that fails, turns the restart
 * project into the recovery project. Success only means that the new process was started; this one
 * is not ended here.
 */
#include "Startup/Restart.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <system_error>

#include "Dialog/MessageBox.h"
#include "System/File.h"
#include "System/FileName.h"
#include "System/Log.h"

namespace Startup {
namespace {

std::wstring runningExecutable()
{
  std::error_code ec;
  // On Linux this link names the running binary. The error_code overload turns a failure into an
  // empty path instead of an exception.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::wstring() : System::File::fromNativePath(exe.string());
}

} // namespace

bool restartProgram(const std::wstring& executable)
{
  const std::wstring exe = executable.empty() ? runningExecutable() : executable;
  qint64 pid = 0;
  // An empty path skips the launch and goes straight to the failure branch.
  if (!exe.empty() &&
      QProcess::startDetached(QString::fromStdWString(exe), QStringList{QStringLiteral("-restart")}, QString(), &pid)) {
    System::Log::infoWide("Startup::restartProgram", L"restart : %ls (pid %lld)", exe.c_str(),
                          static_cast<long long>(pid));
    return true;
  }
  System::Log::errorWide("Startup::restartProgram", L"failed to restart : %ls", exe.c_str());
  // Nothing of the project may be lost: the restart project becomes the recovery project.
  const std::wstring restart = System::FileName::toExpandedPath(L"%AppData%/restart.tvp2");
  const std::wstring recover = System::FileName::toExpandedPath(L"%AppData%/recover.tvp2");
  std::error_code ec;
  if (std::filesystem::is_regular_file(System::File::nativePath(restart), ec)) {
    // A failed replacement is only logged, so that the user still gets the message and the caller
    // still gets false.
    try {
      System::File::replaceFile(restart, recover);
    } catch (const std::exception& e) {
      System::Log::error("Startup::restartProgram", "%s", e.what());
    }
  }
  Dialog::showError(L"アプリケーションを再起動できませんでした\n\nプロジェクトは次回の起動時に復元できます");
  return false;
}

} // namespace Startup
