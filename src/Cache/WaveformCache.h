#pragma once
// Waveform summaries of media files for the timeline, built on the cache's own thread from the
// audio cache's blocks. A request for a waveform that is not ready queues its build and returns
// nothing; when the build is done the timeline is told (event list 9) and asks again.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "Cache/CacheKey.h"
#include "Media/Audio/WaveformBuffer.h"
#include "Setting/SectionBinding.h"
#include "System/Config.h"
#include "System/PreLoadCache.h"

namespace Cache {

class AudioCache;

class WaveformCache : public System::PreLoadCache<WaveformCacheKey, Media::WaveformBuffer> {
public:
  static constexpr std::int32_t kDefaultSize = 64;

  explicit WaveformCache(AudioCache& audio);
  ~WaveformCache();

  void setCacheSize(std::int32_t megabytes);
  std::int32_t getCacheSize() const { return WaveformCacheSize; }

  std::shared_ptr<Media::WaveformBuffer> getWaveform(const std::wstring& path, std::int32_t track);
  // Drops every waveform; a build in progress gives up.
  void clearWaveforms();

  // Raised, a build in progress gives up and none starts.
  std::atomic<std::uint8_t> abort{0};

  // Told by the player when playback starts and stops: no waveform is built meanwhile. The build
  // runs on the cache's own thread, which must not read the edit service's current scene.
  void setPlaying(bool playing) { playing_.store(playing); }
  bool isPlaying() const { return playing_.load(); }

private:
  Loader builder(const WaveformCacheKey& key);
  bool mustGiveUp();

  AudioCache& audio_;
  std::atomic<bool> playing_{false};
  System::Config::Section section_{"Cache"};
  std::int32_t WaveformCacheSize = kDefaultSize;
  System::Config::Int pWaveformCacheSize_{section_, "WaveformCacheSize", &WaveformCacheSize, kDefaultSize};
  Setting::SectionBinding binding_{section_};
};

} // namespace Cache
