/*
 * Turns a path, or a path with a track and a time, into a cache key and supplies the work that
 * fills a missing entry. Files and scenes part at the leading "*" of the name. File frames are
 * decoded by the same loader whether they are asked for or prefetched. A scene frame is rendered
 * only through prefetchFrameImage, whose callback stores it; getFrameImage starts no render, so
 * the prefetch has to come first. The playing flag decides whether a file frame is stored as a
 * transient entry.
 */
#include "Cache/ImageCache.h"

#include <algorithm>
#include <cmath>

#include "Edit/EditService.h"
#include "Edit/Project.h"
#include "Edit/Scene.h"
#include "Plugin/InputFile.h"
#include "Plugin/InputService.h"
#include "Render/RenderService.h"
#include "Render/RenderVideoWorker.h"

namespace Cache {

ImageCache::ImageCache() { setCacheSize(ImageCacheSize); }

// Loaders capture this, so they have to end while the members of this class still exist; the base
// destructor runs after those are gone.
ImageCache::~ImageCache() { stop(); }

void ImageCache::setCacheSize(std::int32_t megabytes)
{
  ImageCacheSize = megabytes;
  // A negative size counts as 0; converted to unsigned as it is, it would become a huge limit. 768
  // gives 805306368 bytes.
  setLimit(std::uint64_t(std::max(megabytes, 0)) << 20);
}

ImageCache::Loader ImageCache::fileLoader(const ImageCacheKey& key, bool played)
{
  return [this, key, played] {
    Plugin::InputService* input = Plugin::InputService::Get();
    auto file = input ? input->getInputFile(key.name, 1) : nullptr;
    if (!file) {
      return;
    }
    if (auto image = file->readVideo(key.index)) {
      // Read before the move below, which may leave image empty by the time the arguments are
      // evaluated.
      const std::uint64_t size = image->size();
      if (played) {
        putTransient(key, std::move(image), size, kPlayedPictures);
      } else {
        put(key, std::move(image), size);
      }
    }
  };
}

std::shared_ptr<Media::ImageBuffer> ImageCache::getImage(const std::wstring& path)
{
  const ImageCacheKey key{{path, 0}};
  return get(key, fileLoader(key));
}

void ImageCache::prefetchImage(const std::wstring& path)
{
  const ImageCacheKey key{{path, 0}};
  prefetch(key, fileLoader(key));
}

std::shared_ptr<Edit::Scene> ImageCache::findScene(const std::wstring& name)
{
  const std::int32_t id = parseSceneFileName(name);
  Edit::EditService* edit = Edit::EditService::Get();
  if (id == 0 || !edit) {
    return nullptr;
  }
  return edit->getProject().findScene(id);
}

ImageCacheKey ImageCache::sceneKey(const std::wstring& name, const Edit::Scene& scene, double seconds)
{
  // At rate 30000 and scale 1001, 2.0 seconds is 59.94 and rounds to frame 60. A scale of 0 gives
  // frame 0 instead of a division by zero.
  const double frame = scene.videoScale ? std::round(seconds * scene.videoRate / scene.videoScale) : 0.0;
  const double last = scene.getLastFrame();
  // The inner max keeps the upper bound from falling below 0 when the last frame is negative,
  // since std::clamp needs ordered bounds. Times past the end share the key of the last frame.
  return ImageCacheKey{{name, std::int32_t(std::clamp(frame, 0.0, std::max(last, 0.0)))}};
}

std::shared_ptr<Media::ImageBuffer> ImageCache::getFrameImage(const std::wstring& path, std::int32_t track,
                                                              double seconds)
{
  const std::wstring name = Plugin::InputService::MakeMultiTrackFileName(path, track);
  if (!name.empty() && name[0] == L'*') {
    auto scene = findScene(name);
    return scene ? getLoaded(sceneKey(name, *scene, seconds)) : nullptr;
  }
  Plugin::InputService* input = Plugin::InputService::Get();
  auto file = input ? input->getInputFile(name, 1) : nullptr;
  if (!file) {
    return nullptr;
  }
  const ImageCacheKey key{{name, file->timeToFrame(seconds)}};
  // The flag is read at the request, not when the loader runs: a frame asked for during playback
  // is stored as transient even if playback stops before it is decoded.
  return get(key, fileLoader(key, playing_.load()));
}

void ImageCache::prefetchFrameImage(const std::wstring& path, std::int32_t track, double seconds)
{
  const std::wstring name = Plugin::InputService::MakeMultiTrackFileName(path, track);
  if (!name.empty() && name[0] == L'*') {
    auto scene = findScene(name);
    Render::RenderService* render = Render::RenderService::Get();
    if (!scene || !render) {
      return;
    }
    const ImageCacheKey key = sceneKey(name, *scene, seconds);
    std::shared_ptr<Media::ImageBuffer> found;
    auto claim = this->claim(key, found);
    if (!claim) {
      return; // cached, or rendered meanwhile by whoever held the claim (which may have failed)
    }
    // This call holds the claim: the render stores the frame, or the claim is given up when the
    // render fails or its callback is dropped.
    render->getVideoWorker().renderSceneImage(scene, key.index,
                                              [this, key, claim](std::shared_ptr<Media::ImageBuffer> image) {
                                                if (image) {
                                                  const std::uint64_t size = image->size();
                                                  put(key, std::move(image), size);
                                                }
                                              });
    return;
  }
  Plugin::InputService* input = Plugin::InputService::Get();
  auto file = input ? input->getInputFile(name, 1) : nullptr;
  if (!file) {
    return;
  }
  const ImageCacheKey key{{name, file->timeToFrame(seconds)}};
  prefetch(key, fileLoader(key, playing_.load()));
}

} // namespace Cache
