#pragma once
// Decoded still images and movie frames. Files are opened through the input service; a scene used
// as media ("*" and its id) has its frames rendered by the video worker, which stores them here.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "Cache/CacheKey.h"
#include "Media/Image/ImageBuffer.h"
#include "Setting/SectionBinding.h"
#include "System/Config.h"
#include "System/PreLoadCache.h"

namespace Edit {
class Scene;
}

namespace Cache {

class ImageCache : public System::PreLoadCache<ImageCacheKey, Media::ImageBuffer> {
public:
  static constexpr std::int32_t kDefaultSize = 768; // megabytes

  ImageCache();
  ~ImageCache();

  // Megabytes; evicts down to the new limit at once.
  void setCacheSize(std::int32_t megabytes);
  std::int32_t getCacheSize() const { return ImageCacheSize; }

  // A still image: key {path, 0}.
  std::shared_ptr<Media::ImageBuffer> getImage(const std::wstring& path);
  void prefetchImage(const std::wstring& path);
  // The frame of a movie (or scene) shown at a time in seconds.
  std::shared_ptr<Media::ImageBuffer> getFrameImage(const std::wstring& path, std::int32_t track, double seconds);
  void prefetchFrameImage(const std::wstring& path, std::int32_t track, double seconds);

  // While the player plays, a movie's pictures loaded meanwhile are kept only among the newest
  // kPlayedPictures of them (transient entries): a played movie's pictures are seldom wanted again
  // soon, and the memory of the older ones is reused for the next (recycled images) instead of
  // fresh memory for each until the cache is full. Pictures cached before stay as they were.
  void setPlaying(bool playing) { playing_.store(playing); }
  static constexpr std::size_t kPlayedPictures = 16;

  // The scene of a scene name in the current project, or none.
  static std::shared_ptr<Edit::Scene> findScene(const std::wstring& name);

private:
  Loader fileLoader(const ImageCacheKey& key, bool played = false);
  // The key of a scene's frame at a time: the frame clamped to the scene.
  static ImageCacheKey sceneKey(const std::wstring& name, const Edit::Scene& scene, double seconds);

  System::Config::Section section_{"Cache"};
  std::atomic<bool> playing_{false};
  std::int32_t ImageCacheSize = kDefaultSize;
  System::Config::Int pImageCacheSize_{section_, "ImageCacheSize", &ImageCacheSize, kDefaultSize};
  Setting::SectionBinding binding_{section_};
};

} // namespace Cache
