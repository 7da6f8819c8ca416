/*
 * Opens one EGL display for the process and gives each thread its own GL context, sharing objects
 * with the root context. The display must be opened first; after that the first call of current()
 * on a thread creates its context, makes it current and sets the default state, and the context is
 * torn down when the thread ends. Each context remembers its shader, layout and attributes, so
 * that repeated bindings can be skipped. Fences order work between contexts.
 */
#include "Media/GpuContext.h"
#include "Media/TexturePool.h"

#include <epoxy/egl.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <epoxy/gl.h>
#include <mutex>

#include "Media/GpuError.h"
#include "Media/VertexShader.h"

namespace Media {

namespace {

constexpr const char* openPlace = "Media::GpuDisplay::open";

struct DisplayState {
  std::mutex mutex;
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLConfig config = nullptr;
  EGLContext root = EGL_NO_CONTEXT;
  bool open = false;
};

DisplayState& state()
{
  static DisplayState s;
  return s;
}

// Ids start at 1, so the 0 of a default TexturePool::Key matches no context.
std::atomic<std::uint64_t> nextContextId{1};
thread_local std::unique_ptr<GpuContext> threadContext;

// Matches whole words of a space-separated list: a search for EGL_A in "EGL_A_B EGL_A" rejects the
// first hit, which is followed by '_', and accepts the second.
bool hasToken(const char* list, const char* name)
{
  if (!list)
    return false;
  const std::size_t n = std::strlen(name);
  for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n) {
    const bool startOk = p == list || p[-1] == ' ';
    const bool endOk = p[n] == '\0' || p[n] == ' ';
    if (startOk && endOk)
      return true;
  }
  return false;
}

[[noreturn]] void eglFail(const char* call) { throwGpuError(call, openPlace, eglErrorHresult(eglGetError())); }

EGLDisplay openDisplay()
{
  const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  const char* platform = std::getenv("EGL_PLATFORM");
  const bool noWindowSystem = !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
  // The surfaceless platform is used on request or when neither display variable is set; if it is
  // not available, the default display is taken.
  const bool wantSurfaceless = (platform && std::strcmp(platform, "surfaceless") == 0) || noWindowSystem;
  if (wantSurfaceless && hasToken(clientExtensions, "EGL_MESA_platform_surfaceless")) {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay) {
      EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
      if (d != EGL_NO_DISPLAY)
        return d;
    }
  }
  return eglGetDisplay(EGL_DEFAULT_DISPLAY);
}

EGLContext makeContext(DisplayState& s, EGLContext share)
{
  // Version 4.5 core has the direct state access calls and glClipControl that resetState() uses.
  const EGLint attributes[] = {
      EGL_CONTEXT_MAJOR_VERSION,           4,       EGL_CONTEXT_MINOR_VERSION, 5, EGL_CONTEXT_OPENGL_PROFILE_MASK,
      EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  return eglCreateContext(s.display, s.config, share, attributes);
}

} // namespace

void GpuDisplay::open()
{
  DisplayState& s = state();
  {
    std::lock_guard lock(s.mutex);
    if (!s.open) {
      s.display = openDisplay();
      if (s.display == EGL_NO_DISPLAY)
        eglFail("eglGetDisplay");
      EGLint major = 0, minor = 0;
      if (!eglInitialize(s.display, &major, &minor))
        eglFail("eglInitialize");
      if (!eglBindAPI(EGL_OPENGL_API))
        eglFail("eglBindAPI");
      const char* extensions = eglQueryString(s.display, EGL_EXTENSIONS);
      // Contexts are made current without a surface here, which needs this extension.
      if (!hasToken(extensions, "EGL_KHR_surfaceless_context"))
        throwGpuError("eglQueryString(EGL_KHR_surfaceless_context)", openPlace, eglErrorHresult(EGL_BAD_MATCH));
      // Without this extension a context needs a config; the one chosen here also serves the
      // contexts that createContext() makes later.
      if (hasToken(extensions, "EGL_KHR_no_config_context")) {
        s.config = EGL_NO_CONFIG_KHR;
      } else {
        const EGLint want[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_NONE};
        EGLint n = 0;
        if (!eglChooseConfig(s.display, want, &s.config, 1, &n) || n < 1)
          eglFail("eglChooseConfig");
      }
      s.root = makeContext(s, EGL_NO_CONTEXT);
      if (s.root == EGL_NO_CONTEXT)
        eglFail("eglCreateContext");
      // Set last, so that an open that threw part of the way is tried again by the next call.
      s.open = true;
    }
  }
  // The root context belongs to the thread that opens the display (the service's thread).
  if (!threadContext) {
    auto* c = new GpuContext();
    c->eglContext = s.root;
    c->id = nextContextId++;
    if (!eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, s.root))
      eglFail("eglMakeCurrent");
    threadContext.reset(c);
    c->resetState();
  }
}

