/*
 * Turns an input plug-in's C function table into media reads. Construction copies and checks the
 * table, open gives a file object holding the plug-in's handle, and reads pass through a shared
 * buffer into images and one-second audio blocks. After construction, plug-in calls run inside
 * guard_ and, unless the plug-in takes concurrent calls, under one mutex. Once guard_ reports a
 * fault, opening, reading and closing skip the plug-in. A file refers to its plug-in and that
 * plug-in's table, so it must be destroyed first.
 */
#include "Plugin/Host/ExternalInputPlugin.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "Media/Audio/AudioBuffer.h"
#include "Media/Image/ImageBuffer.h"
#include "Media/Image/SharedDibBuffer.h"
#include "Plugin/Host/LogHandleRegistry.h"
#include "System/Exception.h"
#include "System/Log.h"
#include "System/Text.h"

namespace Plugin {

namespace {
constexpr const char* kLoadPlace = "Plugin::ExternalInputPlugin::ExternalInputPlugin";
constexpr const char* kTablePlace = "Plugin::ExternalInputPlugin::initializeExternalInputPlugin";
constexpr const char* kOpenPlace = "Plugin::ExternalInputPlugin::ExternalInputFile::open";
constexpr const char* kVideoPlace = "Plugin::ExternalInputPlugin::ExternalInputFile::readVideo";
constexpr const char* kAudioPlace = "Plugin::ExternalInputPlugin::ExternalInputFile::readAudio";
constexpr const char* kTimePlace = "Plugin::ExternalInputPlugin::ExternalInputFile::timeToFrame";
constexpr const char* kClosePlace = "Plugin::ExternalInputPlugin::ExternalInputFile::~ExternalInputFile";

// Packs the first character into the lowest byte, so 'YUY2' becomes 0x32595559. The casts through
// uint8_t keep a negative char from spreading its sign into the higher bytes.
constexpr std::uint32_t fourcc(char a, char b, char c, char d)
{
  return std::uint32_t(std::uint8_t(a)) | std::uint32_t(std::uint8_t(b)) << 8 | std::uint32_t(std::uint8_t(c)) << 16 |
         std::uint32_t(std::uint8_t(d)) << 24;
}

// A text of the plug-in, at most the cap long; the caller runs it under the guard.
std::wstring boundedText(const wchar_t* text, std::size_t cap)
{
  return text ? std::wstring(text, wcsnlen(text, cap)) : std::wstring();
}

// The pair list up to its empty text; an unterminated list is cut at the cap.
std::wstring boundedFilter(const wchar_t* filter)
{
  std::wstring out;
  if (!filter) {
    return out;
  }
  const wchar_t* p = filter;
  for (std::size_t i = 0; i < 2 * ExternalInputPlugin::kMaxFilterPairs; ++i) {
    const std::size_t n = wcsnlen(p, ExternalInputPlugin::kMaxTextLength);
    // An empty text ends the list. A text that fills the cap has no terminator within it, so where
    // the next one starts is unknown and reading stops.
    if (n == 0 || n == ExternalInputPlugin::kMaxTextLength) {
      break;
    }
    out.append(p, n);
    out += L'\0';
    p += n + 1;
  }
  if (out.empty()) {
    return out;
  }
  // Whole pairs only.
  std::size_t parts = std::count(out.begin(), out.end(), L'\0');
  // For "a\0b\0c\0" the search starts before the last terminator, finds the one after b and keeps
  // "a\0b\0". With a single text rfind gives npos, npos + 1 is 0, and everything is erased.
  if (parts % 2 != 0) {
    out.erase(out.rfind(L'\0', out.size() - 2) + 1);
  }
  out += L'\0';
  return out;
}

// DXGI number of an accepted plug-in video format; 0 when refused.
std::int32_t pixelFormatOf(const BITMAPINFOHEADER& h)
{
  // Only compression 0 looks at the bit depth: 24 gives 88, 32 gives 87, others 0. The file's open
  // refuses the file on 0.
  switch (h.biCompression) {
  case 0:
    return h.biBitCount == 24 ? 88 : h.biBitCount == 32 ? 87 : 0;
  case fourcc('Y', 'U', 'Y', '2'):
    return 107;
  case fourcc('P', 'A', '6', '4'):
    return 11;
  case fourcc('H', 'F', '6', '4'):
    return 10;
  case fourcc('Y', 'C', '4', '8'):
    return 13;
  default:
    return 0;
  }
}
} // namespace

// The base starts with empty texts and no flags, as they are known only once the library is loaded
// and its table read; initializeExternalInputPlugin fills them in or throws.
ExternalInputPlugin::ExternalInputPlugin(const std::wstring& path) : InputPlugin(L"", L"", L"", 0)
{
  library_.load(path, kLoadPlace);
  library_.initialize(kLoadPlace);
  auto* get = reinterpret_cast<INPUT_PLUGIN_TABLE* (*)()>(library_.symbol("GetInputPluginTable"));
  if (!get) {
    throw System::makeException(kLoadPlace, "GetProcAddress failed.", "GetInputPluginTable");
  }
  INPUT_PLUGIN_TABLE* table = nullptr;
  System::StructuredExceptionInfo info;
  if (!Platform::runGuarded([&] { table = get(); }, info)) {
    throw System::makePluginStructuredException("(INPUT_PLUGIN_TABLE*(*)())proc", kLoadPlace, info, path);
  }
  initializeExternalInputPlugin(table);
}

ExternalInputPlugin::ExternalInputPlugin(const INPUT_PLUGIN_TABLE* table) : InputPlugin(L"", L"", L"", 0)
{
  initializeExternalInputPlugin(table);
}

// The functions in table_ live in the library, so files opened from this plug-in must be gone
// before it is unloaded: their destructor still calls func_close.
ExternalInputPlugin::~ExternalInputPlugin() { library_.unload("Plugin::ExternalInputPlugin::~ExternalInputPlugin"); }

void ExternalInputPlugin::initializeExternalInputPlugin(const INPUT_PLUGIN_TABLE* table)
{
  if (!table) {
    throw System::makeException(kTablePlace, "plugin table is null.");
  }
  std::wstring copiedName, copiedFilter, copiedInformation;
  System::StructuredExceptionInfo info;
  // The table and its texts are plug-in memory, so a bad pointer faults inside the guard and
  // becomes a refusal. The texts are copied as well, since the pointers in table_ still lead back
  // to the plug-in.
  const bool ok = Platform::runGuarded(
      [&] {
        std::memcpy(&table_, table, sizeof table_);
        copiedName = boundedText(table_.name, kMaxTextLength);
        copiedFilter = boundedFilter(table_.filefilter);
        copiedInformation = boundedText(table_.information, kMaxTextLength);
      },
      info);
  if (!ok) {
    throw System::makePluginStructuredException("memcpy", kTablePlace, info, library_.path());
  }
  if (!table_.name || copiedName.empty()) {
    throw System::makeException(kTablePlace, "plugin name is empty.", library_.path());
  }
  // Open, close and info are required of every plug-in, the read and track functions only where
  // its flag announces them. func_config and func_time_to_frame may be null and are tested where
  // they are used.
  if (!table_.func_open || !table_.func_close || !table_.func_info_get ||
      ((table_.flag & INPUT_PLUGIN_FLAG_VIDEO) && !table_.func_read_video) ||
      ((table_.flag & INPUT_PLUGIN_FLAG_AUDIO) && !table_.func_read_audio) ||
      ((table_.flag & INPUT_PLUGIN_FLAG_MULTI_TRACK) && !table_.func_set_track)) {
    throw System::makeException(kTablePlace, "plugin function is null.", copiedName);
  }
  name = copiedName;
  filter = copiedFilter;
  information = copiedInformation;
  sectionName = "Input." + System::wideToUtf8(name);
  flags = (table_.flag & INPUT_PLUGIN_FLAG_VIDEO ? kVideo : 0) | (table_.flag & INPUT_PLUGIN_FLAG_AUDIO ? kAudio : 0) |
          (table_.func_config ? kSetting : 0);
  System::Log::verboseWide(kTablePlace, L"[%ls] INPUT_PLUGIN_TABLE.flag=%d video=%d audio=%d", name.c_str(),
                           int(table_.flag), flags & kVideo ? 1 : 0, flags & kAudio ? 1 : 0);
}

// Gives an empty lock when the plug-in declares concurrent calls, otherwise one that owns mutex_.
// The caller must keep it in a named variable until the call is over. The mutex is not recursive:
// a thread holding it must not ask again.
std::unique_lock<std::mutex> ExternalInputPlugin::lockCall()
{
  if (table_.flag & INPUT_PLUGIN_FLAG_CONCURRENT) {
    return {};
  }
  return std::unique_lock<std::mutex>(mutex_);
}

// A file that fails to open is dropped here, and its destructor closes any handle already given.
// That destructor takes the call lock, which works because the file's open has released its own by
// then.
std::shared_ptr<InputFile> ExternalInputPlugin::open(const std::wstring& fileName, std::int32_t track)
{
  if (guard_.faulted()) {
    refuseOpen(kOpenPlace, "plugin disabled after a fault.");
    return nullptr;
  }
  auto file = std::make_shared<ExternalInputFile>(*this);
  return file->open(fileName, track) ? file : nullptr;
}

void ExternalInputPlugin::showSetting(void* ownerWindow)
{
  if (!table_.func_config) {
    return;
  }
  // Held until func_config returns, so without concurrent calls, reads of this plug-in's files on
  // other threads wait that long.
  auto lock = lockCall();
  guard_.call("table.func_config", "Plugin::ExternalInputPlugin::showSetting", information,
              [&] { table_.func_config(ownerWindow, library_.handle()); });
}

// Closes the handle if func_open gave one, also for a file refused later in open. After a fault
// the plug-in is not entered again, not even to close.
ExternalInputPlugin::ExternalInputFile::~ExternalInputFile()
{
  if (!handle_ || plugin_.guard_.faulted()) {
    return;
  }
  try {
    auto lock = plugin_.lockCall();
    plugin_.guard_.call("table.func_close", kClosePlace, plugin_.information, [&] { table_.func_close(handle_); });
  } catch (const std::exception&) {
    // Logged by the exception builder; a destructor never throws.
  }
}

// Gathers the plug-in's answers under one hold of the call lock, then checks the copies without
// it. A false return after func_open leaves handle_ set for the destructor to close. Fields are
// filled part by part, so a file that returned false must not be used.
bool ExternalInputPlugin::ExternalInputFile::open(const std::wstring& fileName, std::int32_t track)
{
  const std::wstring& text = plugin_.information;
  INPUT_INFO info{};
  BITMAPINFOHEADER video{};
  WAVEFORMATEX audio{};
  bool got = false;
  std::int32_t videoTracks = 0, audioTracks = 0;
  bool selected = true;
  {
    auto lock = plugin_.lockCall();
    // A plug-in that does not open the file may say why in its log: that line is the refusal's reason.
    PluginLineCapture said;
    plugin_.guard_.call("table.func_open", kOpenPlace, text, [&] { handle_ = table_.func_open(fileName.c_str()); });
    if (!handle_) {
      if (!said.last().empty()) {
        noteOpenFailure(System::wideToUtf8(said.last()));
      }
      return false;
    }
    // Track -1 asks for the count, of video with kind 0 and of audio with kind 1. Negative counts
    // become 0, which the loop skips.
    if (table_.flag & INPUT_PLUGIN_FLAG_MULTI_TRACK) {
      flags |= kMultiTrack;
      plugin_.guard_.call("table.func_set_track", kOpenPlace, text, [&] {
        videoTracks = table_.func_set_track(handle_, 0, -1);
        audioTracks = table_.func_set_track(handle_, 1, -1);
      });
      videoTracks = std::clamp(videoTracks, 0, 50);
      audioTracks = std::clamp(audioTracks, 0, 50);
      for (int kind = 0; kind < 2 && selected; ++kind) {
        const std::int32_t count = kind == 0 ? videoTracks : audioTracks;
        if (count == 0) {
          continue;
        }
        // One wanted track serves both kinds, each within its own count: track 3 with 5 video and
        // 2 audio tracks selects video 3 and audio 1.
        const std::int32_t i = std::clamp(track, 0, count - 1);
        std::int32_t answer = -1;
        plugin_.guard_.call("table.func_set_track", kOpenPlace, text,
                            [&] { answer = table_.func_set_track(handle_, kind, i); });
        selected = answer == i;
      }
      videoTrackCount = videoTracks;
      audioTrackCount = audioTracks;
    }
    if (!selected) {
      refuseOpen(kOpenPlace, "the plugin did not select the track.");
      return false;
    }
    // The format records are copied under the guard: they are the plug-in's memory.
    plugin_.guard_.call("table.func_info_get", kOpenPlace, text, [&] {
      got = table_.func_info_get(handle_, &info);
      if (got && (info.flag & INPUT_INFO_FLAG_VIDEO) && info.format) {
        std::memcpy(&video, info.format, sizeof video);
      }
      if (got && (info.flag & INPUT_INFO_FLAG_AUDIO) && info.audio_format) {
        std::memcpy(&audio, info.audio_format, sizeof audio);
      }
    });
  }
  if (!got) {
    return false;
  }
  if (info.flag & INPUT_INFO_FLAG_VIDEO) {
    if (!info.format) {
      refuseOpen(kOpenPlace, "the plugin gave no video format.");
      return false;
    }
    // The lower bound also refuses negative heights, which in a BITMAPINFOHEADER mean rows stored
    // from the top down.
    if (video.biWidth < 1 || video.biWidth > kMaxSide || video.biHeight < 1 || video.biHeight > kMaxSide) {
      refuseOpen(kOpenPlace, "the plugin gave a picture size out of range.");
      return false;
    }
    // At least one frame is required because readVideo clamps to videoFrameCount - 1, which must
    // not fall below 0.
    if (info.rate <= 0 || info.scale <= 0 || info.n < 1) {
      refuseOpen(kOpenPlace, "the plugin gave a frame rate or frame count out of range.");
      return false;
    }
    pixelFormat = pixelFormatOf(video);
    if (pixelFormat == 0) {
      refuseOpen(kOpenPlace, "the plugin gave a video format that is not supported.");
      return false;
    }
    flags |= kVideo;
    videoFrameCount = info.n;
    width = video.biWidth;
    height = video.biHeight;
    rate = std::uint32_t(info.rate);
    scale = std::uint32_t(info.scale);
  }
  if (info.flag & INPUT_INFO_FLAG_AUDIO) {
    if (!info.audio_format) {
      refuseOpen(kOpenPlace, "the plugin gave no audio format.");
      return false;
    }
    const bool pcm = audio.wFormatTag == 1 && (audio.wBitsPerSample == 16 || audio.wBitsPerSample == 24);
    const bool real = audio.wFormatTag == 3 && audio.wBitsPerSample == 32;
    if (!pcm && !real) {
      refuseOpen(kOpenPlace, "the plugin gave an audio format that is not supported.");
      return false;
    }
    // These limits bound the block that readAudio allocates: 768000 samples of 2 channels at 4
    // bytes are 6144000 bytes.
    if (audio.nChannels < 1 || audio.nChannels > 2 || audio.nSamplesPerSec < 1 || audio.nSamplesPerSec > 768000 ||
        info.audio_n < 0) {
      refuseOpen(kOpenPlace, "the plugin gave audio channels, rate or length out of range.");
      return false;
    }
    flags |= kAudio;
    audioSampleCount = info.audio_n;
    audioFormatTag = audio.wFormatTag;
    audioSampleRate = std::int32_t(audio.nSamplesPerSec);
    audioBits = audio.wBitsPerSample;
    audioChannels = audio.nChannels;
  }
  if (info.flag & INPUT_INFO_FLAG_TIME_TO_FRAME && table_.func_time_to_frame) {
    flags |= kTimeToFrame;
  }
  const bool multi = (flags & kMultiTrack) != 0;
  System::Log::verboseWide(kOpenPlace, L"[%ls] INPUT_INFO.flag=%d video=%d audio=%d multitrack=%d time2frame=%d",
                           plugin_.name.c_str(), int(info.flag), hasVideo() ? (multi ? videoTracks : 1) : 0,
                           hasAudio() ? (multi ? audioTracks : 1) : 0, multi ? 1 : 0, (flags & kTimeToFrame) ? 1 : 0);
  return true;
}

// The plug-in writes into the shared input buffer and the image is converted from there, so the
// buffer's mutex is held until the conversion is done. It is taken before the call lock, as in
// readAudio; taking them in the opposite order could deadlock.
std::shared_ptr<Media::ImageBuffer> ExternalInputPlugin::ExternalInputFile::readVideo(std::int32_t frame)
{
  if (!hasVideo() || plugin_.guard_.faulted()) {
    return nullptr;
  }
  // In a file of 100 frames, -5 reads frame 0 and 120 reads frame 99.
  const std::int32_t f = std::clamp(frame, 0, videoFrameCount - 1);
  auto image = Media::createImageBuffer(std::uint32_t(pixelFormat), std::uint32_t(width), std::uint32_t(height));
  Media::SharedDibBuffer& shared = Media::SharedDibBuffer::input();
  std::lock_guard<std::mutex> bufferLock(shared.mutex);
  shared.header = image->getBitmapInfoHeader();
  // Cleared only when it grows: afterwards it holds earlier frames, never uninitialised memory,
  // and a frame costs no extra pass over its bytes.
  const bool grown = shared.buffer.capacity < shared.header.biSizeImage;
  shared.buffer.allocMemory(shared.header.biSizeImage);
  if (grown)
    std::memset(shared.buffer.data, 0, shared.buffer.capacity);
  void* data = shared.buffer.data;
  {
    auto lock = plugin_.lockCall();
    plugin_.guard_.call("table.func_read_video", kVideoPlace, plugin_.information,
                        [&] { table_.func_read_video(handle_, f, data); });
  }
  image->convertFrom(shared.header, shared.buffer.data);
  return image;
}

// A block is one second of sound. A faulted plug-in gives a silent block here, where readVideo
// gives null; null means the file has no audio.
std::shared_ptr<Media::AudioBlockBuffer> ExternalInputPlugin::ExternalInputFile::readAudio(std::int32_t block)
{
  if (!hasAudio()) {
    return nullptr;
  }
  const std::int64_t rateSamples = audioSampleRate;
  // At 48000 samples a second, block 3 starts at 144000. The product is formed in 64 bits because
  // a large block number would overflow 32.
  const std::int64_t first = std::int64_t(block) * rateSamples;
  const std::size_t bytes = std::size_t(audioChannels) * std::size_t(audioBits / 8) * std::size_t(rateSamples);
  Media::SharedPcmBuffer& shared = Media::SharedPcmBuffer::input();
  std::lock_guard<std::mutex> bufferLock(shared.mutex);
  shared.formatTag = audioFormatTag;
  shared.sampleRate = audioSampleRate;
  shared.bits = audioBits;
  shared.channels = audioChannels;
  shared.buffer.allocMemory((bytes + 31) & ~std::size_t(31));
  // The plug-in is asked for a whole block even at the end of the file, so samples it does not
  // write must be silence and not an earlier read.
  std::memset(shared.buffer.data, 0, bytes);
  // Blocks before the file or past what the interface can address stay silent.
  if (block >= 0 && first <= INT32_MAX && first < audioSampleCount && !plugin_.guard_.faulted()) {
    void* data = shared.buffer.data;
    // Exact, since first was held to INT32_MAX: at 48000 the last block that passes is 44739,
    // starting at 2147472000.
    const int start = int(first);
    const int length = int(rateSamples);
    auto lock = plugin_.lockCall();
    plugin_.guard_.call("table.func_read_audio", kAudioPlace, plugin_.information,
                        [&] { table_.func_read_audio(handle_, start, length, data); });
  }
  return std::make_shared<Media::AudioBlockBuffer>(shared.buffer.data, bytes, audioFormatTag, audioBits, audioChannels);
}

std::int32_t ExternalInputPlugin::ExternalInputFile::timeToFrame(double seconds)
{
  if (!(flags & kTimeToFrame) || plugin_.guard_.faulted()) {
    return InputFile::timeToFrame(seconds);
  }
  int frame = 0;
  {
    auto lock = plugin_.lockCall();
    plugin_.guard_.call("table.func_time_to_frame", kTimePlace, plugin_.information,
                        [&] { frame = table_.func_time_to_frame(handle_, seconds); });
  }
  // The answer is held to the file's frames. The inner max keeps the upper bound at 0 when there
  // are none, because std::clamp needs a range that is not reversed.
  return std::clamp<std::int32_t>(frame, 0, std::max(videoFrameCount - 1, 0));
}

} // namespace Plugin
