#pragma once
// Pixel shader wrapper with its draw function and the full-screen passes built on it.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "Media/Gpu/ShaderBase.h"

namespace Shader {
struct BlendState;
struct SamplerState;
} // namespace Shader

namespace Media {

class ResourceBuffer;
class RenderBuffer;
class VertexShader;
struct ConstantBufferCommon;
struct VertexBufferCommon;

class PixelShader : public ShaderBase {
public:
  using DrawFunction = std::function<void(PixelShader&, const Shader::BlendState*, const float*)>;

  PixelShader();
  // Leaves the bound-state cache of this thread's context: a shader made later at the same address
  // must not pass for this one, nor may the cache reach a destroyed shader.
  ~PixelShader();
  void loadFromMemory(const std::uint32_t* spirv, std::size_t words, const char* glsl = nullptr);
  void loadBuiltin(const Shader::BuiltinShader& shader);
  void loadFromSource(const std::string& name, const std::string& source, const std::string& entryPoint);
  // Position only -> position quad; position + TEXCOORD -> textured quad; else nothing is drawn.
  void selectDrawFunction();
  enum class DrawKind { None, Position, Textured };
  DrawKind drawKind() const
  {
    reflection(); // a built-in shader's kind is told by its reflection
    return kind_;
  }

  // Binds this shader through the bound-state cache (slot 2).
  void bind() const;
  void draw(const Shader::BlendState* blend = nullptr, const float* blendFactor = nullptr)
  {
    reflection();
    drawFunction(*this, blend, blendFactor);
  }

  void drawConstant(ResourceBuffer& destination, ConstantBufferCommon* constants, const Shader::BlendState* blend);
  // Only the pixels of `box` ({x0, y0, x1, y1}) are drawn; the others keep what they hold.
  void drawConstant(ResourceBuffer& destination, ConstantBufferCommon* constants, const Shader::BlendState* blend,
                    const std::array<std::int32_t, 4>& box);
  void drawSourceConstant(ResourceBuffer& destination, ResourceBuffer& source, ConstantBufferCommon* constants,
                          const Shader::BlendState* blend);
  // Only the pixels of `box` ({x0, y0, x1, y1}) are drawn; the others keep what they hold.
  void drawSourceConstant(ResourceBuffer& destination, ResourceBuffer& source, ConstantBufferCommon* constants,
                          const Shader::BlendState* blend, const std::array<std::int32_t, 4>& box);
  void drawSourceConstantToRenderBuffer(RenderBuffer& destination, ResourceBuffer& source,
                                        ConstantBufferCommon* constants, const Shader::BlendState* blend);
  // Only the pixels of `box` ({x0, y0, x1, y1}) are drawn (and announced as the write).
  void drawSourceConstantToRenderBuffer(RenderBuffer& destination, ResourceBuffer& source,
                                        ConstantBufferCommon* constants, const Shader::BlendState* blend,
                                        const std::array<std::int32_t, 4>& box);
  // The full-screen quad through `vertex` instead of the full-screen vertex shader, without
  // blending: for a vertex shader that hands the constants to the pass as flat inputs, which the
  // rasterizer reads once per block of pixels (a constant-buffer value it reads for every pixel).
  void drawConstantThrough(ResourceBuffer& destination, ConstantBufferCommon* constants, const VertexShader& vertex);
  void drawSourceConstantThrough(ResourceBuffer& destination, ResourceBuffer& source, ConstantBufferCommon* constants,
                                 const VertexShader& vertex);
  // The pass over the given clip-space triangles (a position list) only, on a target first made
  // transparent black: for passes that leave most pixels at zero and know where the rest lie.
  // With `clearBox` ({x0, y0, x1, y1}) only those pixels are made transparent first (the others
  // hold it already). `vertex` replaces the full-screen vertex shader (one with flat outputs).
  void drawSourceConstantOver(ResourceBuffer& destination, ResourceBuffer& source, ConstantBufferCommon* constants,
                              const VertexBufferCommon& triangles, const std::int32_t* clearBox = nullptr,
                              const VertexShader* vertex = nullptr);
  // The same pass over the triangles on the target as it is (the pixels outside them are kept).
  void drawSourceConstantInto(ResourceBuffer& destination, ResourceBuffer& source, ConstantBufferCommon* constants,
                              const VertexBufferCommon& triangles);
  void drawSourceBlendToRenderBuffer(RenderBuffer& destination, ResourceBuffer& source, const Shader::BlendState* blend,
                                     const float* blendFactor);
  void drawSource(ResourceBuffer& destination, ResourceBuffer& source, const Shader::BlendState* blend);
  void drawSourceToRenderBuffer(RenderBuffer& destination, ResourceBuffer& source);
  void drawTwoSources(ResourceBuffer& destination, ResourceBuffer& source0, ResourceBuffer& source1,
                      const Shader::BlendState* blend);
  void drawTwoSourcesToRenderBuffer(RenderBuffer& destination, ResourceBuffer& source0, ResourceBuffer& source1,
                                    const Shader::BlendState* blend);
  void drawViewToRenderBuffer(RenderBuffer& destination, std::uint32_t view, const Shader::BlendState* blend);
  // Sources written through image units before are made visible to the pass first. With a box
  // ({x0, y0, x1, y1}) only those pixels are drawn.
  void drawThreeSourcesToRenderBuffer(RenderBuffer& destination, ResourceBuffer& source0, ResourceBuffer& source1,
                                      ResourceBuffer& source2, const Shader::BlendState* blend,
                                      const std::int32_t* box = nullptr);
  // The same over the rectangles ({x0, y0, x1, y1}, none overlapping another) in one draw of
  // their triangles.
  void drawThreeSourcesToRenderBuffer(RenderBuffer& destination, ResourceBuffer& source0, ResourceBuffer& source1,
                                      ResourceBuffer& source2, const Shader::BlendState* blend,
                                      const std::vector<std::array<std::int32_t, 4>>& rects);
  void drawRenderBufferSource(ResourceBuffer& destination, RenderBuffer& source);

  // Chosen with the reflection (for a built-in shader on its first use).
  mutable DrawFunction drawFunction;

private:
  void reflected() const override;
  void chooseDrawFunction() const;
  mutable DrawKind kind_ = DrawKind::None;
  bool builtin_ = false; // loaded from the built-in list
  const std::string* source_ = nullptr;
};

class ComputeShader : public ShaderBase {
public:
  void loadFromMemory(const std::uint32_t* spirv, std::size_t words, const char* glsl = nullptr);
  void loadBuiltin(const Shader::BuiltinShader& shader);
  // Four-channel image units of the source take the configured composition format.
  void loadFromSource(const std::string& name, const std::string& source, const std::string& entryPoint);
  // The sampler state on the texture units this shader samples through register s#.
  void bindSampler(std::uint32_t reg, const Shader::SamplerState& sampler) const;
  void dispatch(std::uint32_t x, std::uint32_t y, std::uint32_t z);
};

} // namespace Media
