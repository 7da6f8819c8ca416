// What the movie, audio and image inputs produce while a frame renders: the picture from the
// image cache (movies) or the GPU image cache (stills), and the waveform data of their sound; and
// the model input's drawing.
#include <cmath>
#include <regex>

#include "Cache/CacheService.h"
#include "Edit/Object.h"
#include "Effect/Filter/FilterImage.h"
#include "Effect/Input/MediaInputs.h"
#include "Effect/Movement/MovementBase.h"
#include "Media/Gpu/Direct3DService.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Media/Image/ImageBuffer.h"
#include "Media/Model/ModelBuffer.h"
#include "Render/ObjectContext.h"
#include "System/FileName.h"

namespace Effect {

namespace {
// release() gives up the unique_ptr's ownership, so the raw pointer goes straight into the
// VideoImage that is returned.
VideoImage shared(std::unique_ptr<Media::ResourceBuffer> image) { return VideoImage(image.release()); }
} // namespace

VideoImage MovieLoad::inputVideo(Render::ObjectContext& context)
{
  Cache::CacheService* caches = Cache::CacheService::Get();
  const MediaInfo info = getMediaInfo();
  if (!caches || !info.valid) {
    return nullptr;
  }
  auto image = caches->getImageCache().getFrameImage(file.path, getTrack(info), getVideoTime(context));
  if (!image) {
    return nullptr;
  }
  return shared(Cache::makeResourceBuffer(image, {std::uint32_t(yuv.conversion), yuv.range}));
}

void MovieLoad::preInputVideo(Render::ObjectContext& context)
{
  Cache::CacheService* caches = Cache::CacheService::Get();
  const MediaInfo info = getMediaInfo();
  if (!caches || !info.valid) {
    return;
  }
  Cache::ImageCache& images = caches->getImageCache();
  images.prefetchFrameImage(file.path, getTrack(info), getVideoTime(context));
  // Playback: the pictures of the next frames are decoded on the cache's loader while this frame
  // renders, instead of when their own frames start.
  if (context.readAhead <= 0 || !context.object) {
    return;
  }
  Render::ObjectContext next;
  next.copyHead(context);
  // The look-ahead stops at the object's last frame. With readAhead 3, frame 98 and endFrame 100,
  // only frames 99 and 100 are requested.
  for (std::int32_t k = 1; k <= context.readAhead && context.frame + k <= context.object->endFrame; ++k) {
    next.frame = context.frame + k;
    next.time = context.time + k;
    // Called after frame and time are set and before getVideoTime() reads the context, so the
    // position is that of the coming frame and not of the current one.
    next.setCurrent(context.object);
    images.prefetchFrameImage(file.path, getTrack(info), getVideoTime(next));
  }
}

std::shared_ptr<Media::WaveformBuffer> MovieLoad::getWaveform()
{
  Cache::CacheService* caches = Cache::CacheService::Get();
  const MediaInfo info = getMediaInfo();
  if (!caches || !info.valid || !info.hasAudio) {
    return nullptr;
  }
  return caches->getWaveformCache().getWaveform(file.path, getTrack(info));
}

double MovieLoad::getWaveformPosition(Render::ObjectContext& context)
{
  // An audio time of 1.5 gives position 192. The product passes through float, so the result has
  // float precision although the type is double; the audio input computes it in the same way.
  return double(float(getAudioTime(context) * 128.0));
}

std::shared_ptr<Media::WaveformBuffer> AudioLoad::getWaveform()
{
  Cache::CacheService* caches = Cache::CacheService::Get();
  const MediaInfo info = getMediaInfo();
  if (!caches || !info.valid || !info.hasAudio) {
    return nullptr;
  }
  return caches->getWaveformCache().getWaveform(file.path, getTrack(info));
}

double AudioLoad::getWaveformPosition(Render::ObjectContext& context)
{
  return double(float(getAudioTime(context) * 128.0));
}

void ImageLoad::invalidateSequence()
{
  std::lock_guard<std::mutex> lock(sequenceMutex_);
  // Only the flag is cleared. The old table stays until getImagePath() replaces it under the same
  // mutex.
  sequence_.scanned = false;
}

// The caller holds sequenceMutex_, and the mutex is not recursive, so it must not be locked again
// here.
void ImageLoad::scanSequence(Sequence& s) const
{
  s = Sequence{};
  // Set before the early returns, so a file name without a number is not matched again for each
  // frame.
  s.scanned = true;
  if (!sequence.value) {
    return;
  }
  try {
    std::wsmatch m;
    if (!std::regex_match(file.path, m, numberedFilePattern())) {
      return;
    }
    s.prefix = m[1].str();
    s.suffix = m[3].str();
    s.first = s.last = std::stoi(m[2].str());
    for (const System::FileEntry& entry : System::FileName::listFiles(s.prefix + L"*" + s.suffix)) {
      std::wsmatch e;
      // The wildcard finds more than the sequence. For the prefix "shot_" it also lists
      // "shot_a5.png", whose own prefix is "shot_a", so each name is split and compared again.
      if (!std::regex_match(entry.path, e, numberedFilePattern()) || e[1].str() != s.prefix || e[3].str() != s.suffix) {
        continue;
      }
      const int number = std::stoi(e[2].str());
      // The chosen file is the lower end of the sequence. With number 3 chosen, file 1 is left out
      // and file 10 raises the last number to 10.
      if (number >= s.first) {
        // The digit text is kept because the number alone loses its leading zeros: 7 has to find
        // "007" again. If two names share a number, such as "7" and "007", the one listed later
        // stays.
        s.digits[number] = e[2].str();
        s.last = std::max(s.last, number);
      }
    }
  } catch (const std::exception&) {
    // A number out of range: no sequence, the plain file is used.
    s = Sequence{};
    // The reset cleared the flag as well. Without setting it again, each call would repeat the
    // scan and fail again.
    s.scanned = true;
  }
}

std::wstring ImageLoad::getImagePath(const Render::ObjectContext& context)
{
  if (!sequence.value) {
    return file.path;
  }
  std::lock_guard<std::mutex> lock(sequenceMutex_);
  if (!sequence_.scanned) {
    scanSequence(sequence_);
  }
  if (sequence_.digits.empty()) {
    return file.path;
  }
  // The name is tested for null before a wstring is built from it, which would be undefined for a
  // null pointer.
  const bool fixedAtZero = displayNumber.movement && displayNumber.movement->name &&
                           std::wstring(displayNumber.movement->name) == L"移動無し" && displayNumber.valueAt(0) == 0.0;
  // A before-frame render shows the image of its frame, held while its time goes on.
  const bool held = context.heldFrame >= 0;
  const int frame = held ? context.heldFrame : context.frame;
  const double number = held ? displayNumber.getValueAtFrame(context, frame) : displayNumber.getValue(context);
  // With the number fixed at 0 the frames are counted from the object's start: an object starting
  // at 100 gives 3 at frame 103. Without an object the frame itself is the number.
  const int n = fixedAtZero ? frame - (context.object ? context.object->startFrame : 0) : int(std::lround(number));
  // The number is brought into the range of the sequence, then gaps are filled from below. With
  // files 3, 4 and 7, number 1 shows 3, number 6 shows 4 and number 20 shows 7.
  const int from = n > sequence_.last ? sequence_.last : std::max(n, sequence_.first);
  for (int i = from; i >= sequence_.first; --i) {
    const auto it = sequence_.digits.find(i);
    if (it != sequence_.digits.end()) {
      return sequence_.prefix + it->second + sequence_.suffix;
    }
  }
  return file.path;
}

VideoImage ImageLoad::inputVideo(Render::ObjectContext& context)
{
  Cache::CacheService* caches = Cache::CacheService::Get();
  if (!caches || file.path.empty()) {
    return nullptr;
  }
  // Nothing writes into the image: the cached one is drawn as it is, without a copy.
  if (context.imageReadOnly)
    return caches->getVramCache().getImageResource(getImagePath(context));
  // An image that may be written to has to be separate from the cached one, so here the cache is
  // asked to create one.
  return shared(caches->getVramCache().createImageResource(getImagePath(context)));
}

void ImageLoad::preInputVideo(Render::ObjectContext& context)
{
  Cache::CacheService* caches = Cache::CacheService::Get();
  if (caches && !file.path.empty()) {
    // The path comes from the same function as in inputVideo(), so for the same context the
    // prefetched file is the one drawn, for sequences too.
    caches->getVramCache().prefetchImageResource(getImagePath(context));
  }
}

VideoImage ModelLoad::inputVideo(Render::ObjectContext& context)
{
  Cache::CacheService* caches = Cache::CacheService::Get();
  if (!caches || file.path.empty())
    return nullptr;
  const std::shared_ptr<Media::ModelBuffer> model = caches->getModelCache().getModel(getCacheKey());
  if (!model)
    return nullptr;
  // Filters that move or turn the object change the view on a throw-away image; their handles
  // are not collected for it.
  if (context.hasVideoFilter()) {
    Anchor::AnchorList* anchors = context.anchors;
    // The list must be put back on both ways out. The catch block restores it before passing the
    // exception on, so the caller's context does not stay without its anchors.
    context.anchors = nullptr;
    try {
      context.runVideoFilters(
          VideoImage(makeClearFilterImage(*this, 1, 1, Media::Direct3DService::require().pixelFormat).release()),
          nullptr);
    } catch (...) {
      context.anchors = anchors;
      throw;
    }
    context.anchors = anchors;
  }
  // Copied after the filters ran, so the model is drawn with the view they left. The fields draw()
  // may change are those of the copy, not of the caller's context.
  Render::ObjectContext copy = context;
  model->draw(copy);
  context.flags[Render::ObjectContext::NoRectangle] = 1;
  context.collectOutputAnchors(0, 0);
  return nullptr;
}

void ModelLoad::preInputVideo(Render::ObjectContext&)
{
  Cache::CacheService* caches = Cache::CacheService::Get();
  // Uses the same key as inputVideo(), including the mark for adjusted axes; with the bare path an
  // adjusted model would be prefetched under a key that is not asked for.
  if (caches && !file.path.empty())
    caches->getModelCache().prefetchModel(getCacheKey());
}

} // namespace Effect
