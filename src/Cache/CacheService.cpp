#include "Cache/CacheService.h"

#include "Resource/TransitionResource.h"
#include "System/Exception.h"

namespace Cache {

CacheService::PublishedBuffers::PublishedBuffers()
{
  Media::SharedDibBuffer::publish(&inputVideo, &outputVideo);
  Media::SharedPcmBuffer::publish(&inputAudio);
  Media::SharedRawAudioBuffer::publish(&outputAudio);
}

CacheService::PublishedBuffers::~PublishedBuffers()
{
  Media::SharedRawAudioBuffer::publish(nullptr);
  Media::SharedPcmBuffer::publish(nullptr);
  Media::SharedDibBuffer::publish(nullptr, nullptr);
}

System::ServiceHolder<CacheService>& CacheService::holder()
{
  static System::ServiceHolder<CacheService> h;
  return h;
}

CacheService& CacheService::acquire() { return holder().acquire(); }
void CacheService::release() { holder().release(); }
CacheService* CacheService::Get() { return holder().get(); }
CacheService& CacheService::require()
{
  if (CacheService* s = Get()) {
    return *s;
  }
  throw System::makeException("Cache::CacheService::require", "Cache::CacheService not created.");
}

CacheService::CacheService()
{
  // PNG transition masks are decoded once, through the image cache.
  Resource::TransitionResource::setImageLoader([this](const std::wstring& path) { return image_.getImage(path); });
  if (eventService) {
    // Every scene the edit service makes current is announced here, after the project lock is
    // released. A new or opened project keeps the id of its current scene but not its scenes:
    // the scene renders go whatever the id.
    eventService->sceneChanged.add(eventOwner(), [this](int) { dropSceneEntries(); });
  }
}

CacheService::~CacheService()
{
  Resource::TransitionResource::setImageLoader(nullptr);
  // Loaders of one cache call into another (VRAM into images, waveforms into audio): all stop
  // before any cache goes.
  waveform_.abort = 1;
  vram_.stop();
  waveform_.stop();
  model_.stop();
  audio_.stop();
  image_.stop();
}

void CacheService::clearAll()
{
  // Each cache is emptied after its loader drained; the waveform cache goes before the audio cache
  // (its builder reads through it) and the image cache, so nothing it loads survives the discard.
  model_.clear();
  vram_.clear();
  waveform_.clearWaveforms();
  image_.clear();
  audio_.clear();
}

void CacheService::stopPreLoading()
{
  waveform_.abort = 1;
  waveform_.stop();
}

void CacheService::setPlaying(bool playing)
{
  image_.setPlaying(playing);
  waveform_.setPlaying(playing);
}

CacheService::PreLoadPause::PreLoadPause(CacheService& service) : service_(service)
{
  CacheService& c = service_;
  c.image_.pausePrefetch();
  c.audio_.pausePrefetch();
  c.model_.pausePrefetch();
  c.waveform_.pausePrefetch();
  c.vram_.pausePrefetch();
  c.image_.getLoader().waitTasks();
  c.audio_.getLoader().waitTasks();
  c.model_.getLoader().waitTasks();
  c.waveform_.getLoader().waitTasks();
  c.vram_.getLoader().waitTasks();
}

CacheService::PreLoadPause::~PreLoadPause()
{
  CacheService& c = service_;
  c.vram_.resumePrefetch();
  c.waveform_.resumePrefetch();
  c.model_.resumePrefetch();
  c.audio_.resumePrefetch();
  c.image_.resumePrefetch();
}

void CacheService::dropSceneEntries()
{
  waveform_.abort = 1;
  waveform_.getLoader().waitTasks();
  auto isScene = [](const CacheKey& key) { return !key.name.empty() && key.name[0] == L'*'; };
  image_.removeIf(isScene);
  audio_.removeIf(isScene);
  waveform_.abort = 0;
}

} // namespace Cache
