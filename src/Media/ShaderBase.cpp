/*
 * Builds the GL program of one shader stage, with the reflection read from its SPIR-V, and deletes
 * it when it is replaced or the object dies.
 */
#include "Media/ShaderBase.h"

#include <epoxy/gl.h>

#include "Media/GpuContext.h"
#include "Media/GpuError.h"
#include "System/Log.h"

namespace Media {

ShaderBase::~ShaderBase() { releaseProgram(); }

void ShaderBase::releaseProgram()
{
  // With no current context the GL call cannot be made, so the name is just forgotten.
  if (program_ && GpuContext::hasCurrent())
    glDeleteProgram(program_);
  program_ = 0;
}

void ShaderBase::createFrom(std::uint32_t glStage, const std::uint32_t* spirv, std::size_t words, const char* glsl,
                            const std::string* source, const char* call, const char* place)
{
  GpuContext::current();
  // The old program goes first: if a later step throws, program_ is 0.
  releaseProgram();
  ShaderReflection r = ShaderCompile::getShaderReflection(spirv, words, source);
  std::string text;
  if (glsl) {
    text = glsl;
  } else {
    text = ShaderCompile::translateToGlsl(spirv, words); // SPIR-V alone: the GLSL is made here
  }
  std::string log;
  const std::uint32_t p = ShaderCompile::createProgram(glStage, text, &log);
  if (!p) {
    System::Log::error(place, "%s", log.c_str());
    throwGpuError(call, place, glErrorHresult(GL_INVALID_OPERATION));
  }
  program_ = p;
  reflection_ = std::move(r);
}

} // namespace Media
