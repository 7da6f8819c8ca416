#pragma once
// The process-wide owner of the media caches (images, audio, models, waveforms, GPU images) and of
// the four scratch buffers the media readers and writers decode into.
#include <cstdint>

#include "Cache/AudioCache.h"
#include "Cache/ImageCache.h"
#include "Cache/ModelCache.h"
#include "Cache/VramCache.h"
#include "Cache/WaveformCache.h"
#include "Event/EventInstance.h"
#include "Media/Image/SharedDibBuffer.h"
#include "System/ServiceHolder.h"

namespace Cache {

class CacheService : public Event::EventInstance {
public:
  CacheService();
  ~CacheService(); // caches in reverse order, each stopping its loader first
  CacheService(const CacheService&) = delete;
  CacheService& operator=(const CacheService&) = delete;

  static CacheService& acquire();
  static void release();
  static CacheService* Get();
  static CacheService& require();

  // Drops every entry of the five caches (the cache-clearing command, the reader priority dialog).
  void clearAll();
  // When the message loop ends: waveform builds give up and no more start.
  void stopPreLoading();
  // Scene frames and scene audio are dropped (done when the current scene changes).
  void dropSceneEntries();
  // Told by the player when playback starts and stops: the image and waveform caches act on it.
  void setPlaying(bool playing);

  // Pre-loading of the five caches paused for as long as it lives, once every loader has finished
  // what was queued: no media file is opened ahead while the readers change. Pauses nest.
  class PreLoadPause {
  public:
    explicit PreLoadPause(CacheService& service);
    ~PreLoadPause();
    PreLoadPause(const PreLoadPause&) = delete;
    PreLoadPause& operator=(const PreLoadPause&) = delete;

  private:
    CacheService& service_;
  };
  bool preLoadingPaused() const { return image_.prefetchPaused(); }

  ImageCache& getImageCache() { return image_; }
  AudioCache& getAudioCache() { return audio_; }
  ModelCache& getModelCache() { return model_; }
  WaveformCache& getWaveformCache() { return waveform_; }
  VramCache& getVramCache() { return vram_; }

private:
  static System::ServiceHolder<CacheService>& holder();

  struct PublishedBuffers {
    Media::SharedDibBuffer inputVideo, outputVideo;
    Media::SharedPcmBuffer inputAudio;
    Media::SharedRawAudioBuffer outputAudio;
    PublishedBuffers();
    ~PublishedBuffers();
  } buffers_;
  ImageCache image_;
  AudioCache audio_;
  ModelCache model_;
  WaveformCache waveform_{audio_};
  VramCache vram_{image_};
};

// Mix-in of classes that reach the cache service.
class CacheInstance {
public:
  CacheInstance() : Cache(&CacheService::require()) {}
  CacheService* Cache;
};

} // namespace Cache
