/*
 * Loads a model through a reader made for that one call, turning its exceptions into a null
 * pointer, and measures a model for the cache.
 */
#include "Media/Model/ModelBuffer.h"

#include <exception>

#include "Media/Model/ModelLoaderObj.h"
#include "System/FileName.h"

namespace Media {

std::uint64_t ModelBuffer::getSize() const
{
  std::uint64_t size = 0;
  // Only vertices count, not textures: a part of one triangle adds 96 bytes.
  for (const ModelPart& part : parts)
    size += (std::uint64_t(part.vertices.size()) * sizeof(ModelVertex)) & ~std::uint64_t(31);
  return size;
}

bool isModelFile(const std::wstring& path) { return System::FileName::getExtension(path) == L"obj"; }

std::shared_ptr<ModelBuffer> loadModelFile(const std::wstring& path, bool mirror)
{
  if (!isModelFile(path))
    return nullptr;
  try {
    ModelLoaderObj loader;
    return loader.loadFromFile(path, mirror);
  } catch (const std::exception&) {
    // The error's text is in the log already.
    return nullptr;
  }
}

} // namespace Media
