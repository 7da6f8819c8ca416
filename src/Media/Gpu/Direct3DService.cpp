/*
 * Opens the OpenGL context, checks its level and formats, publishes the service for the drawing
 * classes, and then switches framebuffer, image, texture and scissor bindings for them. Binding
 * state lives in the current GpuContext: one framebuffer whose attachment is swapped, a bit mask
 * of writable image units and the flags of the scene draw. Scene draws run beginSceneDraw,
 * drawVertexBuffer, endSceneDraw and leave their bindings in place so that the next one can reuse
 * them. Other binding calls first go through settleSceneDraw, which ends that kept state with a
 * barrier and unbinding.
 */
#include "Media/Gpu/Direct3DService.h"
#include "Media/Gpu/TexturePool.h"

#include <algorithm>
#include <epoxy/gl.h>
#include <mutex>
#include <string>

#include "Dialog/MessageBox.h"
#include "Media/Gpu/GpuError.h"
#include "Media/Gpu/RenderBuffer.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Media/Gpu/VertexBufferCommon.h"
#include "Media/Image/PixelFormat.h"
#include "Media/Image/YUVformat.h"
#include "Setting/SectionBinding.h"
#include "Setting/SettingService.h"
#include "System/Config.h"

namespace Media {

namespace {
constexpr const char* place = "Media::Direct3DService::Direct3DService";
// The service constructed last; construct sets it as nearly its last step and the destructor hands
// it back to the one before.
Direct3DService* instance = nullptr;

std::mutex& handlerMutex()
{
  // A function-local static is built on first use, so a handler can be set even while other static
  // objects are still being initialised.
  static std::mutex m;
  return m;
}
Direct3DService::WarningHandler& warningHandler()
{
  static Direct3DService::WarningHandler h;
  return h;
}

// The formats checked and logged at start-up, in this order.
const std::uint32_t checkedFormats[] = {28, 87, 65, 10, 69, 11, 13};
} // namespace

// Throws when no service exists, where Get returns null, so callers may use the reference without
// a check.
Direct3DService& Direct3DService::require()
{
  if (!instance)
    throwGpuMessage("Media::Direct3DService::require", "Direct3D service not created.");
  return *instance;
}

// The reference is fixed here: an object keeps the service that was current when it was built,
// even if a newer one is created later, and must not use it after that service is gone.
Direct3DInstance::Direct3DInstance() : Direct3D(Direct3DService::require()) {}

// Has an effect only on services constructed afterwards, since construct reads the handler once.
// An empty handler brings back the message box.
void Direct3DService::setWarningHandler(WarningHandler handler)
{
  std::lock_guard lock(handlerMutex());
  warningHandler() = std::move(handler);
}

// The section "Direct3D" of the main settings file, bound to the service's members.
struct Direct3DService::SettingsBinding {
  explicit SettingsBinding(Direct3DService& d)
      : multiSampleCount(section, "MultiSampleCount", &d.multiSampleCount, 8),
        maxAnisotropy(section, "MaxAnisotropy", &d.maxAnisotropy, 16),
        highDpiMode(section, "HighDpiMode", &d.highDpiMode, 1),
        outputYUVColorSpace(section, "OutputYUVColorSpace", &d.outputYUVColorSpace, L""),
        outputYUVColorRange(section, "OutputYUVColorRange", &d.outputYUVColorRange, 0), binding(section)
  {}
  // Declared first because members are initialised in declaration order and the entries below take
  // the section in their initialisers.
  System::Config::Section section{"Direct3D"};
  System::Config::Int multiSampleCount;
  System::Config::Int maxAnisotropy;
  System::Config::Int highDpiMode;
  System::Config::String outputYUVColorSpace;
  System::Config::Int outputYUVColorRange;
  Setting::SectionBinding binding;
};

Direct3DService::Settings Direct3DService::readSystemSettings()
{
  Settings s;
  Setting::SettingService* service = Setting::SettingService::Get();
  if (!service)
    throwGpuMessage(place, "settings service not created.");
  const System::IniFile& conf = service->system.systemConf;
  const System::IniFile::SectionRef config = conf.findSection("Config");
  s.pixelFormat = std::uint32_t(config.findValue("PixelFormat").toInt(10));
  s.maskFormat = std::uint32_t(config.findValue("MaskFormat").toInt(65));
  s.shadowBufferSize = config.findValue("ShadowBufferSize").toInt();
  for (const char* name : {"YUV2RGB", "RGB2YUV"}) {
    const System::IniFile::SectionRef section = conf.findSection(name);
    std::vector<YUVformat::Setting>& out = std::string(name) == "YUV2RGB" ? s.yuv2rgb : s.rgb2yuv;
    // Keys are read as 0, 1, 2 and so on, at most 100 of them. With keys 0, 1 and 3 present, two
    // entries are stored and 3 is never reached.
    for (int key = 0; key < 100; ++key) {
      const System::IniFile::VALUE& v = section.findValue(std::to_string(key));
      if (v.file == nullptr)
        break; // the first missing key ends the section
      out.push_back({v.text, v.getPlaceText()});
    }
  }
  return s;
}

Direct3DService::Direct3DService()
{
  Settings s = readSystemSettings();
  // The binding works on the service's own members, so it has to exist before they are copied into
  // s. construct assigns those members from its argument, and without the copies the defaults in
  // Settings would overwrite the bound values.
  binding_ = std::make_unique<SettingsBinding>(*this);
  s.multiSampleCount = multiSampleCount;
  s.maxAnisotropy = maxAnisotropy;
  s.highDpiMode = highDpiMode;
  s.outputYUVColorSpace = outputYUVColorSpace;
  s.outputYUVColorRange = outputYUVColorRange;
  construct(s);
}

// Makes no settings binding, so the values come from the caller alone and the destructor has no
// section to write back.
Direct3DService::Direct3DService(const Settings& settings) { construct(settings); }

void Direct3DService::construct(const Settings& settings)
{
  multiSampleCount = settings.multiSampleCount;
  maxAnisotropy = settings.maxAnisotropy;
  highDpiMode = settings.highDpiMode;
  outputYUVColorSpace = settings.outputYUVColorSpace;
  outputYUVColorRange = settings.outputYUVColorRange;

  // The device: the share group's first context, current on this thread.
  GpuDisplay::open();
  GpuContext& c = GpuContext::current();
  c.clearSlots();
  featureLevel = GpuDisplay::glLevel();
  // The glNamedFramebuffer calls and glBindTextureUnit used throughout are core from OpenGL 4.5,
  // so a lower level stops the construction here.
  if (featureLevel < 0x4500)
    throwGpuError("eglCreateContext", place, eglErrorHresult(0x3003 /* EGL_BAD_ALLOC */));
  gpuLogInfo(place, "D3D feature level : 0x%08x", featureLevel);
  gpuLogInfo(place, "GL renderer : %s (%s)", GpuDisplay::renderer().c_str(), GpuDisplay::version().c_str());

  // Zero counts as not set: a Settings with pixelFormat 0 and maskFormat 0 ends up with 10 and 65.
  pixelFormat = settings.pixelFormat ? settings.pixelFormat : 10;
  maskFormat = settings.maskFormat ? settings.maskFormat : 65;
  glFormat(pixelFormat, place);
  glFormat(maskFormat, place);
  shadowBufferSize = settings.shadowBufferSize;
  defaultSampleDesc = {1, 0};

  rovsSupported = GpuDisplay::hasExtension("GL_ARB_fragment_shader_interlock");
  framebufferFetch = GpuDisplay::hasExtension("GL_EXT_shader_framebuffer_fetch");
  const std::string renderer = GpuDisplay::renderer();
  // Mesa's CPU drivers put these names in the renderer string, which is how they are told from
  // real GPUs.
  softwareRasterizer = renderer.find("llvmpipe") != std::string::npos || renderer.find("softpipe") != std::string::npos;
  gpuLogInfo(place, "D3D ROVsSupported : %d", rovsSupported ? 1 : 0);
  if (!rovsSupported) {
    const std::wstring message = L"D3D ROVs not supported.\n\n一部の機能が正しく動作しない可能性があります";
    WarningHandler handler;
    {
      // The lock covers only the copy. The handler runs after it is released, so it may call
      // setWarningHandler itself without deadlocking on this non-recursive mutex.
      std::lock_guard lock(handlerMutex());
      handler = warningHandler();
    }
    if (handler)
      handler(message, L"Tavrin Sorvel2");
    else
      Dialog::showWarning(message); // titled "Tavrin Sorvel2", translated, answered by the test seam
  }

  for (std::uint32_t id : checkedFormats) {
    // The result is dereferenced at once, so checkedFormats may hold only ids that findGlFormat
    // knows.
    const GlFormat& f = *findGlFormat(id);
    GLint supported = GL_FALSE;
    glGetInternalformativ(GL_TEXTURE_2D, f.internal, GL_INTERNALFORMAT_SUPPORTED, 1, &supported);
    gpuLogInfo(place, "D3D %s Texture2D Supported : %d", f.name, supported == GL_TRUE ? 1 : 0);
  }
  // Published after the checks above, so an exception from any of them leaves the former service
  // current.
  previous_ = instance;
  instance = this;
  YUVformat::InitializeColorTable(settings.yuv2rgb, settings.rgb2yuv);
}

Direct3DService::~Direct3DService()
{
  binding_.reset(); // writes the section "Direct3D" back
  TexturePool::instance().clear();
  if (GpuContext::hasCurrent())
    GpuContext::current().resetState();
  // If A and then B are created, destroying B makes A current again and keeps the colour tables;
  // they are cleared when A, which has no predecessor, goes.
  if (instance == this) {
    instance = previous_;
    if (!previous_)
      YUVformat::clear();
  }
}

Direct3DService* Direct3DService::Get() { return instance; }

void Direct3DService::clearBoundState() { GpuContext::current().resetState(); }

// Settling has to come first: it detaches colour attachment 0, and done later it would remove the
// texture attached here. The draw buffer is set again because setUnorderedAccessTarget may have
// turned it off.
void Direct3DService::bindTarget(std::uint32_t texture, std::uint32_t width, std::uint32_t height)
{
  settleSceneDraw();
  GpuContext& c = GpuContext::current();
  glNamedFramebufferTexture(c.framebuffer, GL_COLOR_ATTACHMENT0, texture, 0);
  glNamedFramebufferDrawBuffer(c.framebuffer, GL_COLOR_ATTACHMENT0);
  c.drawBufferOff = false;
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, c.framebuffer);
  glViewport(0, 0, GLsizei(width), GLsizei(height));
  glDepthRangef(0.0f, 1.0f);
}

