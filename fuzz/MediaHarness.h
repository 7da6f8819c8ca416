#pragma once
// The media readers' harnesses: the input as a file of the reader's extension, opened by the
// reader itself (not the search over every reader), and the first, middle and last frame and
// audio block read. A refusal or a thrown error is an answer; a fault or a hang is a finding.
#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "Cache/CacheService.h"
#include "FuzzSupport.h"
#include "Plugin/InputFile.h"
#include "Plugin/InputPlugin.h"
#include "Plugin/InputService.h"

namespace Fuzz {

inline void readMedia(Plugin::InputPlugin& reader, const std::wstring& name, const uint8_t* data, size_t size)
{
  initialise();
  // The decode buffers the readers share belong to the cache service.
  static bool services = (Plugin::InputService::acquire(), Cache::CacheService::acquire(), true);
  (void)services;
  const std::wstring path = writeInput(L"", name, data, size);
  std::shared_ptr<Plugin::InputFile> file;
  try {
    file = reader.open(path, 0);
  } catch (const std::exception&) {
    return;
  }
  if (!file)
    return;
  try {
    if (file->hasVideo()) {
      const int32_t last = file->videoFrameCount - 1;
      for (int32_t frame : {0, last / 2, last})
        file->readVideo(frame);
    }
    if (file->hasAudio()) {
      const int64_t rate = file->audioSampleRate > 0 ? file->audioSampleRate : 1;
      const auto blocks = static_cast<int32_t>(std::min<int64_t>(file->audioSampleCount / rate, 1 << 20));
      for (int32_t block : {0, blocks / 2, blocks})
        file->readAudio(block);
    }
  } catch (const std::exception&) {
  }
  forgetBoxes();
}

} // namespace Fuzz
