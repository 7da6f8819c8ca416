/*
 * Declares three lists of the same shape, for blend, rasterizer and sampler states, each with a
 * number of entries fixed at compile time and handing out const pointers by index.
 */
#pragma once
// The 22 fixed blend states; users refer to them by their position.
#include <array>

#include "Media/Gpu/StateResource.h"
#include "Shader/PipelineStates.h"

namespace Shader {

class BlendStateList {
public:
  // The array length and size() both come from count, so they can't disagree.
  static constexpr std::size_t count = 22;
  BlendStateList();
  const BlendState* get(std::size_t i);
  std::size_t size() const { return count; }

private:
  std::array<Media::StateResource<BlendState>, count> entries_;
};

class RasterizerStateList {
public:
  static constexpr std::size_t count = 3;
  RasterizerStateList();
  const RasterizerState* get(std::size_t i);
  std::size_t size() const { return count; }

private:
  std::array<Media::StateResource<RasterizerState>, count> entries_;
};

class SamplerStateList {
public:
  static constexpr std::size_t count = 8;
  SamplerStateList();
  const SamplerState* get(std::size_t i);
  std::size_t size() const { return count; }

private:
  std::array<Media::StateResource<SamplerState>, count> entries_;
};

} // namespace Shader