void Direct3DService::setRenderBufferTarget(RenderBuffer& buffer)
{
  bindTarget(buffer.getRenderTargetView(), buffer.width(), buffer.height());
}

// View i goes to image unit 1 + i, and a null view leaves its unit untouched. With count 3 and
// views[1] null, units 1 and 3 are bound and bits 1 and 3 (0xA) are set. unbindRenderTargets
// releases units 0 to 7, so count must not exceed 7.
void Direct3DService::setRenderBufferTargetWithUav(RenderBuffer& buffer, std::uint32_t count,
                                                   ResourceBuffer* const* views)
{
  setRenderBufferTarget(buffer);
  GpuContext& c = GpuContext::current();
  for (std::uint32_t i = 0; i < count; ++i) {
    if (!views[i])
      continue;
    const GlFormat& f = glFormat(views[i]->format(), "Media::Direct3DService::setRenderBufferTargetWithUav");
    glBindImageTexture(1 + i, views[i]->getUnorderedAccessView(), 0, GL_FALSE, 0, GL_READ_WRITE, f.imageFormat);
    c.imageUnitsBound |= 1u << (1 + i);
  }
}

void Direct3DService::setResourceBufferTarget(ResourceBuffer& buffer)
{
  bindTarget(buffer.getRenderTargetView(), buffer.width(), buffer.height());
}

