#pragma once
// Released GPU images kept for reuse: a filter pass that makes a full-frame image every frame takes
// the texture the last frame let go of instead of a fresh one (which the software rasterizer
// allocates and zero-fills each time). Textures are kept per context: a context orders its own
// commands, so a texture only that context used can be written again without a fence. Bounded by
// bytes and by age; emptied when the GPU service goes.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace Media {

class TexturePool {
public:
  struct Key {
    std::uint64_t context = 0;
    std::uint32_t width = 0, height = 0, format = 0;
    bool operator==(const Key&) const = default;
  };

  static constexpr std::size_t defaultByteLimit = 256u << 20;
  static constexpr std::chrono::milliseconds defaultMaxAge{2000};

  static TexturePool& instance();

  // A kept texture of the key (taken out of the pool), or 0.
  std::uint32_t take(const Key& key);
  // Keeps the texture for reuse; false when it is not kept (the caller deletes it). Evicts the
  // oldest entries past the byte limit and those older than the age limit.
  bool put(const Key& key, std::uint32_t texture, std::size_t bytes);
  // Deletes every kept texture (needs a current context of the share group, else only forgets).
  void clear();
  // Deletes the textures kept for one context (the context is going).
  void dropContext(std::uint64_t context);

  void setLimits(std::size_t bytes, std::chrono::milliseconds maxAge);
  std::size_t bytes() const;
  std::size_t count() const;

private:
  struct Entry {
    Key key;
    std::uint32_t texture;
    std::size_t bytes;
    std::chrono::steady_clock::time_point released;
  };
  // Removes entries past the limits into `doomed` (lock held).
  void trim(std::size_t incoming, std::vector<std::uint32_t>& doomed);
  static void destroy(const std::vector<std::uint32_t>& textures);

  mutable std::mutex mutex_;
  std::vector<Entry> entries_; // oldest first
  std::size_t bytes_ = 0;
  std::size_t byteLimit_ = defaultByteLimit;
  std::chrono::milliseconds maxAge_ = defaultMaxAge;
};

} // namespace Media
