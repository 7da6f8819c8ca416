// Start-up of the editor. For now it brings up the core services (settings, logger, translation)
// in their order, logs, and releases them in reverse order.
#include <QCoreApplication>
#include <cstdio>
#include <exception>

#include "Setting/SettingService.h"
#include "System/Log.h"
#include "System/Logger.h"
#include "System/Process.h"
#include "System/Version.h"
#include "Translate/TranslateService.h"

int main(int argc, char** argv)
{
  QCoreApplication app(argc, argv);
  int stage = 0;
  int rc = 0;
  try {
    Setting::SettingService::acquire();
    stage = 1;
    System::Process::SetThreadPriority("MainThreadPriority");
    System::Logger::acquire();
    stage = 2;
    Translate::TranslateService::acquire().loadLanguage();
    stage = 3;
    System::Log::info("wWinMain", "%s %s started.", System::kAppName, System::kAppVersion);
    System::Log::info("wWinMain", "%s %s ends.", System::kAppName, System::kAppVersion);
  } catch (const std::exception& e) {
    System::Log::error("Dialog::showException", "show exception dialog.\n%s", e.what());
    std::fprintf(stderr, "%s\n", e.what());
    rc = 1;
  }
  if (stage >= 3) {
    Translate::TranslateService::release();
  }
  if (stage >= 2) {
    System::Logger::release();
  }
  if (stage >= 1) {
    Setting::SettingService::release();
  }
  return rc;
}
