#pragma once
// The render bench's loop, shared by its programs: load a project through the editor's own loader,
// render the current scene's frames one after another through the render service as the preview
// does (one preview request per frame, the frame read back in the callback) and print frames per
// second and CPU seconds per frame, then the time the services take to end. With --out every frame
// is also written as DIR/NNNNNN.png (not counted in the figures).
#include <QApplication>
#include <QImage>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "BenchServices.h"
#include "Edit/EditService.h"
#include "Edit/Scene.h"
#include "Effect/EffectService.h"
#include "Event/EventService.h"
#include "Media/Gpu/Direct3DService.h"
#include "Media/Gpu/GpuContext.h"
#include "Media/Gpu/RenderBuffer.h"
#include "Media/Image/ImageBuffer.h"
#include "Media/Image/PixelFormat.h"
#include "Media/Text/FontManager.h"
#include "Plugin/InputService.h"
#include "Render/RenderService.h"
#include "Render/RenderVideoWorker.h"
#include "Resource/SharedResourceSet.h"
#include "Setting/SettingService.h"
#include "System/Text.h"
#include "Undo/UndoService.h"

namespace RenderBench {

struct Options {
  std::string project;
  int first = -1, last = -1;
  std::string out;
};

inline int usage(const char* program)
{
  std::fprintf(stderr, "usage: %s PROJECT.tvp2 [--frames A-B] [--out DIR]\n", program);
  return 2;
}

inline bool parse(int argc, char** argv, Options& o)
{
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--frames" && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%d-%d", &o.first, &o.last) != 2 || o.first < 0 || o.last < o.first)
        return false;
    } else if (a == "--out" && i + 1 < argc) {
      o.out = argv[++i];
    } else if (!a.empty() && a[0] != '-' && o.project.empty()) {
      o.project = a;
    } else {
      return false;
    }
  }
  return !o.project.empty();
}

inline double cpuSeconds()
{
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// Seconds since the process was started (exec), from its start time in /proc (10 ms steps).
inline double secondsSinceExec()
{
  std::FILE* f = std::fopen("/proc/self/stat", "r");
  if (!f)
    return 0;
  char buffer[1024];
  const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
  std::fclose(f);
  buffer[n] = 0;
  // Field 22 (start time in clock ticks since boot), counted after the command name's ")".
  const char* p = std::strrchr(buffer, ')');
  unsigned long long start = 0;
  for (int field = 2; p && *p && field < 22; ++p)
    if (*p == ' ')
      ++field;
  if (!p || std::sscanf(p, "%llu", &start) != 1)
    return 0;
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return double(now.tv_sec) + now.tv_nsec * 1e-9 - double(start) / double(sysconf(_SC_CLK_TCK));
}

inline bool writePng(const Media::ImageBuffer& image, const std::filesystem::path& path)
{
  const QImage view(image.data(), int(image.width()), int(image.height()), int(image.pitch()), QImage::Format_RGBA8888);
  return view.save(QString::fromStdString(path.string()), "PNG");
}

// Preview requests of single frames, one at a time, each waited for: the frame read back in the
// callback as the preview's capture does, or (`straight`) as straight 8-bit pixels kept in
// `straight`.
class FrameRequests {
public:
  // False when the frame did not come within the time (the request is still out then).
  bool render(int frame, bool keepStraight, std::chrono::seconds within = std::chrono::seconds(600))
  {
    const int request = ++asked_;
    Render::RenderService::Get()->getVideoWorker().requestRenderingFrame(
        Render::RenderTaskType::Preview, frame,
        [this, keepStraight, request](std::int32_t, Media::RenderBuffer& buffer, Anchor::AnchorList&) {
          if (keepStraight)
            straight = buffer.convertToImage(Media::FORMAT_R8G8B8A8_UNORM, true);
          else
            Media::captureFrameImage(capture_, buffer);
          std::lock_guard lock(mutex_);
          done_ = request;
          ready_.notify_all();
        });
    std::unique_lock lock(mutex_);
    return ready_.wait_for(lock, within, [&] { return done_ >= request; });
  }
  std::shared_ptr<Media::ImageBuffer> straight;

private:
  Media::FrameCaptureHolder capture_;
  std::mutex mutex_;
  std::condition_variable ready_;
  int asked_ = 0, done_ = 0;
};

// The process's peak resident memory in MB.
inline double peakRssMb()
{
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_maxrss) / 1024.0;
}

