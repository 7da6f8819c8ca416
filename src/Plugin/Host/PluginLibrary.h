#pragma once
// One loaded plug-in file (an ELF shared object) and the guard around every call into it: a
// fault inside the plug-in becomes the structured exception with the call, the place and the
// plug-in's text, and marks the plug-in as faulted, after which the host calls it no more.
#include <atomic>
#include <string>

#include "Platform/SignalGuard.h"
#include "System/Exception.h"

namespace Plugin {

class PluginLibrary {
public:
  PluginLibrary() = default;
  ~PluginLibrary(); // unloads (a failure is logged)
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  // Loads the file: "LoadLibrary: %s" at INFO with the place, then dlopen; throws on failure.
  void load(const std::wstring& path, const char* place);
  void* symbol(const char* name) const;
  void* handle() const { return handle_; }
  const std::wstring& path() const { return path_; }
  // Calls "InitializeLogger" and "InitializePlugin" when the file has them; false from the
  // second throws "initialize plugin failed".
  void initialize(const char* place);
  // Calls "UninitializePlugin" when it exists, then unloads; nothing throws.
  void unload(const char* place);

private:
  void* handle_ = nullptr;
  std::wstring path_;
};

// Faults of one plug-in's table functions: after the first, the plug-in is not called again.
class PluginGuard {
public:
  // Runs fn (which only calls into the plug-in) under the fault guard. A fault throws the
  // plug-in's structured exception; once faulted, throws "plugin disabled after a fault." and
  // does not run fn.
  template <class F>
  void call(const char* expression, const char* place, const std::wstring& pluginText, F&& fn)
  {
    if (faulted_.load()) {
      throw disabled(place, pluginText);
    }
    System::StructuredExceptionInfo info;
    if (!Platform::runGuarded(fn, info)) {
      faulted_.store(true);
      throw System::makePluginStructuredException(expression, place, info, pluginText);
    }
  }
  bool faulted() const { return faulted_.load(); }

private:
  static std::runtime_error disabled(const char* place, const std::wstring& pluginText);
  std::atomic<bool> faulted_{false};
};

} // namespace Plugin
