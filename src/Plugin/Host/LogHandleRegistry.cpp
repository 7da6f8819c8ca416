/*
 * Makes the log handles plug-ins write through and turns their calls back into program log lines.
 * create pairs a table of function pointers with a place text; those functions pass the handle and
 * a level number to logHandleWrite, which finds the place again from the handle. A per-thread
 * pointer to the innermost capture lets the same call also keep warning and error text.
 */
#include "Plugin/Host/LogHandleRegistry.h"

#include <cwchar>
#include <type_traits>

#include "System/Log.h"

namespace Plugin {

System::ServiceHolder<LogHandleRegistry>& LogHandleRegistry::holder()
{
  static System::ServiceHolder<LogHandleRegistry> h;
  return h;
}

LogHandleRegistry& LogHandleRegistry::acquire() { return holder().acquire(); }
void LogHandleRegistry::release() { holder().release(); }
LogHandleRegistry* LogHandleRegistry::Get() { return holder().get(); }

LOG_HANDLE* LogHandleRegistry::create(const std::wstring& path)
{
  static_assert(std::is_standard_layout_v<Handle>);
  const std::size_t slash = path.find_last_of(L"/\\");
  places_.push_back(L"Plugin::" + (slash == std::wstring::npos ? path : path.substr(slash + 1)));
  // A deque does not move its elements when it grows at the end, so handles and place pointers
  // given out earlier stay valid.
  Handle& h = handles_.emplace_back();
  h.table = {logHandlePlugin, logHandleInfo, logHandleWarn, logHandleError, logHandleVerbose};
  h.place = &places_.back();
  return &h.table;
}

namespace {
thread_local PluginLineCapture* g_capture = nullptr;
constexpr std::size_t kMaxCapturedLine = 1024;
} // namespace

PluginLineCapture::PluginLineCapture() : outer_(g_capture) { g_capture = this; }
// Correct only when captures end in reverse order of their start, on the thread that made them.
PluginLineCapture::~PluginLineCapture() { g_capture = outer_; }

LOG_HANDLE* createLogHandle(const std::wstring& path)
{
  LogHandleRegistry* registry = LogHandleRegistry::Get();
  return (registry ? *registry : LogHandleRegistry::acquire()).create(path);
}

// Called from plug-in frames: nothing may throw out of here.
void logHandleWrite(int level, LOG_HANDLE* handle, const wchar_t* text)
{
  // Indexed by the level the wrappers below pass, 0 to 4; the two orders must match.
  static const System::Log::Type* const types[] = {&System::Log::PLUGIN, &System::Log::INFO, &System::Log::WARN,
                                                   &System::Log::ERROR, &System::Log::VERBOSE};
  if (!handle || !text) {
    return;
  }
  try {
    const auto* h = reinterpret_cast<const LogHandleRegistry::Handle*>(handle);
    if (g_capture && (level == 2 || level == 3)) {
      // A later line replaces the earlier one. The kept text is cut at 1024 characters, while the
      // log is handed all of it.
      g_capture->last_.assign(text, wcsnlen(text, kMaxCapturedLine));
    }
    System::Log::write(*types[level], h->place->c_str(), text);
  } catch (...) {
  }
}

void logHandlePlugin(LOG_HANDLE* handle, const wchar_t* text) { logHandleWrite(0, handle, text); }
void logHandleInfo(LOG_HANDLE* handle, const wchar_t* text) { logHandleWrite(1, handle, text); }
void logHandleWarn(LOG_HANDLE* handle, const wchar_t* text) { logHandleWrite(2, handle, text); }
void logHandleError(LOG_HANDLE* handle, const wchar_t* text) { logHandleWrite(3, handle, text); }
void logHandleVerbose(LOG_HANDLE* handle, const wchar_t* text) { logHandleWrite(4, handle, text); }

} // namespace Plugin
