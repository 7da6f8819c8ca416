#pragma once
// The process-wide owner of the GPU: the EGL display with the first context of the share group,
// the composition and mask pixel formats, the shadow-map size, the "Direct3D" settings, and the
// per-context cache of the last bound pipeline objects.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <vector>

#include "Media/Gpu/GpuContext.h"
#include "Media/Image/YUVformat.h"

namespace Media {

class RenderBuffer;
class ResourceBuffer;
struct VertexBufferCommon;
struct XYZ_COL;

struct SampleDesc {
  std::uint32_t count = 1;
  std::uint32_t quality = 0;
};

class Direct3DService {
public:
  // What the service reads at construction: "PixelFormat", "MaskFormat", "ShadowBufferSize" of the
  // section "Config" of system.conf and the parameters of the section "Direct3D".
  struct Settings {
    std::uint32_t pixelFormat = 10;
    std::uint32_t maskFormat = 65;
    std::int32_t shadowBufferSize = 1024;
    std::int32_t multiSampleCount = 8;
    std::int32_t maxAnisotropy = 16;
    std::int32_t highDpiMode = 1;
    std::wstring outputYUVColorSpace;
    std::int32_t outputYUVColorRange = 0;
    // Values of the keys "0", "1", ... of the sections "YUV2RGB" and "RGB2YUV" of system.conf.
    std::vector<YUVformat::Setting> yuv2rgb;
    std::vector<YUVformat::Setting> rgb2yuv;
  };

  // Replaces the box that warns about missing rasterizer-ordered views (message, title); without a
  // handler the message box of the dialog service shows it.
  using WarningHandler = std::function<void(const std::wstring& message, const std::wstring& title)>;
  static void setWarningHandler(WarningHandler handler);

  // Reads system.conf and the main settings file through the settings service; the section
  // "Direct3D" is written back when the service goes.
  Direct3DService();
  explicit Direct3DService(const Settings& settings);
  // What the default constructor reads (system.conf of the settings service).
  static Settings readSystemSettings();
  ~Direct3DService();
  Direct3DService(const Direct3DService&) = delete;
  Direct3DService& operator=(const Direct3DService&) = delete;

  static Direct3DService* Get();
  // The instance; throws "Direct3D service not created." when there is none.
  static Direct3DService& require();
  // The process-wide instance with a holder count (start-up is the first holder); release
  // destroys it at zero.
  static Direct3DService& acquire();
  static void release();

  // GL level achieved (0x4500 = 4.5) and whether rasterizer-ordered views exist.
  std::uint32_t featureLevel = 0;
  bool rovsSupported = false;
  // Whether a pixel shader may read its target's pixel (GL_EXT_shader_framebuffer_fetch): the
  // shaders named ...InPlace need it.
  bool framebufferFetch = false;
  // Whether the driver draws on this machine's cores (Mesa's llvmpipe or softpipe): a loop written
  // for the CPU can beat a pass, which costs a texture's read-back and upload on a real GPU.
  bool softwareRasterizer = false;

  std::uint32_t pixelFormat = 10;
  std::uint32_t maskFormat = 65;
  SampleDesc defaultSampleDesc;
  std::int32_t shadowBufferSize = 0;

  // Parameters of the section "Direct3D".
  std::int32_t multiSampleCount = 8;
  std::int32_t maxAnisotropy = 16;
  std::int32_t highDpiMode = 1;
  std::wstring outputYUVColorSpace;
  std::int32_t outputYUVColorRange = 0;

  // The calling thread's context and its bound-state cache (15 slots).
  GpuContext& context() const { return GpuContext::current(); }
  const void*& slot(int i) const { return GpuContext::current().stateSlots[std::size_t(i)]; }
  // Clears this context's slots and GL state, before foreign code uses the device.
  void clearBoundState();

  void setRenderBufferTarget(RenderBuffer& buffer);
  void setRenderBufferTargetWithUav(RenderBuffer& buffer, std::uint32_t count, ResourceBuffer* const* views);
  void setResourceBufferTarget(ResourceBuffer& buffer);
  void setComputeUav(std::uint32_t slot, ResourceBuffer& buffer);
  // Image unit `slot` for a pass that only reads the buffer through it: no barrier after the pass
  // (unbindRenderTargets leaves it bound; clearReadOnlyImage unbinds it).
  void setReadOnlyImage(std::uint32_t slot, ResourceBuffer& buffer);
  void clearReadOnlyImage(std::uint32_t slot);
  // No render target: a draw of the buffer's size that writes only through the buffer as
  // unordered-access view 0 (shadow maps).
  void setUnorderedAccessTarget(ResourceBuffer& buffer);
  void unbindRenderTargets();
  // Draws write only the pixels [x0, x1) x [y0, y1) of `box` ({x0, y0, x1, y1}); null: every pixel.
  void setScissor(const std::int32_t* box);
  // Texture register t# of the pixel stage: a buffer's shader-resource view, or 0 to unbind.
  void setPixelShaderResource(std::uint32_t slot, std::uint32_t view);
  void clearPixelShaderResources(std::uint32_t first, std::uint32_t count);
  void drawVertexBuffer(const VertexBufferCommon& buffer);
  // A camera draw into `frame` with its scene buffers `views` as image units 1..3 and `texture` on
  // texture unit 0, that reads and writes the buffers only in the pixels `box` ({x0, y0, x1, y1}).
  // The software rasterizer finishes everything queued whenever an image unit, a texture or the
  // target is bound while draws that write through image units are queued, and on every barrier:
  // consecutive camera draws keep these bindings (endSceneDraw), and a draw has the barrier before
  // it only when its box meets the pixels written since the last one. Anything else bound or drawn
  // ends the batch first (settleSceneDraw): the barrier its writes owe, the image units unbound.
  void beginSceneDraw(RenderBuffer& frame, ResourceBuffer* const views[3], std::uint32_t texture,
                      const std::int32_t box[4]);
  void endSceneDraw(const std::int32_t box[4]);
  void settleSceneDraw();
  void drawTriangle(const XYZ_COL vertices[3]);

private:
  struct SettingsBinding;
  void construct(const Settings& settings);
  std::unique_ptr<SettingsBinding> binding_;
  Direct3DService* previous_ = nullptr; // a service made while another lives replaces it until it goes
  void bindTarget(std::uint32_t texture, std::uint32_t width, std::uint32_t height);
};

} // namespace Media
