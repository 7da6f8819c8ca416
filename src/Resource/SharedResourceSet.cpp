#include "Resource/SharedResourceSet.h"

#include "Media/GpuError.h"

namespace Resource {

namespace {
SharedResourceSet* instance = nullptr;
}

SharedResourceSet::SharedResourceSet()
{
  instance = this;
  try {
    shaders_ = std::make_unique<Shader::PixelShaderList>();
  } catch (...) {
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

SharedResourceSet& SharedResourceSet::Get()
{
  if (!instance)
    Media::throwGpuMessage("Resource::SharedResourceSet::Get", "shared resource set not created.");
  return *instance;
}

bool SharedResourceSet::exists() { return instance != nullptr; }

} // namespace Resource
