#pragma once
// The named GPU images of one render task, least recently used first out once their cost (in
// pixels) passes the limit. Made per task and never shared between tasks, so named temporary
// images never outlive a frame.
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

namespace Media {
class ResourceBuffer;
}

namespace Render {

class ResourceCache {
public:
  explicit ResourceCache(std::int64_t limit);
  ResourceCache(const ResourceCache&) = delete;
  ResourceCache& operator=(const ResourceCache&) = delete;

  // Replaces an entry of the same name; the new entry is the most recent. Then trims.
  void insert(const std::string& name, std::shared_ptr<Media::ResourceBuffer> image, std::int64_t cost);
  // Drops least recently used entries while the cost in use is above the limit.
  void trim();
  // The named image, or none; a hit becomes the most recent entry.
  std::shared_ptr<Media::ResourceBuffer> find(const std::string& name);
  // The named image of that size: reused when the entry has that size, else a new image; either
  // way the entry becomes the most recent with cost width x height.
  std::shared_ptr<Media::ResourceBuffer> acquire(const std::string& name, std::uint32_t width, std::uint32_t height);
  // The named buffer of the scripts: the entry when it has that size (a hit, most recent), else a
  // new buffer of that size in the configured pixel format (contents undefined) inserted with cost
  // width x height. Shared: an evicted buffer stays valid while it is held.
  std::shared_ptr<Media::ResourceBuffer> getOrCreateBuffer(const std::string& name, std::uint32_t width,
                                                           std::uint32_t height);
  // Inserts an image under the name with cost width x height.
  void insertImage(const std::string& name, std::shared_ptr<Media::ResourceBuffer> image);
  // Whether the named entry holds that image (the order of use unchanged).
  bool holds(const std::string& name, const Media::ResourceBuffer* image) const;
  // Puts another image in the named entry while it holds `old`, keeping its cost and place; false
  // (and nothing changed) when the entry is gone or holds another image.
  bool replace(const std::string& name, const Media::ResourceBuffer* old, std::shared_ptr<Media::ResourceBuffer> image);

  std::int64_t limit() const { return limit_; }
  std::int64_t costInUse() const { return used_; }
  std::size_t size() const { return entries_.size(); }

private:
  struct Entry {
    std::int64_t cost;
    std::shared_ptr<Media::ResourceBuffer> image;
    std::string name;
  };
  // 64-bit FNV-1a over the bytes of the name.
  struct NameHash {
    std::size_t operator()(const std::string& name) const noexcept;
  };
  std::list<Entry> entries_; // most recent first
  std::unordered_map<std::string, std::list<Entry>::iterator, NameHash> names_;
  std::int64_t limit_;
  std::int64_t used_ = 0;
};

} // namespace Render
