/*
 * Keeps one process-wide atomic pointer for each shared buffer, and every accessor goes through
 * published(), which turns a null pointer into an exception naming the accessor. The publish
 * methods only store the pointers and take no ownership, so the publisher must keep the objects
 * alive while references are in use. Publishing null makes the accessor throw again.
 */
#include "Media/Image/SharedDibBuffer.h"

#include <atomic>

#include "System/Exception.h"

namespace Media {

namespace {
std::atomic<SharedDibBuffer*> g_inputVideo{nullptr};
std::atomic<SharedDibBuffer*> g_outputVideo{nullptr};
std::atomic<SharedPcmBuffer*> g_inputAudio{nullptr};
std::atomic<SharedRawAudioBuffer*> g_outputAudio{nullptr};

template <class T>
T& published(const std::atomic<T*>& pointer, const char* place)
{
  // Loaded once, so the pointer tested is also the one returned.
  T* p = pointer.load();
  if (!p) {
    throw System::makeException(place, "Cache::CacheService not created.");
  }
  return *p;
}
} // namespace

SharedDibBuffer& SharedDibBuffer::input() { return published(g_inputVideo, "Media::SharedDibBuffer::input"); }
SharedDibBuffer& SharedDibBuffer::output() { return published(g_outputVideo, "Media::SharedDibBuffer::output"); }
void SharedDibBuffer::publish(SharedDibBuffer* input, SharedDibBuffer* output)
{
  g_inputVideo = input;
  g_outputVideo = output;
}

SharedPcmBuffer& SharedPcmBuffer::input() { return published(g_inputAudio, "Media::SharedPcmBuffer::input"); }
void SharedPcmBuffer::publish(SharedPcmBuffer* input) { g_inputAudio = input; }

SharedRawAudioBuffer& SharedRawAudioBuffer::output()
{
  return published(g_outputAudio, "Media::SharedRawAudioBuffer::output");
}
void SharedRawAudioBuffer::publish(SharedRawAudioBuffer* output) { g_outputAudio = output; }

} // namespace Media
