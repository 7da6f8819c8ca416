/*
 * Formats log calls into UTF-8 text and hands them to one replaceable, process-wide sink. The
 * formatting front ends pass their arguments to a narrow or a wide helper, which builds the text
 * and ends in send; write skips formatting and calls send directly. send copies the sink pointer
 * under a mutex but runs the sink after unlocking, so several threads can be inside it at once.
 * Until setSink installs something, lines go to discardSink. formatLine is not on that path: a
 * sink calls it to lay out the stamped line.
 */
#include "System/Log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>

#include "System/Text.h"

namespace System::Log {

// INFO, PLUGIN and SCRIPT share level 2, so a threshold passes or drops them together; only name
// and colour tell them apart.
const Type VERBOSE{"VERBOSE", 1, 0xCCCCCC};
const Type INFO{"INFO", 2, 0xFFFFFF};
const Type PLUGIN{"PLUGIN", 2, 0x7FFF7F};
const Type SCRIPT{"SCRIPT", 2, 0x7FFF7F};
const Type WARN{"WARN", 3, 0xFFFF7F};
const Type ERROR{"ERROR", 4, 0xFF7F7F};

namespace {

// The sink is swapped as a whole under a small lock; callers run their own copy, so a sink
// replaced while another thread is inside it stays alive until that call returns.
std::mutex& sinkMutex()
{
  // Built on the first call, so a log call from another file's static constructor finds it ready.
  static std::mutex m;
  return m;
}

std::shared_ptr<const Sink>& sinkSlot()
{
  static std::shared_ptr<const Sink> slot;
  return slot;
}

void send(const Type& type, const char* place, const char* text)
{
  std::shared_ptr<const Sink> sink;
  {
    std::lock_guard<std::mutex> lock(sinkMutex());
    sink = sinkSlot();
  }
  // The mutex is already released here, so a sink may log or call setSink itself without deadlock.
  // Null pointers become empty strings before the sink sees them.
  if (sink && *sink) {
    (*sink)(type, place ? place : "", text ? text : "");
  } else {
    discardSink(type, place ? place : "", text ? text : "");
  }
}

void sendNarrow(const Type& type, const char* place, const char* format, va_list args)
{
  // The string lives only until send returns, so a sink that keeps the text has to copy it.
  const std::string text = formatNarrowV(format, args);
  send(type, place, text.c_str());
}

void sendWide(const Type& type, const char* place, const wchar_t* format, va_list args)
{
  const std::string text = wideToUtf8(formatTextV(format, args));
  send(type, place, text.c_str());
}

} // namespace

void setSink(Sink sink)
{
  // Declared before the lock and so destroyed after it: the swap leaves the old sink in next, and
  // if this was its last owner, its destructor runs with the mutex released.
  auto next = sink ? std::make_shared<const Sink>(std::move(sink)) : std::shared_ptr<const Sink>();
  std::lock_guard<std::mutex> lock(sinkMutex());
  sinkSlot().swap(next);
}

void discardSink(const Type& type, const char* place, const char* text)
{
  char line[1024];
  formatLine(line, type.name, place, text);
}

// Variadic arguments cannot be forwarded as they stand, so each front end opens its own va_list;
// once the helper has consumed it, only va_end may follow.
#define TAVRIN2_LOG_NARROW(fn, type)                                                                                   \
  void fn(const char* place, const char* format, ...)                                                                  \
  {                                                                                                                    \
    va_list args;                                                                                                      \
    va_start(args, format);                                                                                            \
    sendNarrow(type, place, format, args);                                                                             \
    va_end(args);                                                                                                      \
  }
#define TAVRIN2_LOG_WIDE(fn, type)                                                                                     \
  void fn(const char* place, const wchar_t* format, ...)                                                               \
  {                                                                                                                    \
    va_list args;                                                                                                      \
    va_start(args, format);                                                                                            \
    sendWide(type, place, format, args);                                                                               \
    va_end(args);                                                                                                      \
  }

TAVRIN2_LOG_NARROW(verbose, VERBOSE)
TAVRIN2_LOG_NARROW(info, INFO)
TAVRIN2_LOG_NARROW(warn, WARN)
TAVRIN2_LOG_NARROW(error, ERROR)
TAVRIN2_LOG_WIDE(verboseWide, VERBOSE)
TAVRIN2_LOG_WIDE(infoWide, INFO)
TAVRIN2_LOG_WIDE(warnWide, WARN)
TAVRIN2_LOG_WIDE(errorWide, ERROR)

void script(const wchar_t* scriptName, const char* format, ...)
{
  const std::string place = wideToUtf8(scriptName);
  va_list args;
  va_start(args, format);
  sendNarrow(SCRIPT, place.c_str(), format, args);
  va_end(args);
}

void scriptWide(const wchar_t* scriptName, const wchar_t* format, ...)
{
  const std::string place = wideToUtf8(scriptName);
  va_list args;
  va_start(args, format);
  sendWide(SCRIPT, place.c_str(), format, args);
  va_end(args);
}

void write(const Type& type, const wchar_t* place, const wchar_t* text)
{
  // The text is not used as a format, so a "%" in it stays as written. Both temporary strings last
  // until send returns.
  send(type, wideToUtf8(place).c_str(), wideToUtf8(text).c_str());
}

size_t formatLine(char* buffer, const char* levelName, const char* place, const char* text, const std::tm& t)
{
  // tm_mon counts from 0, so January is stored as 0 and printed as 01.
  const int n =
      std::snprintf(buffer, 1024, "[%02d/%02d %02d:%02d:%02d] [%s] [%s] %s\n", t.tm_mon + 1, t.tm_mday, t.tm_hour,
                    t.tm_min, t.tm_sec, levelName ? levelName : "", place ? place : "", text ? text : "");
  if (n < 0) {
    buffer[0] = '\0';
    return 0;
  }
  // snprintf returns the length the whole line would have had: for 1500 it has stored 1023 bytes
  // and a terminator, and 1023 is returned. Such a cut also loses the closing newline.
  return std::min<size_t>(static_cast<size_t>(n), 1023);
}

size_t formatLine(char* buffer, const char* levelName, const char* place, const char* text)
{
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  // Fills this call's own tm; plain localtime would share one static record between logging
  // threads.
  localtime_r(&now, &t);
  return formatLine(buffer, levelName, place, text, t);
}

} // namespace System::Log
