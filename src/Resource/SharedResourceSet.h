#pragma once
// The GPU resources the whole program shares, built once after the device service: the state lists
// and the built-in shader list (further members join as their users are built).
#include <memory>
#include <mutex>

#include "Media/Gpu/ResourceBuffer.h"

#include "Shader/BlendStateList.h"
#include "Shader/PixelShaderList.h"

namespace Resource {

class SharedResourceSet {
public:
  SharedResourceSet();
  ~SharedResourceSet();
  static SharedResourceSet* Get();
  // The instance; throws "shared resource set not created." when there is none.
  static SharedResourceSet& require();
  // The process-wide instance with a holder count (start-up is the first holder); release
  // destroys it at zero.
  static SharedResourceSet& acquire();
  static void release();

  Shader::PixelShaderList& shaders() { return *shaders_; }
  Shader::SamplerStateList& samplers() { return samplers_; }
  Shader::BlendStateList& blends() { return blends_; }
  Shader::RasterizerStateList& rasterizers() { return rasterizers_; }
  // The noise textures, made on first use.
  Media::ResourceBuffer& permutationTexture();
  Media::ResourceBuffer& smoothNoiseTexture();

private:
  Shader::SamplerStateList samplers_;
  Shader::BlendStateList blends_;
  Shader::RasterizerStateList rasterizers_;
  std::unique_ptr<Shader::PixelShaderList> shaders_;
  std::once_flag permutationOnce_, smoothOnce_;
  std::unique_ptr<Media::ResourceBuffer> permutation_, smooth_;
};

// Mix-in of classes that use the built-in shader list.
class ShaderResource {
public:
  ShaderResource() : shaderList(&SharedResourceSet::require().shaders()) {}
  Shader::PixelShaderList* shaderList;
};

// Mix-in of classes that use the sampler, blend and rasterizer lists.
class ShaderStateResource {
public:
  ShaderStateResource()
      : samplerList(&SharedResourceSet::require().samplers()), blendList(&SharedResourceSet::require().blends()),
        rasterizerList(&SharedResourceSet::require().rasterizers())
  {}
  Shader::SamplerStateList* samplerList;
  Shader::BlendStateList* blendList;
  Shader::RasterizerStateList* rasterizerList;
};

} // namespace Resource
