#pragma once
// GPU copies of still images, over the image cache. Its budget is per rendered frame: while the
// GPU image bytes handed out during the previous frame stayed below the limit, images are cloned
// from the cached copy; after a frame that reached the limit they are uploaded from the image
// cache directly. A size of 0 or less switches the cache off. A still larger than the whole
// budget is made by whoever asks for it, from the decoded picture, and stored as the one entry
// kept over the budget (PreLoadCache): every object and frame showing it shares that image. A
// still stored here is kept in one copy: the image cache drops its picture when that was over its
// own budget, and owned copies of such a still are made from this one.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "Cache/CacheKey.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Setting/SectionBinding.h"
#include "System/Config.h"
#include "System/PreLoadCache.h"

namespace Cache {

class ImageCache;

class VramCache : public System::PreLoadCache<ImageCacheKey, Media::ResourceBuffer> {
public:
  static constexpr std::int32_t kDefaultSize = 384;

  explicit VramCache(ImageCache& images);
  ~VramCache();

  void setCacheSize(std::int32_t megabytes);
  std::int32_t getCacheSize() const { return VramCacheSize; }
  bool isEnabled() const { return VramCacheSize > 0; }

  // A shared GPU image of the file (the cached one when the cache is on).
  std::shared_ptr<Media::ResourceBuffer> getImageResource(const std::wstring& path);
  // A GPU image owned by the caller.
  std::unique_ptr<Media::ResourceBuffer> createImageResource(const std::wstring& path);
  // Starts decoding the picture, and making its GPU image when the cache would keep it.
  void prefetchImageResource(const std::wstring& path);

  // The largest GPU image the loader makes on the software rasterizer (tests: small ones).
  static void setMostLoaderBytes(std::uint64_t bytes);

  // At the start of every rendered video frame: this frame's count becomes the last frame's.
  void startFrame();
  std::uint64_t getFrameBytes() const { return thisFrame_; }
  std::uint64_t getLastFrameBytes() const { return lastFrame_; }

private:
  // Makes the GPU image of the decoded picture (the image cache's when none is given) and stores
  // it, unless its taker makes it (takerMakes).
  Loader vramLoader(const ImageCacheKey& key, std::shared_ptr<Media::ImageBuffer> decoded = nullptr);
  bool keeps(const Media::ImageBuffer& image) const;
  // Whether the GPU image of the picture is made by whoever asks for it, not by the loader: one
  // larger than the cache's whole budget, and on the software rasterizer one over 256 MB.
  bool takerMakes(const Media::ImageBuffer& image) const;
  // The cached GPU image, else the decoded picture (in `image`) made into one through the loader,
  // or here for a picture the taker makes when `store` says so; empty, with the picture when
  // there is one, for a picture the taker makes that is not made here.
  std::shared_ptr<Media::ResourceBuffer> cachedResource(const ImageCacheKey& key,
                                                        std::shared_ptr<Media::ImageBuffer>& image, bool store);
  void count(const Media::ResourceBuffer* image);

  ImageCache& images_;
  System::Config::Section section_{"Cache"};
  std::int32_t VramCacheSize = kDefaultSize;
  System::Config::Int pVramCacheSize_{section_, "VramCacheSize", &VramCacheSize, kDefaultSize};
  Setting::SectionBinding binding_{section_};
  std::atomic<std::uint64_t> limit_{0};
  std::atomic<std::uint64_t> thisFrame_{0};
  std::atomic<std::uint64_t> lastFrame_{0};
};

// A GPU image owned by the caller uploaded from a shared CPU image (YUY2 and YC48 pictures are
// converted with the options); empty without an image.
std::unique_ptr<Media::ResourceBuffer> makeResourceBuffer(const std::shared_ptr<Media::ImageBuffer>& image,
                                                          Media::YuvOptions options);

} // namespace Cache
