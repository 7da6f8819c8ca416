/*
 * Puts blend, rasterizer and sampler states into GL, skipping the work when the slot in the
 * current GpuContext already holds the same object. The slots compare addresses, so bind() does
 * not notice a state edited while it is bound. Samplers take a second step: bindRegister() records
 * the sampler, and applySamplerRegisters() carries the registers to the texture units named by the
 * bound pixel shader.
 */
#include "Shader/PipelineStates.h"

#include <epoxy/gl.h>

#include "Media/Gpu/GpuContext.h"
#include "Media/Gpu/PixelShader.h"

namespace Shader {

void BlendState::bind(const float* blendFactor) const
{
  Media::GpuContext& c = Media::GpuContext::current();
  // The slot does not record the blend factor, so a call that brings one goes through even for the
  // bound state.
  if (c.stateSlots[Media::GpuContext::BlendSlot] == this && !blendFactor)
    return;
  c.stateSlots[Media::GpuContext::BlendSlot] = this;
  if (enable) {
    glEnablei(GL_BLEND, 0);
    glBlendFuncSeparatei(0, srcColor, dstColor, srcAlpha, dstAlpha);
    glBlendEquationSeparatei(0, opColor, opAlpha);
  } else {
    glDisablei(GL_BLEND, 0);
  }
  if (blendFactor)
    glBlendColor(blendFactor[0], blendFactor[1], blendFactor[2], blendFactor[3]);
  glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void RasterizerState::bind() const
{
  Media::GpuContext& c = Media::GpuContext::current();
  if (c.stateSlots[Media::GpuContext::RasterizerSlot] == this)
    return;
  c.stateSlots[Media::GpuContext::RasterizerSlot] = this;
  glPolygonMode(GL_FRONT_AND_BACK, wireframe ? GL_LINE : GL_FILL);
  // Front faces are clockwise on screen (y downwards, as upper-left clip control keeps it).
  glFrontFace(GL_CW);
  if (cullBack) {
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
  } else {
    glDisable(GL_CULL_FACE);
  }
  glDisable(GL_DEPTH_CLAMP); // depth clipping on
  glDisable(GL_POLYGON_OFFSET_FILL);
}

SamplerState::~SamplerState()
{
  if (sampler && Media::GpuContext::hasCurrent())
    glDeleteSamplers(1, &sampler);
}

void SamplerState::bind() const
{
  Media::GpuContext& c = Media::GpuContext::current();
  if (c.stateSlots[Media::GpuContext::SamplerSlot] == this)
    return;
  c.stateSlots[Media::GpuContext::SamplerSlot] = this;
  bindRegister(0);
}

void SamplerState::bindRegister(std::uint32_t reg) const
{
  Media::GpuContext& c = Media::GpuContext::current();
  if (reg >= c.samplerRegisters.size())
    return;
  // Recorded first, because applySamplerRegisters() reads the registers back from the context.
  c.samplerRegisters[reg] = sampler;
  applySamplerRegisters();
}

void applySamplerRegisters()
{
  Media::GpuContext& c = Media::GpuContext::current();
  auto* shader = static_cast<const Media::PixelShader*>(c.stateSlots[Media::GpuContext::PixelShaderSlot]);
  // Without a pixel shader nothing maps registers to units; the recorded registers stay for a
  // later call.
  if (!shader)
    return;
  for (const auto& t : shader->reflection().textures)
    if (t.samplerRegister >= 0 && std::size_t(t.samplerRegister) < c.samplerRegisters.size())
      glBindSampler(t.unit, c.samplerRegisters[std::size_t(t.samplerRegister)]);
}

} // namespace Shader
