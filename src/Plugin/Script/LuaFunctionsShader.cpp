// obj.pixelshader and obj.computeshader: a shader the script declared, run on named buffers with
// the script's constants, blend and sampler.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Effect/Script/ScriptEffect.h"
#include "Media/Gpu/ConstantBufferCommon.h"
#include "Media/Gpu/Direct3DService.h"
#include "Media/Gpu/PixelShader.h"
#include "Media/Gpu/RenderBuffer.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Media/Gpu/ShaderBufferInstance.h"
#include "Plugin/Script/LuaFunctionBodies.h"
#include "Plugin/Script/LuaFunctions.h"
#include "Plugin/Script/LuaInstance.h"
#include "Plugin/Script/ScriptBuffer.h"
#include "Resource/SharedResourceSet.h"
#include "Shader/PipelineStates.h"

namespace Plugin::LuaFunctions {
namespace {

// One buffer of a shader's list: a buffer name as the buffer functions resolve it, or "random",
// the shared noise texture.
struct ShaderBuffer {
  ScriptBuffer named;
  std::unique_ptr<Media::ShaderBufferInstance> random;
  Media::ShaderBufferInstance& buffer() { return random ? *random : named.shaderBuffer(); }
};

bool resolveBuffer(LuaInstance& run, const char* name, ShaderBuffer& out)
{
  if (name && std::strcmp(name, "random") == 0) {
    out.random =
        std::make_unique<Media::ShaderResourceBuffer>(Resource::SharedResourceSet::require().permutationTexture());
    return true;
  }
  out.named = ScriptBuffer::resolveRead(run, name);
  return bool(out.named);
}

// The buffers of argument `index`: none for nil, one name, or the string values of a table in
// its iteration order (names that resolve to nothing are left out).
std::vector<ShaderBuffer> bufferList(lua_State* L, int index, LuaInstance& run)
{
  const LuaModule& m = api();
  std::vector<ShaderBuffer> list;
  const int type = m.lua_type(L, index);
  if (type == LUA_TSTRING) {
    ShaderBuffer b;
    if (resolveBuffer(run, m.lua_tolstring(L, index, nullptr), b))
      list.push_back(std::move(b));
  } else if (type == LUA_TTABLE) {
    m.lua_pushnil(L);
    while (m.lua_next(L, index) != 0) {
      if (m.lua_type(L, -1) == LUA_TSTRING) {
        ShaderBuffer b;
        if (resolveBuffer(run, m.lua_tolstring(L, -1, nullptr), b))
          list.push_back(std::move(b));
      }
      m.pop(L, 1);
    }
  }
  return list;
}

// The numbers of a constant table as 32-bit floats in iteration order, padded with zeros to
// whole float4s; empty when it holds no number.
std::vector<float> constantBlock(lua_State* L, int index)
{
  const LuaModule& m = api();
  std::vector<float> values;
  if (m.lua_type(L, index) != LUA_TTABLE)
    return values;
  m.lua_pushnil(L);
  while (m.lua_next(L, index) != 0) {
    if (m.lua_type(L, -1) == LUA_TNUMBER)
      values.push_back(float(m.lua_tonumber(L, -1)));
    m.pop(L, 1);
  }
  values.resize((values.size() + 3) / 4 * 4, 0.0f);
  return values;
}

// The text of an optional argument: false when it is absent or nil.
bool optionalText(lua_State* L, int index, std::string& text)
{
  const LuaModule& m = api();
  if (m.lua_gettop(L) < index || m.lua_type(L, index) == LUA_TNIL)
    return false;
  size_t length = 0;
  const char* s = m.lua_type(L, index) == LUA_TSTRING ? m.lua_tolstring(L, index, &length) : nullptr;
  text = s ? std::string(s, length) : std::string();
  return true;
}

const Shader::BlendState* blendState(const std::string& name)
{
  static const std::pair<const char*, std::size_t> names[] = {{"copy", 4}, {"draw", 0}, {"mask", 8}, {"add", 12}};
  for (const auto& [text, entry] : names)
    if (name == text)
      return Resource::SharedResourceSet::require().blends().get(entry);
  throw std::runtime_error("invalid shader blend mode");
}

// A pass given no blend mode copies.
const Shader::BlendState* blendOrCopy(const Shader::BlendState* blend) { return blend ? blend : blendState("copy"); }

const Shader::SamplerState* samplerState(const std::string& name)
{
  static const std::pair<const char*, std::size_t> names[] = {
      {"clip", 0}, {"clamp", 1}, {"loop", 2}, {"mirror", 3}, {"dot", 5}};
  for (const auto& [text, entry] : names)
    if (name == text)
      return Resource::SharedResourceSet::require().samplers().get(entry);
  throw std::runtime_error("invalid shader sampler type");
}

Effect::ScriptEffect::CommonResource* scriptResource(LuaInstance& run)
{
  auto* effect = dynamic_cast<Effect::ScriptEffect*>(&run.getEffect());
  return effect ? effect->getScriptResource().get() : nullptr;
}

// getpixel's read-back copy goes when the shader writes the buffer it was read from.
void dropPixelReadCache(LuaInstance& run, ShaderBuffer& output) { run.dropPixelReadCache(output.buffer().identity()); }

// Unbinds what a pass bound, however it ends.
struct BoundSlots {
  std::uint32_t textures = 0;
  std::uint32_t images = 0;
  bool target = false;
  ~BoundSlots()
  {
    Media::Direct3DService& d3d = Media::Direct3DService::require();
    d3d.clearPixelShaderResources(0, textures);
    for (std::uint32_t u = 0; u < images; ++u)
      Media::ShaderBufferInstance::unbindUnorderedAccess(u);
    if (target)
      d3d.unbindRenderTargets();
  }
};

bool listsBuffer(std::vector<ShaderBuffer>& list, Media::ShaderBufferInstance& buffer)
{
  for (auto& entry : list)
    if (entry.buffer().identity() == buffer.identity())
      return true;
  return false;
}

// Binds input i to texture unit i; an input that is also an output is read from a copy taken now.
void bindInputs(std::vector<ShaderBuffer>& inputs, std::vector<ShaderBuffer>& outputs, BoundSlots& bound)
{
  Media::Direct3DService& d3d = Media::Direct3DService::require();
  for (std::uint32_t i = 0; i < inputs.size(); ++i) {
    Media::ShaderBufferInstance& in = inputs[i].buffer();
    d3d.setPixelShaderResource(i, listsBuffer(outputs, in) ? in.snapshot() : in.getShaderResourceView());
    bound.textures = i + 1;
  }
}

// Whether a pass may draw into a new image in place of its output: the output is also read (else
// it is drawn into as it is, with nothing to copy), it is the object image or a cache entry, and
// the pass overwrites every pixel of it (a full-screen draw without blending of a shader that
// writes every pixel).
bool drawsIntoNewImage(LuaInstance& run, const Media::PixelShader& shader, const Shader::BlendState* blend,
                       ShaderBuffer& output, std::vector<ShaderBuffer>& inputs)
{
  if (output.random || !shader.reflection().writesEveryPixel || shader.drawKind() == Media::PixelShader::DrawKind::None)
    return false;
  if (blendOrCopy(blend)->enable)
    return false;
  return listsBuffer(inputs, output.buffer()) && output.named.replaceable(run);
}

int runPixelShader(lua_State* L, const char* name)
{
  LuaInstance& run = currentInstance();
  run.getRenderVideoTarget();
  Effect::ScriptEffect::CommonResource* resource = scriptResource(run);
  std::shared_ptr<Media::PixelShader> shader = resource ? resource->findPixelShader(name) : nullptr;
  if (!shader)
    throw std::runtime_error("invalid shader name");
  std::vector<ShaderBuffer> outputs = bufferList(L, 2, run);
  if (outputs.size() != 1)
    throw std::runtime_error("invalid shader output parameter");
  dropPixelReadCache(run, outputs[0]);
  std::vector<ShaderBuffer> inputs = bufferList(L, 3, run);
  const std::vector<float> constants = constantBlock(L, 4);
  std::string text;
  const Shader::BlendState* blend = optionalText(L, 5, text) ? blendState(text) : nullptr;
  const Shader::SamplerState* sampler = optionalText(L, 6, text) ? samplerState(text) : nullptr;

  Media::ConstantBufferCommon constantBuffer;
  if (!constants.empty())
    shader->setConstants(0, constants.data(), constants.size(), constantBuffer);
  if (sampler)
    sampler->bind();
  BoundSlots bound;
  if (drawsIntoNewImage(run, *shader, blend, outputs[0], inputs)) {
    // The pass leaves nothing of the output's old pixels: it reads the image as it is and its
    // result goes to the output as a new image, without a copy of the input.
    const Media::ResourceBuffer& old = *outputs[0].named.resource();
    std::shared_ptr<Media::ResourceBuffer> image = Media::ResourceBuffer::create(
        old.width(), old.height(), old.format(), Media::ResourceBuffer::Contents::Overwritten);
    Media::Direct3DService::require().setResourceBufferTarget(*image);
    bound.target = true;
    std::vector<ShaderBuffer> none;
    bindInputs(inputs, none, bound);
    shader->draw(blend);
    outputs[0].named.replaceImage(run, std::move(image));
    return 0;
  }
  outputs[0].buffer().bind();
  bound.target = true;
  bindInputs(inputs, outputs, bound);
  shader->draw(blend);
  return 0;
}

int runComputeShader(lua_State* L, const char* name, const lua_Integer groups[3])
{
  LuaInstance& run = currentInstance();
  run.getRenderVideoTarget();
  Effect::ScriptEffect::CommonResource* resource = scriptResource(run);
  std::shared_ptr<Media::ComputeShader> shader = resource ? resource->findComputeShader(name) : nullptr;
  if (!shader)
    throw std::runtime_error("invalid shader name");
  std::vector<ShaderBuffer> outputs = bufferList(L, 2, run);
  if (outputs.empty())
    throw std::runtime_error("invalid shader output parameter");
  for (auto& out : outputs)
    dropPixelReadCache(run, out);
  std::vector<ShaderBuffer> inputs = bufferList(L, 3, run);
  const std::vector<float> constants = constantBlock(L, 4);
  for (int i = 0; i < 3; ++i)
    if (groups[i] < 0 || groups[i] > 65535)
      throw std::runtime_error("invalid shader thread group count");
  std::string text;
  const Shader::SamplerState* sampler = optionalText(L, 8, text) ? samplerState(text) : nullptr;

  Media::ConstantBufferCommon constantBuffer;
  if (!constants.empty())
    shader->setConstants(0, constants.data(), constants.size(), constantBuffer);
  if (sampler)
    shader->bindSampler(0, *sampler);
  BoundSlots bound;
  for (std::uint32_t i = 0; i < outputs.size(); ++i) {
    outputs[i].buffer().bindUnorderedAccess(i);
    bound.images = i + 1;
  }
  bindInputs(inputs, outputs, bound);
  shader->dispatch(std::uint32_t(groups[0]), std::uint32_t(groups[1]), std::uint32_t(groups[2]));
  // The texture units are shared with the pixel stage: its samplers go back on them.
  if (sampler)
    Shader::applySamplerRegisters();
  return 0;
}

} // namespace

int pixelshader(lua_State* L)
{
  const char* name = api().luaL_checklstring(L, 1, nullptr);
  return luaGuard(L, [&] { return runPixelShader(L, name); });
}

int computeshader(lua_State* L)
{
  const LuaModule& m = api();
  const char* name = m.luaL_checklstring(L, 1, nullptr);
  lua_Integer groups[3] = {1, 1, 1};
  for (int i = 0; i < 3; ++i)
    if (m.lua_gettop(L) >= 5 + i && m.lua_type(L, 5 + i) != LUA_TNIL)
      groups[i] = m.luaL_checkinteger(L, 5 + i);
  return luaGuard(L, [&] { return runComputeShader(L, name, groups); });
}

} // namespace Plugin::LuaFunctions
