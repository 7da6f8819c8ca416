// The program: one QApplication on the UI thread and the application's whole life in it.
#include <QApplication>
#include <string>
#include <vector>

#include "Media/Gpu/GpuContext.h"
#include "Media/Text/FontManager.h"
#include "Startup/Application.h"
#include "System/File.h"
#include "System/Process.h"

// Restarted with large pages before the libraries' constructors run.
TAVRIN2_LARGE_PAGES

int main(int argc, char** argv)
{
  // The graphics driver loads while the toolkit and the first services start; the GPU service's
  // start-up row takes it (and reports its failure).
  Media::GpuDisplay::startOpening();
  QApplication app(argc, argv);
  // The system's font families are listed beside the start-up rows before the font registry's.
  Media::FontManager::startListing();
  std::vector<std::wstring> arguments;
  for (int i = 0; i < argc; ++i) {
    arguments.push_back(System::File::fromNativePath(argv[i]));
  }
  int code = 0;
  {
    Startup::Application application(std::move(arguments));
    code = application.run();
  }
  Media::FontManager::waitListing(); // also after a start-up that ended before the registry
  return code;
}