// Settles before binding, since settling releases the recorded image units and would take this one
// with them. The slot must be 0 to 7 for unbindRenderTargets to release it.
void Direct3DService::setComputeUav(std::uint32_t slotIndex, ResourceBuffer& buffer)
{
  settleSceneDraw();
  const GlFormat& f = glFormat(buffer.format(), "Media::Direct3DService::setComputeUav");
  glBindImageTexture(slotIndex, buffer.getUnorderedAccessView(), 0, GL_FALSE, 0, GL_READ_WRITE, f.imageFormat);
  GpuContext::current().imageUnitsBound |= 1u << slotIndex;
}

// The unit is not recorded in imageUnitsBound, so unbindRenderTargets does not release it on this
// call's account; clearReadOnlyImage is the counterpart.
void Direct3DService::setReadOnlyImage(std::uint32_t slotIndex, ResourceBuffer& buffer)
{
  const GlFormat& f = glFormat(buffer.format(), "Media::Direct3DService::setReadOnlyImage");
  glBindImageTexture(slotIndex, buffer.getShaderResourceView(), 0, GL_FALSE, 0, GL_READ_ONLY, f.imageFormat);
}

void Direct3DService::clearReadOnlyImage(std::uint32_t slotIndex)
{
  glBindImageTexture(slotIndex, 0, 0, GL_FALSE, 0, GL_READ_ONLY, GL_RGBA8);
}

