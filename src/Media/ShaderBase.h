#pragma once
// Base of the shader wrappers: the service and the GL program it owns.
#include <cstdint>

#include "Media/Direct3DInstance.h"
#include "Media/ShaderCompile.h"

namespace Shader {
struct BuiltinShader;
}

namespace Media {

class ShaderBase : public Direct3DInstance {
public:
  ShaderBase() = default;
  virtual ~ShaderBase();
  ShaderBase(const ShaderBase&) = delete;
  ShaderBase& operator=(const ShaderBase&) = delete;

  std::uint32_t program() const { return program_; }
  const ShaderReflection& reflection() const { return reflection_; }

protected:
  // Creates the program of the stage from GLSL (translated from the SPIR-V when none is given).
  void createFrom(std::uint32_t glStage, const std::uint32_t* spirv, std::size_t words, const char* glsl,
                  const std::string* source, const char* call, const char* place);
  void releaseProgram();
  std::uint32_t program_ = 0;
  ShaderReflection reflection_;
};

} // namespace Media
