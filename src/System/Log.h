#pragma once
// The log front ends: every part of the program logs through these free functions. A call names
// its level and place, formats its text and hands (level, place, text) to one process-wide sink,
// which the logger replaces at start-up and puts back to discardSink at the end.
//
// Narrow texts are UTF-8 (log files are UTF-8 here); wide texts are converted to UTF-8.
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

namespace System::Log {

// One record per level, constant for the whole run.
struct Type {
  const char* name;
  int level;
  std::uint32_t color; // 0xRRGGBB, used by the log panel
};

extern const Type VERBOSE;
extern const Type INFO;
extern const Type PLUGIN;
extern const Type SCRIPT;
extern const Type WARN;
extern const Type ERROR;

using Sink = std::function<void(const Type& type, const char* place, const char* text)>;

// Installs a sink; an empty one installs discardSink. Safe while other threads log.
void setSink(Sink sink);
// Formats the line and drops it.
void discardSink(const Type& type, const char* place, const char* text);

// Narrow front ends: text formatted into 1024 bytes (at most 1023, longer output cut).
void verbose(const char* place, const char* format, ...) __attribute__((format(printf, 2, 3)));
void info(const char* place, const char* format, ...) __attribute__((format(printf, 2, 3)));
void warn(const char* place, const char* format, ...) __attribute__((format(printf, 2, 3)));
void error(const char* place, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Wide front ends: formatted into 1024 wide characters (at most 1023), then converted. Wide
// formats take "%ls" for wide strings.
void verboseWide(const char* place, const wchar_t* format, ...);
void infoWide(const char* place, const wchar_t* format, ...);
void warnWide(const char* place, const wchar_t* format, ...);
void errorWide(const char* place, const wchar_t* format, ...);

// Level "SCRIPT" with the script's name as place.
void script(const wchar_t* scriptName, const char* format, ...) __attribute__((format(printf, 2, 3)));
void scriptWide(const wchar_t* scriptName, const wchar_t* format, ...);

// No formatting: place and text converted and handed to the sink as they are.
void write(const Type& type, const wchar_t* place, const wchar_t* text);

// The log line "[%02d/%02d %02d:%02d:%02d] [%s] [%s] %s\n" (local month, day, hour, minute,
// second), written into a buffer of 1024 bytes and cut to 1023. Returns the length written.
size_t formatLine(char* buffer1024, const char* levelName, const char* place, const char* text);
size_t formatLine(char* buffer1024, const char* levelName, const char* place, const char* text,
                  const std::tm& localTime);

} // namespace System::Log
