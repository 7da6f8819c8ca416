#pragma once
// The process-wide audio output: one voice that plays interleaved stereo 32-bit float at the
// current scene's rate. Here the voice is an SDL audio device in callback mode with a queue of
// its own: the service holds every submitted buffer until the device has read it to the end, and
// the device callback reads the queue at the volume. SDL's audio subsystem is initialised at the
// first createPlayer, so a machine without working audio runs everything else and plays silently.
//
// The device plays at the scene's rate, except below 8000 Hz: SDL's audio thread waits one device
// period at a time (and closing the device waits for it, and for two periods more), and a period
// at such a rate lasts seconds or minutes. Those rates play on a 48000 Hz device, and the callback
// converts the queue to it (linear interpolation), consuming it at the scene's rate.
//
// Used on the UI thread only (the player); the device callback runs on SDL's audio thread and
// touches only the voice queue (under its mutex) and the volume (atomic). Buffers are freed on
// the calling thread, never in the callback.
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "System/AlignedBuffer.h"

namespace Media {

class XAudio2Service {
public:
  XAudio2Service();
  ~XAudio2Service(); // stop, flush, close the device, leave the audio subsystem
  XAudio2Service(const XAudio2Service&) = delete;
  XAudio2Service& operator=(const XAudio2Service&) = delete;

  static XAudio2Service* Get();
  // The instance; throws "XAudio2 service not created." when there is none.
  static XAudio2Service& require();
  static XAudio2Service& acquire();
  static void release();

  // Makes sure the audio subsystem and a device at this rate exist; a new rate reopens the
  // device and keeps the queue. Never throws: a failure logs "audio player initialize failed."
  // and leaves the service without a device.
  void createPlayer(std::int32_t sampleRate);
  // Unpauses the device (once; logs "start audio player"). Nothing without a device.
  void play();
  // Pauses the device and keeps the queue (once; logs "stop audio player"). When it returns the
  // callback is no longer running and will not run again until play.
  void stop();
  // clamp(percent, 0, 100) / 100, applied in the callback. Nothing without a device.
  void setVolume(int percent);
  // Takes the buffer (whole frames of interleaved stereo float) after releasing played ones;
  // without a device the buffer is dropped at once.
  void submitBuffer(System::AlignedBuffer buffer);
  // Frees the oldest held buffers while more are held than the device still has queued.
  void releasePlayedBuffers();
  // Drops the device's queue and frees every held buffer.
  void clearBuffer();

  bool isPlaying() const { return playing_; }
  bool hasVoice() const { return device_ != 0; }
  // Why the last createPlayer left the service without a device (the audio library's text).
  const std::string& getFailureText() const { return failureText_; }
  std::size_t getHeldBufferCount() const { return held_.size(); }
  std::int32_t getQueuedBytes() const { return queuedBytes_; }
  // Buffers the device has not finished, the one it is reading included.
  std::uint32_t getVoiceQueuedBuffers() const;
  std::int32_t getSampleRate() const { return sampleRate_; }
  float getVolume() const { return volume_.load(std::memory_order_relaxed); }
  // Devices opened so far (drivers with one device cannot open a second one beside it, so a
  // new rate closes the old device first).
  std::uint32_t getOpenCount() const { return openCount_; }

  // The callback's work: fills frames of interleaved stereo float at the device rate from the
  // queue at the volume, silence where the queue runs dry. Tests call it directly while the device
  // is paused.
  void render(float* out, std::uint32_t frames);

private:
  struct Chunk {
    const float* data;
    std::uint32_t floats;
  };

  void openDevice(std::int32_t sampleRate);
  // Frames converted from the queue's rate to the device's; returns the floats written.
  std::uint32_t renderConverted(float* out, std::uint32_t frames, float volume);
  void closeDevice();
  void destroyVoice(); // stop, flush, close

  std::string failureText_;
  std::deque<System::AlignedBuffer> held_;
  std::int32_t queuedBytes_ = 0;
  bool playing_ = false;
  bool engine_ = false;      // the audio subsystem is initialised by this service
  std::uint32_t device_ = 0; // the open device (the voice), 0 when none
  std::int32_t sampleRate_ = 0;
  std::uint32_t openCount_ = 0;
  std::atomic<float> volume_{1.0f};

  // What the callback reads: the submitted memory (owned by held_), the read position in the
  // oldest chunk and, when the rates differ, the position between that frame and the next in
  // units of 1 / outputRate_ of a frame.
  mutable std::mutex voiceMutex_;
  std::deque<Chunk> voiceQueue_;
  std::uint32_t readOffset_ = 0;
  std::int32_t inputRate_ = 0, outputRate_ = 0;
  std::uint64_t phase_ = 0;
};

} // namespace Media
