/*
 * Publishes the one shared set and creates its noise textures on demand.
 */
#include "Resource/SharedResourceSet.h"

#include "Media/Gpu/GpuError.h"
#include "Media/Gpu/NoiseTexture.h"

namespace Resource {

namespace {
SharedResourceSet* instance = nullptr;
}

SharedResourceSet::SharedResourceSet()
{
  // Set before the shader list is built, so code run while building it can already reach this set,
  // though shaders() is not usable until that ends.
  instance = this;
  try {
    shaders_ = std::make_unique<Shader::PixelShaderList>();
  } catch (...) {
    // The destructor does not run after a throwing constructor, so the pointer is cleared here.
    instance = nullptr;
    throw;
  }
}

SharedResourceSet::~SharedResourceSet()
{
  shaders_.reset();
  if (instance == this)
    instance = nullptr;
}

SharedResourceSet* SharedResourceSet::Get() { return instance; }

SharedResourceSet& SharedResourceSet::require()
{
  if (!instance)
    Media::throwGpuMessage("Resource::SharedResourceSet::require", "shared resource set not created.");
  return *instance;
}

Media::ResourceBuffer& SharedResourceSet::permutationTexture()
{
  // If the upload throws, the flag stays unset and the next call tries again.
  std::call_once(permutationOnce_,
                 [this] { permutation_ = Media::NoiseTexture::upload(Media::NoiseTexture::permutationValues()); });
  return *permutation_;
}

Media::ResourceBuffer& SharedResourceSet::smoothNoiseTexture()
{
  std::call_once(smoothOnce_,
                 [this] { smooth_ = Media::NoiseTexture::upload(Media::NoiseTexture::smoothNoiseValues()); });
  return *smooth_;
}

} // namespace Resource
