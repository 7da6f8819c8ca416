#pragma once
// The built-in shaders compiled at build time (see cmake/Shaders.cmake).
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Shader {

struct BuiltinShader {
  const char* name;           // the role name, as the file name without its suffixes
  const char* kind;           // "ps", "vs" or "cs"
  const char* glsl;           // GLSL 4.50 for separable programs
  const std::uint32_t* spirv; // for reflection
  std::size_t spirvWords;
};

const BuiltinShader* builtinShaders(std::size_t& count);

// The shader of that name; throws when the program was built without it.
const BuiltinShader& findBuiltinShader(std::string_view name);

} // namespace Shader
