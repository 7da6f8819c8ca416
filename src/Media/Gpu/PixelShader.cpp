/*
 * Runs fragment shaders as passes over a quad or a triangle list, and compute shaders as
 * dispatches. A typical pass sets the target, binds the source textures from unit 0 upwards and
 * the constants at slot 0, draws, then unbinds sources and target again. The simple passes go
 * through drawFunction, which is chosen from the shader's reflected inputs; those with their own
 * vertex shader or triangles issue the draw themselves. Bound shaders are remembered in the
 * stateSlots of the current GpuContext, so a context must be current for drawing, and a shader is
 * attached again only when its slot holds another one.
 */
#include "Media/Gpu/PixelShader.h"

#include <algorithm>
#include <epoxy/gl.h>

#include <initializer_list>

#include "Media/Gpu/ConstantBufferCommon.h"
#include "Media/Gpu/Direct3DService.h"
#include "Media/Gpu/GpuContext.h"
#include "Media/Gpu/RenderBuffer.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Media/Gpu/VertexBufferCommon.h"
#include "Media/Gpu/VertexShader.h"
#include "Media/Image/PixelFormat.h"
#include "Resource/SharedResourceSet.h"
#include "Shader/BuiltinShaders.h"
#include "Shader/PipelineStates.h"
#include "Shader/PixelShaderList.h"

