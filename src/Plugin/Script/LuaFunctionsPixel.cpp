// Single pixels of the object image or the frame buffer: pixeloption, getpixel, putpixel and
// copypixel.
//
// getpixel reads a CPU copy of the whole buffer, kept until the buffer or its size changes or
// the copy is dropped (pixeloption "get", a whole-image write of "object", a shader writing the
// source); putpixel and copypixel leave it, so a read after a write of a cached buffer still
// gives the value read before. The values are straight (unpremultiplied) colour: the GPU images
// hold premultiplied colour, which is divided by alpha before it is rounded to 8 bits, and
// putpixel multiplies its colour by its alpha. A half-transparent red therefore reads back as
// 0xFF0000 with alpha 0.5, the colour it was written with.
//
// putpixel writes a CPU copy of the object image (Media::PixelCpuImage, read back at the first
// read or write and uploaded whole at the flush) and queues its writes into the frame buffer
// (Media::PixelWriteBatch); they reach the buffer before anything else uses it. A get and a put
// share the copy's one read-back. Coordinates are checked in 64 bits: a pixel outside the buffer
// is not written.
#include <cmath>
#include <cstring>
#include <memory>

#include "Media/Gpu/PixelShader.h"
#include "Media/Gpu/PixelWriteBatch.h"
#include "Media/Gpu/RenderBuffer.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Media/Image/ImageBuffer.h"
#include "Media/Image/PixelCpuImage.h"
#include "Media/Image/PixelFormat.h"
#include "Plugin/Script/LuaFunctionBodies.h"
#include "Plugin/Script/LuaFunctions.h"
#include "Plugin/Script/LuaInstance.h"
#include "Plugin/Script/ScriptPixelView.h"
#include "Render/ObjectContext.h"
#include "Resource/SharedResourceSet.h"
#include "Shader/PixelShaderList.h"

