/*
 * Builds the waveform of a whole track in the background from the blocks of the audio cache.
 * getWaveform does not wait for a build: it returns the cached waveform, or queues a build and
 * returns none, and a finished build posts WaveformReady. A build checks between blocks whether to
 * give up, and then stores nothing, so a cached waveform has been through every block.
 */
#include "Cache/WaveformCache.h"

#include <algorithm>
#include <cmath>

#include "Cache/AudioCache.h"
#include "Event/EventCommandType.h"
#include "Event/EventService.h"
#include "Plugin/InputFile.h"
#include "Plugin/InputService.h"
#include "Plugin/OutputService.h"

namespace Cache {

WaveformCache::WaveformCache(AudioCache& audio) : audio_(audio) { setCacheSize(WaveformCacheSize); }

WaveformCache::~WaveformCache()
{
  // Set before stop() so that a running build ends after its current block instead of reading the
  // rest of the track.
  abort = 1;
  stop();
}

void WaveformCache::setCacheSize(std::int32_t megabytes)
{
  WaveformCacheSize = megabytes;
  setLimit(std::uint64_t(std::max(megabytes, 0)) << 20);
}

bool WaveformCache::mustGiveUp()
{
  if (!getLoader().isRunning() || abort.load()) {
    return true;
  }
  // Building competes with playback and export for the decoders: not while either runs.
  if (Plugin::OutputService* output = Plugin::OutputService::Get(); output && output->isRunning()) {
    return true;
  }
  return playing_.load();
}

WaveformCache::Loader WaveformCache::builder(const WaveformCacheKey& key)
{
  return [this, key] {
    if (mustGiveUp()) {
      return;
    }
    Plugin::InputService* input = Plugin::InputService::Get();
    auto file = input ? input->getInputFile(key.name, 2) : nullptr;
    if (!file || file->audioSampleRate <= 0) {
      return;
    }
    const double seconds = double(file->audioSampleCount) / double(file->audioSampleRate);
    // A partial last second gets its own block: 2.5 seconds make 3. The negated test below also
    // rejects NaN, and its upper bound of 16777215 keeps the casts in range.
    const double blocks = std::ceil(seconds);
    if (!(blocks >= 0.0) || blocks > double(0xFFFFFFFFu / 256u)) {
      return;
    }
    auto waveform = std::make_shared<Media::WaveformBuffer>();
    waveform->allocate(std::uint32_t(blocks));
    for (std::uint32_t n = 0; n < std::uint32_t(blocks); ++n) {
      auto block = audio_.getBlock(key.name, n);
      waveform->add(n, block.get());
      if (mustGiveUp()) {
        return;
      }
    }
    const std::uint64_t size = waveform->bytes();
    put(key, std::move(waveform), size);
    if (Event::EventService* events = Event::EventService::Get()) {
      events->postCommand(Event::WaveformReady);
    }
  };
}

std::shared_ptr<Media::WaveformBuffer> WaveformCache::getWaveform(const std::wstring& path, std::int32_t track)
{
  const WaveformCacheKey key{{Plugin::InputService::MakeMultiTrackFileName(path, track), 0}};
  if (auto waveform = find(key)) {
    return waveform;
  }
  // With the queue full the request is dropped, and a later call for the same track can queue it.
  if (getLoader().getQueueSize() < std::size_t(kQueueBound)) {
    prefetch(key, builder(key));
  }
  return nullptr;
}

void WaveformCache::clearWaveforms()
{
  abort = 1;
  clear();
  // Left set, it would make every later build give up at once.
  abort = 0;
}

} // namespace Cache