void Direct3DService::setUnorderedAccessTarget(ResourceBuffer& buffer)
{
  settleSceneDraw();
  GpuContext& c = GpuContext::current();
  glNamedFramebufferTexture(c.framebuffer, GL_COLOR_ATTACHMENT0, 0, 0);
  glNamedFramebufferDrawBuffer(c.framebuffer, GL_NONE);
  // Remembered so that unbindRenderTargets turns colour output on again and beginSceneDraw does
  // not take this framebuffer for its own kept one.
  c.drawBufferOff = true;
  // A framebuffer without attachments rasterizes at its default size.
  glNamedFramebufferParameteri(c.framebuffer, GL_FRAMEBUFFER_DEFAULT_WIDTH, GLint(buffer.width()));
  glNamedFramebufferParameteri(c.framebuffer, GL_FRAMEBUFFER_DEFAULT_HEIGHT, GLint(buffer.height()));
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, c.framebuffer);
  glViewport(0, 0, GLsizei(buffer.width()), GLsizei(buffer.height()));
  glDepthRangef(0.0f, 1.0f);
  setComputeUav(0, buffer);
}

void Direct3DService::unbindRenderTargets()
{
  GpuContext& c = GpuContext::current();
  // With a kept scene draw the work goes through settleSceneDraw, which clears the flag and calls
  // back here; the second pass then skips this branch and does the unbinding.
  if (c.sceneDrawKept && !c.inSceneDraw) {
    settleSceneDraw();
    return;
  }
  glNamedFramebufferTexture(c.framebuffer, GL_COLOR_ATTACHMENT0, 0, 0);
  if (c.drawBufferOff) {
    glNamedFramebufferDrawBuffer(c.framebuffer, GL_COLOR_ATTACHMENT0);
    c.drawBufferOff = false;
  }
  // Comes before the units are released and the mask is zeroed, because the barrier depends on
  // images being bound.
  c.barrierIfImagesBound();
  for (std::uint32_t u = 0; u < 8; ++u)
    if (c.imageUnitsBound & (1u << u))
      glBindImageTexture(u, 0, 0, GL_FALSE, 0, GL_READ_WRITE, GL_RGBA8);
  c.imageUnitsBound = 0;
}

void Direct3DService::setScissor(const std::int32_t* box)
{
  if (!box) {
    glDisable(GL_SCISSOR_TEST);
    return;
  }
  glEnable(GL_SCISSOR_TEST);
  // The box is left, top, right, bottom, while OpenGL wants a size: {10, 20, 110, 70} becomes
  // origin 10, 20 and size 100 x 50. An inverted box is cut to size 0, which draws nothing, as a
  // negative size is an OpenGL error.
  glScissor(box[0], box[1], std::max(box[2] - box[0], 0), std::max(box[3] - box[1], 0));
}

void Direct3DService::setPixelShaderResource(std::uint32_t slotIndex, std::uint32_t view)
{
  // Settling empties texture units 0 and 1, so it must happen before the new view is bound.
  settleSceneDraw();
  glBindTextureUnit(slotIndex, view);
}

void Direct3DService::clearPixelShaderResources(std::uint32_t first, std::uint32_t count)
{
  settleSceneDraw();
  for (std::uint32_t u = first; u < first + count; ++u)
    glBindTextureUnit(u, 0);
}

// Between beginSceneDraw and endSceneDraw it neither settles nor issues a barrier: the first would
// drop the bindings just made, and the second is put off until an overlapping draw or the
// settling. Topology 5 draws a strip, any other value separate triangles.
void Direct3DService::drawVertexBuffer(const VertexBufferCommon& buffer)
{
  GpuContext& c = GpuContext::current();
  if (!c.inSceneDraw)
    settleSceneDraw();
  glVertexArrayVertexBuffer(c.vertexArray, 0, buffer.buffer, 0, GLsizei(buffer.stride));
  glDrawArrays(buffer.topology == 5 ? GL_TRIANGLE_STRIP : GL_TRIANGLES, 0, GLsizei(buffer.count));
  if (!c.inSceneDraw)
    c.barrierIfImagesBound();
}

