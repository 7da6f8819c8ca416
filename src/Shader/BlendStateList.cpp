/*
 * Holds fixed tables of blend and sampler settings and turns them into state objects through
 * per-slot generators. The constructors give each slot a generator, and get(i) fetches the object
 * through its slot. A row's position is the index callers pass, so rows cannot be reordered or
 * inserted in the middle without changing what existing indices mean. Blend and rasterizer
 * generators fill plain structs, while the sampler generator creates a GL object and so needs a
 * current context.
 */
#include "Shader/BlendStateList.h"

#include <epoxy/gl.h>

#include "Media/Gpu/GpuContext.h"
#include "Media/Gpu/GpuError.h"

namespace Shader {

namespace {
struct BlendRow {
  // When false, as in row 4, the source replaces the destination and the factors play no part.
  bool enable;
  // The result is source × src factor + destination × dst factor. Row 0 expects colour already
  // multiplied by alpha: 0.25 at alpha 0.5 over 0.8 gives 0.25 + 0.8 × 0.5 = 0.65. Row 2
  // multiplies it itself, so it reaches 0.65 from a colour of 0.5. The SRC1 factors in rows 5 to 7
  // read a second fragment shader output, and the CONSTANT factors in rows 14, 20 and 21 read the
  // blend colour set in the GL state.
  GLenum srcC, dstC, srcA, dstA;
  // GL ignores the factors for GL_MAX, so the GL_ONE entries of row 16 have no effect.
  GLenum op;
};
// colour source, destination; alpha source, destination; operation for both.
const BlendRow blendRows[BlendStateList::count] = {
    {true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD},
    {true, GL_ONE_MINUS_DST_ALPHA, GL_ONE, GL_ONE_MINUS_DST_ALPHA, GL_ONE, GL_FUNC_ADD},
    {true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD},
    {true, GL_DST_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE, GL_FUNC_ADD},
    {false, GL_ZERO, GL_ZERO, GL_ZERO, GL_ZERO, GL_FUNC_ADD},
    {true, GL_ONE_MINUS_SRC1_ALPHA, GL_SRC1_ALPHA, GL_ONE_MINUS_SRC1_ALPHA, GL_SRC1_ALPHA, GL_FUNC_ADD},
    {true, GL_SRC1_ALPHA, GL_ONE_MINUS_SRC1_ALPHA, GL_SRC1_ALPHA, GL_ONE_MINUS_SRC1_ALPHA, GL_FUNC_ADD},
    {true, GL_ONE_MINUS_SRC1_ALPHA, GL_ZERO, GL_ONE_MINUS_SRC1_ALPHA, GL_ZERO, GL_FUNC_ADD},
    {true, GL_ZERO, GL_SRC_ALPHA, GL_ZERO, GL_SRC_ALPHA, GL_FUNC_ADD},
    {true, GL_ZERO, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD},
    {true, GL_ZERO, GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_FUNC_ADD},
    {true, GL_ZERO, GL_SRC_COLOR, GL_ZERO, GL_ONE, GL_FUNC_ADD},
    {true, GL_ONE, GL_ONE, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD},
    {true, GL_ONE, GL_ONE, GL_ONE_MINUS_DST_ALPHA, GL_ONE, GL_FUNC_ADD},
    {true, GL_CONSTANT_COLOR, GL_ONE, GL_CONSTANT_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD},
    {true, GL_DST_ALPHA, GL_ZERO, GL_DST_ALPHA, GL_ZERO, GL_FUNC_ADD},
    {true, GL_ONE, GL_ONE, GL_ONE, GL_ONE, GL_MAX},
    {true, GL_ZERO, GL_SRC_ALPHA, GL_ZERO, GL_ONE, GL_FUNC_ADD},
    {true, GL_ONE, GL_ONE, GL_ONE, GL_ONE, GL_FUNC_ADD},
    {true, GL_DST_ALPHA, GL_ONE, GL_ZERO, GL_ONE, GL_FUNC_ADD},
    {true, GL_CONSTANT_COLOR, GL_ONE_MINUS_CONSTANT_COLOR, GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA, GL_FUNC_ADD},
    {true, GL_ONE_MINUS_CONSTANT_COLOR, GL_CONSTANT_COLOR, GL_ONE_MINUS_CONSTANT_ALPHA, GL_CONSTANT_ALPHA, GL_FUNC_ADD},
};

struct SamplerRow {
  GLenum filter; // GL_LINEAR or GL_NEAREST
  GLenum u, v, w;
  // Read only where a coordinate uses GL_CLAMP_TO_BORDER. Rows 0 and 7 differ in this alone:
  // outside the texture, row 0 yields transparent black and row 7 opaque white.
  float border[4];
};
const SamplerRow samplerRows[SamplerStateList::count] = {
    {GL_LINEAR, GL_CLAMP_TO_BORDER, GL_CLAMP_TO_BORDER, GL_CLAMP_TO_BORDER, {0, 0, 0, 0}},
    {GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, {0, 0, 0, 0}},
    {GL_LINEAR, GL_REPEAT, GL_REPEAT, GL_REPEAT, {0, 0, 0, 0}},
    {GL_LINEAR, GL_MIRRORED_REPEAT, GL_MIRRORED_REPEAT, GL_MIRRORED_REPEAT, {0, 0, 0, 0}},
    {GL_LINEAR, GL_MIRRORED_REPEAT, GL_CLAMP_TO_BORDER, GL_CLAMP_TO_BORDER, {0, 0, 0, 0}},
    {GL_NEAREST, GL_CLAMP_TO_BORDER, GL_CLAMP_TO_BORDER, GL_CLAMP_TO_BORDER, {0, 0, 0, 0}},
    {GL_NEAREST, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, {0, 0, 0, 0}},
    {GL_LINEAR, GL_CLAMP_TO_BORDER, GL_CLAMP_TO_BORDER, GL_CLAMP_TO_BORDER, {1, 1, 1, 1}},
};
} // namespace

BlendStateList::BlendStateList()
{
  for (std::size_t i = 0; i < count; ++i) {
    // The index is captured by value because the generator can run after the loop has ended.
    entries_[i].setGenerator([i] {
      const BlendRow& r = blendRows[i];
      auto s = std::make_unique<BlendState>();
      s->enable = r.enable;
      s->srcColor = r.srcC;
      s->dstColor = r.dstC;
      s->srcAlpha = r.srcA;
      s->dstAlpha = r.dstA;
      s->opColor = s->opAlpha = r.op;
      return s;
    });
  }
}

const BlendState* BlendStateList::get(std::size_t i)
{
  return entries_.at(i).get("Media::ComResource<struct ID3D11BlendState>::createResource");
}

RasterizerStateList::RasterizerStateList()
{
  // The two flags are positional, so swapping the fields of RasterizerState would silently
  // exchange slots 1 and 2.
  entries_[0].setGenerator([] { return std::make_unique<RasterizerState>(RasterizerState{false, false}); });
  entries_[1].setGenerator([] { return std::make_unique<RasterizerState>(RasterizerState{false, true}); });
  entries_[2].setGenerator([] { return std::make_unique<RasterizerState>(RasterizerState{true, false}); });
}

const RasterizerState* RasterizerStateList::get(std::size_t i)
{
  return entries_.at(i).get("Media::ComResource<struct ID3D11RasterizerState>::createResource");
}

SamplerStateList::SamplerStateList()
{
  for (std::size_t i = 0; i < count; ++i) {
    entries_[i].setGenerator([i] {
      const SamplerRow& r = samplerRows[i];
      // Called for its effect, not its result: the GL calls below need a current context.
      Media::GpuContext::current();
      auto s = std::make_unique<SamplerState>();
      // GL keeps an error flag until it is read, so an older error would otherwise be blamed on
      // this sampler by checkGl. For the same reason the single check at the end covers all the
      // calls in between.
      Media::clearGlErrors();
      glCreateSamplers(1, &s->sampler);
      // One mip level: MIN_MAG_MIP filters sample level 0 only (MaxLOD 0).
      glSamplerParameteri(s->sampler, GL_TEXTURE_MIN_FILTER, GLint(r.filter));
      glSamplerParameteri(s->sampler, GL_TEXTURE_MAG_FILTER, GLint(r.filter));
      // GL names the u, v and w axes S, T and R. Row 4 shows why they are stored apart: it mirrors
      // along u and uses the border on the other two.
      glSamplerParameteri(s->sampler, GL_TEXTURE_WRAP_S, GLint(r.u));
      glSamplerParameteri(s->sampler, GL_TEXTURE_WRAP_T, GLint(r.v));
      glSamplerParameteri(s->sampler, GL_TEXTURE_WRAP_R, GLint(r.w));
      glSamplerParameterfv(s->sampler, GL_TEXTURE_BORDER_COLOR, r.border);
      glSamplerParameterf(s->sampler, GL_TEXTURE_MIN_LOD, 0.0f);
      glSamplerParameterf(s->sampler, GL_TEXTURE_MAX_LOD, 0.0f);
      glSamplerParameterf(s->sampler, GL_TEXTURE_LOD_BIAS, 0.0f);
      // Turns depth comparison off, so lookups return the filtered texel values rather than
      // comparison results.
      glSamplerParameteri(s->sampler, GL_TEXTURE_COMPARE_MODE, GL_NONE);
      Media::checkGl("Direct3DService::Get()->device->CreateSamplerState",
                     "Shader::SamplerStateList::SamplerStateList");
      return s;
    });
  }
}

const SamplerState* SamplerStateList::get(std::size_t i)
{
  return entries_.at(i).get("Media::ComResource<struct ID3D11SamplerState>::createResource");
}

} // namespace Shader
