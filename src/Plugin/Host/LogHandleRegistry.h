#pragma once
// The log handles given to plug-ins: each loaded plug-in file gets its own LOG_HANDLE whose lines
// carry "Plugin::" and the file's name as place. Handles are appended and freed all together when
// the registry goes, after every plug-in has been unloaded.
#include <deque>
#include <memory>
#include <string>

#include "Plugin/Host/PluginTables.h"
#include "System/ServiceHolder.h"

namespace Plugin {

class LogHandleRegistry {
public:
  LogHandleRegistry() = default;
  LogHandleRegistry(const LogHandleRegistry&) = delete;
  LogHandleRegistry& operator=(const LogHandleRegistry&) = delete;

  static LogHandleRegistry& acquire();
  static void release();
  static LogHandleRegistry* Get();

  // A new handle for the plug-in file at the path; valid until the registry is destroyed.
  LOG_HANDLE* create(const std::wstring& path);

private:
  // Standard layout: the table first, so the plug-in's pointer is the record's.
  struct Handle {
    LOG_HANDLE table;
    const std::wstring* place;
  };
  static System::ServiceHolder<LogHandleRegistry>& holder();
  friend void logHandleWrite(int, LOG_HANDLE*, const wchar_t*);

  std::deque<std::wstring> places_;
  std::deque<Handle> handles_;
};

// While one lives, the last WARN or ERROR line a plug-in writes on this thread is kept: the reason
// a plug-in gives for a call that failed (a file it does not open). Nested captures each keep
// their own; the innermost one takes the line.
class PluginLineCapture {
public:
  PluginLineCapture();
  ~PluginLineCapture();
  PluginLineCapture(const PluginLineCapture&) = delete;
  PluginLineCapture& operator=(const PluginLineCapture&) = delete;
  const std::wstring& last() const { return last_; }

private:
  friend void logHandleWrite(int, LOG_HANDLE*, const wchar_t*);
  PluginLineCapture* outer_;
  std::wstring last_;
};

// A handle from the registry (made when it does not exist yet).
LOG_HANDLE* createLogHandle(const std::wstring& path);

void logHandlePlugin(LOG_HANDLE* handle, const wchar_t* text);
void logHandleInfo(LOG_HANDLE* handle, const wchar_t* text);
void logHandleWarn(LOG_HANDLE* handle, const wchar_t* text);
void logHandleError(LOG_HANDLE* handle, const wchar_t* text);
void logHandleVerbose(LOG_HANDLE* handle, const wchar_t* text);

} // namespace Plugin
