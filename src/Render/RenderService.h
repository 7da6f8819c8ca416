#pragma once
// The one process-wide object that turns the current scene into pictures and sound. It holds, in
// this order, the video worker, the audio worker and the movie player.
#include <memory>

#include "System/ServiceHolder.h"

namespace Render {

class RenderVideoWorker;
class RenderAudioWorker;
class MoviePlayer;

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
  RenderAudioWorker& getAudioWorker() { return *audio_; }
  // Null without an edit service (whose scene it would play).
  MoviePlayer* getPlayer() { return player_.get(); }
  // Stops playback, then stops and joins every render thread (task threads first, then the
  // object threads).
  void stop();

private:
  std::unique_ptr<RenderVideoWorker> video_;
  std::unique_ptr<RenderAudioWorker> audio_;
  std::unique_ptr<MoviePlayer> player_;
};

// Mix-in of classes that reach the render service.
class RenderInstance {
public:
  RenderInstance() : Render(&RenderService::require()) {}
  RenderService* Render;
};

// Mix-in of classes that reach the player (the player bar, the volume button, the level meter).
class MoviePlayerInstance {
public:
  MoviePlayerInstance();
  MoviePlayer* Player;
};

} // namespace Render
