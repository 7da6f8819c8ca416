#include "Media/Gpu/GpuContext.h"
#include "Media/Gpu/TexturePool.h"

#include <epoxy/egl.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <epoxy/gl.h>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "Media/Gpu/GpuError.h"
#include "Media/Gpu/VertexShader.h"

namespace Media {

namespace {

constexpr const char* openPlace = "Media::GpuDisplay::open";

// What the driver's load makes: the initialised display, its config, the root context and spare
// contexts of its share group (none of them current anywhere).
struct Driver {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLConfig config = nullptr;
  EGLContext root = EGL_NO_CONTEXT;
  std::vector<EGLContext> spares;
};

struct DisplayState {
  std::mutex mutex;
  // The driver in use once open; its spares go to the first threads that need a context (the
  // render service's workers).
  Driver driver;
  bool open = false;
  // The load begun by GpuDisplay::startOpening, taken by the next open(); its spares come after
  // the root context, into `opened` or, once open, `driver` (`sparesToCome` until then).
  std::thread opener;
  std::optional<Driver> opened;
  std::exception_ptr openFailure;
  int sparesToCome = 0;
  bool openerDone = false;
  std::condition_variable changed;
  ~DisplayState()
  {
    if (opener.joinable())
      opener.join();
  }
};

DisplayState& state()
{
  static DisplayState s;
  return s;
}

std::atomic<std::uint64_t> nextContextId{1};
thread_local std::unique_ptr<GpuContext> threadContext;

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

EGLContext makeContext(EGLDisplay display, EGLConfig config, EGLContext share)
{
  const EGLint attributes[] = {
      EGL_CONTEXT_MAJOR_VERSION,           4,       EGL_CONTEXT_MINOR_VERSION, 5, EGL_CONTEXT_OPENGL_PROFILE_MASK,
      EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  return eglCreateContext(display, config, share, attributes);
}

// Contexts made with the root for the render service's two workers, which otherwise each make one
// while the first frame waits (tens of milliseconds each with the software rasterizer).
constexpr int kSpareContexts = 2;

// Loads the driver: display and root context. Throws the error of the first call that fails.
Driver loadDriver()
{
  Driver d;
  d.display = openDisplay();
  if (d.display == EGL_NO_DISPLAY)
    eglFail("eglGetDisplay");
  EGLint major = 0, minor = 0;
  if (!eglInitialize(d.display, &major, &minor))
    eglFail("eglInitialize");
  if (!eglBindAPI(EGL_OPENGL_API))
    eglFail("eglBindAPI");
  const char* extensions = eglQueryString(d.display, EGL_EXTENSIONS);
  if (!hasToken(extensions, "EGL_KHR_surfaceless_context"))
    throwGpuError("eglQueryString(EGL_KHR_surfaceless_context)", openPlace, eglErrorHresult(EGL_BAD_MATCH));
  if (hasToken(extensions, "EGL_KHR_no_config_context")) {
    d.config = EGL_NO_CONFIG_KHR;
  } else {
    const EGLint want[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_NONE};
    EGLint n = 0;
    if (!eglChooseConfig(d.display, want, &d.config, 1, &n) || n < 1)
      eglFail("eglChooseConfig");
  }
  d.root = makeContext(d.display, d.config, EGL_NO_CONTEXT);
  if (d.root == EGL_NO_CONTEXT)
    eglFail("eglCreateContext");
  return d;
}

} // namespace

void GpuDisplay::startOpening()
{
  DisplayState& s = state();
  std::lock_guard lock(s.mutex);
  if (s.open || s.opener.joinable() || s.opened || s.openFailure)
    return;
  s.opener = std::thread([&s] {
    std::optional<Driver> driver;
    std::exception_ptr failure;
    try {
      driver = loadDriver();
    } catch (...) {
      failure = std::current_exception();
    }
    EGLDisplay display = driver ? driver->display : EGL_NO_DISPLAY;
    EGLConfig config = driver ? driver->config : nullptr;
    EGLContext root = driver ? driver->root : EGL_NO_CONTEXT;
    {
      std::lock_guard lock(s.mutex);
      s.opened = std::move(driver);
      s.openFailure = failure;
      s.sparesToCome = root != EGL_NO_CONTEXT ? kSpareContexts : 0;
    }
    s.changed.notify_all();
    // The spares are made while open() goes on with the root context: one that cannot be made
    // now is made (or refused) by its thread.
    for (int i = 0; root != EGL_NO_CONTEXT && i < kSpareContexts; ++i) {
      const EGLContext spare = makeContext(display, config, root);
      {
        std::lock_guard lock(s.mutex);
        if (spare != EGL_NO_CONTEXT)
          (s.open ? s.driver : *s.opened).spares.push_back(spare);
        --s.sparesToCome;
      }
      s.changed.notify_all();
    }
    eglReleaseThread();
    {
      std::lock_guard lock(s.mutex);
      s.openerDone = true;
    }
    s.changed.notify_all();
  });
}

void GpuDisplay::open()
{
  DisplayState& s = state();
  {
    std::unique_lock lock(s.mutex);
    if (s.opener.joinable())
      s.changed.wait(lock, [&s] { return s.open || s.opened || s.openFailure || s.openerDone; });
    if (!s.open) {
      // The load begun ahead, or one made here; a load that failed ahead fails this open with its
      // error (the next open tries again).
      std::optional<Driver> driver = std::move(s.opened);
      s.opened.reset();
      if (std::exception_ptr failure = std::exchange(s.openFailure, nullptr))
        std::rethrow_exception(failure);
      if (!driver)
        driver = loadDriver();
      s.driver = std::move(*driver);
      s.open = true;
    }
    if (!eglBindAPI(EGL_OPENGL_API)) // the bound API is per thread
      eglFail("eglBindAPI");
  }
  // The root context belongs to the thread that opens the display (the service's thread).
  if (!threadContext) {
    auto* c = new GpuContext();
    c->eglContext = s.driver.root;
    c->id = nextContextId++;
    if (!eglMakeCurrent(s.driver.display, EGL_NO_SURFACE, EGL_NO_SURFACE, s.driver.root))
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
    std::unique_lock lock(s.mutex);
    if (!s.open)
      throwGpuMessage("Media::GpuContext::current", "GPU display not open.");
    eglBindAPI(EGL_OPENGL_API); // the bound API is per thread
    // A spare still being made is waited for rather than a context made beside it.
    s.changed.wait(lock, [&s] { return !s.driver.spares.empty() || s.sparesToCome == 0; });
    if (!s.driver.spares.empty()) {
      ctx = s.driver.spares.back();
      s.driver.spares.pop_back();
    } else {
      ctx = makeContext(s.driver.display, s.driver.config, s.driver.root);
    }
  }
  if (ctx == EGL_NO_CONTEXT)
    throwGpuError("eglCreateContext", "Media::GpuContext::current", eglErrorHresult(eglGetError()));
  if (!eglMakeCurrent(s.driver.display, EGL_NO_SURFACE, EGL_NO_SURFACE, ctx))
    throwGpuError("eglMakeCurrent", "Media::GpuContext::current", eglErrorHresult(eglGetError()));
  auto* c = new GpuContext();
  c->eglContext = ctx;
  c->id = nextContextId++;
  return c;
}

std::string GpuDisplay::vendor() { return reinterpret_cast<const char*>(glGetString(GL_VENDOR)); }
std::string GpuDisplay::renderer() { return reinterpret_cast<const char*>(glGetString(GL_RENDERER)); }
std::string GpuDisplay::version() { return reinterpret_cast<const char*>(glGetString(GL_VERSION)); }
bool GpuDisplay::hasExtension(const char* name) { return epoxy_has_gl_extension(name); }

std::uint32_t GpuDisplay::glLevel()
{
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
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

bool GpuContext::hasCurrent() { return threadContext != nullptr; }

void GpuContext::clearSlots() { stateSlots.fill(nullptr); }

void GpuContext::resetState()
{
  clearSlots();
  if (!vertexArray) {
    glCreateVertexArrays(1, reinterpret_cast<GLuint*>(&vertexArray));
    glCreateFramebuffers(1, reinterpret_cast<GLuint*>(&framebuffer));
    glCreateFramebuffers(1, reinterpret_cast<GLuint*>(&readFramebuffer));
    glCreateProgramPipelines(1, reinterpret_cast<GLuint*>(&pipeline));
    glCreateProgramPipelines(1, reinterpret_cast<GLuint*>(&computePipeline));
  }
  // Coordinates, depth and winding as the image model expects: top row first, depth 0..1.
  glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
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
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  for (GLuint a = 0; a < 16; ++a)
    glDisableVertexArrayAttrib(vertexArray, a);
  enabledAttributes = 0;
  layoutShader = nullptr;
  samplerRegisters.fill(0);
  if (sceneDrawKept)
    glMemoryBarrier(GL_ALL_BARRIER_BITS);
  sceneDrawKept = false;
  inSceneDraw = false;
  unbarrieredRects.clear();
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
    glVertexArrayAttribBinding(vertexArray, e.location, 0);
    enabled |= 1u << e.location;
  }
  for (GLuint a = 0; a < 16; ++a) {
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
  if (imageUnitsBound)
    glMemoryBarrier(GL_ALL_BARRIER_BITS);
}

void GpuContext::attachForRead(std::uint32_t texture)
{
  glNamedFramebufferTexture(readFramebuffer, GL_COLOR_ATTACHMENT0, texture, 0);
  glNamedFramebufferReadBuffer(readFramebuffer, GL_COLOR_ATTACHMENT0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer);
}

void GpuContext::detachFromRead() { glNamedFramebufferTexture(readFramebuffer, GL_COLOR_ATTACHMENT0, 0, 0); }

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
    eglMakeCurrent(s.driver.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (eglContext != s.driver.root)
      eglDestroyContext(s.driver.display, eglContext);
    eglReleaseThread();
  }
}

GpuFence::GpuFence()
{
  GpuContext& c = GpuContext::current();
  producer_ = c.id;
  sync_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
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
  if (sync_ && c.id != producer_)
    glWaitSync(static_cast<GLsync>(sync_), 0, GL_TIMEOUT_IGNORED);
}

void GpuFence::waitOnCpu() const
{
  GpuContext::current();
  if (sync_)
    glClientWaitSync(static_cast<GLsync>(sync_), GL_SYNC_FLUSH_COMMANDS_BIT, GLuint64(-1));
}

} // namespace Media
