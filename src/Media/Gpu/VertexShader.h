#pragma once
// A vertex shader with the input layout derived from its own input signature.
#include <cstdint>
#include <vector>

#include "Media/Gpu/GpuContext.h"
#include "Media/Gpu/ShaderBase.h"

namespace Media {

class VertexShader : public ShaderBase {
public:
  void loadFromMemory(const std::uint32_t* spirv, std::size_t words, const char* glsl = nullptr);
  void loadBuiltin(const Shader::BuiltinShader& shader);
  void loadFromSource(const std::string& name, const std::string& source, const std::string& entryPoint);
  // Derives the layout from the reflected inputs; throws when an input has no vertex format.
  void createInputLayout();
  // Binds shader and layout through the bound-state cache (slot 1).
  void bind() const;

  const std::vector<InputElement>& inputLayout() const { return layout_; }

private:
  std::vector<InputElement> layout_;
  const std::string* source_ = nullptr;
};

} // namespace Media
