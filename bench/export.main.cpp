// bench_export PROJECT.tvp2 OUT.(avi|png|jpg) [--writer-only] [--one-at-a-time] [--video TYPE] [--audio TYPE]
//
// Loads the project through the editor's own loader and exports its current scene (the whole
// scene, or its selection) through the real export job, headless: OUT.avi with the AVI writer,
// OUT.png or OUT.jpg as a numbered sequence. Prints frames per second of the whole export.
//
// The frames and their sound come from the render service's video and audio workers. With
// --writer-only the render is left out: every frame is one image made up front and its sound is
// silence, so the figure is the writer's alone. With --one-at-a-time each frame is read back before
// the next starts rendering (the worker's overlap off), to compare with two frames in flight.
#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "BenchServices.h"
#include "Cache/CacheService.h"
#include "Dialog/AnswerSeam.h"
#include "Edit/EditService.h"
#include "Edit/Scene.h"
#include "Effect/EffectService.h"
#include "Event/EventService.h"
#include "Media/Audio/AudioBuffer.h"
#include "Media/Gpu/Direct3DService.h"
#include "Media/Gpu/GpuContext.h"
#include "Media/Image/ImageBuffer.h"
#include "Plugin/File/AviFileSave.h"
#include "Plugin/OutputService.h"
#include "Plugin/RenderWorkerSource.h"
#include "Render/RenderService.h"
#include "Render/RenderVideoWorker.h"
#include "Resource/SharedResourceSet.h"
#include "Setting/SettingService.h"
#include "System/Process.h"
#include "System/Text.h"
#include "Undo/UndoService.h"
#include "Worker/WorkerThread.h"

namespace {

struct Options {
  std::string project, out;
  bool writerOnly = false;
  bool oneAtATime = false;
  std::wstring video = L"RGB24bit", audio = L"PCM16bit";
};

int usage()
{
  std::fprintf(stderr, "usage: bench_export PROJECT.tvp2 OUT.(avi|png|jpg) [--writer-only] [--one-at-a-time] "
                       "[--video TYPE] [--audio TYPE]\n");
  return 2;
}

bool parse(int argc, char** argv, Options& o)
{
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--writer-only")
      o.writerOnly = true;
    else if (a == "--one-at-a-time")
      o.oneAtATime = true;
    else if (a == "--video" && i + 1 < argc)
      o.video = System::utf8ToWide(argv[++i]);
    else if (a == "--audio" && i + 1 < argc)
      o.audio = System::utf8ToWide(argv[++i]);
    else if (!a.empty() && a[0] != '-' && o.project.empty())
      o.project = a;
    else if (!a.empty() && a[0] != '-' && o.out.empty())
      o.out = a;
    else
      return false;
  }
  return !o.project.empty() && !o.out.empty();
}

// Frames and sound from the render workers, or one image made up front and silence, each served
// on a thread of its own as the render workers do.
class BenchSource : public Plugin::OutputRenderSource {
public:
  explicit BenchSource(const Plugin::OutputScene& scene, bool writerOnly) : scene_(scene), writerOnly_(writerOnly) {}

  void requestVideo(std::int32_t frame, std::uint32_t format, bool straight, VideoStore store) override
  {
    if (!writerOnly_)
      return rendered_.requestVideo(frame, format, straight, std::move(store));
    video_.pushTask(3, [this, frame, format, store] {
      if (!image_ || image_->format() != format) {
        image_ = Media::createImageBuffer(format, std::uint32_t(scene_.width), std::uint32_t(scene_.height));
        for (std::uint32_t y = 0; y < image_->height(); ++y)
          std::memset(image_->row(y), int(y & 0xFF), image_->pitch());
      }
      store(frame, image_);
    });
  }
  void requestBitmapVideo(std::int32_t frame, std::uint32_t format, bool straight, VideoStore store) override
  {
    if (!writerOnly_)
      return rendered_.requestBitmapVideo(frame, format, straight, std::move(store));
    requestVideo(frame, format, straight, std::move(store));
  }
  void waitVideo() override { writerOnly_ ? video_.waitTasks() : rendered_.waitVideo(); }
  void requestAudio(std::int32_t frame, AudioStore store) override
  {
    if (!writerOnly_)
      return rendered_.requestAudio(frame, std::move(store));
    audio_.pushTask(3, [this, frame, store] {
      const std::int64_t samples = Plugin::frameToSample(frame + 1, scene_) - Plugin::frameToSample(frame, scene_);
      Media::AudioBuffer silence(std::uint32_t(samples), 2);
      silence.clear();
      store(frame, silence);
    });
  }
  void waitAudio() override { writerOnly_ ? audio_.waitTasks() : rendered_.waitAudio(); }

private:
  Plugin::OutputScene scene_;
  bool writerOnly_;
  std::shared_ptr<Media::ImageBuffer> image_;
  Plugin::RenderWorkerSource rendered_;
  Worker::WorkerThread video_{"BenchVideo"};
  Worker::WorkerThread audio_{"BenchAudio"};
};

} // namespace

