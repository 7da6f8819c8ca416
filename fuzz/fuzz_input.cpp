// MP4, MOV, MKV and WebM files through the input service and the shipped input plug-in (the
// plug-in of the build's "Plugin" folder): opened for video and for sound, frames read in order,
// across a jump and past the end, sound blocks on both sides of a jump and past the end. A refusal
// or a thrown error is an answer; a fault (also one the plug-in guard caught), an abort or a hang
// is a finding. The seeds are tiny files made by ffmpeg:
//   ffmpeg -f lavfi -i testsrc2=s=32x24:r=10:d=1 -f lavfi -i sine=frequency=440:sample_rate=8000:duration=1
//     -c:v libx264 -g 5 -bf 2 -c:a aac -b:a 16k -movflags +faststart h264-aac-faststart.mp4
//   (and h264 with AAC in MOV, h264 with MP3 in MKV, VP8 with Vorbis and VP9 with Opus in WebM;
//   h264-aac-cut.mp4 is the first 3500 bytes of the MP4). Two are text: an HLS playlist and an
//   ffconcat list naming 127.0.0.1 port 9, which the plug-in refuses before anything they name
//   is opened (a mutation that reached the network would be a finding, and a hang).
#include <algorithm>
#include <sched.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "Cache/CacheService.h"
#include "FuzzSupport.h"
#include "Media/Codec/FfmpegCodec.h"
#include "Plugin/Host/ExternalInputPlugin.h"
#include "Plugin/InputFile.h"
#include "Plugin/InputService.h"

namespace {

void readAll(Plugin::InputFile& file)
{
  try {
    if (file.hasVideo()) {
      const int32_t last = file.videoFrameCount - 1;
      for (int32_t frame : {0, 1, 2, last / 2, last, last + 5, 1, last / 2 + 1})
        file.readVideo(frame);
      file.timeToFrame(0.5);
    }
    if (file.hasAudio()) {
      const int64_t rate = file.audioSampleRate > 0 ? file.audioSampleRate : 1;
      const auto blocks = static_cast<int32_t>(std::min<int64_t>(file.audioSampleCount / rate, 1 << 20));
      for (int32_t block : {0, 1, blocks, 0, blocks / 2, blocks + 1})
        file.readAudio(block);
    }
  } catch (const std::exception&) {
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  Fuzz::initialise();
  // The services once per process (the decode buffers the readers share belong to the cache
  // service), with the shipped plug-in registered from the build's "Plugin" folder.
  static Plugin::InputService& service = [] {
    // One processor: FFmpeg then decodes on the calling thread (it sizes its thread pools by the
    // processors it may use), so a run starts no threads and goes the same way on every machine.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(std::max(sched_getcpu(), 0), &one);
    sched_setaffinity(0, sizeof one, &one);
    // FFmpeg's messages go to the log (which drops them), not to the terminal.
    Media::prepareFfmpeg();
    Plugin::InputService::acquire();
    Cache::CacheService::acquire();
    bool found = false;
    for (const auto& reader : Plugin::InputService::require().getReaderList())
      found = found || dynamic_cast<const Plugin::ExternalInputPlugin*>(reader.get()) != nullptr;
    Fuzz::check(found, "no input plug-in in the program's Plugin folder");
    return std::ref(Plugin::InputService::require());
  }();
  // The reader is chosen by the extension; the plug-in's demuxer by the content.
  const bool ebml = size >= 4 && data[0] == 0x1A && data[1] == 0x45 && data[2] == 0xDF && data[3] == 0xA3;
  const std::wstring path = Fuzz::writeInput(L"", ebml ? L"input.mkv" : L"input.mp4", data, size);
  for (int32_t kind : {1, 2}) {
    if (auto file = service.getInputFile(path, kind))
      readAll(*file);
  }
  // The same name next time is another file.
  service.closeAllFiles();
  for (const auto& reader : service.getReaderList()) {
    if (const auto* plugin = dynamic_cast<const Plugin::ExternalInputPlugin*>(reader.get()))
      Fuzz::check(!plugin->faulted(), "the input plug-in faulted (the guard caught it)");
  }
  Fuzz::forgetBoxes();
  return 0;
}
