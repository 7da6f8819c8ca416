#include "Media/Audio/XAudio2Service.h"

#include <SDL.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "System/Exception.h"
#include "System/Log.h"
#include "System/ServiceHolder.h"

namespace Media {

namespace {

System::ServiceHolder<XAudio2Service>& holder()
{
  static System::ServiceHolder<XAudio2Service> h;
  return h;
}

// SDL reports no code, only a text: it becomes the note of the exception.
std::runtime_error sdlFailure(const char* call, const char* place)
{
  const std::string message = std::string(call) + "() failed.";
  return System::makeException(place, message.c_str(), SDL_GetError());
}

// The lowest rate a device is opened at (256 frames last 32 ms), and the rate slower sound is
// converted to.
constexpr std::int32_t kMinDeviceRate = 8000;
constexpr std::int32_t kConvertedRate = 48000;

// About 20 ms per callback, a power of two of at least 256 frames.
std::uint16_t callbackFrames(std::int32_t rate)
{
  std::uint32_t frames = 256;
  while (frames < 8192 && frames * 2 <= std::uint32_t(rate) / 50) {
    frames *= 2;
  }
  return std::uint16_t(frames);
}

void deviceCallback(void* userdata, Uint8* stream, int length)
{
  static_cast<XAudio2Service*>(userdata)->render(reinterpret_cast<float*>(stream), std::uint32_t(length) / 8u);
}

} // namespace

XAudio2Service::XAudio2Service() = default;

XAudio2Service::~XAudio2Service()
{
  destroyVoice();
  if (engine_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

XAudio2Service* XAudio2Service::Get() { return holder().get(); }

XAudio2Service& XAudio2Service::require()
{
  XAudio2Service* service = Get();
  if (!service) {
    throw System::makeException("Media::XAudio2Service::require", "XAudio2 service not created.");
  }
  return *service;
}

XAudio2Service& XAudio2Service::acquire() { return holder().acquire(); }
void XAudio2Service::release() { holder().release(); }

void XAudio2Service::createPlayer(std::int32_t sampleRate)
{
  try {
    if (!engine_) {
      // The program has its own fatal-signal handling; SDL must not take SIGINT and SIGTERM.
      SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
      if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        throw sdlFailure("SDL_InitSubSystem", "Media::XAudio2Service::initialize");
      }
      engine_ = true;
    }
    if (device_ != 0) {
      if (sampleRate != sampleRate_) {
        // An open device keeps its rate: a new device takes over the queue and the state.
        const bool wasPlaying = playing_;
        closeDevice();
        openDevice(sampleRate);
        if (wasPlaying) {
          SDL_PauseAudioDevice(device_, 0);
        }
      }
      return;
    }
    openDevice(sampleRate);
    volume_.store(1.0f);
    failureText_.clear();
  } catch (const std::exception&) {
    failureText_ = SDL_GetError();
    System::Log::warn("Media::XAudio2Service::createPlayer", "audio player initialize failed.");
    destroyVoice();
  }
}

void XAudio2Service::openDevice(std::int32_t sampleRate)
{
  const char* place = "Media::XAudio2Service::createPlayer";
  if (sampleRate <= 0) {
    throw System::makeException(place, "SDL_OpenAudioDevice() failed.", "invalid sample rate");
  }
  const std::int32_t deviceRate = sampleRate < kMinDeviceRate ? kConvertedRate : sampleRate;
  {
    // No callback runs: the device is closed.
    std::lock_guard<std::mutex> lock(voiceMutex_);
    inputRate_ = sampleRate;
    outputRate_ = deviceRate;
    phase_ = 0;
  }
  SDL_AudioSpec want{};
  want.freq = deviceRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = callbackFrames(deviceRate);
  want.callback = &deviceCallback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the hardware takes. The device opens paused.
  const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (id == 0) {
    throw sdlFailure("SDL_OpenAudioDevice", place);
  }
  device_ = id;
  sampleRate_ = sampleRate;
  ++openCount_;
}

void XAudio2Service::closeDevice()
{
  if (device_ != 0) {
    // Returns when the audio thread has ended: no callback runs afterwards.
    SDL_CloseAudioDevice(device_);
    device_ = 0;
  }
}

void XAudio2Service::destroyVoice()
{
  if (device_ != 0) {
    SDL_PauseAudioDevice(device_, 1);
  }
  playing_ = false;
  closeDevice();
  clearBuffer();
}

void XAudio2Service::play()
{
  if (device_ == 0 || playing_) {
    return;
  }
  playing_ = true;
  System::Log::info("Media::XAudio2Service::play", "start audio player");
  SDL_PauseAudioDevice(device_, 0);
}

void XAudio2Service::stop()
{
  if (device_ == 0 || !playing_) {
    return;
  }
  playing_ = false;
  System::Log::info("Media::XAudio2Service::stop", "stop audio player");
  // Taken under the device lock: once it returns the callback has finished and stays paused.
  SDL_PauseAudioDevice(device_, 1);
}

void XAudio2Service::setVolume(int percent)
{
  if (device_ == 0) {
    return;
  }
  volume_.store(float(std::clamp(percent, 0, 100)) / 100.0f);
}

void XAudio2Service::submitBuffer(System::AlignedBuffer buffer)
{
  releasePlayedBuffers();
  if (device_ == 0) {
    return;
  }
  if (buffer.size % 8u != 0) {
    throw System::makeErrnoException("sourceVoice->SubmitSourceBuffer", "Media::XAudio2Service::submitBuffer", EINVAL);
  }
  const Chunk chunk{reinterpret_cast<const float*>(buffer.data), buffer.size / 4u};
  queuedBytes_ += std::int32_t(buffer.size);
  held_.push_back(std::move(buffer));
  std::lock_guard<std::mutex> lock(voiceMutex_);
  voiceQueue_.push_back(chunk);
}

std::uint32_t XAudio2Service::getVoiceQueuedBuffers() const
{
  std::lock_guard<std::mutex> lock(voiceMutex_);
  return std::uint32_t(voiceQueue_.size());
}

void XAudio2Service::releasePlayedBuffers()
{
  const std::size_t queued = getVoiceQueuedBuffers();
  // The device reads in submission order: the oldest held buffers are the finished ones.
  while (held_.size() > queued) {
    queuedBytes_ -= std::int32_t(held_.front().size);
    held_.pop_front();
  }
}

void XAudio2Service::clearBuffer()
{
  {
    std::lock_guard<std::mutex> lock(voiceMutex_);
    voiceQueue_.clear();
    readOffset_ = 0;
    phase_ = 0;
  }
  held_.clear();
  queuedBytes_ = 0;
}

void XAudio2Service::render(float* out, std::uint32_t frames)
{
  const float volume = volume_.load(std::memory_order_relaxed);
  const std::uint32_t wanted = frames * 2u;
  std::uint32_t done = 0;
  {
    std::lock_guard<std::mutex> lock(voiceMutex_);
    if (inputRate_ != outputRate_) {
      done = renderConverted(out, frames, volume);
    } else {
      while (done < wanted && !voiceQueue_.empty()) {
        const Chunk& chunk = voiceQueue_.front();
        const std::uint32_t n = std::min(wanted - done, chunk.floats - readOffset_);
        const float* source = chunk.data + readOffset_;
        for (std::uint32_t i = 0; i < n; ++i) {
          out[done + i] = source[i] * volume;
        }
        done += n;
        readOffset_ += n;
        if (readOffset_ >= chunk.floats) {
          // Finished: it leaves the queue here; its memory is freed by releasePlayedBuffers.
          voiceQueue_.pop_front();
          readOffset_ = 0;
        }
      }
    }
  }
  if (done < wanted) {
    std::memset(out + done, 0, std::size_t(wanted - done) * sizeof(float));
  }
}

std::uint32_t XAudio2Service::renderConverted(float* out, std::uint32_t frames, float volume)
{
  // Finished chunks (and empty ones) leave the queue as soon as they are passed, as without
  // conversion: the player counts what is queued to know that the sound still runs.
  const auto dropFinished = [this] {
    while (!voiceQueue_.empty() && readOffset_ >= voiceQueue_.front().floats) {
      voiceQueue_.pop_front();
      readOffset_ = 0;
    }
  };
  const std::uint64_t step = std::uint64_t(inputRate_), whole = std::uint64_t(outputRate_);
  std::uint32_t i = 0;
  for (; i < frames; ++i) {
    dropFinished();
    if (voiceQueue_.empty()) {
      break;
    }
    const Chunk& chunk = voiceQueue_.front();
    const float* a = chunk.data + readOffset_;
    // The next frame, in this chunk or the next one that holds any; the last frame queued holds.
    const float* b = a;
    if (readOffset_ + 2u < chunk.floats) {
      b = a + 2;
    } else {
      for (auto it = voiceQueue_.begin() + 1; it != voiceQueue_.end(); ++it) {
        if (it->floats != 0) {
          b = it->data;
          break;
        }
      }
    }
    const float t = float(double(phase_) / double(whole));
    out[2 * i] = (a[0] + (b[0] - a[0]) * t) * volume;
    out[2 * i + 1] = (a[1] + (b[1] - a[1]) * t) * volume;
    phase_ += step;
    while (phase_ >= whole) {
      phase_ -= whole;
      readOffset_ += 2;
      dropFinished();
      if (voiceQueue_.empty()) {
        phase_ = 0;
        break;
      }
    }
  }
  return i * 2u;
}

} // namespace Media
