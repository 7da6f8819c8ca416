#pragma once
// A short sound played from a WAV file while the program goes on (the completion sound of an
// export): an SDL audio device of its own beside the player's, fed once from the file's samples.
// Without an audio device nothing is heard and nothing fails.
#include <cstdint>
#include <string>

namespace Media {

class SoundPlayer {
public:
  SoundPlayer() = default;
  ~SoundPlayer(); // closes the device and leaves the audio subsystem
  SoundPlayer(const SoundPlayer&) = delete;
  SoundPlayer& operator=(const SoundPlayer&) = delete;

  // Starts the file and returns at once; a sound still playing is cut off. A file that is
  // missing or no WAV throws the system error of "PlaySound" with the place. False when there is
  // no device to play on.
  bool playFile(const std::wstring& path, const char* place);
  // Bytes still queued on the device (0 when none).
  std::uint32_t getQueuedBytes() const;

private:
  void closeDevice();
  std::uint32_t device_ = 0;
  bool engine_ = false;
};

} // namespace Media
