/*
 * Supplies the defaults of an opened file: both reads throw unless a reader overrides them, while
 * timeToFrame needs only the rate, scale and frame count.
 */
#include "Plugin/InputFile.h"

#include <cmath>

#include "Media/Audio/AudioBuffer.h"
#include "Media/Image/ImageBuffer.h"
#include "System/Exception.h"

namespace Plugin {

std::shared_ptr<Media::ImageBuffer> InputFile::readVideo(std::int32_t)
{
  throw System::makeException("Plugin::InputFile::readVideo", "not implement.");
}

std::shared_ptr<Media::AudioBlockBuffer> InputFile::readAudio(std::int32_t)
{
  throw System::makeException("Plugin::InputFile::readAudio", "not implement.");
}

std::int32_t InputFile::timeToFrame(double seconds)
{
  if (scale == 0) {
    return 0;
  }
  const double frame = std::round(double(rate) * seconds / double(scale));
  if (!(frame > 0.0)) {
    return 0; // negative times and NaN
  }
  // Compared as double, so a huge time is cut before the conversion: at 30/1 with 100 frames, 10 s
  // gives 300 and returns 99.
  if (frame > double(videoFrameCount - 1)) {
    return videoFrameCount > 0 ? videoFrameCount - 1 : 0;
  }
  return std::int32_t(frame);
}

} // namespace Plugin