namespace Media {

namespace {
// The initial draw function, so that calling it before a choice is made does nothing instead of
// throwing on an empty std::function.
void drawNothing(PixelShader&, const Shader::BlendState*, const float*) {}

void drawQuad(PixelShader& shader, const Shader::BlendState* blend, const float* blendFactor, bool textured)
{
  // The textured flag picks the vertex shader and the vertex buffer together, since the layout of
  // one has to fit the other. A null blend selects entry 4 of the shared blend states.
  Resource::SharedResourceSet& set = Resource::SharedResourceSet::require();
  set.rasterizers().get(0)->bind();
  (blend ? blend : set.blends().get(4))->bind(blendFactor);
  Shader::PixelShaderList& list = set.shaders();
  (textured ? list.fullScreenTexturedVertex : list.fullScreenVertex).bind();
  shader.bind();
  shader.Direct3D.drawVertexBuffer(textured ? list.fullScreenTexturedQuad : list.fullScreenQuad);
}

// Draws into the target already set with `views` on texture units 0.., then unbinds sources and target.
void drawBound(PixelShader& shader, std::initializer_list<std::uint32_t> views, ConstantBufferCommon* constants,
               const Shader::BlendState* blend, const float* blendFactor = nullptr)
{
  // Counts the views bound, so the loop after the draw clears exactly those units.
  std::uint32_t unit = 0;
  for (std::uint32_t view : views)
    glBindTextureUnit(unit++, view);
  // Without constants, slot 0 is left as the previous pass had it.
  if (constants)
    constants->bind(0);
  shader.draw(blend, blendFactor);
  // A texture left on a unit could become the target of a later pass while still being readable as
  // a source.
  for (std::uint32_t u = 0; u < unit; ++u)
    glBindTextureUnit(u, 0);
  shader.Direct3D.unbindRenderTargets();
}
} // namespace

PixelShader::PixelShader() : drawFunction(drawNothing) {}

PixelShader::~PixelShader()
{
  // The cache belongs to a context, so without a current one there is no slot to clear.
  if (!GpuContext::hasCurrent())
    return;
  // Taken by reference, so that the assignment below changes the cache itself. A slot that names
  // another shader is left alone.
  const void*& slot = GpuContext::current().stateSlots[GpuContext::PixelShaderSlot];
  if (slot == this)
    slot = nullptr;
}

void PixelShader::loadFromMemory(const std::uint32_t* spirv, std::size_t words, const char* glsl)
{
  // Set before the draw function is chosen: a shader without inputs gets the position quad only
  // when it is built in.
  builtin_ = false;
  createFrom(GL_FRAGMENT_SHADER, spirv, words, glsl, source_, "Direct3D.device->CreatePixelShader",
             "Media::PixelShader::loadFromMemory");
  selectDrawFunction();
}

void PixelShader::loadBuiltin(const Shader::BuiltinShader& shader)
{
  // No draw function is chosen here, because the inputs are not known until the deferred shader is
  // reflected. The choice then comes through reflected(), which draw() and drawKind() prompt by
  // calling reflection() first.
  builtin_ = true;
  deferFrom(GL_FRAGMENT_SHADER, shader.spirv, shader.spirvWords, shader.glsl, "Direct3D.device->CreatePixelShader",
            "Media::PixelShader::loadFromMemory");
}

void PixelShader::reflected() const { chooseDrawFunction(); }

void PixelShader::loadFromSource(const std::string& name, const std::string& source, const std::string& entryPoint)
{
  CompiledShader c = ShaderCompile::compileFromMemory(name, source, entryPoint, "ps_5_0");
  // loadFromMemory passes source_ on to createFrom, so the scope has to be open before that call.
  ScopedShaderSource scope(source_, source);
  loadFromMemory(c.spirv.data(), c.spirv.size(), c.glsl.c_str());
}

void PixelShader::selectDrawFunction() { chooseDrawFunction(); }

// Const because it also runs from reflected(); what it writes is mutable for that reason.
void PixelShader::chooseDrawFunction() const
{
  // reflection_ directly: a deferred shader comes here while it is being reflected.
  const auto& in = reflection_.inputs;
  // rfind at position 0 is a prefix test, so a semantic with an index such as SV_Position0 matches
  // too. The case of the letters matters.
  auto isPosition = [](const ShaderReflection::Input& i) {
    return i.semantic.rfind("SV_Position", 0) == 0 && i.type == ShaderReflection::BaseType::Float;
  };
  if (in.size() == 1 && isPosition(in[0])) {
    kind_ = DrawKind::Position;
    // The lambda fixes the textured flag, so callers of drawFunction need not know which quad the
    // shader takes.
    drawFunction = [](PixelShader& s, const Shader::BlendState* b, const float* f) { drawQuad(s, b, f, false); };
  } else if (in.size() == 2 && isPosition(in[0]) && in[1].semantic.rfind("TEXCOORD", 0) == 0 &&
             in[1].type == ShaderReflection::BaseType::Float) {
    kind_ = DrawKind::Textured;
    drawFunction = [](PixelShader& s, const Shader::BlendState* b, const float* f) { drawQuad(s, b, f, true); };
  } else if (builtin_ && in.empty()) {
    // A built-in shader that reads no input (one that takes its pixel from the target) draws the
    // position quad.
    kind_ = DrawKind::Position;
    drawFunction = [](PixelShader& s, const Shader::BlendState* b, const float* f) { drawQuad(s, b, f, false); };
  }
}

void PixelShader::bind() const
{
  GpuContext& c = GpuContext::current();
  // This early return also skips the sampler registers, which are applied only when the shader
  // changes.
  if (c.stateSlots[GpuContext::PixelShaderSlot] == this)
    return;
  // Obtained before the slot is written: if this throws, the cache still names the shader that is
  // really attached.
  const std::uint32_t program = ensureProgram();
  c.stateSlots[GpuContext::PixelShaderSlot] = this;
  // Attaches the program to the context's graphics pipeline without binding that pipeline;
  // dispatch() binds it again after its own work for this reason.
  glUseProgramStages(c.pipeline, GL_FRAGMENT_SHADER_BIT, program);
  Shader::applySamplerRegisters();
}

void PixelShader::drawConstant(ResourceBuffer& destination, ConstantBufferCommon* constants,
                               const Shader::BlendState* blend)
{
  // The target has to be set before drawBound, which draws into whatever is set and unbinds it at
  // the end.
  Direct3D.setResourceBufferTarget(destination);
  drawBound(*this, {}, constants, blend);
}

void PixelShader::drawConstant(ResourceBuffer& destination, ConstantBufferCommon* constants,
                               const Shader::BlendState* blend, const std::array<std::int32_t, 4>& box)
{
  Direct3D.setResourceBufferTarget(destination);
  Direct3D.setScissor(box.data());
  drawBound(*this, {}, constants, blend);
  // The null box lifts the limit again, so that the next pass is not cut to this one's pixels.
  Direct3D.setScissor(nullptr);
}

void PixelShader::drawSourceConstant(ResourceBuffer& destination, ResourceBuffer& source,
                                     ConstantBufferCommon* constants, const Shader::BlendState* blend)
{
  Direct3D.setResourceBufferTarget(destination);
  // The single source lands on texture unit 0, the first unit drawBound fills.
  drawBound(*this, {source.getShaderResourceView()}, constants, blend);
}

void PixelShader::drawSourceConstant(ResourceBuffer& destination, ResourceBuffer& source,
                                     ConstantBufferCommon* constants, const Shader::BlendState* blend,
                                     const std::array<std::int32_t, 4>& box)
{
  Direct3D.setResourceBufferTarget(destination);
  Direct3D.setScissor(box.data());
  drawBound(*this, {source.getShaderResourceView()}, constants, blend);
  // Lifted only after drawBound, since the draw happens inside it.
  Direct3D.setScissor(nullptr);
}

void PixelShader::drawSourceConstantToRenderBuffer(RenderBuffer& destination, ResourceBuffer& source,
                                                   ConstantBufferCommon* constants, const Shader::BlendState* blend)
{
  Direct3D.setRenderBufferTarget(destination);
  drawBound(*this, {source.getShaderResourceView()}, constants, blend);
}

void PixelShader::drawSourceConstantToRenderBuffer(RenderBuffer& destination, ResourceBuffer& source,
                                                   ConstantBufferCommon* constants, const Shader::BlendState* blend,
                                                   const std::array<std::int32_t, 4>& box)
{
  // The box concerns the next write, so it is announced before the target is set; the other passes
  // with a box on a RenderBuffer keep the same order.
  destination.boundNextWrite(box[0], box[1], box[2], box[3]);
  Direct3D.setRenderBufferTarget(destination);
  Direct3D.setScissor(box.data());
  drawBound(*this, {source.getShaderResourceView()}, constants, blend);
  Direct3D.setScissor(nullptr);
}

namespace {
// Draws the quad directly instead of calling draw(): a pixel shader fed with extra flat inputs
// fits neither input pattern of chooseDrawFunction, so drawFunction would not serve it. The
// outputs of `vertex` must match the inputs of the pixel shader.
void drawQuadThrough(PixelShader& shader, ResourceBuffer& destination, ResourceBuffer* source,
                     ConstantBufferCommon* constants, const VertexShader& vertex)
{
  Resource::SharedResourceSet& set = Resource::SharedResourceSet::require();
  shader.Direct3D.setResourceBufferTarget(destination);
  if (source)
    glBindTextureUnit(0, source->getShaderResourceView());
  if (constants)
    constants->bind(0);
  set.rasterizers().get(0)->bind();
  // The same entry that drawQuad takes when it is given no blend state.
  set.blends().get(4)->bind(nullptr);
  vertex.bind();
  shader.bind();
  shader.Direct3D.drawVertexBuffer(set.shaders().fullScreenQuad);
  if (source)
    glBindTextureUnit(0, 0);
  shader.Direct3D.unbindRenderTargets();
}
} // namespace

void PixelShader::drawConstantThrough(ResourceBuffer& destination, ConstantBufferCommon* constants,
                                      const VertexShader& vertex)
{
  drawQuadThrough(*this, destination, nullptr, constants, vertex);
}

void PixelShader::drawSourceConstantThrough(ResourceBuffer& destination, ResourceBuffer& source,
                                            ConstantBufferCommon* constants, const VertexShader& vertex)
{
  drawQuadThrough(*this, destination, &source, constants, vertex);
}

namespace {
// Shared body of the passes over a caller's triangles. clearBox matters only together with
// clearFirst, and a null `vertex` means the full-screen vertex shader.
void drawTriangles(PixelShader& shader, ResourceBuffer& destination, ResourceBuffer& source,
                   ConstantBufferCommon* constants, const VertexBufferCommon& triangles, bool clearFirst,
                   const std::int32_t* clearBox = nullptr, const VertexShader* vertex = nullptr)
{
  Resource::SharedResourceSet& set = Resource::SharedResourceSet::require();
  shader.Direct3D.setResourceBufferTarget(destination);
  if (clearFirst) {
    // As a framebuffer clear, which the rasterizer does lazily per tile (of the box's tiles only).
    const float transparent[4] = {0, 0, 0, 0};
    if (clearBox) {
      // The scissor test also limits framebuffer clears. The box holds two corners while glScissor
      // wants a size, so {10, 20, 50, 40} becomes origin (10, 20) with size 40 x 20. Sizes are
      // held at 0 or more because GL rejects negative ones.
      glEnable(GL_SCISSOR_TEST);
      glScissor(clearBox[0], clearBox[1], std::max(clearBox[2] - clearBox[0], 0),
                std::max(clearBox[3] - clearBox[1], 0));
    }
    // Clears through the context's framebuffer, so the destination must already have been set as
    // its target above.
    glClearNamedFramebufferfv(GpuContext::current().framebuffer, GL_COLOR, 0, transparent);
    // Switched off before the draw: the box limits the clear, not the triangles.
    if (clearBox)
      glDisable(GL_SCISSOR_TEST);
  }
  glBindTextureUnit(0, source.getShaderResourceView());
  if (constants)
    constants->bind(0);
  set.rasterizers().get(0)->bind();
  set.blends().get(4)->bind(nullptr);
  (vertex ? *vertex : set.shaders().fullScreenVertex).bind();
  shader.bind();
  // The vertex buffer brings its own topology and count, so only the area it covers is shaded.
  shader.Direct3D.drawVertexBuffer(triangles);
  glBindTextureUnit(0, 0);
  shader.Direct3D.unbindRenderTargets();
}
} // namespace

void PixelShader::drawSourceConstantOver(ResourceBuffer& destination, ResourceBuffer& source,
                                         ConstantBufferCommon* constants, const VertexBufferCommon& triangles,
                                         const std::int32_t* clearBox, const VertexShader* vertex)
{
  // Clears first, so after the pass the pixels outside the triangles are transparent, or keep what
  // they held where clearBox leaves them out.
  drawTriangles(*this, destination, source, constants, triangles, true, clearBox, vertex);
}

void PixelShader::drawSourceConstantInto(ResourceBuffer& destination, ResourceBuffer& source,
                                         ConstantBufferCommon* constants, const VertexBufferCommon& triangles)
{
  // No clear, so several such passes can add their triangles to one target in turn.
  drawTriangles(*this, destination, source, constants, triangles, false);
}

void PixelShader::drawSourceBlendToRenderBuffer(RenderBuffer& destination, ResourceBuffer& source,
                                                const Shader::BlendState* blend, const float* blendFactor)
{
  Direct3D.setRenderBufferTarget(destination);
  // Passes a blend factor on to the blend state; drawBound's other callers leave it null.
  drawBound(*this, {source.getShaderResourceView()}, nullptr, blend, blendFactor);
}

void PixelShader::drawSource(ResourceBuffer& destination, ResourceBuffer& source, const Shader::BlendState* blend)
{
  Direct3D.setResourceBufferTarget(destination);
  drawBound(*this, {source.getShaderResourceView()}, nullptr, blend);
}

void PixelShader::drawSourceToRenderBuffer(RenderBuffer& destination, ResourceBuffer& source)
{
  Direct3D.setRenderBufferTarget(destination);
  // Without constants or a blend state: drawQuad then takes its default entry.
  drawBound(*this, {source.getShaderResourceView()}, nullptr, nullptr);
}

void PixelShader::drawTwoSources(ResourceBuffer& destination, ResourceBuffer& source0, ResourceBuffer& source1,
                                 const Shader::BlendState* blend)
{
  Direct3D.setResourceBufferTarget(destination);
  // The order in the list decides the texture units: source0 is read at unit 0 and source1 at unit
  // 1.
  drawBound(*this, {source0.getShaderResourceView(), source1.getShaderResourceView()}, nullptr, blend);
}

void PixelShader::drawTwoSourcesToRenderBuffer(RenderBuffer& destination, ResourceBuffer& source0,
                                               ResourceBuffer& source1, const Shader::BlendState* blend)
{
  Direct3D.setRenderBufferTarget(destination);
  drawBound(*this, {source0.getShaderResourceView(), source1.getShaderResourceView()}, nullptr, blend);
}

void PixelShader::drawViewToRenderBuffer(RenderBuffer& destination, std::uint32_t view, const Shader::BlendState* blend)
{
  Direct3D.setRenderBufferTarget(destination);
  // Takes a texture name directly, for a view that the caller holds without a ResourceBuffer.
  drawBound(*this, {view}, nullptr, blend);
}

void PixelShader::drawThreeSourcesToRenderBuffer(RenderBuffer& destination, ResourceBuffer& source0,
                                                 ResourceBuffer& source1, ResourceBuffer& source2,
                                                 const Shader::BlendState* blend, const std::int32_t* box)
{
  // Shader writes through image units are not ordered against later texture reads by themselves,
  // so the barrier has to come before the draw that samples them.
  glMemoryBarrier(GL_TEXTURE_FETCH_BARRIER_BIT | GL_SHADER_IMAGE_ACCESS_BARRIER_BIT);
  if (box)
    destination.boundNextWrite(box[0], box[1], box[2], box[3]);
  Direct3D.setRenderBufferTarget(destination);
  if (box) {
    // Corners are turned into origin and size as in drawTriangles. A box whose second corner lies
    // before the first gets size 0, and nothing is drawn.
    glEnable(GL_SCISSOR_TEST);
    glScissor(box[0], box[1], std::max(box[2] - box[0], 0), std::max(box[3] - box[1], 0));
  }
  drawBound(*this, {source0.getShaderResourceView(), source1.getShaderResourceView(), source2.getShaderResourceView()},
            nullptr, blend);
  // The test is global GL state and would otherwise cut later passes as well.
  if (box)
    glDisable(GL_SCISSOR_TEST);
}

void PixelShader::drawThreeSourcesToRenderBuffer(RenderBuffer& destination, ResourceBuffer& source0,
                                                 ResourceBuffer& source1, ResourceBuffer& source2,
                                                 const Shader::BlendState* blend,
                                                 const std::vector<std::array<std::int32_t, 4>>& rects)
{
  // Returns before any state is touched; rects.front() below also needs at least one element.
  if (rects.empty())
    return;
  glMemoryBarrier(GL_TEXTURE_FETCH_BARRIER_BIT | GL_SHADER_IMAGE_ACCESS_BARRIER_BIT);
  // Two triangles a rectangle, in clip space (rows from the top); their edges lie on pixel edges,
  // so every pixel centre of a rectangle is drawn once.
  const float w = float(destination.width()), h = float(destination.height());
  std::vector<float> corners;
  // Six vertices of three floats for each rectangle.
  corners.reserve(rects.size() * 18);
  std::array<std::int32_t, 4> all = rects.front();
  for (const std::array<std::int32_t, 4>& r : rects) {
    // In a target 1920 wide, x from 480 to 960 gives l = -0.5 and right = 0. Rows count downwards
    // while clip y points up, so in a height of 1080 the rows 270 to 540 give t = 0.5 and b = 0.
    const float l = 2 * float(r[0]) / w - 1, right = 2 * float(r[2]) / w - 1;
    const float t = 1 - 2 * float(r[1]) / h, b = 1 - 2 * float(r[3]) / h;
    corners.insert(corners.end(), {l, t, 0, right, t, 0, l, b, 0, right, t, 0, right, b, 0, l, b, 0});
    // Grows to the box around all rectangles: {0, 0, 10, 10} and {20, 5, 30, 8} give {0, 0, 30,
    // 10}. It may include pixels that no rectangle draws.
    all = {std::min(all[0], r[0]), std::min(all[1], r[1]), std::max(all[2], r[2]), std::max(all[3], r[3])};
  }
  VertexBufferCommon triangles;
  // Three floats make a vertex, hence the division by 3 and the stride of 12 bytes.
  VertexBufferCommon::create(triangles, corners.data(), std::uint32_t(corners.size() / 3), 12);
  triangles.topology = VertexBufferCommon::TriangleList;
  // One write is announced for the whole draw, so the box has to cover every rectangle.
  destination.boundNextWrite(all[0], all[1], all[2], all[3]);
  Direct3D.setRenderBufferTarget(destination);
  std::uint32_t unit = 0;
  for (ResourceBuffer* source : {&source0, &source1, &source2})
    glBindTextureUnit(unit++, source->getShaderResourceView());
  // The states are bound here rather than through draw(), which would draw a full-screen quad
  // instead of these triangles. The vertex shader is the position-only one, so the pixel shader
  // can take no texture coordinate.
  Resource::SharedResourceSet& set = Resource::SharedResourceSet::require();
  set.rasterizers().get(0)->bind();
  (blend ? blend : set.blends().get(4))->bind(nullptr);
  set.shaders().fullScreenVertex.bind();
  bind();
  Direct3D.drawVertexBuffer(triangles);
  for (std::uint32_t u = 0; u < unit; ++u)
    glBindTextureUnit(u, 0);
  Direct3D.unbindRenderTargets();
}

void PixelShader::drawRenderBufferSource(ResourceBuffer& destination, RenderBuffer& source)
{
  Direct3D.setResourceBufferTarget(destination);
  // The reverse direction of drawSourceToRenderBuffer: the render buffer is the texture on unit 0.
  drawBound(*this, {source.getShaderResourceView()}, nullptr, nullptr);
}

void ComputeShader::loadFromMemory(const std::uint32_t* spirv, std::size_t words, const char* glsl)
{
  createFrom(GL_COMPUTE_SHADER, spirv, words, glsl, nullptr, "Direct3D.device->CreateComputeShader",
             "Media::ComputeShader::loadFromMemory");
}

void ComputeShader::loadBuiltin(const Shader::BuiltinShader& shader)
{
  // Deferred like a built-in pixel shader; dispatch() asks for the program through ensureProgram
  // when it has to attach it.
  deferFrom(GL_COMPUTE_SHADER, shader.spirv, shader.spirvWords, shader.glsl, "Direct3D.device->CreateComputeShader",
            "Media::ComputeShader::loadFromMemory");
}

void ComputeShader::loadFromSource(const std::string& name, const std::string& source, const std::string& entryPoint)
{
  CompiledShader c = ShaderCompile::compileFromMemory(name, source, entryPoint, "cs_5_0");
  // Four-channel image units bind images of the configured composition format.
  const char* qualifier = nullptr;
  // An unknown format, or one not listed in the switch, leaves the qualifier null and the shader
  // text as compiled.
  if (const GlFormat* f = findGlFormat(Direct3D.pixelFormat)) {
    switch (f->imageFormat) {
    case GL_RGBA16F:
      qualifier = ", rgba16f) uniform ";
      break;
    case GL_RGBA16:
      qualifier = ", rgba16) uniform ";
      break;
    case GL_RGBA16_SNORM:
      qualifier = ", rgba16_snorm) uniform ";
      break;
    case GL_RGBA8:
      qualifier = ", rgba8) uniform ";
      break;
    default:
      break;
    }
  }
  if (qualifier) {
    // Matches the format only where it follows another layout entry and ends the list:
    // "layout(binding = 0, rgba32f) uniform " becomes "layout(binding = 0, rgba16f) uniform " for
    // GL_RGBA16F. The replacements do not contain the searched text, so the loop ends.
    const std::string wide = ", rgba32f) uniform ";
    for (std::size_t at = c.glsl.find(wide); at != std::string::npos; at = c.glsl.find(wide, at + 1))
      c.glsl.replace(at, wide.size(), qualifier);
  }
  loadFromMemory(c.spirv.data(), c.spirv.size(), c.glsl.c_str());
}

void ComputeShader::bindSampler(std::uint32_t reg, const Shader::SamplerState& sampler) const
{
  // Runs through all textures without stopping at a match, as one sampler register can serve
  // several units. Negative registers are excluded before the cast, which would turn them into
  // large unsigned numbers.
  for (const auto& t : reflection().textures)
    if (t.samplerRegister >= 0 && std::uint32_t(t.samplerRegister) == reg)
      glBindSampler(t.unit, sampler.sampler);
}

void ComputeShader::dispatch(std::uint32_t x, std::uint32_t y, std::uint32_t z)
{
  GpuContext& c = GpuContext::current();
  // Compute shaders have their own slot and pipeline, so a dispatch leaves the cached pixel shader
  // valid.
  if (c.stateSlots[GpuContext::ComputeShaderSlot] != this) {
    const std::uint32_t program = ensureProgram();
    c.stateSlots[GpuContext::ComputeShaderSlot] = this;
    glUseProgramStages(c.computePipeline, GL_COMPUTE_SHADER_BIT, program);
  }
  glBindProgramPipeline(c.computePipeline);
  glDispatchCompute(x, y, z);
  // Makes whatever the shader wrote visible to the commands that follow, whichever way they read
  // it.
  glMemoryBarrier(GL_ALL_BARRIER_BITS);
  // The draws rely on the graphics pipeline being bound, since PixelShader::bind() only changes
  // its stages.
  glBindProgramPipeline(c.pipeline);
}

} // namespace Media
