#pragma once
// Compilation of HLSL shaders at run time (libshaderc -> SPIR-V -> SPIRV-Cross -> GLSL 4.50) and the
// reflection of compiled shaders (inputs with their semantics, textures with the sampler registers
// they are sampled through, constant blocks, image units).
#include <cstdint>
#include <string>
#include <vector>

namespace Media {

struct ShaderReflection {
  enum class Stage { Vertex, Pixel, Compute, Other };
  enum class BaseType { Uint, Int, Float, Other };
  struct Input {
    std::string semantic; // as the source writes it when known (upper case otherwise)
    std::uint32_t semanticIndex = 0;
    std::uint32_t location = 0;
    std::uint32_t components = 0;
    BaseType type = BaseType::Other;
    bool systemValue = false;
  };
  struct Texture {
    std::uint32_t unit = 0;            // t# register = texture unit
    std::int32_t samplerRegister = -1; // s# it is sampled with, -1 for loads only
    std::string name;
  };
  struct ConstantBuffer {
    std::string name;
    std::uint32_t binding = 0; // b# register = uniform buffer binding
    std::uint32_t size = 0;
    std::vector<std::pair<std::string, std::uint32_t>> members; // name, offset
  };
  Stage stage = Stage::Other;
  std::vector<Input> inputs; // signature order
  std::vector<Texture> textures;
  std::vector<ConstantBuffer> constantBuffers;
  std::vector<std::uint32_t> imageUnits; // u# registers
  std::uint32_t outputCount = 0;
  // A pixel shader that writes all of a float4 SV_Target0 at every pixel it runs on: no discard
  // or clip, no other output (depth, coverage, further targets). A full-screen pass of it with a
  // plain overwrite leaves nothing of the target's old contents.
  bool writesEveryPixel = false;
};

// The product of a compilation: SPIR-V and the GLSL made from it.
struct CompiledShader {
  std::vector<std::uint32_t> spirv;
  std::string glsl;
};

// Points a shader's source slot at the text it is loading from, cleared however the load ends, so
// that reflection can keep the spelling of the source.
class ScopedShaderSource {
public:
  ScopedShaderSource(const std::string*& slot, const std::string& source) : slot_(slot) { slot_ = &source; }
  ~ScopedShaderSource() { slot_ = nullptr; }
  ScopedShaderSource(const ScopedShaderSource&) = delete;
  ScopedShaderSource& operator=(const ScopedShaderSource&) = delete;

private:
  const std::string*& slot_;
};

class ShaderCompile {
public:
  // HLSL text to SPIR-V and GLSL. target is "ps_5_0", "vs_5_0" or "cs_5_0". Includes resolve
  // relative to the source name. Resources without register() take the next free register of
  // their class. Throws "D3DCompile() failed" with the compiler's messages.
  static CompiledShader compileFromMemory(const std::string& sourceName, const std::string& source,
                                          const std::string& entryPoint, const std::string& target);
  // Reflection of SPIR-V; with the source text the semantics keep the spelling of the source.
  static ShaderReflection getShaderReflection(const std::uint32_t* words, std::size_t count,
                                              const std::string* source = nullptr);
  // The uniform array a constant block of register b# becomes when its packing has no GLSL block
  // layout (its values are then set on the program, not through a uniform buffer).
  static std::string flattenedBlockName(std::uint32_t binding);
  // GLSL 4.50 for separable programs from SPIR-V.
  static std::string translateToGlsl(const std::uint32_t* words, std::size_t count);
  // The GLSL the driver is given: one render target means a second output is the dual-source
  // blend input (index 1 of location 0).
  static std::string adaptGlsl(const std::string& glsl, std::uint32_t glStage);
  // The fragment shader with its image accesses in primitive order (rasterizer-ordered views):
  // the whole of main inside the fragment shader interlock. Empty when the text has no main.
  static std::string addInterlock(const std::string& glsl);
  // Creates the separable GL program of one stage (GL_VERTEX_SHADER, ...); 0 with the log on failure.
  static std::uint32_t createProgram(std::uint32_t glStage, const std::string& glsl, std::string* log);
};

} // namespace Media
