// bench_playback PROJECT.tvp2 [--seconds N] [--buffered] [--cold]: real-time playback of the
// project's current scene through the render service's player from frame 0, for N seconds (60 by
// default) or to the scene's end, headless. As in the editor, whose preview shows the cursor's
// frame before play is pressed, frame 0 is rendered once first; --cold plays without it. Prints the frames presented and dropped, the audio underruns
// and the CPU seconds per second of playback, the UI thread's among them. The sound goes to SDL's dummy driver unless
// SDL_AUDIODRIVER names another.
#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <sys/resource.h>

#include "BenchServices.h"
#include "Edit/EditService.h"
#include "Edit/Scene.h"
#include "Render/MoviePlayer.h"
#include "Render/RenderService.h"
#include "Render/RenderVideoWorker.h"
#include "RenderBench.h"
#include "System/Process.h"
#include "System/Text.h"

namespace {

// CPU seconds of the calling thread.
double uiThreadSeconds()
{
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

int usage()
{
  std::fprintf(stderr, "usage: bench_playback PROJECT.tvp2 [--seconds N] [--buffered] [--cold]\n");
  return 2;
}

} // namespace

// Restarted with large pages as the editor is.
TAVRIN2_LARGE_PAGES

int main(int argc, char** argv)
{
  std::string project;
  double seconds = 60.0;
  bool buffered = false;
  bool cold = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--seconds" && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
      if (seconds <= 0)
        return usage();
    } else if (a == "--buffered") {
      buffered = true;
    } else if (a == "--cold") {
      cold = true;
    } else if (!a.empty() && a[0] != '-' && project.empty()) {
      project = a;
    } else {
      return usage();
    }
  }
  if (project.empty())
    return usage();
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("EGL_PLATFORM", "surfaceless", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  QApplication app(argc, argv);

  // The player's timer is served by this loop, as the window service serves it in the editor.
  std::map<int, std::unique_ptr<QSocketNotifier>> notifiers;
  Render::MoviePlayer::UserInterface ui;
  ui.addWaitHandle = [&](int handle, std::function<void()> callback) {
    auto notifier = std::make_unique<QSocketNotifier>(handle, QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [callback] { callback(); });
    notifiers[handle] = std::move(notifier);
  };
  ui.removeWaitHandle = [&](int handle) {
    auto found = notifiers.find(handle);
    if (found == notifiers.end())
      return;
    found->second->setEnabled(false);
    found->second.release()->deleteLater();
    notifiers.erase(found);
  };
  Render::MoviePlayer::setUserInterface(ui);

  int result = 0;
  {
    Bench::Services services;
    Edit::EditService& edit = *Edit::EditService::Get();
    const std::filesystem::path path = std::filesystem::absolute(project);
    if (!edit.loadProject(System::utf8ToWide(path.string()), false, false, false)) {
      std::fprintf(stderr, "bench_playback: cannot load %s\n", path.string().c_str());
      return 1;
    }
    const std::shared_ptr<Edit::Scene> scene = edit.getCurrentScene();
    scene->cursorFrame = 0;
    Render::MoviePlayer* player = Render::RenderService::Get()->getPlayer();
    if (!player) {
      std::fprintf(stderr, "bench_playback: no player\n");
      return 1;
    }
    if (!cold) {
      Render::RenderVideoWorker& worker = Render::RenderService::Get()->getVideoWorker();
      worker.requestRenderingFrame(Render::RenderTaskType::OneOff, scene->cursorFrame,
                                   [](std::int32_t, Media::RenderBuffer&, Anchor::AnchorList&) {});
      worker.taskThread().waitTasks();
    }
    const double cpuStart = RenderBench::cpuSeconds();
    const double uiStart = uiThreadSeconds();
    const auto start = std::chrono::steady_clock::now();
    player->play(buffered);
    QTimer watch;
    int underrunsSeen = 0;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      // When the sound ran dry, on the scene's clock.
      const int underruns = player->getStatistics().underruns;
      if (underruns > underrunsSeen)
        std::printf("underrun at %.2f s of scene time\n", player->getClock());
      underrunsSeen = underruns;
      if (!player->isPlaying() || elapsed >= seconds)
        app.quit();
    });
    watch.start(20);
    app.exec();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double clock = player->getClock();
    const Render::MoviePlayer::Statistics stats = player->getStatistics();
    const bool reachedEnd = !player->isPlaying();
    player->stop(true);
    const double cpu = RenderBench::cpuSeconds() - cpuStart;
    const double ui = uiThreadSeconds() - uiStart;
    std::printf("scene %dx%d at %d/%d, audio %d Hz, frames 0-%d\n", scene->width, scene->height, scene->videoRate,
                scene->videoScale, scene->audioRate, scene->getLastFrame());
    std::printf("played %.2f s (clock %.2f s)%s\n", wall, clock, reachedEnd ? ", to the scene's end" : "");
    std::printf("presented %d\n", stats.presented);
    std::printf("dropped %d\n", stats.dropped);
    std::printf("underruns %d\n", stats.underruns);
    std::printf("cpu per second %.3f s\n", wall > 0 ? cpu / wall : 0.0);
    std::printf("ui thread cpu per second %.3f s\n", wall > 0 ? ui / wall : 0.0);
    if (stats.presented == 0)
      result = 1;
  }
  Render::MoviePlayer::setUserInterface({});
  return result;
}
