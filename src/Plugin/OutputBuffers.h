#pragma once
// The process-wide conversion buffer of exported frames: the AVI writer and the output plug-ins'
// frame requests convert a frame into it under its mutex, so they never use it at once.
#include <mutex>

#include "Media/ImageBuffer.h"
#include "System/AlignedBuffer.h"

namespace Plugin {

struct OutputVideoBuffer {
  Media::BitmapInfoHeader header;
  System::AlignedBuffer data;
  std::mutex mutex;
};

OutputVideoBuffer& outputVideoBuffer();

} // namespace Plugin
