#include "Render/RenderService.h"

#include "Edit/EditService.h"
#include "Media/Audio/XAudio2Service.h"
#include "Media/Gpu/Direct3DService.h"
#include "Render/MoviePlayer.h"
#include "Render/RenderAudioWorker.h"
#include "Render/RenderVideoWorker.h"
#include "System/Exception.h"

namespace Render {

namespace {
System::ServiceHolder<RenderService>& holder()
{
  static System::ServiceHolder<RenderService> h;
  return h;
}
} // namespace

RenderService::RenderService()
    : video_(std::make_unique<RenderVideoWorker>(Media::Direct3DService::require(), Edit::EditService::Get())),
      audio_(std::make_unique<RenderAudioWorker>(Edit::EditService::Get()))
{
  if (Edit::EditService* edit = Edit::EditService::Get())
    player_ =
        std::make_unique<MoviePlayer>(*edit, edit->getEventService(), Media::XAudio2Service::Get(), *video_, *audio_);
}

RenderService::~RenderService()
{
  stop();
  player_.reset();
  audio_.reset();
  video_.reset();
}

void RenderService::stop()
{
  // Nothing below waits for a frame's document scripts.
  if (video_)
    video_->stopScripts();
  if (player_)
    player_->stop(false);
  // Each worker's tasks may wait for the next one's (a frame's jobs for its object thread, the
  // waveform's for the sound of the scene): their tasks end in that order, then the threads are
  // joined, so that their ends (each tearing down its GL context) run together.
  for (Worker::WorkerThread* thread :
       {video_ ? &video_->taskThread() : nullptr, video_ ? &video_->objectThread() : nullptr,
        audio_ ? &audio_->taskThread() : nullptr, audio_ ? &audio_->objectThread() : nullptr})
    if (thread)
      thread->endTasks();
  if (video_)
    video_->stop();
  if (audio_)
    audio_->stop();
}

RenderService& RenderService::acquire() { return holder().acquire(); }
void RenderService::release() { holder().release(); }
RenderService* RenderService::Get() { return holder().get(); }

RenderService& RenderService::require()
{
  RenderService* service = Get();
  if (!service)
    throw System::makeException("Render::RenderService::require", "render service not created.");
  return *service;
}

MoviePlayerInstance::MoviePlayerInstance() : Player(RenderService::require().getPlayer()) {}

} // namespace Render
