/*
 * Plays one WAV file at a time: it loads the file whole, queues the samples on an SDL device
 * opened in the file's own format and unpauses that device. Each new sound gets a new device,
 * while the audio subsystem, once started, stays up until destruction. A bad file throws, whereas
 * a failure on the device side returns false.
 */
#include "Media/Audio/SoundPlayer.h"

#include <SDL.h>
#include <cerrno>
#include <filesystem>

#include "System/Exception.h"
#include "System/File.h"
#include "System/Log.h"

namespace Media {

SoundPlayer::~SoundPlayer()
{
  closeDevice();
  if (engine_)
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SoundPlayer::closeDevice()
{
  if (device_) {
    SDL_CloseAudioDevice(device_);
    device_ = 0;
  }
}

bool SoundPlayer::playFile(const std::wstring& path, const char* place)
{
  const std::string native = System::File::nativePath(path);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(native, ec))
    throw System::makeErrnoException("PlaySound", place, ENOENT);
  SDL_AudioSpec spec{};
  Uint8* samples = nullptr;
  Uint32 bytes = 0;
  if (!SDL_LoadWAV(native.c_str(), &spec, &samples, &bytes))
    throw System::makeErrnoException("PlaySound", place, EINVAL);
  struct FreeWav {
    Uint8* p;
    ~FreeWav() { SDL_FreeWAV(p); }
  } owned{samples};

  // Reached only once the new file has loaded, so a bad file leaves the current sound playing.
  closeDevice();
  if (!engine_) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      System::Log::verbose(place, "no audio device for the sound: %s", SDL_GetError());
      return false;
    }
    engine_ = true;
  }
  spec.callback = nullptr; // queued, not pulled
  spec.userdata = nullptr;
  device_ = SDL_OpenAudioDevice(nullptr, 0, &spec, nullptr, 0);
  if (!device_) {
    System::Log::verbose(place, "no audio device for the sound: %s", SDL_GetError());
    return false;
  }
  // SDL copies the queued bytes, so the samples can be freed on return while the sound plays on.
  if (SDL_QueueAudio(device_, samples, bytes) != 0) {
    closeDevice();
    return false;
  }
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

std::uint32_t SoundPlayer::getQueuedBytes() const { return device_ ? SDL_GetQueuedAudioSize(device_) : 0; }

} // namespace Media
