// The functions that move whole images between the buffers a script names: copybuffer,
// clearbuffer, getpixeldata and putpixeldata.
//
// The GPU images hold premultiplied colour. The 8-bit pixels a script reads and writes are
// straight (unpremultiplied) RGBA, as getpixel and putpixel give and take them: a read is
// unpremultiplied before it is rounded to 8 bits and a write is premultiplied after it is
// widened, so that getpixeldata followed by putpixeldata leaves a half-transparent image as it was.
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "Cache/CacheService.h"
#include "Effect/Item/EffectItemData.h"
#include "Media/Gpu/PixelShader.h"
#include "Media/Gpu/RenderBuffer.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Media/Image/ImageBuffer.h"
#include "Media/Image/PixelFormat.h"
#include "Plugin/Script/LuaFunctionBodies.h"
#include "Plugin/Script/LuaFunctions.h"
#include "Plugin/Script/LuaInstance.h"
#include "Plugin/Script/ScriptBuffer.h"
#include "Plugin/Script/ScriptInstance.h"
#include "Render/ObjectContext.h"
#include "Render/ResourceCache.h"
#include "Resource/SharedResourceSet.h"
#include "Shader/PixelShaderList.h"
#include "System/Log.h"

namespace Plugin::LuaFunctions {
namespace {

Shader::PixelShaderList& shaders() { return Resource::SharedResourceSet::require().shaders(); }

// An optional string argument (none when absent or nil).
const char* optionalString(const LuaModule& m, lua_State* L, int index)
{
  const int type = m.lua_type(L, index);
  if (type == LUA_TNONE || type == LUA_TNIL)
    return nullptr;
  return m.luaL_checklstring(L, index, nullptr);
}

// "rgba" (also none) -> 28, "bgra" -> 87; 0 after the SCRIPT line for any other.
std::uint32_t pixelDataFormat(const ScriptPluginInstance& in, const char* format)
{
  if (!format || std::strcmp(format, "rgba") == 0)
    return Media::FORMAT_R8G8B8A8_UNORM;
  if (std::strcmp(format, "bgra") == 0)
    return Media::FORMAT_B8G8R8A8_UNORM;
  System::Log::script(in.scriptName().c_str(), "invalid format type. name=%s", format);
  return 0;
}

// The shader-resource view of a buffer's single-sampled pixels (a resolved copy of a
// multisampled frame lives in `resolved`).
std::uint32_t sourceView(ScriptBuffer& buffer, std::unique_ptr<Media::ResourceBuffer>& resolved)
{
  if (buffer.resource())
    return buffer.resource()->getShaderResourceView();
  return buffer.frame()->singleSampledTexture(resolved);
}

// Copies the source into a cache entry of its size (the copy pass, no blend).
std::shared_ptr<Media::ResourceBuffer> copyIntoCache(Render::ResourceCache& cache, const std::string& name,
                                                     Media::ResourceBuffer& source)
{
  auto target = cache.getOrCreateBuffer(name, source.width(), source.height());
  if (target.get() != &source)
    shaders().copy.drawSource(*target, source, nullptr);
  return target;
}

std::shared_ptr<Media::ResourceBuffer> copyFrameIntoCache(Render::ResourceCache& cache, const std::string& name,
                                                          Media::RenderBuffer& frame)
{
  auto target = cache.getOrCreateBuffer(name, frame.width(), frame.height());
  if (frame.sampleDesc().count > 1) {
    auto resolved = frame.createResourceBuffer(true);
    shaders().copy.drawSource(*target, *resolved, nullptr);
  } else {
    shaders().copy.drawRenderBufferSource(*target, frame);
  }
  return target;
}

void copyIntoFrame(Media::RenderBuffer& frame, Media::ResourceBuffer& source)
{
  if (frame.width() != source.width() || frame.height() != source.height())
    throw std::runtime_error("different buffer size");
  shaders().copy.drawSourceToRenderBuffer(frame, source);
}

std::shared_ptr<Media::ImageBuffer> loadImage(const ScriptPluginInstance& in, const char* path)
{
  Cache::CacheService* caches = Cache::CacheService::Get();
  if (!caches)
    return nullptr;
  try {
    return caches->getImageCache().getImage(in.resolvePath(path));
  } catch (const std::exception& e) {
    System::Log::script(in.scriptName().c_str(), "%s", e.what());
    return nullptr;
  }
}

// The copy itself; false when the source had nothing to copy. `dst` and `src` are the names
// after their aliases.
bool copyBuffer(LuaInstance& in, const std::string& dst, const std::string& src)
{
  Render::ObjectContext& video = in.getRenderVideoTarget();
  in.flushPixelWrites();
  Render::ResourceCache* cache = video.resources;
  const bool dstCache = ScriptBuffer::isCacheName(dst) && cache;
  const auto invalid = [] { return std::runtime_error("invalid buffer type"); };
  std::shared_ptr<Media::ResourceBuffer> written; // the cache entry written

  if (src == "framebuffer") {
    Media::RenderBuffer* frame = video.view.target;
    if (!frame)
      return false;
    if (dst == "object")
      in.setObjectBuffer(std::shared_ptr<Media::ResourceBuffer>(frame->createResourceBuffer(true)));
    else if (dstCache)
      written = copyFrameIntoCache(*cache, dst, *frame);
    else
      throw invalid();
  } else if (src == "object") {
    const std::shared_ptr<Media::ResourceBuffer> image = in.objectImage;
    if (!image || image->width() == 0 || image->height() == 0)
      return false;
    if (dstCache)
      written = copyIntoCache(*cache, dst, *image);
    else if (dst == "framebuffer" && video.view.target)
      copyIntoFrame(*video.view.target, *image);
    else
      throw invalid();
  } else if (ScriptBuffer::isCacheName(src)) {
    const std::shared_ptr<Media::ResourceBuffer> entry = cache ? cache->find(src) : nullptr;
    if (!entry)
      return false;
    if (dst == "object")
      in.setObjectBuffer(std::shared_ptr<Media::ResourceBuffer>(entry->clone()));
    else if (dstCache)
      written = copyIntoCache(*cache, dst, *entry);
    else if (dst == "framebuffer" && video.view.target)
      copyIntoFrame(*video.view.target, *entry);
    else
      throw invalid();
  } else if (src.rfind("image:", 0) == 0) {
    const std::shared_ptr<Media::ImageBuffer> image = loadImage(in, src.c_str() + 6);
    if (!image || image->width() == 0 || image->height() == 0)
      return false;
    if (dst != "object" && !dstCache)
      throw invalid();
    auto buffer = std::make_shared<Media::ResourceBuffer>(*image);
    if (dst == "object") {
      in.setObjectBuffer(std::move(buffer));
    } else {
      cache->insertImage(dst, buffer);
      written = std::move(buffer);
    }
  } else {
    throw invalid();
  }

  if (dst == "tempbuffer" && in.drawTarget && written)
    in.drawTarget = written;
  if (dst == "object")
    ScriptBuffer::objectWritten(in);
  return true;
}

std::string sourceAlias(const char* name)
{
  const std::string_view n = name;
  if (n == "frm")
    return "framebuffer";
  if (n == "tmp")
    return "tempbuffer";
  if (n == "obj")
    return "object";
  return std::string(n);
}

std::string destinationAlias(const char* name)
{
  const std::string_view n = name;
  if (n == "tmp")
    return "tempbuffer";
  if (n == "obj")
    return "object";
  return std::string(n);
}

// A light userdata into a data parameter of the script (obj.data) must hold the bytes from
// there on; one from elsewhere (a module's memory) is taken as it is.
bool fitsDataItem(const ScriptPluginInstance& in, const void* data, std::size_t bytes)
{
  if (!in.effect)
    return true;
  bool fits = true;
  const auto* at = static_cast<const std::uint8_t*>(data);
  in.effect->forEachScriptItem([&](const std::string&, Effect::EffectItem& item) {
    if (item.kind != Effect::EffectItemKind::Data)
      return;
    const auto* dataItem = dynamic_cast<const Effect::EffectItemData*>(&item);
    if (!dataItem || dataItem->bytes.empty())
      return;
    const std::uint8_t* begin = dataItem->bytes.data();
    const std::uint8_t* end = begin + dataItem->bytes.size();
    if (at >= begin && at < end && bytes > std::size_t(end - at))
      fits = false;
  });
  return fits;
}

} // namespace

int copybuffer(lua_State* L)
{
  const LuaModule& m = api();
  const char* dst = m.luaL_checklstring(L, 1, nullptr);
  const char* src = m.luaL_checklstring(L, 2, nullptr);
  return luaGuard(L, [&] {
    const bool copied = copyBuffer(currentInstance(), destinationAlias(dst), sourceAlias(src));
    m.lua_pushboolean(L, copied);
    return 1;
  });
}

int clearbuffer(lua_State* L)
{
  const LuaModule& m = api();
  const char* target = m.luaL_checklstring(L, 1, nullptr);
  float colour[4] = {0, 0, 0, 0};
  if (m.lua_gettop(L) >= 2 && m.lua_type(L, 2) != LUA_TNIL) {
    const auto rgb = std::uint32_t(m.luaL_checkinteger(L, 2));
    colour[0] = float((rgb >> 16) & 255) / 255.0f;
    colour[1] = float((rgb >> 8) & 255) / 255.0f;
    colour[2] = float(rgb & 255) / 255.0f;
    colour[3] = 1.0f;
  }
  return luaGuard(L, [&] {
    LuaInstance& in = currentInstance();
    in.flushPixelWrites();
    const std::string_view name = target;
    if (name == "object") {
      if (in.objectImage)
        in.objectImage->clear(colour);
    } else if (ScriptBuffer::isCacheName(name)) {
      Render::ResourceCache* cache = in.getRenderVideoTarget().resources;
      if (auto entry = cache ? cache->find(std::string(name)) : nullptr)
        entry->clear(colour);
    } else if (name == "framebuffer") {
      if (Media::RenderBuffer* frame = in.getRenderVideoTarget().view.target)
        frame->clear(colour);
    } else {
      throw std::runtime_error("invalid buffer type. target");
    }
    return 0;
  });
}

int getpixeldata(lua_State* L)
{
  const LuaModule& m = api();
  const char* name = m.lua_type(L, 1) == LUA_TSTRING ? m.lua_tolstring(L, 1, nullptr) : nullptr;
  const char* format = optionalString(m, L, 2);
  std::uint32_t width = 0, height = 0, pixelFormat = 0;
  const int found = luaGuard(L, [&] {
    LuaInstance& in = currentInstance();
    auto buffer = std::make_shared<ScriptBuffer>(ScriptBuffer::resolveRead(in, name));
    if (!*buffer || buffer->width() == 0 || buffer->height() == 0)
      return 0;
    pixelFormat = pixelDataFormat(in, format);
    if (!pixelFormat)
      return 0;
    width = buffer->width();
    height = buffer->height();
    in.callHold = std::move(buffer);
    return 1;
  });
  if (!found)
    return 0;
  // The userdata may raise (out of memory): the buffer is held by the instance meanwhile.
  void* data = m.lua_newuserdata(L, std::size_t(width) * height * 4);
  luaGuard(L, [&] {
    LuaInstance& in = currentInstance();
    const std::shared_ptr<ScriptBuffer> buffer = std::static_pointer_cast<ScriptBuffer>(std::move(in.callHold));
    std::unique_ptr<Media::ResourceBuffer> resolved;
    Media::RenderBuffer straight(pixelFormat);
    straight.createTexture2D(width, height);
    shaders().unpremultiply.drawViewToRenderBuffer(straight, sourceView(*buffer, resolved), nullptr);
    straight.copyToRGBA(data);
    return 0;
  });
  m.lua_pushinteger(L, lua_Integer(width));
  m.lua_pushinteger(L, lua_Integer(height));
  return 3;
}

int putpixeldata(lua_State* L)
{
  const LuaModule& m = api();
  const char* name = m.luaL_checklstring(L, 1, nullptr);
  if (!m.lua_isuserdata(L, 2))
    return m.luaL_error(L, "invalid userdata");
  const void* data = m.lua_touserdata(L, 2);
  const lua_Integer width = m.luaL_checkinteger(L, 3);
  const lua_Integer height = m.luaL_checkinteger(L, 4);
  const char* format = optionalString(m, L, 5);
  if (!data)
    return 0;
  // The pixels are read from the script's memory: a size past the image limit, or past the end
  // of a full userdata, is refused before anything is read.
  if (width < 0 || height < 0 || width > lua_Integer(Media::ResourceBuffer::maxSide) ||
      height > lua_Integer(Media::ResourceBuffer::maxSide))
    return m.luaL_error(L, "invalid buffer size");
  if (m.lua_type(L, 2) == LUA_TUSERDATA && m.lua_objlen(L, 2) < std::size_t(width) * std::size_t(height) * 4)
    return m.luaL_error(L, "invalid userdata");
  const bool light = m.lua_type(L, 2) == LUA_TLIGHTUSERDATA;
  return luaGuard(L, [&] {
    LuaInstance& in = currentInstance();
    if (light && !fitsDataItem(in, data, std::size_t(width) * std::size_t(height) * 4))
      throw std::runtime_error("invalid userdata");
    const std::uint32_t pixelFormat = pixelDataFormat(in, format);
    if (!pixelFormat)
      return 0;
    ScriptBuffer target = ScriptBuffer::resolveWrite(in, name, std::uint32_t(width), std::uint32_t(height));
    if (!target || target.width() == 0 || target.height() == 0)
      return 0;
    Media::ResourceBuffer pixels;
    pixels.copyFromRGBA(pixelFormat, data, std::uint32_t(width), std::uint32_t(height));
    if (target.resource())
      shaders().premultiply.drawSource(*target.resource(), pixels, nullptr);
    else
      shaders().premultiply.drawSourceToRenderBuffer(*target.frame(), pixels);
    if (target.kind() == ScriptBuffer::Kind::Object)
      ScriptBuffer::objectWritten(in);
    return 0;
  });
}

} // namespace Plugin::LuaFunctions
