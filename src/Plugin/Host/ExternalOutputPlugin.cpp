/*
 * Runs an export through an output plug-in's function table. The table is copied and checked at
 * construction; save then hands the plug-in the scene's values and a set of callbacks, and the
 * plug-in pulls frames and samples through them while func_output runs. The callbacks take no job
 * argument, so they find the file through currentJob, which save sets and clears. Video and audio
 * are answered from shared output buffers, so a returned pointer holds its data only until the
 * next request of that kind.
 */
#include "Plugin/Host/ExternalOutputPlugin.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cwchar>

#include "Media/Image/SharedDibBuffer.h"
#include "Plugin/OutputService.h"
#include "System/Exception.h"
#include "System/Log.h"

namespace Plugin {

namespace {
constexpr const char* kLoadPlace = "Plugin::ExternalOutputPlugin::ExternalOutputPlugin";
constexpr const char* kTablePlace = "Plugin::ExternalOutputPlugin::initializeExternalOutputPlugin";
constexpr std::size_t kMaxText = 4096;
constexpr std::size_t kMaxPairs = 64;

// The file whose save is running, null between exports. It has room for one job, so two saves must
// not overlap. It is atomic because the callbacks may come from threads of the plug-in.
std::atomic<ExternalOutputFile*> currentJob{nullptr};

constexpr std::uint32_t fourcc(char a, char b, char c, char d)
{
  return std::uint32_t(std::uint8_t(a)) | std::uint32_t(std::uint8_t(b)) << 8 | std::uint32_t(std::uint8_t(c)) << 16 |
         std::uint32_t(std::uint8_t(d)) << 24;
}

std::wstring boundedText(const wchar_t* text) { return text ? std::wstring(text, wcsnlen(text, kMaxText)) : L""; }

std::wstring boundedFilter(const wchar_t* filter)
{
  std::wstring out;
  const wchar_t* p = filter;
  std::size_t parts = 0;
  for (; p && parts < 2 * kMaxPairs; ++parts) {
    const std::size_t n = wcsnlen(p, kMaxText);
    if (n == 0 || n == kMaxText) {
      break;
    }
    out.append(p, n);
    out += L'\0';
    p += n + 1;
  }
  // parts counts only complete texts, so an odd count means the last one lacks its partner.
  // "a\0b\0c\0" loses its final terminator, then everything after the one behind b, leaving
  // "a\0b\0".
  if (parts % 2 != 0) {
    out.erase(out.size() - 1);
    out.erase(out.rfind(L'\0') + 1);
  }
  return out;
}

// The image format asked of the export for a plug-in's video format; 0 when refused.
std::uint32_t imageFormatOf(std::uint32_t format)
{
  // Format 0 comes without a bit depth here, so it has the single answer 88. An unknown format
  // gives 0, on which video() hands out zeros.
  switch (format) {
  case 0:
    return 88;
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

ExternalOutputPlugin::ExternalOutputPlugin(const std::wstring& path)
{
  library_.load(path, kLoadPlace);
  library_.initialize(kLoadPlace);
  auto* get = reinterpret_cast<OUTPUT_PLUGIN_TABLE* (*)()>(library_.symbol("GetOutputPluginTable"));
  if (!get) {
    throw System::makeException(kLoadPlace, "GetProcAddress failed.", "GetOutputPluginTable");
  }
  OUTPUT_PLUGIN_TABLE* table = nullptr;
  System::StructuredExceptionInfo info;
  if (!Platform::runGuarded([&] { table = get(); }, info)) {
    throw System::makePluginStructuredException("(OUTPUT_PLUGIN_TABLE * (*)())proc", kLoadPlace, info, path);
  }
  initializeExternalOutputPlugin(table);
}

ExternalOutputPlugin::ExternalOutputPlugin(const OUTPUT_PLUGIN_TABLE* table) { initializeExternalOutputPlugin(table); }

ExternalOutputPlugin::~ExternalOutputPlugin()
{
  library_.unload("Plugin::ExternalOutputPlugin::~ExternalOutputPlugin");
}

// Copies the table and its texts under the guard, then judges only the copies. The name, filter,
// information and flags are set after the checks pass; a refusal throws.
void ExternalOutputPlugin::initializeExternalOutputPlugin(const OUTPUT_PLUGIN_TABLE* table)
{
  if (!table) {
    throw System::makeException(kTablePlace, "plugin table is null.");
  }
  std::wstring copiedName, copiedFilter, copiedInformation;
  System::StructuredExceptionInfo info;
  if (!Platform::runGuarded(
          [&] {
            std::memcpy(&table_, table, sizeof table_);
            copiedName = boundedText(table_.name);
            copiedFilter = boundedFilter(table_.filefilter);
            copiedInformation = boundedText(table_.information);
          },
          info)) {
    throw System::makePluginStructuredException("memcpy", kTablePlace, info, library_.path());
  }
  if (copiedName.empty()) {
    throw System::makeException(kTablePlace, "plugin name is empty.", library_.path());
  }
  if (!table_.func_output) {
    throw System::makeException(kTablePlace, "plugin function is null.", copiedName);
  }
  name = copiedName;
  fileFilter = copiedFilter;
  information = copiedInformation;
  // Only the two low bits of the plug-in's flag are kept, and the setting bit depends on
  // func_config alone: flag 7 without that function gives 3.
  flags = std::uint32_t(table_.flag & 3) | (table_.func_config ? kSetting : 0u);
}

std::shared_ptr<OutputFile> ExternalOutputPlugin::createOutputFile()
{
  std::wstring path;
  if (!showSaveDialog(path, true, true)) {
    return nullptr;
  }
  // The file keeps a reference to this plug-in, which must therefore outlive it.
  return std::make_shared<ExternalOutputFile>(path, true, OutputScene::current(),
                                              OutputService::require().getReadAhead(), *this);
}

void ExternalOutputPlugin::showSetting()
{
  if (!table_.func_config) {
    return;
  }
  guard_.call("table.func_config", "Plugin::ExternalOutputPlugin::showSetting", information,
              [&] { table_.func_config(nullptr, library_.handle()); });
}

std::wstring ExternalOutputPlugin::getSettingText()
{
  if (!table_.func_get_config_text || guard_.faulted()) {
    return L"";
  }
  std::wstring text;
  // The returned text is plug-in memory, so it is read and copied inside the guard; a null one
  // becomes empty.
  guard_.call("table.func_get_config_text", "Plugin::ExternalOutputPlugin::getSettingText", information,
              [&] { text = boundedText(table_.func_get_config_text()); });
  return text;
}

ExternalOutputFile::ExternalOutputFile(std::wstring path, bool notify, const OutputScene& scene,
                                       OutputReadAhead& readAhead, ExternalOutputPlugin& plugin)
    : OutputFile(std::move(path), notify, scene, readAhead), plugin_(plugin)
{}

// Clears currentJob when save left by an exception before its own reset. The exchange acts only if
// the pointer still names this file, so another job stays registered. It needs the local copy
// because a failed exchange writes the current value into its first argument.
ExternalOutputFile::~ExternalOutputFile()
{
  ExternalOutputFile* self = this;
  currentJob.compare_exchange_strong(self, nullptr);
}

// currentJob must be set before func_output, since the callbacks depend on it. The read-ahead of 4
// is a starting value the plug-in may change through func_set_buffer_size. info and the path it
// points to are good only during the call.
bool ExternalOutputFile::save()
{
  constexpr const char* place = "Plugin::ExternalOutputFile::save";
  currentJob.store(this);
  setVideoReadAhead(4);
  setAudioReadAhead(4);
  const OutputScene& scene = getScene();
  OUTPUT_INFO info{};
  info.flag = 3;
  info.w = scene.width;
  info.h = scene.height;
  info.rate = scene.rate;
  info.scale = scene.scale;
  info.n = frameCount;
  info.audio_rate = scene.audioRate;
  info.audio_ch = 2;
  // The plug-in's count has 32 bits; at 48000 samples a second the cap is reached after about 12.4
  // hours.
  info.audio_n = std::int32_t(std::min<std::int64_t>(sampleCount, INT32_MAX));
  info.savefile = path.c_str();
  info.func_get_video = &ExternalOutputFile::getVideo;
  info.func_get_audio = &ExternalOutputFile::getAudio;
  info.func_is_abort = &ExternalOutputFile::checkCancel;
  info.func_rest_time_disp = &ExternalOutputFile::setProgress;
  info.func_set_buffer_size = &ExternalOutputFile::setReadAhead;
  bool result = false;
  plugin_.guard().call("table.func_output", place, plugin_.information,
                       [&] { result = plugin_.table().func_output(&info); });
  currentJob.store(nullptr);
  // A frame that could not be rendered, handed over as zeros, is a broken file, not a finished
  // export.
  if (missedFrame_ && result && !isCancelled()) {
    throw System::makeException(place, "getVideo() failed.", path);
  }
  return result;
}

void* ExternalOutputFile::getVideo(int frame, std::uint32_t format)
{
  ExternalOutputFile* job = currentJob.load();
  return job ? job->video(frame, format) : nullptr;
}

void* ExternalOutputFile::getAudio(int start, int length, int* read, std::uint32_t format)
{
  ExternalOutputFile* job = currentJob.load();
  if (!job) {
    if (read) {
      *read = 0;
    }
    return nullptr;
  }
  return job->audio(start, length, read, format);
}

bool ExternalOutputFile::checkCancel()
{
  ExternalOutputFile* job = currentJob.load();
  // Without a job the answer is true, so a plug-in that asks outside an export is told to stop.
  return !job || job->isCancelled();
}

void ExternalOutputFile::setProgress(int done, int total)
{
  if (ExternalOutputFile* job = currentJob.load()) {
    // Negative values become 0 first, as -1 would turn into 4294967295. The qualified name reaches
    // the base's method, which this static one hides.
    job->OutputFile::setProgress(std::uint32_t(std::max(done, 0)), std::uint32_t(std::max(total, 0)));
  }
}

void ExternalOutputFile::setReadAhead(int video, int audio)
{
  if (ExternalOutputFile* job = currentJob.load()) {
    job->setVideoReadAhead(video);
    job->setAudioReadAhead(audio);
  }
}

// Called from the plug-in's frames: nothing may throw out of here.
void* ExternalOutputFile::video(int frame, std::uint32_t format)
{
  constexpr const char* place = "Plugin::ExternalOutputFile::getVideo";
  Media::SharedDibBuffer& shared = Media::SharedDibBuffer::output();
  std::lock_guard<std::mutex> lock(shared.mutex);
  const OutputScene& scene = getScene();
  const std::uint32_t imageFormat = imageFormatOf(format);
  try {
    // The header of the format at the scene's size (one row measured, then all rows).
    Media::ImageBuffer row(imageFormat ? imageFormat : 88);
    row.allocate(std::uint32_t(scene.width), 1);
    Media::BitmapInfoHeader header = row.getBitmapInfoHeader();
    header.biHeight = scene.height;
    // The one-row image gives the size of a row, so a row of 7680 bytes at 1080 rows makes 8294400
    // without building a full image.
    header.biSizeImage *= std::uint32_t(scene.height);
    shared.header = header;
    shared.buffer.allocMemory(header.biSizeImage);
    // Cleared for each request, so a frame that fails before the conversion reaches the plug-in as
    // zeros.
    std::memset(shared.buffer.data, 0, header.biSizeImage);
    if (imageFormat == 0) {
      // A format the host does not give: the plug-in gets zeros and the export goes on.
      (void)System::makeException(place, "invalid video format."); // logged by the builder
      return shared.buffer.data;
    }
    // The plug-in counts from 0 within the exported range: with firstFrame 100, its frame 5 is
    // scene frame 105.
    auto image = OutputFile::getVideo(firstFrame + std::max(frame, 0), imageFormat, true, true);
    if (!image && isCancelled()) {
      return shared.buffer.data; // a frame the cancel dropped: the plug-in stops at the cancel
    }
    // Caught just below: building the exception logs the failure, and missedFrame_ makes save fail
    // once the plug-in has finished.
    if (!image) {
      throw System::makeException(place, "getVideo() failed.");
    }
    image->convertTo(shared.header, shared.buffer.data);
  } catch (const std::exception&) {
    missedFrame_ = true; // logged by the exception builder; the buffer stays zero
  } catch (...) {
    missedFrame_ = true;
  }
  return shared.buffer.data;
}

// Rounds down to the frame a sample falls in: at rate 30000, scale 1001 and 48000 samples a
// second, sample 48000 gives 29. A zero denominator gives frame 0.
std::int64_t ExternalOutputFile::sampleToFrame(std::int64_t sample, const OutputScene& scene)
{
  // In 64 bits: sample x rate overflows 32 bits after 1.5 s at rate 30000.
  const std::int64_t denominator = std::int64_t(scene.scale) * std::int64_t(scene.audioRate);
  return denominator > 0 ? sample * std::int64_t(scene.rate) / denominator : 0;
}

// Joins the sound of successive frames into the stretch the plug-in asks for, always as stereo:
// format 1 takes 4 bytes a sample pair, format 3 takes 8. Another format, a negative start or an
// empty length reports 0 samples.
void* ExternalOutputFile::audio(int start, int length, int* read, std::uint32_t format)
{
  Media::SharedRawAudioBuffer& shared = Media::SharedRawAudioBuffer::output();
  std::lock_guard<std::mutex> lock(shared.mutex);
  Media::RawAudioBuffer& out = shared.audio;
  std::uint32_t copied = 0;
  try {
    if ((format == 1 || format == 3) && start >= 0 && length > 0) {
      const OutputScene& scene = getScene();
      const std::uint32_t block = format == 1 ? 4 : 8;
      out.formatTag = std::int32_t(format);
      out.bitsPerSample = format == 1 ? 16 : 32;
      out.channels = 2;
      out.blockAlign = block;
      out.data.allocMemory((std::uint32_t(length) * block + 63u) & ~63u);
      const std::int64_t first = firstSample + start;
      const std::int32_t lastFrame = firstFrame + frameCount - 1;
      std::int64_t next = first;
      // Starts at the frame holding the first sample and stops at the wanted length or the last
      // exported frame, so the result can be short. With 1600 samples a frame, start 2000 and
      // length 3000 from firstSample 0 skip 400 in frame 1 and take 1200, then 1600 from frame 2
      // and 200 from frame 3.
      for (std::int64_t f = sampleToFrame(first, scene); copied < std::uint32_t(length) && f <= lastFrame; ++f) {
        auto piece = OutputFile::getAudio(std::int32_t(f), std::int32_t(format));
        const std::int64_t pieceStart = frameToSample(f, scene);
        if (!piece || piece->samples == 0) {
          continue;
        }
        const std::int64_t skip = std::max<std::int64_t>(next - pieceStart, 0);
        if (skip >= std::int64_t(piece->samples)) {
          continue;
        }
        const std::uint32_t n =
            std::uint32_t(std::min<std::int64_t>(std::int64_t(piece->samples) - skip, std::int64_t(length) - copied));
        std::memcpy(out.data.data + std::size_t(copied) * block, piece->data.data + std::size_t(skip) * block,
                    std::size_t(n) * block);
        copied += n;
        next += n;
      }
    }
  } catch (const std::exception&) {
    // A failure part way discards the pieces already joined: the plug-in is told 0 samples.
    copied = 0; // logged by the exception builder
  } catch (...) {
    copied = 0;
  }
  out.samples = copied;
  if (read) {
    *read = std::int32_t(copied);
  }
  return out.data.data;
}

} // namespace Plugin
