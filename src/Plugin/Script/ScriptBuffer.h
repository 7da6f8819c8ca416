#pragma once
// A GPU buffer a script names: "object" (the instance's object image), "tempbuffer" and every name
// starting with "cache:" (entries of the render task's resource cache, by the full name),
// "framebuffer" (the frame being composed). Names compare exactly; only "cache:" is a prefix.
// A resolved buffer holds what it found (a cache entry stays valid when the cache evicts it).
// Resolving first applies the instance's queued pixel writes, so what it gives is up to date.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Media {
class RenderBuffer;
class ResourceBuffer;
class ShaderBufferInstance;
} // namespace Media

namespace Plugin {

class ScriptPluginInstance;

class ScriptBuffer {
public:
  enum class Kind { None, Object, Cache, Frame };

  ScriptBuffer();
  ~ScriptBuffer();
  ScriptBuffer(ScriptBuffer&&) noexcept;
  ScriptBuffer& operator=(ScriptBuffer&&) noexcept;

  // For reading: the object image when there is one; a cache name's entry when the cache has it
  // (marked most recently used); the frame buffer when the run has one. Otherwise (also an
  // unknown or missing name) the SCRIPT line "invalid buffer type. name=%s" ("unknown" for none)
  // and no buffer. Cache names and "framebuffer" need an effect script: "not effect script.".
  static ScriptBuffer resolveRead(ScriptPluginInstance& instance, const char* name);
  // For writing w x h: "object" is the object image when it has exactly that size, else a new
  // one of that size in the configured format replaces it; a cache name gets or creates its
  // entry at that size; "framebuffer" when its size is exactly that, else the SCRIPT line
  // "different buffer size" and none; any other name "invalid buffer type. name=%s" and none.
  static ScriptBuffer resolveWrite(ScriptPluginInstance& instance, const char* name, std::uint32_t width,
                                   std::uint32_t height);

  // "tempbuffer" or a name starting with "cache:".
  static bool isCacheName(std::string_view name);
  // After a function wrote the object image: the obj variables are read back and refreshed
  // (w and h follow the image) and getpixel's read-back copy is dropped.
  static void objectWritten(ScriptPluginInstance& instance);

  explicit operator bool() const { return kind_ != Kind::None; }
  Kind kind() const { return kind_; }
  // The resolved name ("object", "framebuffer", the cache name).
  const std::string& name() const { return name_; }
  std::uint32_t width() const;
  std::uint32_t height() const;
  // The object image or cache entry (none for the frame buffer), held shared.
  const std::shared_ptr<Media::ResourceBuffer>& resource() const { return resource_; }
  // The frame buffer (none for the others).
  Media::RenderBuffer* frame() const { return frame_; }
  // The ResourceBuffer or RenderBuffer itself (to compare with getpixel's cached source).
  const void* identity() const;
  // Whether replaceImage can put a new image in place of this one: the object image or a cache
  // entry the cache still holds (the frame buffer keeps its own texture).
  bool replaceable(ScriptPluginInstance& instance) const;
  // Hands a new image of this size to the object or the cache entry in place of the one resolved,
  // which stays as it is for whoever else holds it (a draw target on the entry follows it);
  // false, and nothing changed, when the buffer is not replaceable.
  bool replaceImage(ScriptPluginInstance& instance, std::shared_ptr<Media::ResourceBuffer> image);
  // The buffer as shaders bind it: views, render-target binding, a private copy (made on first use).
  Media::ShaderBufferInstance& shaderBuffer();

private:
  Kind kind_ = Kind::None;
  std::string name_;
  std::shared_ptr<Media::ResourceBuffer> resource_;
  Media::RenderBuffer* frame_ = nullptr;
  std::unique_ptr<Media::ShaderBufferInstance> shader_;
};

} // namespace Plugin
