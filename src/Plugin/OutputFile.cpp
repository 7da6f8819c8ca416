#include "Plugin/OutputFile.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Edit/EditService.h"
#include "Edit/ReadSection.h"
#include "Edit/Scene.h"
#include "Plugin/OutputRenderSource.h"
#include "System/Exception.h"
#include "System/Log.h"

namespace Plugin {

OutputScene OutputScene::from(const Edit::Scene& scene)
{
  OutputScene s;
  s.width = scene.width;
  s.height = scene.height;
  s.rate = scene.videoRate;
  s.scale = scene.videoScale;
  s.audioRate = scene.audioRate;
  s.lastFrame = std::max(0, scene.getLastFrame());
  s.cursorFrame = scene.cursorFrame;
  s.selectStart = scene.selectFirstFrame;
  s.selectEnd = scene.selectLastFrame;
  return s;
}

OutputScene OutputScene::current()
{
  Edit::EditService* edit = Edit::EditService::Get();
  if (!edit)
    return {};
  Edit::ReadSection read(*edit);
  return read.scene ? from(*read.scene) : OutputScene{};
}

OutputRange OutputRange::of(const OutputScene& scene)
{
  const std::int32_t last = std::max(0, scene.lastFrame);
  OutputRange range{0, last + 1, false};
  if (scene.selectStart >= 0 && scene.selectEnd >= 0) {
    std::int32_t start = std::clamp(scene.selectStart, 0, last);
    std::int32_t end = std::clamp(scene.selectEnd, 0, last);
    if (end < start)
      std::swap(start, end);
    range = {start, end - start + 1, true};
  }
  return range;
}

std::int64_t frameToSample(std::int64_t frame, const OutputScene& scene)
{
  if (scene.rate <= 0)
    return 0;
  return std::llround(double(scene.audioRate) * double(frame) * double(scene.scale) / double(scene.rate));
}

OutputFile::OutputFile(std::wstring outputPath, bool notifyFlag, const OutputScene& scene, OutputReadAhead& readAhead)
    : path(std::move(outputPath)), notify(notifyFlag), scene_(scene), readAhead_(readAhead)
{
  // Frames an earlier job asked for ahead may still be rendering: they land before the caches
  // are emptied, never in this job's.
  if (OutputRenderSource* source = readAhead_.source.load()) {
    source->waitVideo();
    source->waitAudio();
  }
  readAhead_.video.clear();
  readAhead_.audio.clear();
  readAhead_.video.setLimit(1);
  readAhead_.audio.setLimit(1);

  const OutputRange range = OutputRange::of(scene_);
  firstFrame = range.first;
  frameCount = range.count;
  firstSample = frameToSample(firstFrame, scene_);
  sampleCount = frameToSample(frameCount, scene_);
}

std::int32_t OutputFile::clampFrame(std::int32_t frame) const { return std::clamp(frame, 0, scene_.lastFrame); }

void OutputFile::setVideoReadAhead(std::int32_t depth)
{
  videoDepth_ = std::max(1, depth);
  readAhead_.video.setLimit(std::uint64_t(videoDepth_.load()));
}

void OutputFile::setAudioReadAhead(std::int32_t depth)
{
  audioDepth_ = std::max(1, depth);
  readAhead_.audio.setLimit(std::uint64_t(audioDepth_.load()));
}

OutputFile::~OutputFile()
{
  // Frames asked for ahead store into the read-ahead cache from the render thread: they are
  // served before the job (and whoever owns the cache after it) goes.
  if (!videoRequested_)
    return;
  try {
    if (OutputRenderSource* source = readAhead_.source.load())
      source->waitVideo();
  } catch (const std::exception& e) {
    System::Log::error("Plugin::OutputFile::~OutputFile", "%s", e.what());
  }
}

std::shared_ptr<Media::ImageBuffer> OutputFile::getVideo(std::int32_t frame, std::uint32_t format, bool straight,
                                                         bool bitmap)
{
  OutputReadAhead::VideoCache* cache = &readAhead_.video;
  // Frames are asked of the renderer straight away, each holding its key's claim until its store
  // has run (or was dropped), so several frames are queued on the renderer at once and it can
  // render one while it hands over the one before. Only this job claims video frames: a key
  // neither cached nor pending is claimed without waiting.
  const auto request = [&](std::int32_t f) {
    if (cache->isPending(f) || cache->find(f))
      return;
    std::lock_guard<std::mutex> lock(requestMutex_);
    if (isCancelled())
      return;
    std::shared_ptr<Media::ImageBuffer> found;
    std::shared_ptr<void> claim = cache->claim(f, found);
    OutputRenderSource* source = readAhead_.source.load();
    if (!claim || !source)
      return;
    videoRequested_ = true;
    OutputRenderSource::VideoStore store = [cache, claim](std::int32_t rendered,
                                                          std::shared_ptr<Media::ImageBuffer> image) {
      cache->put(rendered, std::move(image), 1);
    };
    if (bitmap)
      source->requestBitmapVideo(f, format, straight, std::move(store));
    else
      source->requestVideo(f, format, straight, std::move(store));
  };
  // The frame is asked for (and, once stored, taken as the newest entry) before the frames ahead:
  // a frame loaded ahead is then never evicted by older frames being read before its turn comes.
  const std::int32_t c = clampFrame(frame);
  request(c);
  const std::int32_t ahead = clampFrame(c + videoDepth_ / 2);
  for (std::int32_t f = c + 1; f <= ahead; ++f)
    request(f);
  return cache->getLoaded(c);
}

void OutputFile::requestCancel()
{
  std::lock_guard<std::mutex> lock(requestMutex_);
  cancel = true;
  // A dropped request's store goes with it, and with the store its claim: whoever waits for
  // that frame gets nothing.
  if (videoRequested_)
    if (OutputRenderSource* source = readAhead_.source.load())
      source->dropVideo();
}

OutputFile::AudioLoader OutputFile::audioLoader(std::int32_t f, std::int32_t formatTag)
{
  OutputReadAhead::AudioCache* cache = &readAhead_.audio;
  OutputReadAhead* readAhead = &readAhead_;
  const std::int32_t tag = formatTag == Media::kWaveFormatPcm ? Media::kWaveFormatPcm : Media::kWaveFormatIeeeFloat;
  return [cache, readAhead, tag, f] {
    OutputRenderSource* source = readAhead->source.load();
    if (!source)
      return;
    source->requestAudio(f, [cache, tag](std::int32_t rendered, const Media::AudioBuffer& audio) {
      auto raw = std::make_shared<Media::RawAudioBuffer>();
      raw->formatTag = tag;
      raw->bitsPerSample = tag == Media::kWaveFormatPcm ? 16 : 32;
      raw->blockAlign = tag == Media::kWaveFormatPcm ? 4 : 8;
      raw->channels = 2;
      audio.convertTo(*raw);
      cache->put(rendered, std::move(raw), 1);
    });
    source->waitAudio();
  };
}

std::shared_ptr<Media::RawAudioBuffer> OutputFile::getAudio(std::int32_t frame, std::int32_t formatTag)
{
  OutputReadAhead::AudioCache* cache = &readAhead_.audio;
  // The frame is taken (and so made the newest entry) before the frames ahead are queued: a frame
  // loaded ahead is then never evicted by older frames being read before its turn comes.
  const std::int32_t c = clampFrame(frame);
  auto result = cache->get(c, audioLoader(c, formatTag));
  const std::int32_t ahead = clampFrame(c + audioDepth_ / 2);
  for (std::int32_t f = c + 1; f <= ahead; ++f)
    cache->prefetch(f, audioLoader(f, formatTag));
  return result;
}

void OutputFile::prefetchAudio(std::int32_t frame, std::int32_t formatTag)
{
  // The frame alone: getAudio asks for the frames ahead once it has made the frame the newest
  // entry, so that none of them evicts it.
  const std::int32_t c = clampFrame(frame);
  readAhead_.audio.prefetch(c, audioLoader(c, formatTag));
}

void OutputFile::releaseVideo(std::int32_t frame)
{
  const std::int32_t c = clampFrame(frame);
  readAhead_.video.removeIf([c](std::int32_t key) { return key == c; });
}

std::shared_ptr<Media::ImageBuffer> OutputFile::requireVideo(std::int32_t frame, std::uint32_t format, bool straight,
                                                             bool bitmap)
{
  auto image = getVideo(frame, format, straight, bitmap);
  if (!image && isCancelled())
    throw OutputCancelled();
  if (!image || image->width() != std::uint32_t(scene_.width) || image->height() != std::uint32_t(scene_.height))
    throw System::makeFormattedException("Plugin::OutputFile::requireVideo", "export frame could not be rendered.",
                                         L"frame = %d", int(frame));
  return image;
}

std::shared_ptr<Media::RawAudioBuffer> OutputFile::requireAudio(std::int32_t frame, std::int32_t formatTag)
{
  auto audio = getAudio(frame, formatTag);
  if (!audio)
    throw System::makeFormattedException("Plugin::OutputFile::requireAudio", "export audio could not be rendered.",
                                         L"frame = %d", int(frame));
  return audio;
}

} // namespace Plugin
