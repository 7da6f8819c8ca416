#include "Plugin/RenderWorkerSource.h"

#include "Media/ImageBuffer.h"
#include "Media/RenderBuffer.h"
#include "Render/RenderService.h"
#include "Render/RenderVideoWorker.h"

namespace Plugin {

Render::RenderVideoWorker* RenderWorkerSource::videoWorker() const
{
  if (video_)
    return video_;
  Render::RenderService* service = Render::RenderService::Get();
  return service ? &service->getVideoWorker() : nullptr;
}

void RenderWorkerSource::requestVideo(std::int32_t frame, std::uint32_t format, bool straight, VideoStore store)
{
  Render::RenderVideoWorker* worker = videoWorker();
  if (!worker)
    return;
  worker->requestRenderingFrame(Render::RenderTaskType::OneOff, frame,
                                [format, straight, store = std::move(store)](
                                    std::int32_t rendered, Media::RenderBuffer& buffer, Anchor::AnchorList&) {
                                  store(rendered, buffer.convertToImage(format, straight));
                                });
}

void RenderWorkerSource::waitVideo()
{
  if (Render::RenderVideoWorker* worker = videoWorker())
    worker->taskThread().waitTasks();
}

void RenderWorkerSource::requestAudio(std::int32_t, AudioStore) {}

void RenderWorkerSource::waitAudio() {}

} // namespace Plugin
