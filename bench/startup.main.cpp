// bench_startup: the editor's whole start-up table as the program runs it (the driver's load begun
// before the toolkit, as main does), on the offscreen platform with boxes answered by their
// default button and the message loop left at once; prints the seconds since exec when each row
// begins and how long it took, then the end. Run it with the bench scripts' XDG_CONFIG_HOME (a
// fresh folder is a first start).
#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Dialog/AnswerSeam.h"
#include "Media/Gpu/GpuContext.h"
#include "Media/Text/FontManager.h"
#include "RenderBench.h"
#include "Startup/Application.h"
#include "System/File.h"
#include "System/Process.h"

// Restarted with large pages as the editor is.
TAVRIN2_LARGE_PAGES

int main(int argc, char** argv)
{
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("EGL_PLATFORM", "surfaceless", 0);
  const double atMain = RenderBench::secondsSinceExec();
  const auto zero = std::chrono::steady_clock::now();
  auto since = [&] { return atMain + std::chrono::duration<double>(std::chrono::steady_clock::now() - zero).count(); };
  Media::GpuDisplay::startOpening();
  QApplication app(argc, argv);
  Media::FontManager::startListing();
  std::printf("%8.3f s  main\n%8.3f s  toolkit\n", atMain, since());
  std::string current;
  double started = 0;
  auto finish = [&] {
    if (!current.empty())
      std::printf("%8.3f s  %7.1f ms  %s\n", started, (since() - started) * 1e3, current.c_str());
  };
  Startup::Application::setObserver([&](const std::string& phase, const std::string& step) {
    finish();
    current = phase + " " + step;
    started = since();
  });
  Startup::Application::setMessageLoop([&] {
    finish();
    current.clear();
    std::printf("%8.3f s  started\n", since());
  });
  Dialog::AnswerSeam seam;
  int code = 0;
  {
    std::vector<std::wstring> arguments;
    for (int i = 0; i < argc; ++i)
      arguments.push_back(System::File::fromNativePath(argv[i]));
    Startup::Application application(std::move(arguments));
    code = application.run();
  }
  Media::FontManager::waitListing();
  finish();
  std::printf("%8.3f s  ended (exit code %d)\n", since(), code);
  Startup::Application::setObserver(nullptr);
  Startup::Application::setMessageLoop(nullptr);
  return code;
}
