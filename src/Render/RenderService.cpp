#include "Render/RenderService.h"

#include "Edit/EditService.h"
#include "Media/Direct3DService.h"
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
    : video_(std::make_unique<RenderVideoWorker>(Media::Direct3DService::require(), Edit::EditService::Get()))
{}

RenderService::~RenderService()
{
  stop();
  video_.reset();
}

void RenderService::stop()
{
  if (video_)
    video_->stop();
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

} // namespace Render
