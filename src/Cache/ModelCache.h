#pragma once
// Loaded 3D models by file path ("*" in front when the model input adjusts the coordinate
// system), read by the OBJ reader (Media::loadModelFile); a file that does not load stays uncached.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Cache/CacheKey.h"
#include "Setting/SectionBinding.h"
#include "System/Config.h"
#include "System/PreLoadCache.h"

namespace Media {
class ModelBuffer;
}

namespace Cache {

class ModelCache : public System::PreLoadCache<ModelCacheKey, Media::ModelBuffer> {
public:
  static constexpr std::int32_t kDefaultSize = 64;
  // (path without the "*", adjust flag, out: the entry's size in bytes) -> the model or none.
  using ModelLoader =
      std::function<std::shared_ptr<Media::ModelBuffer>(const std::wstring& path, bool adjust, std::uint64_t& size)>;

  ModelCache();
  ~ModelCache();

  void setCacheSize(std::int32_t megabytes);
  std::int32_t getCacheSize() const { return ModelCacheSize; }

  std::shared_ptr<Media::ModelBuffer> getModel(const std::wstring& name);
  void prefetchModel(const std::wstring& name);

  // Puts another loader in the OBJ reader's place (none: the OBJ reader again).
  static void setModelLoader(ModelLoader loader);

private:
  Loader modelLoader(const ModelCacheKey& key);

  System::Config::Section section_{"Cache"};
  std::int32_t ModelCacheSize = kDefaultSize;
  System::Config::Int pModelCacheSize_{section_, "ModelCacheSize", &ModelCacheSize, kDefaultSize};
  Setting::SectionBinding binding_{section_};
};

} // namespace Cache
