#pragma once
// Base of the shader wrappers: the service and the GL program it owns.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "Media/Gpu/Direct3DInstance.h"
#include "Media/Gpu/ShaderCompile.h"

namespace Shader {
struct BuiltinShader;
}

namespace Media {

struct ConstantBufferCommon;

class ShaderBase : public Direct3DInstance {
public:
  ShaderBase() = default;
  virtual ~ShaderBase();
  ShaderBase(const ShaderBase&) = delete;
  ShaderBase& operator=(const ShaderBase&) = delete;

  // The GL program; a built-in shader's is made here on its first use.
  std::uint32_t program() const { return ensureProgram(); }
  // A built-in shader is reflected on its first use too (a run reflects only what it draws).
  const ShaderReflection& reflection() const
  {
    if (!reflected_.load(std::memory_order_acquire))
      reflect();
    return reflection_;
  }
  // Sets the constant block of register b# from whole float4s, zeros after the given values. A
  // block the program holds flattened is set on the program; any other is a uniform buffer made
  // in `holder` (at least the block's size) and bound at b#.
  void setConstants(std::uint32_t reg, const float* values, std::size_t floats, ConstantBufferCommon& holder) const;

protected:
  // Creates the program of the stage from GLSL (translated from the SPIR-V when none is given).
  void createFrom(std::uint32_t glStage, const std::uint32_t* spirv, std::size_t words, const char* glsl,
                  const std::string* source, const char* call, const char* place);
  // Leaves a built-in shader's reflection and program to their first use (start-up reflects and
  // compiles nothing); the code is static data of the binary.
  void deferFrom(std::uint32_t glStage, const std::uint32_t* spirv, std::size_t words, const char* glsl,
                 const char* call, const char* place);
  std::uint32_t ensureProgram() const;
  void releaseProgram();
  // Called once a deferred shader's reflection is made, before reflection() hands it out.
  virtual void reflected() const {}
  mutable std::uint32_t program_ = 0;
  mutable ShaderReflection reflection_;
  // Register and uniform location of each constant block compiled as a flattened array.
  mutable std::vector<std::pair<std::uint32_t, std::int32_t>> flattened_;

private:
  struct Deferred {
    std::uint32_t glStage;
    const std::uint32_t* spirv;
    std::size_t words;
    const char* glsl;
    const char* call;
    const char* place;
  };
  void makeProgram(std::uint32_t glStage, const std::string& glsl, const char* call, const char* place) const;
  void reflect() const;
  // Set once the program exists or nothing waits to be compiled; render threads of several
  // contexts may bind a shader first at the same time.
  mutable std::atomic<bool> made_{true};
  mutable std::mutex making_;
  // Set once reflection_ holds the shader's reflection (under reflecting_ for a deferred one).
  mutable std::atomic<bool> reflected_{true};
  mutable std::mutex reflecting_;
  mutable std::optional<Deferred> deferred_;
};

} // namespace Media
