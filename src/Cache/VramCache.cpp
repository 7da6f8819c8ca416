#include "Cache/VramCache.h"

#include <algorithm>
#include <atomic>

#include "Cache/ImageCache.h"
#include "Media/Gpu/Direct3DService.h"
#include "Media/Image/ImageBuffer.h"

namespace Cache {

namespace {
std::uint64_t bytesOf(const Media::ResourceBuffer& image) { return std::uint64_t(image.width()) * image.height() * 8u; }
} // namespace

std::unique_ptr<Media::ResourceBuffer> makeResourceBuffer(const std::shared_ptr<Media::ImageBuffer>& image,
                                                          Media::YuvOptions options)
{
  if (!image) {
    return nullptr;
  }
  auto buffer = std::make_unique<Media::ResourceBuffer>();
  buffer->initializeFromImage(*image, options);
  return buffer;
}

VramCache::VramCache(ImageCache& images) : images_(images) { setCacheSize(VramCacheSize); }

VramCache::~VramCache() { stop(); }

void VramCache::setCacheSize(std::int32_t megabytes)
{
  VramCacheSize = megabytes;
  limit_ = std::uint64_t(std::max(megabytes, 0)) << 20;
  setLimit(limit_);
}

void VramCache::startFrame() { lastFrame_ = thisFrame_.exchange(0); }

void VramCache::count(const Media::ResourceBuffer* image)
{
  if (image) {
    thisFrame_ += bytesOf(*image);
  }
}

namespace {
std::uint64_t gpuBytesOf(const Media::ImageBuffer& image)
{
  return std::uint64_t(std::min(image.width(), Media::ResourceBuffer::maxSide)) *
         std::min(image.height(), Media::ResourceBuffer::maxSide) * 8u;
}

// On the software rasterizer the taker of a still made on the loader's context makes a copy of it
// on its own (getImageResource); a still larger than this is made by its taker in the first
// place, instead of two GPU images of it at once.
std::atomic<std::uint64_t> mostLoaderBytes{std::uint64_t(256) << 20};
} // namespace

void VramCache::setMostLoaderBytes(std::uint64_t bytes) { mostLoaderBytes = bytes; }

bool VramCache::keeps(const Media::ImageBuffer& image) const { return gpuBytesOf(image) <= limit_.load(); }

bool VramCache::takerMakes(const Media::ImageBuffer& image) const
{
  return !keeps(image) ||
         (Media::Direct3DService::require().softwareRasterizer && gpuBytesOf(image) > mostLoaderBytes.load());
}

VramCache::Loader VramCache::vramLoader(const ImageCacheKey& key, std::shared_ptr<Media::ImageBuffer> decoded)
{
  return [this, key, decoded] {
    auto image = decoded ? decoded : images_.getImage(key.name);
    if (!image || takerMakes(*image)) {
      return;
    }
    auto resource = std::shared_ptr<Media::ResourceBuffer>(makeResourceBuffer(image, {}).release());
    // The upload was made on this loader's context: the user waits on the fence before reading.
    resource->handOver();
    const std::uint64_t size = bytesOf(*resource);
    put(key, std::move(resource), size);
    images_.removeOversized(key);
  };
}

std::shared_ptr<Media::ResourceBuffer> VramCache::cachedResource(const ImageCacheKey& key,
                                                                 std::shared_ptr<Media::ImageBuffer>& image, bool store)
{
  if (auto cached = find(key)) {
    return cached;
  }
  image = images_.getImage(key.name);
  if (!image) {
    return nullptr;
  }
  if (!takerMakes(*image)) {
    return get(key, vramLoader(key, image));
  }
  if (!store) {
    return nullptr;
  }
  // Made here and stored, unless another taker has the key (then its image). A pre-load in
  // flight (prefetchImageResource) leaves such a picture to its taker: then claimed again.
  std::shared_ptr<Media::ResourceBuffer> found;
  std::shared_ptr<void> claim;
  for (int tries = 0; !claim && !found && tries < 4; ++tries) {
    claim = this->claim(key, found);
  }
  if (!claim) {
    return found;
  }
  std::shared_ptr<Media::ResourceBuffer> resource(makeResourceBuffer(image, {}).release());
  put(key, resource, bytesOf(*resource));
  // A picture larger than the image cache's budget is kept in one copy: this one now.
  images_.removeOversized(key);
  return resource;
}

std::shared_ptr<Media::ResourceBuffer> VramCache::getImageResource(const std::wstring& path)
{
  std::shared_ptr<Media::ResourceBuffer> resource;
  std::shared_ptr<Media::ImageBuffer> image;
  if (isEnabled()) {
    const ImageCacheKey key{{path, 0}};
    resource = cachedResource(key, image, true);
    // The software rasterizer makes every draw that samples a texture another live context drew
    // into wait on that context (measured: twice a frame on five cached stills, a tenth of the
    // frame's time): the first thread to take the loader's image takes a copy of its own
    // context's in its place. A large still is not copied: two GPU images of it at once.
    const Media::Direct3DService& d3d = Media::Direct3DService::require();
    if (d3d.softwareRasterizer && resource && resource->format() == d3d.pixelFormat && resource->madeElsewhere() &&
        bytesOf(*resource) <= mostLoaderBytes.load()) {
      std::shared_ptr<Media::ResourceBuffer> mine(resource->clone().release());
      if (replace(key, resource, mine)) {
        resource = std::move(mine);
      }
    }
  } else {
    image = images_.getImage(path);
  }
  // Without the cache, and for a picture the taker makes that the cache did not give: made here
  // from the decoded picture.
  if (!resource && image && (!isEnabled() || takerMakes(*image))) {
    resource = std::shared_ptr<Media::ResourceBuffer>(makeResourceBuffer(image, {}).release());
  }
  count(resource.get());
  return resource;
}

std::unique_ptr<Media::ResourceBuffer> VramCache::createImageResource(const std::wstring& path)
{
  std::unique_ptr<Media::ResourceBuffer> resource;
  std::shared_ptr<Media::ImageBuffer> image;
  const bool cloned = isEnabled() && lastFrame_ < limit_;
  // A still this cache holds whose picture is no longer kept decoded (one larger than the image
  // cache's budget) is copied on the GPU, whatever the last frame took, instead of decoded again.
  if (isEnabled()) {
    const ImageCacheKey key{{path, 0}};
    if (auto cached = find(key); cached && !images_.find(key)) {
      resource = cached->clone();
      count(resource.get());
      return resource;
    }
  }
  if (cloned) {
    const ImageCacheKey key{{path, 0}};
    // A large still is not stored for a copy to be made of it: the copy is the one made.
    if (auto cached = cachedResource(key, image, false)) {
      resource = cached->clone();
    }
  } else {
    image = images_.getImage(path);
  }
  // Uploaded from the image cache, and a picture the taker makes made here (not made for the
  // cache and cloned: two GPU copies of it at once).
  if (!resource && image && (!cloned || takerMakes(*image))) {
    resource = makeResourceBuffer(image, {});
  }
  count(resource.get());
  return resource;
}

void VramCache::prefetchImageResource(const std::wstring& path)
{
  const ImageCacheKey key{{path, 0}};
  if (isEnabled() && (find(key) || isPending(key))) {
    return;
  }
  images_.prefetchImage(path);
  // When the frame will take the image from this cache, the loader makes the GPU image as soon
  // as the picture is decoded, beside the frame's other work, instead of when a job asks for it.
  if (isEnabled() && lastFrame_ < limit_) {
    prefetch(key, vramLoader(key));
  }
}

} // namespace Cache