// Runs the bench: loads the project, lets `prepare` change the loaded scene, renders and reports.
inline int run(int argc, char** argv, const char* program, const std::function<void(Edit::Scene&)>& prepare = {})
{
  Options options;
  if (!parse(argc, argv, options))
    return usage(program);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("EGL_PLATFORM", "surfaceless", 0);
  Media::GpuDisplay::startOpening(); // as the editor's main does
  const double atMain = secondsSinceExec();
  QApplication app(argc, argv);
  // The font families are listed beside the services, as the editor's main does; the listing
  // ends before the toolkit goes.
  Media::FontManager::startListing();
  struct ListingWait {
    ~ListingWait() { Media::FontManager::waitListing(); }
  } listingWait;
  std::optional<Bench::Services> services(std::in_place);
  const double servicesUp = secondsSinceExec();
  Edit::EditService& edit = *Edit::EditService::Get();
  const std::filesystem::path project = std::filesystem::absolute(options.project);
  // A file that is not there would be a message box that nobody answers.
  std::error_code missing;
  if (!std::filesystem::is_regular_file(project, missing) ||
      !edit.loadProject(System::utf8ToWide(project.string()), false, false, false)) {
    std::fprintf(stderr, "%s: cannot load %s\n", program, project.string().c_str());
    return 1;
  }
  const double projectLoaded = secondsSinceExec();
  const std::shared_ptr<Edit::Scene> scene = edit.getCurrentScene();
  if (prepare)
    prepare(*scene);
  const int first = options.first >= 0 ? options.first : 0;
  const int last = options.last >= 0 ? options.last : scene->getLastFrame();
  if (!options.out.empty())
    std::filesystem::create_directories(options.out);

  FrameRequests requests;
  std::chrono::steady_clock::duration rendering{};
  const double cpuStart = cpuSeconds();
  double cpuWriting = 0;
  int frames = 0;
  double firstFrame = 0;
  for (int frame = first; frame <= last; ++frame) {
    const auto start = std::chrono::steady_clock::now();
    if (!requests.render(frame, !options.out.empty())) {
      std::fprintf(stderr, "%s: frame %d was not rendered\n", program, frame);
      return 1;
    }
    rendering += std::chrono::steady_clock::now() - start;
    if (frames == 0)
      firstFrame = secondsSinceExec();
    ++frames;
    if (!options.out.empty()) {
      const double before = cpuSeconds();
      char name[32];
      std::snprintf(name, sizeof name, "%06d.png", frame);
      if (!writePng(*requests.straight, std::filesystem::path(options.out) / name)) {
        std::fprintf(stderr, "%s: cannot write %s\n", program, name);
        return 1;
      }
      cpuWriting += cpuSeconds() - before;
    }
  }
  const double seconds = std::chrono::duration<double>(rendering).count();
  const double cpu = cpuSeconds() - cpuStart - cpuWriting;
  std::printf("frames %d (%d-%d) %dx%d\n", frames, first, last, scene->width, scene->height);
  std::printf("time %.3f s\n", seconds);
  std::printf("fps %.2f\n", seconds > 0 ? frames / seconds : 0.0);
  std::printf("cpu per frame %.4f s\n", frames ? cpu / frames : 0.0);
  std::printf("peak rss %.0f MB\n", peakRssMb());
  std::printf("since exec: main %.2f s, services %.2f s, project %.2f s, first frame %.2f s\n", atMain, servicesUp,
              projectLoaded, firstFrame);
  // The services' end: the render threads stop and the project and caches go.
  const auto ending = std::chrono::steady_clock::now();
  services.reset();
  std::printf("shutdown %.3f s\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - ending).count());
  return 0;
}

} // namespace RenderBench
