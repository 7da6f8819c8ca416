/*
 * Turns requests for single frames into tasks on the video and audio render workers, whose results
 * come back only through the caller's store callback. Both video requests meet in request() and
 * differ just in the conversion run on the rendered buffer, while sound is handed on unconverted.
 * The drop and wait methods act on the task threads of the same workers.
 */
#include "Plugin/RenderWorkerSource.h"

#include "Media/Audio/AudioBuffer.h"
#include "Media/Gpu/RenderBuffer.h"
#include "Media/Image/ImageBuffer.h"
#include "Media/Image/PixelFormat.h"
#include "Render/RenderAudioWorker.h"
#include "Render/RenderService.h"
#include "Render/RenderVideoWorker.h"

namespace Plugin {

// A worker given to the constructor wins over the service's; null means there is neither, and
// every caller here checks for it.
Render::RenderVideoWorker* RenderWorkerSource::videoWorker() const
{
  if (video_)
    return video_;
  Render::RenderService* service = Render::RenderService::Get();
  return service ? &service->getVideoWorker() : nullptr;
}

Render::RenderAudioWorker* RenderWorkerSource::audioWorker() const
{
  if (audio_)
    return audio_;
  Render::RenderService* service = Render::RenderService::Get();
  return service ? &service->getAudioWorker() : nullptr;
}

void RenderWorkerSource::requestVideo(std::int32_t frame, std::uint32_t format, bool straight, VideoStore store)
{
  request(frame, format, straight, false, std::move(store));
}

void RenderWorkerSource::requestBitmapVideo(std::int32_t frame, std::uint32_t format, bool straight, VideoStore store)
{
  request(frame, format, straight, true, std::move(store));
}

void RenderWorkerSource::request(std::int32_t frame, std::uint32_t format, bool straight, bool bitmap, VideoStore store)
{
  Render::RenderVideoWorker* worker = videoWorker();
  // With no worker the store is destroyed uncalled, so a caller must not count on one callback per
  // request.
  if (!worker)
    return;
  // 8-bit formats are converted on the CPU from the read pixels: such a frame may be read while
  // the next one renders.
  const bool cpu = format == Media::FORMAT_R8G8B8A8_UNORM || format == Media::FORMAT_B8G8R8A8_UNORM ||
                   format == Media::FORMAT_B8G8R8X8_UNORM;
  // The store moves into the task, which may outlive this call. FORMAT_B8G8R8A8_UNORM, for
  // example, makes cpu true and asks for ReadPixels; a format outside the three asks for Any.
  worker->requestRenderingFrame(
      Render::RenderTaskType::Export, frame,
      [format, straight, bitmap, store = std::move(store)](std::int32_t rendered, Media::RenderBuffer& buffer,
                                                           Anchor::AnchorList&) {
        store(rendered, bitmap ? buffer.convertToBitmap(format, straight) : buffer.convertToImage(format, straight));
      },
      cpu ? Render::RenderVideoWorker::FrameUse::ReadPixels : Render::RenderVideoWorker::FrameUse::Any);
}

void RenderWorkerSource::dropVideo()
{
  // Must name the task type that request() queues with, or pending frames would stay queued.
  if (Render::RenderVideoWorker* worker = videoWorker())
    worker->taskThread().cancelTasks(int(Render::RenderTaskType::Export));
}

void RenderWorkerSource::waitVideo()
{
  // Takes no task type, so the wait is not narrowed to Export tasks.
  if (Render::RenderVideoWorker* worker = videoWorker())
    worker->taskThread().waitTasks();
}

void RenderWorkerSource::requestAudio(std::int32_t frame, AudioStore store)
{
  Render::RenderAudioWorker* worker = audioWorker();
  if (!worker)
    return;
  worker->requestRenderingFrame(
      Render::RenderTaskType::OneOff, frame,
      [store = std::move(store)](std::int32_t rendered, Media::AudioBuffer& buffer) { store(rendered, buffer); });
}

void RenderWorkerSource::waitAudio()
{
  if (Render::RenderAudioWorker* worker = audioWorker())
    worker->taskThread().waitTasks();
}

} // namespace Plugin
