/*
 * Wraps one shared object through its life: load opens it, initialize hands it a logger and the
 * host version, and unload lets it clean up before the handle is closed. The stored handle steers
 * the later steps: with none, symbol gives null, so initialize calls nothing, and unload returns
 * at once.
 */
#include "Plugin/Host/PluginLibrary.h"

#include <dlfcn.h>

#include "Plugin/Host/LogHandleRegistry.h"
#include "Plugin/Host/PluginTables.h"
#include "System/File.h"
#include "System/Log.h"
#include "System/Text.h"

namespace Plugin {

PluginLibrary::~PluginLibrary() { unload("Plugin::PluginLibrary::~PluginLibrary"); }

void PluginLibrary::load(const std::wstring& path, const char* place)
{
  System::Log::infoWide(place, L"LoadLibrary: %ls", path.c_str());
  path_ = path;
  // RTLD_NOW resolves the library's undefined functions here, so a missing one fails the load and
  // not a later call.
  handle_ = dlopen(System::File::nativePath(path).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    // dlerror may return null, from which a std::string must not be built.
    const char* reason = dlerror();
    throw System::makeException(place, "LoadLibrary failed.", std::string(reason ? reason : ""));
  }
}

void* PluginLibrary::symbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

void PluginLibrary::initialize(const char* place)
{
  System::StructuredExceptionInfo info;
  if (auto* logger = reinterpret_cast<void (*)(LOG_HANDLE*)>(symbol("InitializeLogger"))) {
    LOG_HANDLE* log = createLogHandle(path_);
    if (!Platform::runGuarded([&] { logger(log); }, info)) {
      throw System::makePluginStructuredException("(void (*)(LOG_HANDLE*))initializeLoggerProc", place, info, path_);
    }
  }
  if (auto* init = reinterpret_cast<bool (*)(std::uint32_t)>(symbol("InitializePlugin"))) {
    bool ok = false;
    if (!Platform::runGuarded([&] { ok = init(TAVRIN2_PLUGIN_HOST_VERSION); }, info)) {
      throw System::makePluginStructuredException("(bool (*)(DWORD))initializeProc", place, info, path_);
    }
    if (!ok) {
      throw System::makeFormattedException(place, "initialize plugin failed", L"Plugin: %ls", path_.c_str());
    }
  }
}

void PluginLibrary::unload(const char* place)
{
  if (!handle_) {
    return;
  }
  try {
    if (auto* uninit = reinterpret_cast<void (*)()>(symbol("UninitializePlugin"))) {
      System::StructuredExceptionInfo info;
      // The exception is built but not thrown, since the destructor comes through here too; the
      // library is closed even after a fault.
      if (!Platform::runGuarded([&] { uninit(); }, info)) {
        (void)System::makeStructuredException("(void (*)())uninitializeProc", place, info);
      }
    }
  } catch (...) {
  }
  if (dlclose(handle_) != 0) {
    const char* reason = dlerror();
    System::Log::error(place, "FreeLibrary failed. %s", reason ? reason : "");
  }
  // Cleared even when dlclose failed, so the destructor after an explicit unload does nothing.
  handle_ = nullptr;
}

std::runtime_error PluginGuard::disabled(const char* place, const std::wstring& pluginText)
{
  return std::runtime_error(System::wideToUtf8(L"plugin disabled after a fault. [" + pluginText + L"]") + "\n" + place);
}

} // namespace Plugin