bool GpuDisplay::isOpen()
{
  std::lock_guard lock(state().mutex);
  return state().open;
}

void GpuDisplay::close()
{
  // The display and the share group stay for the whole process: objects of the share group may
  // still be owned by caches and threads. Only the calling thread's bindings are reset.
  if (threadContext)
    threadContext->resetState();
}

GpuContext* GpuDisplay::createContext()
{
  DisplayState& s = state();
  EGLContext ctx;
  {
    std::lock_guard lock(s.mutex);
    if (!s.open)
      throwGpuMessage("Media::GpuContext::current", "GPU display not open.");
    eglBindAPI(EGL_OPENGL_API); // the bound API is per thread
    ctx = makeContext(s, s.root);
  }
  if (ctx == EGL_NO_CONTEXT)
    throwGpuError("eglCreateContext", "Media::GpuContext::current", eglErrorHresult(eglGetError()));
  if (!eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, ctx))
    throwGpuError("eglMakeCurrent", "Media::GpuContext::current", eglErrorHresult(eglGetError()));
  auto* c = new GpuContext();
  c->eglContext = ctx;
  c->id = nextContextId++;
  return c;
}

// These ask the context current on the calling thread, so it must have one.
std::string GpuDisplay::vendor() { return reinterpret_cast<const char*>(glGetString(GL_VENDOR)); }
std::string GpuDisplay::renderer() { return reinterpret_cast<const char*>(glGetString(GL_RENDERER)); }
std::string GpuDisplay::version() { return reinterpret_cast<const char*>(glGetString(GL_VERSION)); }
bool GpuDisplay::hasExtension(const char* name) { return epoxy_has_gl_extension(name); }

std::uint32_t GpuDisplay::glLevel()
{
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  // Major and minor go into separate hex digits: 4.5 gives 0x4500.
  return (std::uint32_t(major) << 12) | (std::uint32_t(minor) << 8);
}

GpuContext& GpuContext::current()
{
  if (!threadContext) {
    GpuContext* c = GpuDisplay::createContext();
    threadContext.reset(c);
    c->resetState();
  }
  return *threadContext;
}

// Creates no context, unlike current(), so cleanup code can ask without bringing one into being.
bool GpuContext::hasCurrent() { return threadContext != nullptr; }

void GpuContext::clearSlots() { stateSlots.fill(nullptr); }

void GpuContext::resetState()
{
  clearSlots();
  // Made once per context, since GL does not share vertex arrays, framebuffers and pipelines
  // across a share group. The vertex array stands for the whole set.
  if (!vertexArray) {
    glCreateVertexArrays(1, reinterpret_cast<GLuint*>(&vertexArray));
    glCreateFramebuffers(1, reinterpret_cast<GLuint*>(&framebuffer));
    glCreateFramebuffers(1, reinterpret_cast<GLuint*>(&readFramebuffer));
    glCreateProgramPipelines(1, reinterpret_cast<GLuint*>(&pipeline));
    glCreateProgramPipelines(1, reinterpret_cast<GLuint*>(&computePipeline));
  }
  // Coordinates, depth and winding as the image model expects: top row first, depth 0..1.
  glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
  // A program set with glUseProgram would take precedence over the bound pipeline.
  glUseProgram(0);
  glBindVertexArray(vertexArray);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer);
  glBindProgramPipeline(pipeline);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_DITHER);
  glDisable(GL_FRAMEBUFFER_SRGB);
  glDisable(GL_MULTISAMPLE);
  glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
  // Rows are packed without padding: with GL's default of 4, a row of 3 bytes would take 4.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  for (GLuint a = 0; a < 16; ++a)
    glDisableVertexArrayAttrib(vertexArray, a);
  // The remembered values must match the GL state just set, or applyInputLayout() would skip calls
  // that are needed.
  enabledAttributes = 0;
  layoutShader = nullptr;
  samplerRegisters.fill(0);
  imageUnitsBound = 0;
}

