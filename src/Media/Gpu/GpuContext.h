#pragma once
// One EGL display for the process and one GL 4.5 context per thread, all in one share group.
// Textures, buffers, programs and samplers are shared; the framebuffer, vertex array and program
// pipelines below are per context. A thread gets its context on first use and keeps it current
// until it ends.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Media {

class VertexShader;

// One vertex attribute of the current input layout.
struct InputElement {
  std::string semantic;
  std::uint32_t semanticIndex = 0;
  std::uint32_t location = 0;
  std::uint32_t components = 0; // 1..4; 0 = unknown format
  std::uint32_t glType = 0;     // GL_FLOAT, GL_INT or GL_UNSIGNED_INT
  std::uint32_t offset = 0;
};

class GpuContext {
public:
  static constexpr int slotCount = 15;
  enum Slot {
    VertexShaderSlot = 0,
    PixelShaderSlot = 1,
    ComputeShaderSlot = 2,
    BlendSlot = 3,
    RasterizerSlot = 4,
    SamplerSlot = 5
  };

  // The context of the calling thread, created (and made current) on first use.
  static GpuContext& current();
  // True when the calling thread already has its context.
  static bool hasCurrent();

  // Bound-state cache: identity of the last object bound through each slot (all empty at start).
  std::array<const void*, slotCount> stateSlots{};
  void clearSlots();
  // Resets the slots and the GL state this layer relies on (before foreign code, or after it).
  void resetState();

  std::uint32_t framebuffer = 0;     // draw framebuffer, re-attached on every target bind
  std::uint32_t readFramebuffer = 0; // for resolves and read-backs
  bool drawBufferOff = false;        // the draw framebuffer writes no colour (unordered-access target)
  std::uint32_t vertexArray = 0;
  std::uint32_t pipeline = 0; // vertex + fragment stages
  std::uint32_t computePipeline = 0;
  std::uint32_t imageUnitsBound = 0;          // bit mask of image units bound since the last barrier
  const VertexShader* layoutShader = nullptr; // owner of the layout applied to the vertex array
  std::uint32_t enabledAttributes = 0;
  // Sampler objects bound to sampler registers s0..s15 (applied to the units that sample with them).
  std::array<std::uint32_t, 16> samplerRegisters{};
  std::uint64_t id = 0; // unique per context, for hand-over fences
  // The last camera draw left its frame attached, the scene buffers on image units 1..3 and its
  // image on texture unit 0 (Direct3DService::beginSceneDraw); its writes through the image units
  // and those of the draws before it since the last barrier lie in these pixel rectangles.
  bool sceneDrawKept = false;
  bool inSceneDraw = false;
  std::vector<std::array<std::int32_t, 4>> unbarrieredRects;

  void applyInputLayout(const VertexShader* shader, const InputElement* elements, std::size_t count);
  // Memory barrier after draws or dispatches that wrote through image units.
  void barrierIfImagesBound();
  // The texture as the read framebuffer (what glReadnPixels reads), and let go. The driver copies
  // texture images (glGetTextureSubImage) for one context of the share group at a time,
  // framebuffer pixels on all at once.
  void attachForRead(std::uint32_t texture);
  void detachFromRead();

  ~GpuContext();

private:
  GpuContext() = default;
  friend class GpuDisplay;
  void* eglContext = nullptr;
};

// The process-wide display and the root context of the share group.
class GpuDisplay {
public:
  // Begins the driver's load (display, root context, the spare contexts) on a thread of its own,
  // so that it overlaps the rest of start-up; the next open() waits for the display and the root
  // context (the spares follow beside what comes after) and reports its failure. Nothing is
  // current on the caller.
  static void startOpening();
  // Opens the display and creates the root context, current on the calling thread.
  static void open();
  static bool isOpen();
  // Closes the display; the calling thread's context goes with it. Contexts of threads that are
  // still alive are destroyed when those threads end.
  static void close();

  static std::string vendor();
  static std::string renderer();
  static std::string version();
  static bool hasExtension(const char* name);
  // 0x0b000 | 0x0100 style level: 0x4500 for GL 4.5.
  static std::uint32_t glLevel();

private:
  friend class GpuContext;
  static GpuContext* createContext();
};

// A fence that a producing context sets at hand-over and a consuming context waits on.
class GpuFence {
public:
  GpuFence(); // glFenceSync + glFlush on the current context
  ~GpuFence();
  GpuFence(const GpuFence&) = delete;
  GpuFence& operator=(const GpuFence&) = delete;
  // GPU-side wait of the calling context (glWaitSync); no wait on the producer's own context.
  void waitOnGpu() const;
  // CPU-side wait until the GPU has passed the fence.
  void waitOnCpu() const;
  std::uint64_t producer() const { return producer_; }

private:
  void* sync_ = nullptr;
  std::uint64_t producer_ = 0;
};

} // namespace Media
