/*
 * Resolves the buffer names a script uses to the object image, an entry of the render's resource
 * cache or the frame buffer. resolveRead finds an existing buffer, while resolveWrite may create
 * one of the requested size. The resulting ScriptBuffer holds either a shared resource or a plain
 * pointer to the frame, and is empty when nothing was found. Its image can later be swapped with
 * replaceImage, and shaderBuffer wraps it for shaders on first use.
 */
#include "Plugin/Script/ScriptBuffer.h"

#include "Media/Gpu/RenderBuffer.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Media/Gpu/ShaderBufferInstance.h"
#include "Plugin/Script/ScriptPluginInstance.h"
#include "Render/ObjectContext.h"
#include "Render/ResourceCache.h"
#include "System/Log.h"

namespace Plugin {
namespace {

constexpr std::string_view kObject = "object", kTemp = "tempbuffer", kFrame = "framebuffer", kCache = "cache:";

void logInvalid(const ScriptPluginInstance& instance, const char* name)
{
  System::Log::script(instance.scriptName().c_str(), "invalid buffer type. name=%s", name ? name : "unknown");
}

} // namespace

// Defaulted here, where the shader buffer types that shader_ may own are complete.
ScriptBuffer::ScriptBuffer() = default;
ScriptBuffer::~ScriptBuffer() = default;
ScriptBuffer::ScriptBuffer(ScriptBuffer&&) noexcept = default;
ScriptBuffer& ScriptBuffer::operator=(ScriptBuffer&&) noexcept = default;

// substr shortens itself for names under six characters, so short names simply compare unequal.
bool ScriptBuffer::isCacheName(std::string_view name) { return name == kTemp || name.substr(0, 6) == kCache; }

ScriptBuffer ScriptBuffer::resolveRead(ScriptPluginInstance& instance, const char* name)
{
  // Comes before the lookup, so that pixel writes still held back are in the image the caller goes
  // on to read.
  instance.flushPixelWrites();
  ScriptBuffer out;
  const std::string_view n = name ? std::string_view(name) : std::string_view();
  if (name && n == kObject) {
    if (instance.objectImage) {
      out.kind_ = Kind::Object;
      out.resource_ = instance.objectImage;
    }
  } else if (name && isCacheName(n)) {
    if (Render::ResourceCache* cache = instance.getRenderVideoTarget().resources)
      if (auto found = cache->find(std::string(n))) {
        out.kind_ = Kind::Cache;
        out.resource_ = std::move(found);
      }
  } else if (name && n == kFrame) {
    if (Media::RenderBuffer* frame = instance.getRenderVideoTarget().view.target) {
      out.kind_ = Kind::Frame;
      out.frame_ = frame;
    }
  }
  // Covers an unknown or null name as well as a known one with no buffer behind it.
  if (!out) {
    logInvalid(instance, name);
    return out;
  }
  out.name_ = std::string(n);
  return out;
}

// Returns an empty buffer when the size is zero or above maxSide, for the object and cache names
// without a log line.
ScriptBuffer ScriptBuffer::resolveWrite(ScriptPluginInstance& instance, const char* name, std::uint32_t width,
                                        std::uint32_t height)
{
  instance.flushPixelWrites();
  ScriptBuffer out;
  const std::string_view n = name ? std::string_view(name) : std::string_view();
  const bool sized =
      width != 0 && height != 0 && width <= Media::ResourceBuffer::maxSide && height <= Media::ResourceBuffer::maxSide;
  if (name && n == kObject) {
    if (!sized)
      return out;
    const auto& image = instance.objectImage;
    // An image of the same size is kept, along with its contents; any other size gets a new
    // buffer.
    if (!image || image->width() != width || image->height() != height)
      instance.setObjectBuffer(std::make_shared<Media::ResourceBuffer>(width, height));
    out.kind_ = Kind::Object;
    out.resource_ = instance.objectImage;
  } else if (name && isCacheName(n)) {
    Render::ResourceCache* cache = instance.getRenderVideoTarget().resources;
    if (!cache) {
      logInvalid(instance, name);
      return out;
    }
    if (!sized)
      return out;
    out.kind_ = Kind::Cache;
    out.resource_ = cache->getOrCreateBuffer(std::string(n), width, height);
  } else if (name && n == kFrame) {
    Media::RenderBuffer* frame = instance.getRenderVideoTarget().view.target;
    // The frame is never resized or created here, so the requested size has to equal its own.
    if (!frame || frame->width() != width || frame->height() != height) {
      System::Log::script(instance.scriptName().c_str(), "different buffer size");
      return out;
    }
    out.kind_ = Kind::Frame;
    out.frame_ = frame;
  } else {
    logInvalid(instance, name);
    return out;
  }
  out.name_ = std::string(n);
  return out;
}

// For use after the object image was written: the pixel read cache is dropped because it may still
// hold the earlier contents.
void ScriptBuffer::objectWritten(ScriptPluginInstance& instance)
{
  instance.getObjectVariables();
  instance.setObjectVariables();
  instance.dropPixelReadCache();
}

std::uint32_t ScriptBuffer::width() const { return resource_ ? resource_->width() : frame_ ? frame_->width() : 0; }

std::uint32_t ScriptBuffer::height() const { return resource_ ? resource_->height() : frame_ ? frame_->height() : 0; }

// Address of the underlying buffer, so two ScriptBuffers can be compared for sharing one even
// under different names; null when empty.
const void* ScriptBuffer::identity() const
{
  return resource_ ? static_cast<const void*>(resource_.get()) : static_cast<const void*>(frame_);
}

// True only while the name still leads to the very buffer resolved earlier. If the object image or
// the cache entry has been exchanged since, replacing it would overwrite the newer one. The frame
// has no resource_ and is refused.
bool ScriptBuffer::replaceable(ScriptPluginInstance& instance) const
{
  if (!resource_)
    return false;
  if (kind_ == Kind::Object)
    return instance.objectImage == resource_;
  if (kind_ != Kind::Cache)
    return false;
  Render::ResourceCache* cache = instance.getRenderVideoTarget().resources;
  return cache && cache->holds(name_, resource_.get());
}

bool ScriptBuffer::replaceImage(ScriptPluginInstance& instance, std::shared_ptr<Media::ResourceBuffer> image)
{
  if (!image || !replaceable(instance))
    return false;
  if (kind_ == Kind::Object) {
    instance.setObjectBuffer(image);
  } else {
    // The old pointer identifies the entry to replace and is compared with drawTarget too, so
    // resource_ must keep it until both are done.
    instance.getRenderVideoTarget().resources->replace(name_, resource_.get(), image);
    if (instance.drawTarget == resource_)
      instance.drawTarget = image;
  }
  resource_ = std::move(image);
  // The wrapper was built on the old buffer; the next shaderBuffer call makes one for the new
  // image.
  shader_.reset();
  return true;
}

// Built once and then reused, so the returned reference holds only until replaceImage resets it.
// An empty ScriptBuffer throws.
Media::ShaderBufferInstance& ScriptBuffer::shaderBuffer()
{
  if (!shader_) {
    if (resource_)
      shader_ = std::make_unique<Media::ShaderResourceBuffer>(*resource_);
    else if (frame_)
      shader_ = std::make_unique<Media::ShaderRenderBuffer>(*frame_);
    else
      throw std::runtime_error("invalid buffer type");
  }
  return *shader_;
}

} // namespace Plugin