// All three views must be non-null. The box is the pixel rectangle the draw touches, and the same
// one should go to endSceneDraw, as later draws are tested against what is recorded there.
void Direct3DService::beginSceneDraw(RenderBuffer& frame, ResourceBuffer* const views[3], std::uint32_t texture,
                                     const std::int32_t box[4])
{
  GpuContext& c = GpuContext::current();
  const std::uint32_t target = frame.getRenderTargetView();
  std::uint32_t images[3];
  for (int i = 0; i < 3; ++i)
    images[i] = views[i]->getUnorderedAccessView();
  // What the last camera draw left bound, if nothing has bound anything else since.
  bool kept = c.sceneDrawKept && !c.drawBufferOff;
  if (kept) {
    GLint framebuffer = 0, attached = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    glGetNamedFramebufferAttachmentParameteriv(c.framebuffer, GL_COLOR_ATTACHMENT0,
                                               GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &attached);
    // OpenGL itself is asked, since a binding may have changed without clearing sceneDrawKept. One
    // difference in framebuffer, attachment or image units 1 to 3 sends the draw down the full
    // binding path.
    kept = GLuint(framebuffer) == c.framebuffer && GLuint(attached) == target;
    for (int i = 0; i < 3 && kept; ++i) {
      GLint name = 0;
      glGetIntegeri_v(GL_IMAGE_BINDING_NAME, GLuint(1 + i), &name);
      kept = (c.imageUnitsBound & (1u << (1 + i))) && GLuint(name) == images[i];
    }
  }
  if (kept) {
    // Right and bottom edges are exclusive, so {0, 0, 10, 10} and {10, 0, 20, 10} do not meet,
    // while {5, 5, 15, 15} meets both. Image writes of earlier draws need a barrier only where
    // this draw can access the same pixels.
    const bool meets = std::any_of(c.unbarrieredRects.begin(), c.unbarrieredRects.end(), [&](const auto& r) {
      return box[0] < r[2] && r[0] < box[2] && box[1] < r[3] && r[1] < box[3];
    });
    if (meets) {
      glMemoryBarrier(GL_ALL_BARRIER_BITS);
      // The barrier covers all draws issued so far, so none of their rectangles needs testing
      // again.
      c.unbarrieredRects.clear();
    }
    // The test above does not look at the viewport or depth range, so they are set even when the
    // bindings are kept.
    glViewport(0, 0, GLsizei(frame.width()), GLsizei(frame.height()));
    glDepthRangef(0.0f, 1.0f);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    if (GLuint(bound) != texture)
      glBindTextureUnit(0, texture);
  } else {
    settleSceneDraw();
    bindTarget(target, frame.width(), frame.height());
    for (int i = 0; i < 3; ++i) {
      const GlFormat& f = glFormat(views[i]->format(), "Media::Direct3DService::beginSceneDraw");
      glBindImageTexture(GLuint(1 + i), images[i], 0, GL_FALSE, 0, GL_READ_WRITE, f.imageFormat);
      c.imageUnitsBound |= 1u << (1 + i);
    }
    glBindTextureUnit(0, texture);
  }
  // Set last, because while it is true settleSceneDraw returns at once and could not have cleared
  // the old state.
  c.inSceneDraw = true;
}

// Unbinds nothing and issues no barrier; it records the rectangle as still unsynchronised for the
// next beginSceneDraw.
void Direct3DService::endSceneDraw(const std::int32_t box[4])
{
  GpuContext& c = GpuContext::current();
  c.inSceneDraw = false;
  c.sceneDrawKept = true;
  c.unbarrieredRects.push_back({box[0], box[1], box[2], box[3]});
}

// Does nothing during a scene draw or when nothing is kept, so other methods can call it freely
// before binding.
void Direct3DService::settleSceneDraw()
{
  GpuContext& c = GpuContext::current();
  if (!c.sceneDrawKept || c.inSceneDraw)
    return;
  // As each camera draw ended before it kept its bindings.
  c.sceneDrawKept = false;
  c.unbarrieredRects.clear();
  for (GLuint u = 0; u < 2; ++u)
    glBindTextureUnit(u, 0);
  unbindRenderTargets();
}

} // namespace Media
