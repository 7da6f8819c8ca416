#pragma once
// Decoded audio in one-second blocks (block n holds source seconds n to n + 1), and the reads
// that turn blocks into the samples of a frame at the scene's rate, any speed and direction.
#include <cstdint>
#include <memory>
#include <string>

#include "Cache/CacheKey.h"
#include "Media/Audio/AudioBuffer.h"
#include "Setting/SectionBinding.h"
#include "System/Config.h"
#include "System/PreLoadCache.h"

namespace Cache {

class AudioCache : public System::PreLoadCache<AudioCacheKey, Media::AudioBlockBuffer> {
public:
  static constexpr std::int32_t kDefaultSize = 64; // megabytes

  // A position in target samples at the target rate.
  struct Position {
    std::int64_t sample = 0;
    std::int32_t rate = 0;
  };
  // Where a read starts in the source: the effective source rate, the block, the sample in it,
  // the remainder of the division by the target rate, and whether the output is reversed.
  struct ReadPosition {
    std::int64_t effectiveRate = 0;
    std::int64_t block = 0;
    std::int64_t sampleInBlock = 0;
    std::int64_t remainder = 0;
    bool reverse = false;
  };

  AudioCache();
  ~AudioCache();

  void setCacheSize(std::int32_t megabytes);
  std::int32_t getCacheSize() const { return AudioCacheSize; }

  // count samples at the target rate from the position, as a new stereo buffer; empty when the
  // source has no audio.
  std::unique_ptr<Media::AudioBuffer> readAudio(const std::wstring& path, std::int32_t track, Position position,
                                                std::uint32_t count, double offsetSeconds, double speed);
  void prefetchAudio(const std::wstring& path, std::int32_t track, Position position, std::uint32_t count,
                     double offsetSeconds, double speed);
  // One block of a file (loaded when missing) or of a scene (only when cached or being rendered).
  std::shared_ptr<Media::AudioBlockBuffer> getBlock(const std::wstring& name, std::int64_t block);

  // The source rate of a name: the scene's audio rate, or the audio rate of the file; 0 without.
  static std::int32_t getSourceRate(const std::wstring& name);
  static ReadPosition getReadPosition(Position position, std::int32_t sourceRate, double offsetSeconds, double speed);

private:
  Loader fileLoader(const AudioCacheKey& key);

  System::Config::Section section_{"Cache"};
  std::int32_t AudioCacheSize = kDefaultSize;
  System::Config::Int pAudioCacheSize_{section_, "AudioCacheSize", &AudioCacheSize, kDefaultSize};
  Setting::SectionBinding binding_{section_};
};

} // namespace Cache
