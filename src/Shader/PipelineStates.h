#pragma once
// The pipeline states of the fixed lists. Blend and rasterizer states are GL state settings; a
// sampler state owns a GL sampler object (shared by every context).
#include <cstdint>

namespace Shader {

struct BlendState {
  bool enable = false;
  std::uint32_t srcColor = 0, dstColor = 0, opColor = 0;
  std::uint32_t srcAlpha = 0, dstAlpha = 0, opAlpha = 0;
  // Binds through the bound-state cache (slot 4); a given blend factor always rebinds.
  void bind(const float* blendFactor = nullptr) const;
};

struct RasterizerState {
  bool wireframe = false;
  bool cullBack = false;
  void bind() const;
};

struct SamplerState {
  std::uint32_t sampler = 0; // GL sampler object
  ~SamplerState();
  // Binds as sampler register s0 through the cache (slot 6).
  void bind() const;
  // Binds to any sampler register without the cache.
  void bindRegister(std::uint32_t reg) const;
};

// Applies the sampler registers of the context to the texture units the current pixel shader
// samples through them.
void applySamplerRegisters();

} // namespace Shader