void GpuContext::applyInputLayout(const VertexShader* shader, const InputElement* elements, std::size_t count)
{
  if (layoutShader == shader)
    return;
  std::uint32_t enabled = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const InputElement& e = elements[i];
    if (e.location >= 16)
      continue;
    if (e.glType == GL_FLOAT)
      glVertexArrayAttribFormat(vertexArray, e.location, GLint(e.components), GL_FLOAT, GL_FALSE, e.offset);
    else
      glVertexArrayAttribIFormat(vertexArray, e.location, GLint(e.components), e.glType, e.offset);
    // The attributes all read from binding 0, one interleaved buffer.
    glVertexArrayAttribBinding(vertexArray, e.location, 0);
    enabled |= 1u << e.location;
  }
  for (GLuint a = 0; a < 16; ++a) {
    // Only differences are sent: going from mask 0b111 to 0b011 just disables attribute 2.
    const bool want = enabled & (1u << a);
    const bool have = enabledAttributes & (1u << a);
    if (want && !have)
      glEnableVertexArrayAttrib(vertexArray, a);
    else if (!want && have)
      glDisableVertexArrayAttrib(vertexArray, a);
  }
  enabledAttributes = enabled;
  layoutShader = shader;
}

void GpuContext::barrierIfImagesBound()
{
  // Image writes in shaders are not ordered against later reads without a barrier; with no image
  // units bound its cost is saved.
  if (imageUnitsBound)
    glMemoryBarrier(GL_ALL_BARRIER_BITS);
}

GpuContext::~GpuContext()
{
  DisplayState& s = state();
  if (eglContext && s.open) {
    TexturePool::instance().dropContext(id); // still current: the kept textures are deleted here
    if (vertexArray) {
      glDeleteVertexArrays(1, reinterpret_cast<GLuint*>(&vertexArray));
      glDeleteFramebuffers(1, reinterpret_cast<GLuint*>(&framebuffer));
      glDeleteFramebuffers(1, reinterpret_cast<GLuint*>(&readFramebuffer));
      glDeleteProgramPipelines(1, reinterpret_cast<GLuint*>(&pipeline));
      glDeleteProgramPipelines(1, reinterpret_cast<GLuint*>(&computePipeline));
    }
    glFinish();
    eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    // The root is kept, so that the share group outlives the thread that opened the display.
    if (eglContext != s.root)
      eglDestroyContext(s.display, eglContext);
    eglReleaseThread();
  }
}

GpuFence::GpuFence()
{
  GpuContext& c = GpuContext::current();
  producer_ = c.id;
  sync_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  // Without the flush the fence might stay in this context's queue, and another context could wait
  // for it forever.
  glFlush();
}

GpuFence::~GpuFence()
{
  if (sync_ && GpuContext::hasCurrent())
    glDeleteSync(static_cast<GLsync>(sync_));
}

void GpuFence::waitOnGpu() const
{
  GpuContext& c = GpuContext::current();
  // Commands of one context already run in order, so the producer need not wait. For other
  // contexts the wait is queued on the GPU and the calling thread goes on.
  if (sync_ && c.id != producer_)
    glWaitSync(static_cast<GLsync>(sync_), 0, GL_TIMEOUT_IGNORED);
}

void GpuFence::waitOnCpu() const
{
  GpuContext::current();
  // Blocks the calling thread; the timeout is the largest 64-bit value, in nanoseconds, so in
  // practice it does not run out.
  if (sync_)
    glClientWaitSync(static_cast<GLsync>(sync_), GL_SYNC_FLUSH_COMMANDS_BIT, GLuint64(-1));
}

} // namespace Media