namespace Plugin::LuaFunctions {
namespace {

enum PixelType : std::int32_t { Col = 0, Rgb = 1, Yc = 2 };

Media::RenderBuffer* frameBuffer(ScriptPluginInstance& in) { return in.getRenderVideoTarget().view.target; }

// The get source or the put target.
Media::PixelWriteBatch::Target pixelBuffer(ScriptPluginInstance& in, bool frame)
{
  Media::PixelWriteBatch::Target target;
  if (frame)
    target.frame = frameBuffer(in);
  else
    target.resource = in.objectImage;
  return target;
}

std::int32_t typeOf(const char* name)
{
  if (name && std::strcmp(name, "rgb") == 0)
    return Rgb;
  if (name && std::strcmp(name, "yc") == 0)
    return Yc;
  return Col;
}

// putpixel's CPU copy of the object image, read back unless it holds it; none for an image
// without one (the writes are queued for the GPU then).
Media::PixelCpuImage* objectCopy(ScriptPluginInstance& in)
{
  const auto& image = in.objectImage;
  if (!image || !Media::PixelCpuImage::supports(*image))
    return nullptr;
  Media::PixelCpuImage* copy = in.pixelCopy.get();
  if (copy && copy->source() == image.get() && copy->width() == image->width() && copy->height() == image->height())
    return copy;
  in.closePixelWrites();
  if (!copy) {
    in.pixelCopy = std::make_unique<Media::PixelCpuImage>();
    copy = in.pixelCopy.get();
  } else if (copy->source() != image.get()) {
    copy->flush();
  }
  if (in.pixelWrites && in.pixelWrites->pendingTarget() == image.get())
    in.pixelWrites->flush();
  copy->load(image);
  return copy->source() ? copy : nullptr;
}

// The read-back copy of the get source (B8G8R8A8, straight), read now unless the cache holds it.
const Media::ImageBuffer* readBack(ScriptPluginInstance& in)
{
  // The cached copy is looked up without taking a hold on the source (every getpixel asks).
  const void* identity;
  std::uint32_t width = 0, height = 0;
  if (in.pixelGetFrameBuffer) {
    const Media::RenderBuffer* frame = frameBuffer(in);
    identity = frame;
    if (frame) {
      width = frame->width();
      height = frame->height();
    }
  } else {
    identity = in.objectImage.get();
    if (in.objectImage) {
      width = in.objectImage->width();
      height = in.objectImage->height();
    }
  }
  if (width == 0 || height == 0)
    return nullptr;
  if (in.pixelReadImage && in.pixelReadSource == identity) {
    const auto* cached = static_cast<const Media::ImageBuffer*>(in.pixelReadImage.get());
    if (cached->width() == width && cached->height() == height)
      return cached;
  }
  const Media::PixelWriteBatch::Target source = pixelBuffer(in, in.pixelGetFrameBuffer != 0);
  // The copy is made after the writes so far: the CPU copy's are in it already.
  Media::PixelCpuImage* copy = source.frame ? nullptr : objectCopy(in);
  if (copy) {
    in.closePixelWrites();
    if (in.pixelWrites)
      in.pixelWrites->flush();
  } else {
    in.flushPixelWrites();
  }
  std::shared_ptr<Media::ImageBuffer> image;
  if (source.frame) {
    image = source.frame->convertToImage(Media::FORMAT_B8G8R8A8_UNORM, true);
  } else {
    // The copy is kept for the thread's next read of that size: a new one per run costs more
    // than the read (fresh pages). A copy some run still reads (nested runs) is left to it.
    thread_local std::shared_ptr<Media::ImageBuffer> spare;
    if (!spare || spare.use_count() != 1 || spare->width() != width || spare->height() != height) {
      spare = std::make_shared<Media::ImageBuffer>(Media::FORMAT_B8G8R8A8_UNORM);
      spare->allocate(width, height, (width * 4 + 31) & ~31u);
    }
    if (copy) {
      copy->straightInto(*spare);
    } else {
      // The pass's target is kept as the copy is (a new one per run is a cleared texture).
      thread_local std::unique_ptr<Media::RenderBuffer> straight;
      if (!straight || straight->width() != width || straight->height() != height) {
        straight = std::make_unique<Media::RenderBuffer>(Media::FORMAT_B8G8R8A8_UNORM);
        straight->createTexture2D(width, height);
      }
      Resource::SharedResourceSet::require().shaders().unpremultiply.drawViewToRenderBuffer(
          *straight, source.resource->getShaderResourceView(), nullptr);
      straight->readInto(*spare);
    }
    image = spare;
  }
  if (!image || image->width() != width || image->height() != height)
    return nullptr;
  in.pixelReadImage = image;
  in.pixelReadSource = source.identity();
  in.pixelReadHold = source.resource;
  return image.get();
}

// Sets the size of a copy about to be handed over; false when the other copy is handed over with
// another size (the two share the size fields).
bool handOverSize(ScriptPixelView& view, std::uint32_t width, std::uint32_t height)
{
  if ((view.reading || view.writing) && (std::uint32_t(view.width) != width || std::uint32_t(view.height) != height))
    return false;
  view.width = std::int16_t(width);
  view.height = std::int16_t(height);
  return true;
}

// Hands the read-back copy of the object image to the fast path of the state (LuaJIT); the frame
// buffer's copy stays with the native function.
void openPixelReads(ScriptPluginInstance& in)
{
  ScriptPixelView* view = in.pixelView;
  if (!view || in.pixelGetFrameBuffer || !in.objectImage || !in.pixelReadImage ||
      in.pixelReadSource != in.objectImage.get())
    return;
  const auto* image = static_cast<const Media::ImageBuffer*>(in.pixelReadImage.get());
  if (image->pitch() % 4 != 0 || image->pitch() / 4 > ScriptPixelView::kMaxSide ||
      image->height() > ScriptPixelView::kMaxSide || image->width() != in.objectImage->width() ||
      image->height() != in.objectImage->height() || !handOverSize(*view, image->width(), image->height()))
    return;
  view->read = reinterpret_cast<const std::uint32_t*>(image->row(0));
  view->readStride = std::int16_t(image->pitch() / 4);
  view->type = std::int16_t(in.pixelType);
  view->reading = 1;
}

// Hands the object image's CPU copy to the fast path ("col" and "rgb" forms, blends that store).
void openPixelWrites(ScriptPluginInstance& in)
{
  ScriptPixelView* view = in.pixelView;
  Media::PixelCpuImage* copy = in.pixelCopy.get();
  if (!view || view->writing || in.pixelPutFrameBuffer || in.pixelType > Rgb || !copy || !in.objectImage ||
      copy->source() != in.objectImage.get() || (in.pixelBlend >= 0 && in.pixelBlend <= 3) ||
      copy->width() > ScriptPixelView::kMaxSide || copy->height() > ScriptPixelView::kMaxSide ||
      !handOverSize(*view, copy->width(), copy->height()))
    return;
  view->pixels = copy->writable();
  view->rows = copy->readyRows();
  view->words = copy->colourWords();
  view->wordRows = copy->colourRows();
  view->type = std::int16_t(in.pixelType);
  view->writing = 1;
}

// Round to the nearest integer, halves away from zero.
lua_Integer roundHalfAway(double v) { return lua_Integer(std::round(v)); }

float finiteOrZero(double v) { return std::isfinite(v) ? float(v) : 0.0f; }

// Without arguments getpixel and putpixel give the size of the buffer they read or write.
int pushBufferSize(lua_State* L, bool forRead)
{
  const LuaModule& m = api();
  std::uint32_t width = 0, height = 0;
  luaGuard(L, [&] {
    LuaInstance& in = currentInstance();
    const Media::PixelWriteBatch::Target buffer =
        pixelBuffer(in, (forRead ? in.pixelGetFrameBuffer : in.pixelPutFrameBuffer) != 0);
    width = buffer.width();
    height = buffer.height();
    return 0;
  });
  m.lua_pushinteger(L, lua_Integer(width));
  m.lua_pushinteger(L, lua_Integer(height));
  return 2;
}

} // namespace

int pixeloption(lua_State* L)
{
  const LuaModule& m = api();
  const char* option = m.luaL_checklstring(L, 1, nullptr);
  const int valueType = m.lua_type(L, 2);
  const char* value = valueType == LUA_TSTRING || valueType == LUA_TNUMBER ? m.lua_tolstring(L, 2, nullptr) : nullptr;
  enum { Type, Get, Put, Blend, Other } which = Other;
  if (std::strcmp(option, "type") == 0)
    which = Type;
  else if (std::strcmp(option, "get") == 0)
    which = Get;
  else if (std::strcmp(option, "put") == 0)
    which = Put;
  else if (std::strcmp(option, "blend") == 0)
    which = Blend;
  if (which == Other)
    return m.luaL_error(L, "unsupported");
  std::int32_t blend = -1;
  if (which == Blend && valueType != LUA_TNONE && valueType != LUA_TNIL)
    blend = std::int32_t(m.luaL_checkinteger(L, 2));
  const auto isFrame = [&] {
    return value && (std::strcmp(value, "framebuffer") == 0 || std::strcmp(value, "frm") == 0);
  };
  return luaGuard(L, [&] {
    LuaInstance& in = currentInstance();
    in.closePixelReads();
    in.closePixelWrites();
    switch (which) {
    case Type:
      in.pixelType = typeOf(value);
      break;
    case Get:
      in.pixelGetFrameBuffer = isFrame();
      in.dropPixelReadCache();
      break;
    case Put:
      in.pixelPutFrameBuffer = isFrame();
      break;
    case Blend:
      in.pixelBlend = blend;
      break;
    case Other:
      break;
    }
    return 0;
  });
}

int getpixel(lua_State* L)
{
  const LuaModule& m = api();
  const int top = m.lua_gettop(L);
  if (top == 0)
    return pushBufferSize(L, true);
  const lua_Integer x = m.luaL_checkinteger(L, 1);
  const lua_Integer y = top >= 2 && m.lua_type(L, 2) != LUA_TNIL ? m.luaL_checkinteger(L, 2) : 0;
  const char* typeName = top >= 3 && m.lua_type(L, 3) == LUA_TSTRING ? m.lua_tolstring(L, 3, nullptr) : nullptr;
  std::uint32_t e = 0;
  std::int32_t type = Col;
  const int found = luaGuard(L, [&] {
    LuaInstance& in = currentInstance();
    type = top >= 3 && m.lua_type(L, 3) != LUA_TNIL ? typeOf(typeName) : in.pixelType;
    in.closePixelReads();
    const Media::ImageBuffer* image = readBack(in);
    if (!image)
      return 0;
    openPixelReads(in);
    const lua_Integer cx = x < 0 ? 0 : x >= lua_Integer(image->width()) ? lua_Integer(image->width()) - 1 : x;
    const lua_Integer cy = y < 0 ? 0 : y >= lua_Integer(image->height()) ? lua_Integer(image->height()) - 1 : y;
    const std::uint8_t* p = image->row(std::uint32_t(cy)) + std::size_t(cx) * 4;
    e = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
    return 1;
  });
  if (!found)
    return 0;
  const std::uint32_t r = (e >> 16) & 255, g = (e >> 8) & 255, b = e & 255, a = e >> 24;
  switch (type) {
  case Rgb:
    m.lua_pushinteger(L, r);
    m.lua_pushinteger(L, g);
    m.lua_pushinteger(L, b);
    m.lua_pushinteger(L, a);
    return 4;
  case Yc: {
    constexpr float k = 16.062746f; // 4096 / 255
    const float rs = float(r) * k, gs = float(g) * k, bs = float(b) * k;
    m.lua_pushinteger(L, roundHalfAway(0.299f * rs + 0.587f * gs + 0.114f * bs));
    m.lua_pushinteger(L, roundHalfAway(-0.169f * rs - 0.331f * gs + 0.5f * bs));
    m.lua_pushinteger(L, roundHalfAway(0.5f * rs - 0.419f * gs - 0.081f * bs));
    m.lua_pushinteger(L, roundHalfAway(float(a) * k));
    return 4;
  }
  default:
    m.lua_pushinteger(L, lua_Integer(e & 0xFFFFFF));
    m.lua_pushnumber(L, double(a) / 255.0);
    return 2;
  }
}

int putpixel(lua_State* L)
{
  const LuaModule& m = api();
  const int top = m.lua_gettop(L);
  if (top == 0)
    return pushBufferSize(L, false);
  LuaInstance* current = LuaInstance::current;
  const std::int32_t type = current ? current->pixelType : Col;
  const lua_Integer x = m.luaL_checkinteger(L, 1);
  const lua_Integer y = m.luaL_checkinteger(L, 2);
  float colour[4];
  if (type == Rgb) {
    for (int i = 0; i < 4; ++i)
      colour[i] = finiteOrZero(m.luaL_checknumber(L, 3 + i) / 255.0);
  } else if (type == Yc) {
    const double yy = m.luaL_checknumber(L, 3), cb = m.luaL_checknumber(L, 4), cr = m.luaL_checknumber(L, 5);
    const double alpha = m.luaL_checknumber(L, 6);
    constexpr double k = 255.0 / 4096.0;
    colour[0] = finiteOrZero(std::round((yy + 1.402 * cr) * k) / 255.0);
    colour[1] = finiteOrZero(std::round((yy - 0.344 * cb - 0.714 * cr) * k) / 255.0);
    colour[2] = finiteOrZero(std::round((yy + 1.772 * cb) * k) / 255.0);
    colour[3] = finiteOrZero(std::round(float(alpha) * float(k)) / 255.0);
  } else {
    const auto rgb = std::uint32_t(m.luaL_checkinteger(L, 3));
    colour[0] = float((rgb >> 16) & 255) / 255.0f;
    colour[1] = float((rgb >> 8) & 255) / 255.0f;
    colour[2] = float(rgb & 255) / 255.0f;
    colour[3] = finiteOrZero(m.luaL_checknumber(L, 4));
  }
  for (int i = 0; i < 3; ++i)
    colour[i] *= colour[3];
  return luaGuard(L, [&] {
    LuaInstance& in = currentInstance();
    in.closePixelWrites();
    if (!in.pixelPutFrameBuffer)
      if (Media::PixelCpuImage* copy = objectCopy(in)) {
        copy->put(x, y, colour, in.pixelBlend);
        openPixelWrites(in);
        return 0;
      }
    // The common case, a write into the buffer the queued writes go to, holds nothing new.
    if (in.pixelWrites && !in.pixelPutFrameBuffer && in.objectImage &&
        in.pixelWrites->pendingTarget() == in.objectImage.get()) {
      in.pixelWrites->putPending(x, y, colour, in.pixelBlend);
      return 0;
    }
    const Media::PixelWriteBatch::Target target = pixelBuffer(in, in.pixelPutFrameBuffer != 0);
    if (!target)
      return 0;
    if (!in.pixelWrites)
      in.pixelWrites = std::make_unique<Media::PixelWriteBatch>();
    in.pixelWrites->put(target, x, y, colour, in.pixelBlend);
    return 0;
  });
}

int copypixel(lua_State* L)
{
  const LuaModule& m = api();
  const lua_Integer dx = m.luaL_checkinteger(L, 1), dy = m.luaL_checkinteger(L, 2);
  const lua_Integer sx = m.luaL_checkinteger(L, 3), sy = m.luaL_checkinteger(L, 4);
  return luaGuard(L, [&] {
    LuaInstance& in = currentInstance();
    const Media::PixelWriteBatch::Target destination = pixelBuffer(in, in.pixelPutFrameBuffer != 0);
    if (!destination)
      return 0;
    in.flushPixelWrites();
    if (in.pixelGetFrameBuffer == in.pixelPutFrameBuffer) {
      Media::PixelWriteBatch::copyPixel(destination, nullptr, dx, dy, sx, sy, in.pixelBlend);
    } else {
      const Media::PixelWriteBatch::Target source = pixelBuffer(in, in.pixelGetFrameBuffer != 0);
      if (source)
        Media::PixelWriteBatch::copyPixel(destination, &source, dx, dy, sx, sy, in.pixelBlend);
    }
    return 0;
  });
}

} // namespace Plugin::LuaFunctions
