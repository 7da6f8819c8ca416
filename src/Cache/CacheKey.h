#pragma once
// The keys of the media caches: a name (a media path, a multi-track name or a scene name "*id")
// and an index (a frame, a one-second block, or 0). Two keys are equal when both are; the hash is
// FNV-1a of the index widened to 64 bits, XOR FNV-1a of the name's UTF-16 code units.
#include <cstdint>
#include <functional>
#include <string>

namespace Cache {

struct CacheKey {
  std::wstring name;
  std::int32_t index = 0;
  bool operator==(const CacheKey& other) const = default;
};

std::size_t hashCacheKey(const CacheKey& key);

struct ImageCacheKey : CacheKey {};
struct AudioCacheKey : CacheKey {};
struct ModelCacheKey : CacheKey {};
struct WaveformCacheKey : CacheKey {};

// "*" and the decimal id: the name of a scene used as media.
std::wstring makeSceneFileName(std::int32_t sceneId);
// The scene id of a scene name; 0 for any other name (reading stops at the first non-digit).
std::int32_t parseSceneFileName(const std::wstring& name);

} // namespace Cache

template <>
struct std::hash<Cache::ImageCacheKey> {
  std::size_t operator()(const Cache::ImageCacheKey& k) const noexcept { return Cache::hashCacheKey(k); }
};
template <>
struct std::hash<Cache::AudioCacheKey> {
  std::size_t operator()(const Cache::AudioCacheKey& k) const noexcept { return Cache::hashCacheKey(k); }
};
template <>
struct std::hash<Cache::ModelCacheKey> {
  std::size_t operator()(const Cache::ModelCacheKey& k) const noexcept { return Cache::hashCacheKey(k); }
};
template <>
struct std::hash<Cache::WaveformCacheKey> {
  std::size_t operator()(const Cache::WaveformCacheKey& k) const noexcept { return Cache::hashCacheKey(k); }
};
