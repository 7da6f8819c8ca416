#pragma once
// The process-wide scratch buffers that readers and writers decode into and copy out of: a bitmap
// header with grow-only aligned bytes (video) and a sample format with grow-only aligned bytes
// (audio), each used only while its mutex is held. The cache service makes them once and
// publishes them here; the accessors throw "Cache::CacheService not created." before that.
#include <cstdint>
#include <mutex>

#include "Media/Audio/AudioBuffer.h"
#include "Media/Image/ImageBuffer.h"
#include "System/AlignedBuffer.h"

namespace Media {

struct SharedDibBuffer {
  BitmapInfoHeader header;
  System::AlignedBuffer buffer;
  std::mutex mutex;

  // The buffer readers decode video into and the one writers fill.
  static SharedDibBuffer& input();
  static SharedDibBuffer& output();
  static void publish(SharedDibBuffer* input, SharedDibBuffer* output);
};

struct SharedPcmBuffer {
  std::int32_t formatTag = 1;
  std::int32_t sampleRate = 0;
  std::int32_t bits = 16;
  std::int32_t channels = 2;
  System::AlignedBuffer buffer;
  std::mutex mutex;

  // The buffer readers decode audio into.
  static SharedPcmBuffer& input();
  static void publish(SharedPcmBuffer* input);
};

// The writers' interleaved audio with its mutex.
struct SharedRawAudioBuffer {
  RawAudioBuffer audio;
  std::mutex mutex;

  static SharedRawAudioBuffer& output();
  static void publish(SharedRawAudioBuffer* output);
};

} // namespace Media