// Restarted with large pages as the editor is.
TAVRIN2_LARGE_PAGES

int main(int argc, char** argv)
{
  Options options;
  if (!parse(argc, argv, options))
    return usage();
  const std::string extension = std::filesystem::path(options.out).extension().string();
  if (extension != ".avi" && extension != ".png" && extension != ".jpg")
    return usage();
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("EGL_PLATFORM", "surfaceless", 0);
  Media::GpuDisplay::startOpening(); // as the editor's main does
  QApplication app(argc, argv);
  // Boxes are answered with their default and printed, never shown.
  Dialog::AnswerSeam boxes;
  Bench::Services services;
  Edit::EditService& edit = *Edit::EditService::Get();
  const std::filesystem::path project = std::filesystem::absolute(options.project);
  if (!edit.loadProject(System::utf8ToWide(project.string()), false, false, false)) {
    std::fprintf(stderr, "bench_export: cannot load %s\n", project.string().c_str());
    return 1;
  }

  Render::RenderVideoWorker& worker = Render::RenderService::Get()->getVideoWorker();
  worker.overlapFrames = !options.oneAtATime;
  Plugin::OutputService& output = Plugin::OutputService::require();
  const Plugin::OutputScene scene = Plugin::OutputScene::current();
  BenchSource source(scene, options.writerOnly);
  output.setRenderSource(&source);
  const std::wstring path = System::utf8ToWide(std::filesystem::absolute(options.out).string());
  Plugin::OutputPlugin::Dialogs dialogs;
  dialogs.saveFile = [&](std::wstring& chosen, Plugin::OutputPlugin&, bool, bool) {
    chosen = path;
    return true;
  };
  Plugin::OutputPlugin::setDialogs(dialogs);
  auto& avi = static_cast<Plugin::AviFileSave&>(*output.getPlugins()[0]);
  avi.VideoType = options.video;
  avi.AudioType = options.audio;

  const auto start = std::chrono::steady_clock::now();
  output.outputFile(extension == ".avi" ? 0 : 3);
  const std::shared_ptr<Plugin::OutputFile> job = output.getRunningJob();
  if (!job) {
    // The boxes say why: the name refused twice (files that exist, answered No), or a bad extension.
    for (const auto& call : boxes.calls())
      std::fprintf(stderr, "bench_export: box: %s\n", System::wideToUtf8(call.text).c_str());
    std::fprintf(stderr, "bench_export: the export did not start\n");
    return 1;
  }
  {
    // The end arrives as a posted command: the loop sleeps until then.
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
      if (!output.isRunning())
        loop.quit();
    });
    check.start(10);
    loop.exec();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  output.setRenderSource(nullptr);
  Plugin::OutputPlugin::setDialogs({});
  for (const auto& call : boxes.calls())
    std::fprintf(stderr, "bench_export: box: %s\n", System::wideToUtf8(call.text).c_str());
  if (job->failed) {
    std::fprintf(stderr, "bench_export: the export failed\n");
    return 1;
  }
  std::printf("frames %d (%d-%d) %dx%d %s\n", job->frameCount, job->firstFrame, job->firstFrame + job->frameCount - 1,
              scene.width, scene.height, options.writerOnly ? "writer only" : "rendered");
  std::printf("time %.3f s\n", seconds);
  std::printf("fps %.2f\n", seconds > 0 ? job->frameCount / seconds : 0.0);
  std::printf("frames read while the next rendered %llu\n", (unsigned long long)worker.overlappedFrames.load());
  return 0;
}
