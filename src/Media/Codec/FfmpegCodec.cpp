/*
 * Loads FFmpeg once for the process, looks up codecs by RIFF tag and runs decoder calls under a
 * fault guard. prepareFfmpeg() must have answered true before the other functions use ffmpeg(),
 * which dereferences the table without a test. Its answer is kept in a static, so a failed load is
 * logged once and not tried again.
 */
#include "Media/Codec/FfmpegCodec.h"

#include <cstdarg>
#include <cstring>

#include "Platform/SignalGuard.h"
#include "System/Exception.h"
#include "System/Log.h"

namespace Media {

namespace {
void forwardLog(void* object, int level, const char* format, va_list args)
{
  if (level > AV_LOG_ERROR) {
    return;
  }
  char line[1024];
  int prefix = 1;
  ffmpeg().av_log_format_line2(object, level, format, args, line, sizeof line, &prefix);
  const std::size_t n = std::strlen(line);
  if (n > 0 && line[n - 1] == '\n') {
    line[n - 1] = '\0';
  }
  System::Log::verbose("FFmpeg", "%s", line);
}
} // namespace

bool prepareFfmpeg()
{
  static const bool ready = [] {
    const Ffmpeg::Functions* av = Ffmpeg::load();
    if (!av) {
      System::Log::error("Media::prepareFfmpeg", "FFmpeg not loaded: %s", Ffmpeg::loadError().c_str());
      return false;
    }
    av->av_log_set_callback(forwardLog);
    return true;
  }();
  return ready;
}

const Ffmpeg::Functions& ffmpeg() { return *Ffmpeg::load(); }

AVCodecID findVideoCodec(std::uint32_t fourcc)
{
  // av_codec_get_id walks a list of tables that ends with a null pointer.
  const AVCodecTag* const tables[] = {ffmpeg().avformat_get_riff_video_tags(), nullptr};
  return ffmpeg().av_codec_get_id(tables, fourcc);
}

AVCodecID findAudioCodec(std::uint32_t formatTag)
{
  const AVCodecTag* const tables[] = {ffmpeg().avformat_get_riff_audio_tags(), nullptr};
  return ffmpeg().av_codec_get_id(tables, formatTag);
}

// Error -22 becomes 0x8FF00016: 22 is 0x16, placed in the low half. Larger codes keep only their
// low 16 bits.
std::int32_t ffmpegHresult(int error) { return std::int32_t(0x8FF00000u | (std::uint32_t(-error) & 0xFFFFu)); }

void runDecoderGuarded(const std::function<void()>& fn, const char* call, const char* place)
{
  System::StructuredExceptionInfo info;
  // A false answer means fn was cut short by a fault described in info; results it should have set
  // may be missing, so the throw keeps callers from reading them.
  if (!Platform::runGuarded(fn, info)) {
    throw System::makeStructuredException(call, place, info);
  }
}

} // namespace Media
