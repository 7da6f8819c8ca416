#pragma once
// Reads script files: one script per file, or several in a file whose name starts with "@" (and
// in the installation's own script files), each section opened by a line "@name". Texts are
// UTF-8; legacy files are read in the ANSI code page and converted.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Effect {

class ScriptFileParser {
public:
  struct Script {
    std::wstring name;
    std::string text; // UTF-8
  };

  // The scripts of a file, possibly none; a file that cannot be read logs a WARN and gives what
  // was collected before the failure.
  static std::vector<Script> loadScriptFile(const std::wstring& path, bool ansi, bool split);
  // Every line of a script's text that starts with "--", in order, without its line end; a
  // "--[[" line skips to the line after the next "]]" (a shader block), or, without one, only
  // itself.
  static void forEachHeaderLine(const std::string& text, const std::function<void(std::string_view line)>& visit);
  // The sections of a text ("@name" lines), each named by the section name followed by `suffix`.
  static std::vector<Script> splitScripts(const std::string& text, const std::wstring& suffix);
};

} // namespace Effect
