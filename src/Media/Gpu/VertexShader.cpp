/*
 * Loads a vertex shader from SPIR-V words, a built-in record or source text, works out how its
 * inputs lie in a vertex, and binds both through the thread's context. Each load ends by
 * rebuilding the layout from the reflected inputs. Binding puts the program in the context's
 * pipeline and applies the layout, and is skipped when this shader is already in the slot.
 */
#include "Media/Gpu/VertexShader.h"

#include <epoxy/gl.h>

#include "Media/Gpu/GpuError.h"
#include "Shader/BuiltinShaders.h"

namespace Media {

void VertexShader::loadFromMemory(const std::uint32_t* spirv, std::size_t words, const char* glsl)
{
  GpuContext::current(); // without a context the shader is left as it was
  // Cleared first, so that a failed load does not leave the layout of the previous shader.
  layout_.clear();
  createFrom(GL_VERTEX_SHADER, spirv, words, glsl, source_, "Direct3D.device->CreateVertexShader",
             "Media::VertexShader::loadFromMemory");
  createInputLayout();
}

void VertexShader::loadBuiltin(const Shader::BuiltinShader& shader)
{
  GpuContext::current();
  layout_.clear();
  deferFrom(GL_VERTEX_SHADER, shader.spirv, shader.spirvWords, shader.glsl, "Direct3D.device->CreateVertexShader",
            "Media::VertexShader::loadFromMemory");
  createInputLayout();
}

void VertexShader::loadFromSource(const std::string& name, const std::string& source, const std::string& entryPoint)
{
  CompiledShader c = ShaderCompile::compileFromMemory(name, source, entryPoint, "vs_5_0");
  ScopedShaderSource scope(source_, source);
  loadFromMemory(c.spirv.data(), c.spirv.size(), c.glsl.c_str());
}

void VertexShader::createInputLayout()
{
  std::vector<InputElement> layout;
  // Inputs are packed in reflected order at 4 bytes a component. A four-component POSITION
  // followed by a four-component COLOR gives offsets 0 and 12 and 28 bytes in all, the size of
  // XYZ_COL.
  std::uint32_t offset = 0;
  for (const ShaderReflection::Input& in : reflection().inputs) {
    if (in.systemValue)
      continue;
    InputElement e;
    e.semantic = in.semantic;
    e.semanticIndex = in.semanticIndex;
    e.location = in.location;
    // Component mask of n components: 1, 3, 7, 15; four-component positions and normals take three.
    std::uint32_t comps = in.components;
    if (comps == 4 && (in.semantic.rfind("POSITION", 0) == 0 || in.semantic.rfind("NORMAL", 0) == 0))
      comps = 3;
    if (comps < 1 || comps > 4 || in.type == ShaderReflection::BaseType::Other) {
      layout_.clear();
      throwGpuError("Direct3D.device->CreateInputLayout", "Media::VertexShader::createInputLayout", 0x80070057u);
    }
    e.components = comps;
    e.glType = in.type == ShaderReflection::BaseType::Float ? GL_FLOAT
               : in.type == ShaderReflection::BaseType::Int ? GL_INT
                                                            : GL_UNSIGNED_INT;
    e.offset = offset;
    offset += 4 * comps;
    layout.push_back(e);
  }
  layout_ = std::move(layout);
}

void VertexShader::bind() const
{
  GpuContext& c = GpuContext::current();
  if (c.stateSlots[GpuContext::VertexShaderSlot] == this)
    return;
  // Fetched before the slot is set: if this throws, the slot does not name a shader that was not
  // bound.
  const std::uint32_t program = ensureProgram();
  c.stateSlots[GpuContext::VertexShaderSlot] = this;
  glUseProgramStages(c.pipeline, GL_VERTEX_SHADER_BIT, program);
  c.applyInputLayout(this, layout_.data(), layout_.size());
}

} // namespace Media
