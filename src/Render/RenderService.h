#pragma once
// The one process-wide object that turns the current scene into pictures and sound. It holds, in
// this order, the video worker, the audio worker and the movie player; the audio worker and the
// player take their places beside the video worker as they are built.
#include <memory>

#include "System/ServiceHolder.h"

namespace Render {

class RenderVideoWorker;

class RenderService {
public:
  // Made after the edit service (whose project the workers render).
  RenderService();
  ~RenderService();
  RenderService(const RenderService&) = delete;
  RenderService& operator=(const RenderService&) = delete;

  static RenderService& acquire();
  static void release();
  static RenderService* Get();
  // Throws "render service not created." when there is none.
  static RenderService& require();

  RenderVideoWorker& getVideoWorker() { return *video_; }
  // Stops and joins every render thread (task threads first, then the object threads).
  void stop();

private:
  std::unique_ptr<RenderVideoWorker> video_;
};

// Mix-in of classes that reach the render service.
class RenderInstance {
public:
  RenderInstance() : Render(&RenderService::require()) {}
  RenderService* Render;
};

} // namespace Render
