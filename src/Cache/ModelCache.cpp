/*
 * Caches models by name, with index 0 in every key, and loads missing ones through one replaceable
 * function shared by the whole process. Getting and prefetching use the same closure, which looks
 * the function up when it runs, not when it is queued.
 */
#include "Cache/ModelCache.h"

#include <algorithm>
#include <mutex>

#include "Media/Model/ModelBuffer.h"

namespace Cache {

namespace {
std::mutex g_loaderMutex;
// The OBJ reader; a test may put another loader in its place.
std::shared_ptr<Media::ModelBuffer> loadObj(const std::wstring& path, bool adjust, std::uint64_t& size)
{
  auto model = Media::loadModelFile(path, adjust);
  size = model ? model->getSize() : 0;
  return model;
}
ModelCache::ModelLoader g_loader = loadObj;
} // namespace

ModelCache::ModelCache() { setCacheSize(ModelCacheSize); }

ModelCache::~ModelCache() { stop(); }

void ModelCache::setCacheSize(std::int32_t megabytes)
{
  ModelCacheSize = megabytes;
  setLimit(std::uint64_t(std::max(megabytes, 0)) << 20);
}

void ModelCache::setModelLoader(ModelLoader loader)
{
  std::lock_guard<std::mutex> lock(g_loaderMutex);
  g_loader = loader ? std::move(loader) : ModelLoader(loadObj);
}

ModelCache::Loader ModelCache::modelLoader(const ModelCacheKey& key)
{
  return [this, key] {
    ModelLoader load;
    {
      // Only the copy is made under the lock. The load itself runs outside it, so a slow file does
      // not hold up setModelLoader or other loads.
      std::lock_guard<std::mutex> lock(g_loaderMutex);
      load = g_loader;
    }
    if (!load) {
      return;
    }
    // "*cube.obj" loads cube.obj with adjust set, but the key keeps the star, so adjusted and
    // plain versions are separate entries.
    const bool adjust = !key.name.empty() && key.name[0] == L'*';
    std::uint64_t size = 0;
    if (auto model = load(adjust ? key.name.substr(1) : key.name, adjust, size)) {
      put(key, std::move(model), size);
    }
  };
}

std::shared_ptr<Media::ModelBuffer> ModelCache::getModel(const std::wstring& name)
{
  const ModelCacheKey key{{name, 0}};
  return get(key, modelLoader(key));
}

void ModelCache::prefetchModel(const std::wstring& name)
{
  const ModelCacheKey key{{name, 0}};
  prefetch(key, modelLoader(key));
}

} // namespace Cache
